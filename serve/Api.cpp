// SPDX-License-Identifier: MIT
#include "Api.h"

#include <sodium.h>

#include <algorithm>
#include <chrono>

#include "Client.generated.h"
#include "Document.h"
#include "Service.h"

namespace tavroserve {

using tavropos::http::Field;
using tavropos::http::Request;
using tavropos::http::Response;
using tavropos::http::Stream;

namespace {

constexpr const char* kAllowMethods = "GET, POST, DELETE";
constexpr const char* kAllowHeaders = "Authorization, Content-Type, Idempotency-Key, Last-Event-ID";
constexpr const char* kPreflightMaxAge = "600";
// A quiet event stream says so this often: sooner than the server's idle time-out, and its write fails once the
// client has gone.
constexpr std::chrono::seconds kKeepAlive{5};

Response jsonResponse(int status, const Json& body) {
  Response r;
  r.status = status;
  // A refusal quotes the Origin as it came: bytes that are no UTF-8 are shown replaced.
  r.body = body.dump(-1, ' ', false, Json::error_handler_t::replace);
  return r;
}

Response refusal(int status, const Refusal& why) { return Response::error(status, why.message, why.field); }

const char* linkName(PrinterStatus::Link link) {
  switch (link) {
    case PrinterStatus::Link::Ready:
      return "ready";
    case PrinterStatus::Link::Offline:
      return "offline";
    default:
      return "unknown";
  }
}

Json jobJson(const Job& job) {
  return Json{{"id", job.id},
              {"printer", job.printer},
              {"state", stateName(job.state)},
              {"reason", job.reason},
              {"created", job.createdMs},
              {"expires", job.expiresMs},
              {"updated", job.updatedMs},
              {"reprint", job.reprint},
              {"reprintOf", job.reprintOf ? Json(job.reprintOf) : Json(nullptr)}};
}

Json printerJson(const std::string& name, const PrinterStatus& s) {
  return Json{{"name", name}, {"state", linkName(s.link)}, {"reason", s.reason}, {"words", s.words}};
}

// An Origin header as the configuration keeps origins: lower case.
std::string lowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return text;
}

// Equal tokens, in a time that does not depend on where they differ or on their lengths: both are hashed to
// one length first.
bool sameToken(const std::string& given, const std::string& known) {
  unsigned char a[crypto_generichash_BYTES], b[crypto_generichash_BYTES];
  crypto_generichash(a, sizeof a, reinterpret_cast<const unsigned char*>(given.data()), given.size(), nullptr, 0);
  crypto_generichash(b, sizeof b, reinterpret_cast<const unsigned char*>(known.data()), known.size(), nullptr, 0);
  return sodium_memcmp(a, b, sizeof a) == 0;
}

std::optional<int64_t> jobId(const Request& req) {
  if (req.captures.empty()) return std::nullopt;
  const std::string& digits = req.captures[0];
  int64_t id = 0;
  for (char c : digits) id = id * 10 + (c - '0');  // the pattern allows 1 to 18 digits
  return id;
}

void addCors(Response& r, const std::string& origin) {
  if (origin.empty()) return;
  r.headers.push_back({"Access-Control-Allow-Origin", origin});
  r.headers.push_back({"Vary", "Origin"});
}

// A route that answers a text of the web client, the same for every page.
std::function<Response(const Request&)> script(const char* text, const char* type) {
  return [text, type](const Request&) {
    Response r;
    r.type = type;
    r.body = text;
    r.headers.push_back({"Access-Control-Allow-Origin", "*"});
    return r;
  };
}

Response unauthorized(const std::string& words, const std::string& corsOrigin) {
  Response r = Response::error(401, words, "Authorization");
  r.headers.push_back({"WWW-Authenticate", "Bearer"});
  addCors(r, corsOrigin);
  return r;
}

}  // namespace

tavropos::http::Server::Config apiServerConfig(const Config& config) {
  tavropos::http::Server::Config c;
  c.address = config.listenAddress;
  c.port = config.listenPort;
  c.maxBody = kMaxDocumentBytes;
  // Bodies of up to a document each: fewer connections at once keep the memory they may hold bounded.
  c.maxConnections = 64;
  c.perClient = 32;
  // Event streams stay open: a quarter of the connections is kept for jobs and states however many listen.
  c.maxStreams = static_cast<int>(c.maxConnections * 3 / 4);
  c.routesJudgeOrigin = true;
  return c;
}

// Who calls, as the origin and token checks found: the client the queue serves, its priority, and the origin
// that gets CORS headers ("" for a caller that is no cross-origin page).
struct Api::Caller {
  std::string client;
  int priority = 0;
  std::string corsOrigin;
};

Api::Api(Service& service, Pairing& pairing, Clock clock)
    : service_(service), pairing_(pairing), clock_(std::move(clock)) {
  service_.observe(
      [this](const Job& job) { publish("job", jobJson(job).dump()); },
      [this](const std::string& name, const PrinterStatus& s) { publish("printer", printerJson(name, s).dump()); });
}

