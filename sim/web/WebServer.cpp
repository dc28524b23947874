// SPDX-License-Identifier: MIT
#include "WebServer.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <deque>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "Page.generated.h"
#include "core/ReceiptName.h"
#include "http/Server.h"

namespace tavrosim {

namespace {

using json = nlohmann::json;
using tavropos::http::Request;
using tavropos::http::Response;
using tavropos::http::Stream;
using Clock = std::chrono::steady_clock;

// Serves the simulator's page and a JSON API over HTTP, and sends changes to open pages as
// server-sent events. Requests act directly on the shared PrinterState and Faults, while receipts,
// notices and the session name are kept in Impl under one mutex. Impl::publish numbers an event,
// keeps it for a while and wakes the server, whose EventStream objects then write it out. State
// and fault changes are noticed by a watcher thread that compares counters, so the handlers do not
// announce them. stop ends that thread first and the HTTP server after it.
std::string utcNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  // The part within the second: 1700000000123 ms leaves 123, written as .123.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  ::gmtime_r(&t, &tm);
  char s[64];
  std::snprintf(s, sizeof s, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
  return s;
}

// Paper that is out hides the near-end flag when both are set. The realTimeStatus array starts at
// status 1, so index 0 holds status 1 and index 3 holds status 4.
json stateJson(const PrinterState& st) {
  return json{
      {"paper", st.paperOut ? "out" : (st.paperNearEnd ? "near-end" : "ok")},
      {"cover", st.coverOpen ? "open" : "closed"},
      {"offline", st.offline.load()},
      {"drawer", st.drawerOpen ? "open" : "closed"},
      {"ready", st.ready()},
      {"realTimeStatus", {st.realTimeStatus(1), st.realTimeStatus(2), st.realTimeStatus(3), st.realTimeStatus(4)}}};
}

// Thresholds the kind does not take are left out, so that a reader does not see a meaningless
// zero. `ms` appears only when it has a value.
json faultJson(const Fault& f) {
  json j{{"id", f.id}, {"fault", faultName(f.kind)}, {"repeat", f.repeat}, {"fired", f.fired}};
  if (faultTakes(f.kind, "afterBytes")) j["afterBytes"] = f.afterBytes;
  if (faultTakes(f.kind, "afterReceipts")) j["afterReceipts"] = f.afterReceipts;
  if (faultTakes(f.kind, "afterLines")) j["afterLines"] = f.afterLines;
  if (f.ms) j["ms"] = *f.ms;
  j["text"] = describe(f);
  return j;
}

// {"kinds": [{"fault": "stall", "fields": ["afterBytes", "ms", "repeat"]}, ...]}: what the fault form offers.
json kindsJson() {
  json list = json::array();
  // Every kind, in the order of Fault::Kind (power-cycle the last).
  for (int i = 0; i <= static_cast<int>(Fault::Kind::PowerCycle); ++i) {
    const auto k = static_cast<Fault::Kind>(i);
    json fields = json::array();
    // faultTakes is asked by name, so a new field reaches the form only once its name is in this
    // list too.
    for (const char* field : {"afterBytes", "afterReceipts", "afterLines", "ms", "repeat"})
      if (faultTakes(k, field)) fields.push_back(field);
    list.push_back(json{{"fault", faultName(k)}, {"fields", fields}});
  }
  return json{{"kinds", list}};
}

// {"faults": [...]}: those set now.
json faultsJson(const Faults& faults) {
  json list = json::array();
  for (const auto& f : faults.list()) list.push_back(faultJson(f));
  return json{{"faults", list}};
}

Response ok(const json& j, int status = 200) {
  Response r;
  r.status = status;
  r.body = j.dump();
  return r;
}

Response error(int status, const std::string& message, const std::string& field = {}) {
  return Response::error(status, message, field);
}

// A decimal query value in [0, max]; nullopt when it is something else.
std::optional<uint64_t> decimalIn(const std::string& text, uint64_t max) {
  // Ten digits at most keep stoull from overflowing: 9999999999 fits in 64 bits, and the range
  // check then refuses it when max is 4294967295. The digit test also turns away signs and spaces,
  // which stoull would accept.
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  const uint64_t n = std::stoull(text);
  return n <= max ? std::optional(n) : std::nullopt;
}

bool sessionNameOk(const std::string& name) {
  return !name.empty() && name.size() <= WebServer::kMaxSessionName &&
         std::all_of(name.begin(), name.end(), [](char c) {
           // Plain ASCII ranges keep the answer independent of the locale and refuse the bytes of
           // UTF-8 letters.
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
                  c == '.' || c == ':';
         });
}

}  // namespace

// Touches only the printer and its faults. Callers forget the listed receipts themselves, since
// those belong to the web server.
void resetPrinter(PrinterState& state, Faults& faults) {
  faults.clear();
  state.paperOut = false;
  state.paperNearEnd = false;
  state.coverOpen = false;
  state.drawerOpen = false;
  state.offline = false;
}

// Holds the printer state and the faults by reference, so both must outlive the server. Impl sits
// on the heap behind a unique_ptr, which keeps its address fixed for the handlers, streams and
// watcher that point to it.
struct WebServer::Impl {
  Impl(PrinterState& s, Faults& f, Config c, std::function<void(const std::string&)> l)
      : state(s), faults(f), config(std::move(c)), log(std::move(l)) {}

