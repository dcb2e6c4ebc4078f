/*
 * Connects HTTP requests to the submission store: a JSON API, HTML pages for a browser, a health
 * check and metrics. A request first passes the check that the store can be reached; where access
 * matters, its handler then turns the token of the header or cookie into a Caller and refuses,
 * redirects or goes on. Uploads from the API and from the team page share one submit step, which
 * calls notify for a newly stored file. The handlers keep a pointer to the store, so it must
 * outlive the server, while the options and the competition's name are copied.
 */
#include "serve/http/api.hpp"

#include <httplib.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "serve/auth/tokens.hpp"
#include "serve/clock.hpp"
#include "serve/metrics/metrics.hpp"
#include "serve/pages/pages.hpp"
#include "serve/rejudge/leaderboard.hpp"

namespace vestra::serve {

namespace {

using nlohmann::json;

constexpr char kCookie[] = "vestra_token";

// The code is for programs and can be finer than the status: a 403 carries either "team_disabled"
// or "forbidden".
void send_error(httplib::Response& res, int status, const std::string& code, const std::string& message) {
  res.status = status;
  res.set_content(json{{"error", code}, {"message", message}}.dump() + "\n", "application/json");
}

void send_json(httplib::Response& res, int status, const std::string& body) {
  res.status = status;
  res.set_content(body + "\n", "application/json");
}

void send_page(httplib::Response& res, int status, const std::string& html) {
  res.status = status;
  res.set_header("Content-Security-Policy", pages::content_security_policy());
  res.set_content(html, "text/html; charset=utf-8");
}

// Names the errors that reach the error handler without a body. A status not listed falls back by
// its class: 502 gives "internal", 418 gives "bad_request".
std::string error_code_of(int status) {
  switch (status) {
    case 400: return "bad_request";
    case 401: return "unauthorized";
    case 403: return "forbidden";
    case 404: return "not_found";
    case 405: return "method_not_allowed";
    case 408: return "request_timeout";
    case 413: return "payload_too_large";
    case 414: return "uri_too_long";
    case 415: return "unsupported_media_type";
    case 429: return "quota_exceeded";
    case 431: return "request_header_fields_too_large";
    case 503: return "unavailable";
    case 507: return "insufficient_storage";
    default: return status >= 500 ? "internal" : "bad_request";
  }
}

std::string default_message(int status) {
  switch (status) {
    case 404: return "no such resource";
    case 413: return "the request body is larger than the service accepts";
    case 400: return "the request cannot be read";
    default: return "the request failed (HTTP " + std::to_string(status) + ")";
  }
}

json verdict_json(const Verdict& v) {
  return json{{"valid", v.valid},
              {"code", v.code},
              {"line", v.line ? json(*v.line) : json(nullptr)},
              {"message", v.message},
              {"exit_status", v.exit_status},
              {"verified_at", iso8601(v.created)},
              {"solution_sha256", v.solution_sha256},
              {"catalogue_sha256", v.catalogue_sha256},
              {"vestra_version", v.vestra_version},
              {"source_revision", v.source_revision},
              {"kernel", v.kernel},
              {"elapsed_seconds", v.elapsed_seconds}};
}

// The keys are the same whatever the state: valid, score and verdict are null until the submission
// is judged, and error is null unless the status is kError.
json summary_json(const Submission& s) {
  json j{{"id", s.id},           {"team", s.team_name}, {"received_at", iso8601(s.received)},
         {"sha256", s.sha256},   {"bytes", s.bytes},    {"status", s.status},
         {"attempts", s.attempts}};
  // Both tests are needed: the status says the result counts, and the optional must hold a value
  // before it is dereferenced below.
  const bool judged = s.status == kDone && s.verdict;
  j["valid"] = judged ? json(s.verdict->valid) : json(nullptr);
  j["score"] = judged ? json{{"mass_kg", s.verdict->mass_kg}, {"ships", s.verdict->ships},
                             {"asteroids", s.verdict->asteroids}}
                      : json(nullptr);
  j["verdict"] = judged ? verdict_json(*s.verdict) : json(nullptr);
  j["error"] = s.status == kError ? json(s.error) : json(nullptr);
  return j;
}

// Who asks: the admin, a team, or nobody.
struct Caller {
  bool admin = false;
  // Set only for an enabled team: caller_of clears it when it sets disabled, so a handler may test
  // team alone.
  std::optional<Team> team;
  bool refused = false;  // a token was given and is not valid
  bool disabled = false;
  bool unreachable = false;  // the token could not be looked up: the store went away
};

// Walks the pairs between semicolons and returns the value of the first whose whole name is
// kCookie. In "a=1; vestra_token=vst_x" the first pair is passed over and the second gives
// "vst_x". Without a match the result is empty, which caller_of takes as nobody.
std::string cookie_token(const httplib::Request& req) {
  const std::string cookies = req.get_header_value("Cookie");
  std::size_t p = 0;
  while (p < cookies.size()) {
    while (p < cookies.size() && (cookies[p] == ' ' || cookies[p] == ';')) ++p;
    const std::size_t end = cookies.find(';', p);
    const std::string pair = cookies.substr(p, end == std::string::npos ? std::string::npos : end - p);
    const std::size_t eq = pair.find('=');
    if (eq != std::string::npos && pair.substr(0, eq) == kCookie) return pair.substr(eq + 1);
    if (end == std::string::npos) break;
    p = end + 1;
  }
  return {};
}

// Tries the admin's token before the teams'. An empty token gives the default Caller, who is
// nobody but not refused, so that pages open to the public still answer.
Caller caller_of(Store& store, const std::string& token) {
  Caller c;
  if (token.empty()) return c;
  if (store.admin_token_matches(token)) {
    c.admin = true;
    return c;
  }
  c.team = store.team_by_token(token);
  if (!c.team) {
    // A store lost between the request's check and these look-ups refuses
    // no one; one found again answers both once more.
    if (!store.available()) {
      c.unreachable = true;
    } else if (store.admin_token_matches(token)) {
      c.admin = true;
    } else {
      c.refused = true;
    }
  } else if (c.team->disabled) {
    c.disabled = true;
    c.team.reset();
  }
  return c;
}

// The API's caller, by the Authorization header.
Caller api_caller(Store& store, const httplib::Request& req) {
  if (!req.has_header("Authorization")) return {};
  const std::string token = auth::bearer_token(req.get_header_value("Authorization"));
  Caller c = caller_of(store, token);
  // caller_of takes an empty token as nobody, but here a header was sent. "Basic abc" yields an
  // empty token and must count as refused, or it would pass for an anonymous request on the
  // leaderboard.
  if (token.empty()) c.refused = true;
  return c;
}

// The pages' caller: the header, else the sign-in cookie.
Caller page_caller(Store& store, const httplib::Request& req) {
  // A header wins even when its token is bad: the cookie is not tried after it.
  if (req.has_header("Authorization")) return api_caller(store, req);
  return caller_of(store, cookie_token(req));
}

// Returns true once it has written the error, and the handler must then return. After false the
// caller is the admin or has a team, which handlers rely on when they read c.team. The disabled
// test has to precede the last one: a disabled caller has no team and would otherwise be told that
// a token is needed.
bool refuse(httplib::Response& res, const Caller& c) {
  if (c.unreachable) {
    res.set_header("Retry-After", "1");
    send_error(res, 503, "unavailable", "the service's store cannot be reached: try again shortly");
    return true;
  }
  if (c.refused) {
    send_error(res, 401, "unauthorized", "the token is not valid");
    return true;
  }
  if (c.disabled) {
    send_error(res, 403, "team_disabled", "the team is disabled");
    return true;
  }
  if (!c.admin && !c.team) {
    res.set_header("WWW-Authenticate", "Bearer");
    send_error(res, 401, "unauthorized", "a token is needed (Authorization: Bearer TOKEN)");
    return true;
  }
  return false;
}

// The submission, when the caller may see it: its own team's, or any for the admin.
std::optional<Submission> visible(Store& store, const Caller& c, const std::string& id_text) {
  // Eighteen digits always fit a signed 64-bit integer, whose limit is about 9.22e18, so stoll
  // cannot overflow and throw. The route patterns let only digits through, at least one.
  if (id_text.size() > 18) return std::nullopt;
  std::optional<Submission> s = store.submission(std::stoll(id_text));
  // Another team's submission gives the same nullopt as one that does not exist, so the routes
  // answer both alike.
  if (!s || (!c.admin && (!c.team || c.team->id != s->team))) return std::nullopt;
  return s;
}

std::string submission_body(Store& store, const Submission& s) {
  std::string body = summary_json(s).dump();
  std::optional<std::string> doc;
  // false asks for the JSON document; the submission page passes true for the HTML one.
  if (s.status == kDone && s.verdict) doc = store.document(s.verdict->id, false);
  body.pop_back();  // the closing brace: the stored document goes in as it is
  // Splices the stored text in without parsing it: {"id":7} loses its brace and becomes
  // {"id":7,"report":null}. The stored document must therefore be a complete JSON value by itself.
  body += ",\"report\":" + (doc ? *doc : std::string("null")) + "}";
  return body;
}

bool content_type_is(const httplib::Request& req, const char* type) {
  const std::string t = req.get_header_value("Content-Type");
  // Cuts off parameters, so "text/plain; charset=utf-8" compares as "text/plain". Without a
  // semicolon find gives npos and the whole value is kept.
  const std::string bare = t.substr(0, t.find(';'));
  return bare == type;
}

struct Upload {
  bool ok = false;
  // A view into the request's body or form field, not a copy: it must not be used after the
  // request is gone.
  std::string_view bytes;
  // The status, code and message are filled in only when ok is false.
  int status = 0;
  std::string code;
  std::string message;
};

// The file of an upload: the body itself, or the form's field "file". The
// form's file name is never used: a stored file is named by its id.
Upload upload_of(const httplib::Request& req) {
  Upload u;
  if (req.is_multipart_form_data()) {
    if (!req.has_file("file")) {
      u.status = 400;
      u.code = "bad_request";
      u.message = "the form has no field \"file\"";
      return u;
    }
    const auto it = req.files.find("file");
    u.bytes = it->second.content;
  } else if (content_type_is(req, "text/plain") || content_type_is(req, "application/octet-stream")) {
    u.bytes = req.body;
  } else {
    u.status = 415;
    u.code = "unsupported_media_type";
    u.message = "send the solution file as text/plain, application/octet-stream or multipart/form-data";
    return u;
  }
  u.ok = true;
  return u;
}

// Where a page's POST comes from: this service alone.
bool same_origin(const httplib::Request& req) {
  if (!req.has_header("Origin")) return true;
  const std::string origin = req.get_header_value("Origin");
  const std::string host = req.get_header_value("Host");
  return origin == "http://" + host || origin == "https://" + host;
}

// Rounds up to whole seconds: 1000 ms gives 1 and 1001 ms gives 2. Rounding down would invite a
// retry before the wait is over.
std::string retry_seconds(Millis ms) { return std::to_string((ms + 999) / 1000); }

}  // namespace

// Must be called before the server starts to listen. Handlers run on the pool's threads, so with
// more than one thread the store and notify have to bear calls made at the same time.
void install_routes(httplib::Server& server, Store& store, const HttpOptions& options, std::function<void()> notify) {
  Store* st = &store;
  const HttpOptions opt = options;
  const std::string competition = store.name();

  // The library itself answers a larger body with 413, and the error handler below gives that
  // answer its JSON body.
  server.set_payload_max_length(opt.max_body);
  server.set_read_timeout(opt.request_timeout_s, 0);
  server.set_write_timeout(opt.request_timeout_s, 0);
  // An idle connection holds one of the threads until this ends: short, and
  // never longer than a request may take.
  server.set_keep_alive_timeout(std::min(2, opt.request_timeout_s));
  server.set_keep_alive_max_count(100);
  const int threads = opt.threads;
  // The server takes ownership of the returned pool and deletes it. A thread stays with its
  // connection until that closes, so this number also bounds the connections served at once.
  server.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };

