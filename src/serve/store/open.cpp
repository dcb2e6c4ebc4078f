/*
 * Turns a --db location into an opened or newly created store. Both entry points let backend_of
 * split the location, then hand the remainder and the error string to the matching back end. A
 * null result means there is no store to use.
 */
#include "serve/store/open.hpp"

#include "serve/store/sqlite_store.hpp"
#ifdef VESTRA_SERVE_POSTGRES
#include "serve/store/pg_store.hpp"
#endif

namespace vestra::serve {

Backend backend_of(const std::string& location, std::string& rest) {
  if (location.rfind("sqlite:", 0) == 0) {
    // The prefix has 7 characters, so sqlite:data leaves data. With nothing after the prefix the
    // location counts as unknown.
    rest = location.substr(7);
    return rest.empty() ? Backend::kUnknown : Backend::kSqlite;
  }
  if (location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0) {
    // The URL is passed on whole, scheme included, because libpq reads it in that form.
    rest = location;
    return Backend::kPostgres;
  }
  return Backend::kUnknown;
}

namespace {

const char kUnknownForm[] = "--db is sqlite:DIR or a postgresql:// URL";
#ifndef VESTRA_SERVE_POSTGRES
// Exists only in builds without the PostgreSQL back end, where the two switches below report it.
const char kNoPostgres[] = "this vestra-serve was built without PostgreSQL (libpq-dev)";
#endif

}  // namespace

std::unique_ptr<Store> open_store(const std::string& location, std::string& error) {
  std::string rest;
  switch (backend_of(location, rest)) {
    case Backend::kSqlite:
      return SqliteStore::open(rest, error);
    case Backend::kPostgres:
#ifdef VESTRA_SERVE_POSTGRES
      return PgStore::open(rest, error);
#else
      error = kNoPostgres;
      return nullptr;
#endif
    case Backend::kUnknown:
      break;
  }
  error = kUnknownForm;
  return nullptr;
}

std::unique_ptr<Store> create_store(const std::string& location, const std::string& name,
                                    const std::string& admin_token_sha256, std::string& error) {
  std::string rest;
  switch (backend_of(location, rest)) {
    case Backend::kSqlite:
      return SqliteStore::create(rest, name, admin_token_sha256, error);
    case Backend::kPostgres:
#ifdef VESTRA_SERVE_POSTGRES
      return PgStore::create(rest, name, admin_token_sha256, error);
#else
      error = kNoPostgres;
      return nullptr;
#endif
    case Backend::kUnknown:
      break;
  }
  error = kUnknownForm;
  return nullptr;
}

}  // namespace vestra::serve