  PrinterState& state;
  Faults& faults;
  Config config;
  std::function<void(const std::string&)> log;
  std::unique_ptr<tavropos::http::Server> http;
  std::thread watcher;
  // True only between a successful start and stop; without it stop returns at once, so the
  // destructor may follow an explicit stop.
  bool started = false;

  // The lists and the event line, under one lock.
  std::mutex mutex;
  // Oldest first, one JSON object for each receipt, in the form the API returns. Dropping an entry
  // here does not touch the receipt's files.
  std::deque<json> receipts;
  struct Event {
    uint64_t id;
    std::string name;
    std::string data;
  };
  std::deque<Event> events;  // the latest few, for streams that fall behind a little or reconnect
  std::deque<json> notices;  // drawer pulses, beeps, refused jobs: the page's event list on load
  std::string session;       // labels the receipts written from now on; empty: none
  // The id the next event will get, which makes it one above the newest event published so far.
  uint64_t nextEvent = 1;
  // Tells the watcher to end. Nothing sets it back to false, so one object serves for one run.
  bool stopping = false;

  // Takes the mutex itself, so callers must have released it: std::mutex cannot be locked twice by
  // one thread. Before start there is no server to wake, but the event is still numbered and kept.
  void publish(const std::string& name, const json& data) {
    {
      std::lock_guard lock(mutex);
      // Numbering and appending under one lock keep the ids rising through the deque. After 300
      // events, ids 45 to 300 remain.
      events.push_back(Event{nextEvent++, name, data.dump()});
      while (events.size() > 256) events.pop_front();
    }
    if (http) http->wake();
  }
  // The count is taken before the list is emptied, and the lock ends before publish takes it
  // again.
  size_t forgetReceipts() {
    size_t n = 0;
    {
      std::lock_guard lock(mutex);
      n = receipts.size();
      receipts.clear();
    }
    publish("receipts-cleared", json{{"forgotten", n}});
    return n;
  }
  // Receipts numbered above `after` (of one session, when named).
  json receiptsAfter(uint64_t after, const std::optional<std::string>& inSession) {
    // The caller must hold the mutex. A receipt written outside a session has null here, which
    // equals no string, so asking for a named session leaves it out.
    json list = json::array();
    for (const auto& r : receipts)
      if (r["number"].get<uint64_t>() > after && (!inSession || r["session"] == *inSession)) list.push_back(r);
    return list;
  }

