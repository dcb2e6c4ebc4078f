#pragma once
// The store a --db location names: "sqlite:DIR" (the embedded store in the
// folder DIR) or a PostgreSQL URL, "postgresql://..." or "postgres://..." (a
// libpq connection string; its password is best kept in ~/.pgpass or
// PGPASSFILE, never on a command line).

#include <memory>
#include <string>

#include "serve/store/store.hpp"

namespace vestra::serve {

enum class Backend { kSqlite, kPostgres, kUnknown };

// The back end of a location and what the back end is given (DIR or the URL).
Backend backend_of(const std::string& location, std::string& rest);

std::unique_ptr<Store> open_store(const std::string& location, std::string& error);
std::unique_ptr<Store> create_store(const std::string& location, const std::string& name,
                                    const std::string& admin_token_sha256, std::string& error);

}  // namespace vestra::serve