  server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    // The library also calls this for errors that a route has already written; the test keeps
    // their more precise code and message from being replaced.
    if (res.body.empty()) send_error(res, res.status, error_code_of(res.status), default_message(res.status));
  });
  server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    send_error(res, 500, "internal", "the request failed inside the service");
  });
  server.set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
    // Submitted files are served back by this server: the browser must keep to the declared type
    // and not guess one from their content.
    res.set_header("X-Content-Type-Options", "nosniff");
    // same-origin: a form's POST carries its Origin, which the pages check.
    res.set_header("Referrer-Policy", "same-origin");
    res.set_header("Cache-Control", "no-store");
  });

  // A store that cannot be reached (a shared database restarting) answers
  // every request but the health check with 503: nothing is judged, no
  // caller refused, on what could not be read.
  server.set_pre_routing_handler([st](const httplib::Request& req, httplib::Response& res) {
    // Unhandled passes the request on to its route. The path is tested first, so a health check
    // does not query the store at all.
    if (req.path == "/healthz" || st->available()) return httplib::Server::HandlerResponse::Unhandled;
    res.set_header("Retry-After", "1");
    send_error(res, 503, "unavailable", "the service's store cannot be reached: try again shortly");
    return httplib::Server::HandlerResponse::Handled;
  });
  server.Get("/healthz", [](const httplib::Request&, httplib::Response& res) {
    send_json(res, 200, R"({"status":"ok"})");
  });
  server.Get("/favicon.ico", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
  server.Get("/metrics", [st](const httplib::Request&, httplib::Response& res) {
    res.set_content(metrics_text(*st), "text/plain; version=0.0.4");
  });

  // ---- submissions
  const auto submit = [st, opt, notify](const Team& team, std::string_view bytes, httplib::Response& res) -> bool {
    const Accepted a = st->accept(team, bytes, opt.quota, now_ms());
    switch (a.kind) {
      case Accepted::Kind::kStored:
        // Only a new file is announced; a duplicate enters below this call and shares the rest of
        // the answer.
        notify();
        [[fallthrough]];
      case Accepted::Kind::kDuplicate: {
        json j{{"id", a.submission.id},
               {"status", a.submission.status},
               {"sha256", a.submission.sha256},
               {"bytes", a.submission.bytes}};
        if (a.kind == Accepted::Kind::kDuplicate) j["duplicate"] = true;
        res.set_header("Location", "/api/v1/submissions/" + std::to_string(a.submission.id));
        // 202 says that the file is taken but its verdict is still to come; a duplicate stores
        // nothing new and gets 200.
        send_json(res, a.kind == Accepted::Kind::kStored ? 202 : 200, j.dump());
        return true;
      }
      case Accepted::Kind::kQuota:
        res.set_header("Retry-After", retry_seconds(a.retry_after_ms));
        send_error(res, 429, "quota_exceeded",
                   "the team's quota of " + std::to_string(opt.quota.count) +
                       " submissions in the window is spent: retry in " + retry_seconds(a.retry_after_ms) + " s");
        return false;
      case Accepted::Kind::kFull:
        send_error(res, 507, "insufficient_storage",
                   "the service's storage is full; nothing was stored: try again later (" + a.reason + ")");
        return false;
      case Accepted::Kind::kFailed:
        break;
    }
    send_error(res, 503, "unavailable", "nothing was stored: " + a.reason);
    return false;
  };

  server.Post("/api/v1/submissions", [st, submit](const httplib::Request& req, httplib::Response& res) {
    const Caller c = api_caller(*st, req);
    if (refuse(res, c)) return;
    // refuse has let through the admin or a team, so a caller without a team is the admin here,
    // who has none to store the file under.
    if (!c.team) {
      send_error(res, 403, "forbidden", "submissions are made with a team's token");
      return;
    }
    const Upload u = upload_of(req);
    if (!u.ok) {
      send_error(res, u.status, u.code, u.message);
      return;
    }
    submit(*c.team, u.bytes, res);
  });

  server.Get("/api/v1/submissions", [st](const httplib::Request& req, httplib::Response& res) {
    const Caller c = api_caller(*st, req);
    if (refuse(res, c)) return;
    // 0 asks the store for the submissions of all teams. The dereference holds because refuse has
    // turned away callers that are neither the admin nor a team.
    std::int64_t team = c.admin ? 0 : c.team->id;
    if (req.has_param("team")) {
      const std::string name = req.get_param_value("team");
      std::optional<std::int64_t> found;
      for (const Team& t : st->teams())
        if (t.name == name) found = t.id;
      // A team that names another team gets the same answer as for an unknown name; naming itself
      // changes nothing.
      if (!found || (!c.admin && *found != team)) {
        send_error(res, 404, "not_found", "no such team");
        return;
      }
      team = *found;
    }
    json list = json::array();
    for (const Submission& s : st->submissions(team)) list.push_back(summary_json(s));
    send_json(res, 200, json{{"submissions", list}}.dump());
  });

  server.Get(R"(/api/v1/submissions/(\d+))", [st](const httplib::Request& req, httplib::Response& res) {
    const Caller c = api_caller(*st, req);
    if (refuse(res, c)) return;
    const std::optional<Submission> s = visible(*st, c, req.matches[1]);
    if (!s) {
      send_error(res, 404, "not_found", "no such submission");
      return;
    }
    send_json(res, 200, submission_body(*st, *s));
  });

  server.Get(R"(/api/v1/submissions/(\d+)/file)", [st](const httplib::Request& req, httplib::Response& res) {
    // Unlike the other API routes this one accepts the sign-in cookie, so a signed-in browser can
    // download a file without an Authorization header.
    const Caller c = page_caller(*st, req);
    if (refuse(res, c)) return;
    const std::optional<Submission> s = visible(*st, c, req.matches[1]);
    const std::optional<std::string> bytes = s ? st->file(s->id) : std::nullopt;
    if (!bytes) {
      send_error(res, 404, "not_found", "no such submission");
      return;
    }
    // s holds a value here, since bytes is empty without it. The name contains only the numeric
    // ID, so it needs no quoting.
    res.set_header("Content-Disposition", "attachment; filename=\"submission-" + std::to_string(s->id) + ".txt\"");
    res.set_content(*bytes, "application/octet-stream");
  });

  server.Get("/api/v1/leaderboard", [st, opt](const httplib::Request& req, httplib::Response& res) {
    const Caller c = api_caller(*st, req);
    // Anyone may read the leaderboard without a token. refuse would turn such a caller away, so it
    // is called only when a token was given and failed.
    if (c.unreachable || c.refused || c.disabled) {
      refuse(res, c);
      return;
    }
    // The admin sees the live standings during a freeze. The answer still gives the admin
    // frozen_at, with frozen_view false.
    const bool frozen = opt.freeze && !c.admin;
    json rows = json::array();
    for (const Standing& s : leaderboard(st->submissions(0), st->teams(), frozen ? opt.freeze : std::nullopt)) {
      // Relies on leaderboard to list only submissions with a verdict, which is dereferenced for
      // the mass and the ships.
      rows.push_back({{"rank", s.rank},
                      {"team", s.submission.team_name},
                      {"submission", s.submission.id},
                      {"received_at", iso8601(s.submission.received)},
                      {"mass_kg", s.submission.verdict->mass_kg},
                      {"ships", s.submission.verdict->ships}});
    }
    json j{{"leaderboard", rows},
           {"tie_break", "resource mass (larger first), then ships (fewer first), then the earlier submission"},
           {"frozen_at", opt.freeze ? json(iso8601(*opt.freeze)) : json(nullptr)},
           {"frozen_view", frozen}};
    send_json(res, 200, j.dump());
  });

  // ---- pages
  server.Get("/", [st, opt, competition](const httplib::Request& req, httplib::Response& res) {
    // A bad or disabled token is not refused on this page: its holder sees what the public sees.
    const Caller c = page_caller(*st, req);
    const bool frozen = opt.freeze.has_value() && !c.admin;
    send_page(res, 200,
              pages::leaderboard_page(competition,
                                      leaderboard(st->submissions(0), st->teams(), frozen ? opt.freeze : std::nullopt),
                                      opt.freeze, frozen));
  });
  server.Get("/login", [competition](const httplib::Request&, httplib::Response& res) {
    send_page(res, 200, pages::sign_in_page(competition, ""));
  });
  server.Post("/login", [st, competition](const httplib::Request& req, httplib::Response& res) {
    const std::string token = req.get_param_value("token");
    const Caller c = caller_of(*st, token);
    // The admin's token does not sign in here either: caller_of leaves team empty for it.
    if (!same_origin(req) || !c.team) {
      send_page(res, c.disabled ? 403 : 401,
                pages::sign_in_page(competition, c.disabled ? "This team is disabled." : "The token is not valid."));
      return;
    }
    // By now the token has matched a team's, so no arbitrary text from the form gets into the
    // header.
    res.set_header("Set-Cookie", std::string(kCookie) + "=" + token + "; Path=/; HttpOnly; SameSite=Strict");
    // 303 makes the browser fetch /team with a GET, so reloading that page does not post the token
    // again.
    res.set_redirect("/team", 303);
  });
  server.Post("/logout", [](const httplib::Request&, httplib::Response& res) {
    // Max-Age=0 makes the browser drop the cookie. The name and Path must be those set at sign-in,
    // or the browser would keep the old one. The token itself stays valid.
    res.set_header("Set-Cookie", std::string(kCookie) + "=; Path=/; HttpOnly; SameSite=Strict; Max-Age=0");
    res.set_redirect("/login", 303);
  });
  server.Get("/team", [st, competition](const httplib::Request& req, httplib::Response& res) {
    const Caller c = page_caller(*st, req);
    if (!c.team) {
      res.set_redirect("/login", 303);
      return;
    }
    send_page(res, 200, pages::team_page(competition, *c.team, st->submissions(c.team->id), ""));
  });
  server.Post("/upload", [st, submit, competition](const httplib::Request& req, httplib::Response& res) {
    const Caller c = page_caller(*st, req);
    if (!same_origin(req) || !c.team) {
      send_page(res, 401, pages::sign_in_page(competition, "Sign in with the team's token first."));
      return;
    }
    const Upload u = upload_of(req);
    // Takes submit's JSON answer in place of the browser's response; after a failure only its
    // status and message are carried over to the page.
    httplib::Response api;
    const bool stored = u.ok && submit(*c.team, u.bytes, api);
    if (stored) {
      res.set_redirect("/team", 303);
      return;
    }
    // When u.ok is false submit has not run and api.body is empty, which json::parse would reject
    // with an exception; the message then comes from the upload.
    std::string message = u.ok ? json::parse(api.body).value("message", "") : u.message;
    send_page(res, u.ok ? api.status : u.status,
              pages::team_page(competition, *c.team, st->submissions(c.team->id), "Not stored: " + message));
  });
  server.Get(R"(/submissions/(\d+))", [st, competition](const httplib::Request& req, httplib::Response& res) {
    const Caller c = page_caller(*st, req);
    const std::optional<Submission> s = (c.admin || c.team) ? visible(*st, c, req.matches[1]) : std::nullopt;
    if (!s) {
      // A visitor who is not signed in is sent to the sign-in page whether or not the submission
      // exists.
      if (!c.admin && !c.team) {
        res.set_redirect("/login", 303);
      } else {
        send_error(res, 404, "not_found", "no such submission");
      }
      return;
    }
    std::optional<std::string> html;
    if (s->status == kDone && s->verdict) html = st->document(s->verdict->id, true);
    // Covers a submission not yet judged, one that ended in an error, and one whose page the store
    // does not return.
    if (!html) {
      send_page(res, 200, pages::waiting_page(competition, *s));
      return;
    }
    // The report page brings its own policy (by the digests of its style and
    // script); the same one goes in the header, with framing refused.
    std::string csp = "default-src 'none'";
    // Has to match the markup of the stored page character for character. If it is not found, the
    // header keeps "default-src 'none'", which blocks the page's style and script.
    const std::string key = "http-equiv=\"Content-Security-Policy\" content=\"";
    const std::size_t at = html->find(key);
    if (at != std::string::npos) {
      const std::size_t from = at + key.size();
      // The policy runs to the next double quote, the end of the attribute; the quotes within a
      // policy are single ones.
      csp = html->substr(from, html->find('"', from) - from);
    }
    // Browsers ignore frame-ancestors in a meta element, so it takes effect only from this header.
    if (csp.find("frame-ancestors") == std::string::npos) csp += "; frame-ancestors 'none'";
    if (csp.find("form-action") == std::string::npos) csp += "; form-action 'none'";
    res.set_header("Content-Security-Policy", csp);
    res.set_content(*html, "text/html; charset=utf-8");
  });
}

}  // namespace vestra::serve