  tavropos::http::Router routes();
  Response putState(const Request& req);
  Response postFault(const Request& req);
  Response getReceipts(const Request& req);
  Response putSession(const Request& req);
  Response events_(const Request& req);
  void watch(uint64_t seen, uint64_t faultsSeen);
  class EventStream;
  class ReceiptWait;
};

// The event stream of one page: the state first, then (for a new page) the recent notices, then every event
// as it is published; a comment after 2 s of quiet, whose write fails once the client has gone.
class WebServer::Impl::EventStream : public Stream {
 public:
  EventStream(WebServer::Impl& m, uint64_t from, bool fresh) : m_(m), next_(from), fresh_(fresh) {}
  // Expects `out` to arrive empty, since emptiness is how it later tells that there is nothing to
  // send. `stopping` is looked at only after the first call has sent the state.
  Step next(std::string& out, bool stopping) override {
    const auto now = Clock::now();
    if (first_) {
      first_ = false;
      // These first events carry no id, so the browser's Last-Event-ID stays as it was. The retry
      // line asks it to wait 1000 ms before reconnecting.
      out = "retry: 1000\nevent: state\ndata: " + stateJson(m_.state).dump() + "\n\n";
      if (fresh_) {
        std::lock_guard lock(m_.mutex);
        json list = json::array();
        for (const auto& n : m_.notices) list.push_back(n);
        out += "event: history\ndata: " + json{{"events", list}}.dump() + "\n\n";
      }
      last_ = now;
      return Step::More;
    }
    {
      std::lock_guard lock(m_.mutex);
      for (const auto& e : m_.events) {
        // next_ is the first id still to be sent, so an event with exactly that id goes out.
        if (e.id < next_) continue;
        out += "id: " + std::to_string(e.id) + "\nevent: " + e.name + "\ndata: " + e.data + "\n\n";
      }
      // Moved on under the same lock as the loop, so no event can be published between the two and
      // be skipped. A stream that lagged behind the kept events goes on with those that remain.
      next_ = m_.nextEvent;
    }
    // Events still pending are already in `out`, so they reach the page ahead of the farewell.
    if (stopping) {
      out += "event: stopped\ndata: {}\n\n";
      return Step::End;
    }
    // A line that starts with a colon is a comment in an event stream, and the browser ignores it.
    // The 2 s run from the last output of any kind, so a busy stream sends none.
    if (out.empty() && now - last_ >= std::chrono::seconds(2)) out = ": still here\n\n";
    if (out.empty()) return Step::Wait;
    last_ = now;
    return Step::More;
  }

 private:
  WebServer::Impl& m_;
  uint64_t next_;
  bool fresh_;
  bool first_ = true;
  Clock::time_point last_{};
};

// GET /api/receipts?after=N&wait=MS: answered once a receipt after N is there, or when the wait is over.
class WebServer::Impl::ReceiptWait : public Stream {
 public:
  ReceiptWait(WebServer::Impl& m, uint64_t after, std::optional<std::string> session, Clock::time_point until)
      : m_(m), after_(after), session_(std::move(session)), until_(until) {}
  // Looks at the list afresh on each call and keeps no state between calls, so it does not matter
  // what woke it.
  Step next(std::string& out, bool stopping) override {
    std::lock_guard lock(m_.mutex);
    json list = m_.receiptsAfter(after_, session_);
    // When the time is over or the server stops, the client gets an ordinary answer with an empty
    // list, not an error.
    if (list.empty() && !stopping && Clock::now() < until_) return Step::Wait;
    out = json{{"receipts", list}}.dump();
    return Step::End;
  }