Api::~Api() { service_.observe(nullptr, nullptr); }

void Api::serveOn(tavropos::http::Server* server) {
  std::lock_guard lock(mutex_);
  server_ = server;
}

void Api::publish(const std::string& name, std::string data) {
  std::lock_guard lock(mutex_);
  events_.push_back(Event{nextEvent_++, name, std::move(data)});
  while (events_.size() > kKeptEvents) events_.pop_front();
  if (server_) server_->wake();
}

uint64_t Api::eventsFrom(uint64_t from, std::string& out) {
  std::lock_guard lock(mutex_);
  for (const auto& e : events_)
    if (e.id >= from) out += "id: " + std::to_string(e.id) + "\nevent: " + e.name + "\ndata: " + e.data + "\n\n";
  return nextEvent_;
}

// GET /v1/events: each printer's state first, then every event as it is published.
class Api::EventStream : public Stream {
 public:
  EventStream(Api& api, uint64_t from) : api_(api), next_(from) {}
  Step next(std::string& out, bool stopping) override {
    const auto now = std::chrono::steady_clock::now();
    if (first_) {
      first_ = false;
      out = "retry: 1000\n\n";
      for (const auto& [name, printer] : api_.service_.config().printers)
        if (const auto s = api_.service_.printerStatus(name))
          out += "event: printer\ndata: " + printerJson(name, *s).dump() + "\n\n";
      last_ = now;
      return Step::More;
    }
    next_ = api_.eventsFrom(next_, out);
    if (stopping) {
      out += "event: stopped\ndata: {}\n\n";
      return Step::End;
    }
    if (out.empty() && now - last_ >= kKeepAlive) out = ": still here\n\n";
    if (out.empty()) return Step::Wait;
    last_ = now;
    return Step::More;
  }

 private:
  Api& api_;
  uint64_t next_;
  bool first_ = true;
  std::chrono::steady_clock::time_point last_{};
};

// Decides who calls: the refusal to answer, or nothing and the caller filled in.
std::optional<Response> Api::identify(const Request& req, Caller& caller) {
  const Config& config = service_.config();
  if (const std::string* header = req.header("Origin")) {
    const std::string origin = lowerCase(*header);
    const std::string* host = req.header("Host");
    const bool own = host && origin == "http://" + lowerCase(*host);
    if (!own) {
      const auto listed = config.origins.find(origin);
      if (listed != config.origins.end()) {
        caller.priority = listed->second.priority;
      } else if (origin == "null" || !pairing_.approved(origin)) {
        return pairingRefusal(origin, *header);
      }
      caller.corsOrigin = *header;
      caller.client = origin;
    }
  }
  const std::string* authorization = req.header("Authorization");
  if (authorization) {
    constexpr std::string_view kBearer = "Bearer ";
    const bool bearer = authorization->rfind(kBearer, 0) == 0;
    const std::string given = bearer ? authorization->substr(kBearer.size()) : std::string();
    std::string terminal;
    for (const auto& [name, token] : config.tokens)
      if (sameToken(given, token) && terminal.empty()) terminal = name;
    if (terminal.empty()) return unauthorized("the token is no terminal's", caller.corsOrigin);
    caller.client = "terminal:" + terminal;
  } else if (!config.listenLoopback) {
    return unauthorized("a terminal's token (Authorization: Bearer) is required", caller.corsOrigin);
  }
  if (caller.client.empty()) caller.client = "local";
  return std::nullopt;
}

// An origin neither allowed nor approved: the page may read why it was refused, and the code its operator
// approves; nothing else.
Response Api::pairingRefusal(const std::string& origin, const std::string& header) {
  const auto code = origin == "null" ? std::nullopt : pairing_.codeFor(origin, clock_());
  Json body{{"error", "the origin " + origin + " is not allowed" +
                          (code ? "; an operator approves it with: tavropos serve --approve " + *code
                                : std::string(origin == "null" ? "" : "; too many pairing codes wait now"))},
            {"field", "Origin"},
            {"pairing", code ? Json(*code) : Json(nullptr)},
            {"expiresIn", code ? Json(kPairingLifeMs / 1000) : Json(nullptr)}};
  Response r = jsonResponse(403, body);
  addCors(r, header);
  return r;
}

Response Api::guarded(const Request& req, Handler handler) {
  Caller caller;
  if (auto refused = identify(req, caller)) return *refused;
  Response r = (this->*handler)(req, caller);
  addCors(r, caller.corsOrigin);
  return r;
}

// The browsers' preflight, and their local-network one: answered for the origins that may call.
Response Api::preflight(const Request& req) {
  const std::string* origin = req.header("Origin");
  const Config& config = service_.config();
  if (!origin || (!config.origins.count(lowerCase(*origin)) && !pairing_.approved(lowerCase(*origin))))
    return Response::error(403, "no preflight for this origin", "Origin");
  Response r;
  r.status = 204;
  addCors(r, *origin);
  r.headers.push_back({"Access-Control-Allow-Methods", kAllowMethods});
  r.headers.push_back({"Access-Control-Allow-Headers", kAllowHeaders});
  r.headers.push_back({"Access-Control-Max-Age", kPreflightMaxAge});
  if (const std::string* pna = req.header("Access-Control-Request-Private-Network"); pna && *pna == "true")
    r.headers.push_back({"Access-Control-Allow-Private-Network", "true"});
  return r;
}

Response Api::pairingRoute(const Request&, const Caller& c) { return jsonResponse(200, Json{{"client", c.client}}); }

Response Api::printersRoute(const Request&, const Caller&) {
  Json list = Json::array();
  for (const auto& [name, printer] : service_.config().printers) {
    Json p = printerJson(name, service_.printerStatus(name).value_or(PrinterStatus{}));
    p["model"] = printer.model;
    p["waiting"] = service_.waiting(name);
    list.push_back(std::move(p));
  }
  return jsonResponse(200, Json{{"printers", list}});
}

Response Api::submitRoute(const Request& req, const Caller& c) {
  const std::string& printer = req.captures[0];
  if (!service_.config().printers.count(printer))
    return Response::error(404, "\"" + printer + "\" is no printer of this service", "printer");
  Refusal why;
  const std::string* type = req.header("Content-Type");
  const bool raw = type && type->rfind("application/octet-stream", 0) == 0;
  auto document = raw ? rawDocument(req.body, kDefaultExpirySeconds, why) : parseDocument(req.body, why);
  if (!document) return refusal(400, why);
  const std::string* key = req.header("Idempotency-Key");
  const auto submitted = service_.submit(printer, c.client, key ? *key : "", c.priority, std::move(*document), why);
  if (!submitted) return refusal(why.serviceFault ? 503 : 400, why);
  Response r = jsonResponse(submitted->existing ? 200 : 201, jobJson(submitted->job));
  r.headers.push_back({"Location", "/v1/jobs/" + std::to_string(submitted->job.id)});
  return r;
}

Response Api::jobRoute(const Request& req, const Caller&) {
  const auto job = service_.job(*jobId(req));
  return job ? jsonResponse(200, jobJson(*job)) : Response::error(404, "no such job", "id");
}

Response Api::cancelRoute(const Request& req, const Caller&) {
  const int64_t n = *jobId(req);
  if (!service_.job(n)) return Response::error(404, "no such job", "id");
  Refusal why;
  if (!service_.cancel(n, why)) return refusal(409, why);
  return jsonResponse(200, jobJson(*service_.job(n)));
}

Response Api::reprintRoute(const Request& req, const Caller&) {
  const int64_t n = *jobId(req);
  if (!service_.job(n)) return Response::error(404, "no such job", "id");
  Refusal why;
  const auto job = service_.reprint(n, why);
  return job ? jsonResponse(201, jobJson(*job)) : refusal(why.serviceFault ? 503 : 409, why);
}

Response Api::eventsRoute(const Request& req, const Caller&) {
  uint64_t from = 0;
  {
    std::lock_guard lock(mutex_);
    from = nextEvent_;
  }
  // A stream that reconnects picks up after the last event it saw, while that is kept.
  if (const std::string* last = req.header("Last-Event-ID"))
    from = std::min<uint64_t>(from, std::strtoull(last->c_str(), nullptr, 10) + 1);
  Response r;
  r.type = "text/event-stream";
  r.headers.push_back({"X-Accel-Buffering", "no"});
  r.stream = std::make_shared<EventStream>(*this, from);
  r.eventStream = true;
  return r;
}

tavropos::http::Router Api::routes() {
  struct Route {
    const char* method;
    std::string pattern;
    Handler handler;
  };
  const std::string job = "/v1/jobs/([0-9]{1,18})";
  const Route table[] = {
      {"POST", "/v1/pairing", &Api::pairingRoute},
      {"GET", "/v1/printers", &Api::printersRoute},
      {"POST", "/v1/printers/([A-Za-z0-9_-]{1,64})/jobs", &Api::submitRoute},
      {"GET", job, &Api::jobRoute},
      {"DELETE", job, &Api::cancelRoute},
      {"POST", job + "/reprint", &Api::reprintRoute},
      {"GET", "/v1/events", &Api::eventsRoute},
  };
  tavropos::http::Router router;
  // The web client: code and types, the same for every page.
  router.add("GET", "/v1/client\\.js", script(kClientScript, "text/javascript; charset=utf-8"));
  router.add("GET", "/v1/client\\.d\\.ts", script(kClientTypes, "application/typescript; charset=utf-8"));
  // Each path of a caller's route takes the preflight too.
  std::vector<std::string> paths;
  for (const auto& r : table) {
    router.add(r.method, r.pattern, [this, h = r.handler](const Request& req) { return guarded(req, h); });
    if (std::find(paths.begin(), paths.end(), r.pattern) != paths.end()) continue;
    paths.push_back(r.pattern);
    router.add("OPTIONS", r.pattern, [this](const Request& req) { return preflight(req); });
  }
  return router;
}

}  // namespace tavroserve