 private:
  WebServer::Impl& m_;
  uint64_t after_;
  std::optional<std::string> session_;
  // A steady-clock time, so setting the system clock neither shortens nor stretches the wait.
  Clock::time_point until_;
};

// The handlers keep `this`, so Impl has to live as long as the server that receives this router.
tavropos::http::Router WebServer::Impl::routes() {
  tavropos::http::Router r;
  r.add("GET", "/", [](const Request&) {
    Response res;
    res.type = "text/html; charset=utf-8";
    // Everything the page needs comes from here; it may fetch nothing from anywhere else.
    res.headers.push_back({"Content-Security-Policy",
                           "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; img-src "
                           "'self' data:; connect-src 'self'; frame-ancestors 'none'"});
    res.body = kPage;
    return res;
  });
  r.add("GET", "/api/state", [this](const Request&) { return ok(stateJson(state)); });
  r.add("PUT", "/api/state", [this](const Request& req) { return putState(req); });
  r.add("GET", "/api/receipts", [this](const Request& req) { return getReceipts(req); });
  r.add("DELETE", "/api/receipts", [this](const Request&) { return ok(json{{"forgotten", forgetReceipts()}}); });
  // The file name is put together from a parsed number and one of three extensions, not from the
  // text of the path.
  r.add(
      "GET", R"(/receipts/(\d{4,7})\.(png|txt|bin))",
      [this](const Request& req) {
        Response res;
        const std::string& ext = req.captures[1];
        // The pattern allows seven digits at most, so the largest value is 9999999 and stoi cannot
        // overflow.
        const int number = std::stoi(req.captures[0]);
        // Only the spelling that receiptNumber itself produces is accepted, so each file has a
        // single address.
        if (req.captures[0] != receiptNumber(number)) return error(404, "no such receipt file");
        res.file = config.receiptDir + "/" + receiptStem(number) + "." + ext;
        res.type = ext == "png" ? "image/png" : ext == "txt" ? "text/plain; charset=utf-8" : "application/octet-stream";
        return res;
      },
      true);
  r.add("GET", "/api/faults", [this](const Request&) { return ok(faultsJson(faults)); });
  r.add("GET", "/api/faults/kinds", [](const Request&) { return ok(kindsJson()); });
  r.add("POST", "/api/faults", [this](const Request& req) { return postFault(req); });
  r.add("DELETE", "/api/faults", [this](const Request&) {
    // The pages hear of this from the watcher, which sees the new revision of the faults.
    faults.clear();
    if (log) log("web: faults cleared");
    return ok(json{{"faults", json::array()}});
  });
  r.add("POST", "/api/reset", [this](const Request&) {
    resetPrinter(state, faults);
    // Publishes "receipts-cleared" itself. The new state and the empty fault list are left to the
    // watcher, so their events may come after this answer.
    const size_t n = forgetReceipts();
    if (log) log("web: reset: faults cleared, " + state.describe() + ", " + std::to_string(n) + " receipts forgotten");
    return ok(json{{"state", stateJson(state)}, {"faults", json::array()}, {"forgotten", n}});
  });
  r.add("GET", "/api/session", [this](const Request&) {
    std::lock_guard lock(mutex);
    return ok(json{{"name", session.empty() ? json(nullptr) : json(session)}});
  });
  r.add("PUT", "/api/session", [this](const Request& req) { return putSession(req); });
  r.add("GET", "/api/events", [this](const Request& req) { return events_(req); });
  return r;
}

// Fields that are left out keep their values, so an empty object changes nothing and returns the
// present state.
Response WebServer::Impl::putState(const Request& req) {
  // With false as the third argument, bad JSON gives a discarded value where it would otherwise
  // throw.
  const json body = json::parse(req.body, nullptr, false);
  if (body.is_discarded() || !body.is_object()) return error(400, "the body is not a JSON object");
  // Every field is checked before anything changes.
  for (const auto& [key, v] : body.items()) {
    if (key == "paper") {
      if (!v.is_string() || (v != "ok" && v != "near-end" && v != "out"))
        return error(400, "paper is \"ok\", \"near-end\" or \"out\"", key);
    } else if (key == "cover" || key == "drawer") {
      if (!v.is_string() || (v != "open" && v != "closed")) return error(400, key + " is \"open\" or \"closed\"", key);
    } else if (key == "offline") {
      if (!v.is_boolean()) return error(400, "offline is true or false", key);
    } else {
      return error(400, "unknown field \"" + key + "\"", key);
    }
  }
  if (body.contains("paper")) {
    const std::string paper = body["paper"];
    // One word sets both flags, so they cannot both be true after this request: "near-end" clears
    // paperOut, and "out" clears paperNearEnd.
    state.paperOut = paper == "out";
    state.paperNearEnd = paper == "near-end";
  }
  if (body.contains("cover")) state.coverOpen = body["cover"] == "open";
  if (body.contains("drawer")) state.drawerOpen = body["drawer"] == "open";
  if (body.contains("offline")) state.offline = body["offline"].get<bool>();
  if (log) log("web: state set: " + state.describe());
  return ok(stateJson(state));
}

Response WebServer::Impl::postFault(const Request& req) {
  const json body = json::parse(req.body, nullptr, false);
  if (body.is_discarded() || !body.is_object()) return error(400, "the body is not a JSON object");
  if (!body.contains("fault") || !body["fault"].is_string()) return error(400, "fault names the fault", "fault");
  // The fields as JSON has them, read by the one parser of faults (as --fault is).
  FaultFields fields;
  for (const auto& [key, v] : body.items()) {
    if (key == "fault") continue;
    // A string, a null, -1 or 1.5 matches neither branch below. It is passed on as a default
    // FaultValue, so that parseFault can judge it together with the field's name.
    FaultValue value;
    if (v.is_boolean()) {
      value.type = FaultValue::Type::Boolean;
      value.boolean = v.get<bool>();
    } else if (v.is_number_unsigned() || (v.is_number_integer() && v.get<int64_t>() >= 0)) {
      value.type = FaultValue::Type::Number;
      value.number = v.get<uint64_t>();
    }
    fields.emplace_back(key, value);
  }
  Fault f;
  FaultError why;
  if (!parseFault(body["fault"].get<std::string>(), fields, f, why)) return error(400, why.message, why.field);
  // The id is stored back into `f` so that the log and the answer show the fault as it was added.
  // An id of 0 means that it was not taken.
  f.id = faults.add(f);
  if (f.id == 0) return error(400, std::to_string(kMaxFaults) + " faults are set already", "fault");
  if (log) log("web: fault set: " + describe(f));
  return ok(faultJson(f), 201);
}

// Answers at once when there are receipts to list or no wait was asked for; otherwise the request
// becomes a ReceiptWait. Without `after`, the search starts above 0.
Response WebServer::Impl::getReceipts(const Request& req) {
  uint64_t after = 0, waitMs = 0;
  if (const auto v = req.param("after")) {
    const auto n = decimalIn(*v, UINT32_MAX);
    if (!n) return error(400, "after is a receipt number", "after");
    after = *n;
  }
  if (const auto v = req.param("wait")) {
    const auto n = decimalIn(*v, kMaxWaitMs);
    if (!n) return error(400, "wait is milliseconds from 0 to " + std::to_string(kMaxWaitMs), "wait");
    waitMs = *n;
  }
  const std::optional<std::string> inSession = req.param("session");
  {
    std::lock_guard lock(mutex);
    json list = receiptsAfter(after, inSession);
    if (!list.empty() || waitMs == 0) return ok(json{{"receipts", list}});
  }
  Response res;
  // A receipt that arrives between the check above and the stream's first turn is not missed,
  // because ReceiptWait searches the whole list again.
  res.stream = std::make_shared<ReceiptWait>(*this, after, inSession, Clock::now() + std::chrono::milliseconds(waitMs));
  return res;
}

Response WebServer::Impl::putSession(const Request& req) {
  const json body = json::parse(req.body, nullptr, false);
  if (body.is_discarded() || !body.is_object()) return error(400, "the body is not a JSON object");
  for (const auto& [key, v] : body.items())
    if (key != "name") return error(400, "unknown field \"" + key + "\"", key);
  if (!body.contains("name")) return error(400, "name is the session's name, or null", "name");
  const json& name = body["name"];
  // The type is tested before get<std::string>(), which would throw for a number or an object.
  if (!name.is_null() && (!name.is_string() || !sessionNameOk(name.get<std::string>())))
    return error(400,
                 "name is up to " + std::to_string(kMaxSessionName) + " letters, digits and _ - . : (or null for none)",
                 "name");
  {
    std::lock_guard lock(mutex);
    // Only receipts written from here on get the new label; those already listed keep the one they
    // have. Null becomes the empty string, which stands for no session.
    session = name.is_null() ? std::string() : name.get<std::string>();
  }
  if (log) log("web: session " + (name.is_null() ? std::string("ended") : "\"" + name.get<std::string>() + "\""));
  // Comes after the locked block, as publish takes the same mutex.
  publish("session", json{{"name", name}});
  return ok(json{{"name", name}});
}

Response WebServer::Impl::events_(const Request& req) {
  uint64_t from = 0;
  bool fresh = true;
  {
    std::lock_guard lock(mutex);
    // A new page starts with the next event to come; the state and history sent first cover what
    // went before.
    from = nextEvent;
    // A stream that reconnects picks up after the last event it saw, when that is still kept.
    if (const std::string* lastId = req.header("Last-Event-ID")) {
      fresh = false;
      const uint64_t last = std::strtoull(lastId->c_str(), nullptr, 10);
      // With events 45 to 300 kept, a last id of 120 resumes at 121. An id of 10 is too old, as 11
      // is no longer kept, and 300 has missed nothing; both go on from 301. An id from an earlier
      // run that is above the present ones also starts at nextEvent.
      if (last + 1 < from && !events.empty() && events.front().id <= last + 1) from = last + 1;
    }
  }
  Response res;
  res.type = "text/event-stream";
  // Asks an nginx proxy in front not to buffer the answer, which would hold events back.
  res.headers.push_back({"X-Accel-Buffering", "no"});
  res.stream = std::make_shared<EventStream>(*this, from, fresh);
  res.eventStream = true;
  return res;
}

// Both arguments are the counters as last published. Changes that fall within one turn go out as a
// single event with the latest values.
void WebServer::Impl::watch(uint64_t seen, uint64_t faultsSeen) {
  for (;;) {
    {
      std::lock_guard lock(mutex);
      if (stopping) return;
    }
    // The timeout also sets the pace for the rest of the loop: a new fault revision or a stop is
    // noticed after about 25 ms at most, even when the printer's state is quiet.
    const uint64_t now = state.waitForChange(seen, std::chrono::milliseconds(25));
    if (now != seen) {
      seen = now;
      // The state is read after its counter, so a change made in between may be sent twice but is
      // not lost.
      publish("state", stateJson(state));
    }
    const uint64_t f = faults.revision();
    if (f != faultsSeen) {
      faultsSeen = f;
      publish("faults", faultsJson(faults));
    }
  }
}

WebServer::WebServer(PrinterState& state, Faults& faults, Config config, std::function<void(const std::string&)> log)
    : impl_(std::make_unique<Impl>(state, faults, std::move(config), std::move(log))) {}

WebServer::~WebServer() { stop(); }

// On failure `error` comes from the HTTP server and no thread has been started. The server object
// is dropped again, so url() stays empty and publish has nothing to wake.
bool WebServer::start(std::string& error) {
  Impl& m = *impl_;
  tavropos::http::Server::Config hc;
  hc.address = m.config.address;
  hc.port = m.config.port;
  hc.maxBody = kMaxBody;
  // Changes are compared with what was there before the first request could make one.
  const uint64_t seen = m.state.generation();
  const uint64_t faultsSeen = m.faults.revision();
  m.http = std::make_unique<tavropos::http::Server>(hc, m.routes());
  if (!m.http->start(error)) {
    m.http.reset();
    return false;
  }
  m.started = true;
  // The watcher starts only once the server runs, and it is given the counters read before that,
  // so changes made by the earliest requests still count as new.
  m.watcher = std::thread([&m, seen, faultsSeen] { m.watch(seen, faultsSeen); });
  return true;
}

void WebServer::stop() {
  Impl& m = *impl_;
  if (!m.started) return;
  m.started = false;
  {
    std::lock_guard lock(m.mutex);
    m.stopping = true;
  }
  // The lock must be released by now, because the watcher needs it to see the flag. It ends before
  // the HTTP server does, as its publish calls wake that server.
  if (m.watcher.joinable()) m.watcher.join();
  // The pages are told "stopped" as their streams end.
  m.http->stop();
}

std::string WebServer::url() const { return impl_->http ? impl_->http->url() : std::string(); }

bool WebServer::loopback() const { return impl_->http && impl_->http->loopback(); }

// The entry joins the list before its event is published, so a page that reacts to the event finds
// the receipt there. The wake in publish also lets waiting requests look again.
void WebServer::receiptWritten(const ReceiptEntry& r) {
  const std::string stem = "/receipts/" + receiptNumber(r.number);
  json j{{"number", r.number},           {"time", utcNow()},     {"bytes", r.bytes},    {"endpoint", r.endpoint},
         {"diagnostics", r.diagnostics}, {"png", stem + ".png"}, {"txt", stem + ".txt"}};
  // Null tells the page that there is no raw file to offer.
  j["bin"] = r.raw ? json(stem + ".bin") : json(nullptr);
  j["unfinished"] = r.unfinished;
  {
    std::lock_guard lock(impl_->mutex);
    // The label is read under the same lock that adds the receipt, so a session change falls
    // wholly before or wholly after it.
    j["session"] = impl_->session.empty() ? json(nullptr) : json(impl_->session);
    impl_->receipts.push_back(j);
    while (impl_->receipts.size() > kKeptReceipts) impl_->receipts.pop_front();
  }
  impl_->publish("receipt", j);
}

void WebServer::receiptsRemoved(const std::vector<int>& numbers) {
  // With nothing removed, the pages are not sent an event.
  if (numbers.empty()) return;
  {
    std::lock_guard lock(impl_->mutex);
    auto& list = impl_->receipts;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const json& r) {
                                return std::find(numbers.begin(), numbers.end(), r["number"].get<int>()) !=
                                       numbers.end();
                              }),
               list.end());
  }
  // Carries the numbers as given, including those that had already dropped out of the list.
  impl_->publish("receipts-removed", json{{"numbers", numbers}});
}

// `kind` is used twice, as a field of the notice and as the name of its event. The stored copy is
// what a new page gets in its history.
void WebServer::notice(const std::string& endpoint, const std::string& kind, const std::string& text) {
  json j{{"kind", kind}, {"endpoint", endpoint}, {"time", utcNow()}, {"text", text}};
  {
    std::lock_guard lock(impl_->mutex);
    impl_->notices.push_back(j);
    while (impl_->notices.size() > kKeptNotices) impl_->notices.pop_front();
  }
  impl_->publish(kind, j);
}

// Does what POST /api/reset does, without the log line and the answer.
void WebServer::reset() {
  resetPrinter(impl_->state, impl_->faults);
  impl_->forgetReceipts();
}

}  // namespace tavrosim
