// SPDX-License-Identifier: MIT
#include "WebServer.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>
#include <vector>

#include "Page.generated.h"

namespace tavrosim {

namespace {

using json = nlohmann::json;
using httplib::Request;
using httplib::Response;
using HandlerResponse = httplib::Server::HandlerResponse;

thread_local bool tl_refusing = false;

// cpp-httplib's own pool queues without a bound: this one has a fixed number of workers and a short line,
// and a connection beyond it is answered at once on the accepting thread with 503. A connection is beyond it
// only when every worker holds one and the line is full: a job that an idle worker has not yet woken to take
// counts against that worker, not against the line.
class BoundedPool : public httplib::TaskQueue {
 public:
  BoundedPool(size_t workers, size_t queued) : queued_(queued), idle_(workers) {
    for (size_t i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
  }
  void enqueue(std::function<void()> fn) override {
    {
      std::lock_guard lock(mutex_);
      if (jobs_.size() < queued_ + idle_) {
        jobs_.push_back(std::move(fn));
        cv_.notify_one();
        return;
      }
    }
    tl_refusing = true;
    fn();
    tl_refusing = false;
  }
  void shutdown() override {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    cv_.notify_all();
    for (auto& t : threads_) t.join();
  }

 private:
  void work() {
    for (;;) {
      std::function<void()> fn;
      {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [&] { return done_ || !jobs_.empty(); });
        if (jobs_.empty()) return;
        fn = std::move(jobs_.front());
        jobs_.pop_front();
        --idle_;
      }
      fn();
      std::lock_guard lock(mutex_);
      ++idle_;
    }
  }
  const size_t queued_;
  size_t idle_;  // workers not running a job
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> jobs_;
  bool done_ = false;
  std::vector<std::thread> threads_;
};

std::string utcNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  ::gmtime_r(&t, &tm);
  char s[64];
  std::snprintf(s, sizeof s, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
  return s;
}

std::string fourDigits(int n) {
  char s[16];
  std::snprintf(s, sizeof s, "%04d", n);
  return s;
}

json stateJson(const PrinterState& st) {
  return json{
      {"paper", st.paperOut ? "out" : (st.paperNearEnd ? "near-end" : "ok")},
      {"cover", st.coverOpen ? "open" : "closed"},
      {"offline", st.offline.load()},
      {"drawer", st.drawerOpen ? "open" : "closed"},
      {"ready", st.ready()},
      {"realTimeStatus", {st.realTimeStatus(1), st.realTimeStatus(2), st.realTimeStatus(3), st.realTimeStatus(4)}}};
}

json faultJson(const Fault& f) {
  json j{{"id", f.id}, {"fault", faultName(f.kind)}, {"repeat", f.repeat}, {"fired", f.fired}};
  if (faultTakes(f.kind, "afterBytes")) j["afterBytes"] = f.afterBytes;
  if (faultTakes(f.kind, "afterReceipts")) j["afterReceipts"] = f.afterReceipts;
  if (f.ms) j["ms"] = *f.ms;
  j["text"] = describe(f);
  return j;
}

// {"faults": [...]}: those set now.
json faultsJson(const Faults& faults) {
  json list = json::array();
  for (const auto& f : faults.list()) list.push_back(faultJson(f));
  return json{{"faults", list}};
}

void error(Response& res, int status, const std::string& message, const std::string& field = {}) {
  json j{{"error", message}};
  j["field"] = field.empty() ? json(nullptr) : json(field);
  res.status = status;
  res.set_content(j.dump(), "application/json");
}

// An unsigned whole number in [min, max], as JSON has it (no fractions, no strings).
bool wholeIn(const json& v, uint64_t min, uint64_t max, uint64_t& out) {
  if (!v.is_number_integer()) return false;
  if (v.is_number_unsigned()) {
    out = v.get<uint64_t>();
  } else {
    const int64_t s = v.get<int64_t>();
    if (s < 0) return false;
    out = static_cast<uint64_t>(s);
  }
  return out >= min && out <= max;
}

}  // namespace

struct WebServer::Impl {
  Impl(PrinterState& s, Faults& f, Config c, std::function<void(const std::string&)> l)
      : state(s), faults(f), config(std::move(c)), log(std::move(l)) {}

  PrinterState& state;
  Faults& faults;
  Config config;
  std::function<void(const std::string&)> log;
  httplib::Server http;
  int listenFd = -1;
  std::thread listener, watcher;
  bool started = false;

  // The lists and the event line, under one lock.
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<json> receipts;
  struct Event {
    uint64_t id;
    std::string name;
    std::string data;
  };
  std::deque<Event> events;  // the latest few, for streams that fall behind a little
  uint64_t nextEvent = 1;
  int streams = 0;
  bool stopping = false;

  void publish(const std::string& name, const json& data) {
    {
      std::lock_guard lock(mutex);
      events.push_back(Event{nextEvent++, name, data.dump()});
      while (events.size() > 256) events.pop_front();
    }
    changed.notify_all();
  }

  bool hostAllowed(const Request& req) const {
    const std::string host = req.get_header_value("Host");
    const std::string port = ":" + std::to_string(config.port);
    const auto colon = host.rfind(':');
    const std::string name = host.substr(0, colon);
    if (colon != std::string::npos && host.substr(colon) != port) return false;
    if (name == "localhost" || name == config.address) return true;
    // Listening on every address: any address literal is the printer itself (no name can be rebound).
    in_addr a{};
    return config.address == "0.0.0.0" && ::inet_pton(AF_INET, name.c_str(), &a) == 1;
  }
  bool originAllowed(const Request& req) const {
    if (!req.has_header("Origin")) return true;  // not a browser (curl, a test program)
    return req.get_header_value("Origin") == "http://" + req.get_header_value("Host");
  }

  void routes();
  void putState(const Request& req, Response& res);
  void postFault(const Request& req, Response& res);
  void events_(const Request& req, Response& res);
  void watch();
};

void WebServer::Impl::routes() {
  http.set_pre_routing_handler([this](const Request& req, Response& res) {
    res.set_header("Cache-Control", "no-store");
    if (tl_refusing) {
      res.set_header("Connection", "close");
      error(res, 503, "too many connections; try again");
      return HandlerResponse::Handled;
    }
    if (!hostAllowed(req)) {
      error(res, 403, "Host \"" + req.get_header_value("Host") + "\" is not this printer's address", "Host");
      return HandlerResponse::Handled;
    }
    if (req.method != "GET" && req.method != "HEAD" && !originAllowed(req)) {
      error(res, 403, "a change from another origin (" + req.get_header_value("Origin") + ") is refused", "Origin");
      return HandlerResponse::Handled;
    }
    return HandlerResponse::Unhandled;
  });
  http.set_error_handler(httplib::Server::HandlerWithResponse([](const Request&, Response& res) {
    if (!res.body.empty()) return HandlerResponse::Unhandled;
    error(res, res.status,
          res.status == 404 ? "no such resource" : "request refused (HTTP " + std::to_string(res.status) + ")");
    return HandlerResponse::Handled;
  }));

  http.Get("/", [](const Request&, Response& res) {
    // Everything the page needs comes from here; it may fetch nothing from anywhere else.
    res.set_header("Content-Security-Policy",
                   "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; img-src 'self' data:; "
                   "connect-src 'self'; frame-ancestors 'none'");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_content(kPage, "text/html; charset=utf-8");
  });
  http.Get("/api/state",
           [this](const Request&, Response& res) { res.set_content(stateJson(state).dump(), "application/json"); });
  http.Put("/api/state", [this](const Request& req, Response& res) { putState(req, res); });
  http.Get("/api/receipts", [this](const Request&, Response& res) {
    std::lock_guard lock(mutex);
    json list = json::array();
    for (const auto& r : receipts) list.push_back(r);
    res.set_content(json{{"receipts", list}}.dump(), "application/json");
  });
  http.Delete("/api/receipts", [this](const Request&, Response& res) {
    size_t n = 0;
    {
      std::lock_guard lock(mutex);
      n = receipts.size();
      receipts.clear();
    }
    publish("receipts-cleared", json{{"forgotten", n}});
    res.set_content(json{{"forgotten", n}}.dump(), "application/json");
  });
  http.Get(R"(/receipts/(\d{4,7})\.(png|txt|bin))", [this](const Request& req, Response& res) {
    const std::string ext = req.matches[2];
    std::ifstream f(config.receiptDir + "/receipt-" + std::string(req.matches[1]) + "." + ext, std::ios::binary);
    if (!f) return error(res, 404, "no such receipt file");
    std::stringstream s;
    s << f.rdbuf();
    res.set_content(s.str(), ext == "png"   ? "image/png"
                             : ext == "txt" ? "text/plain; charset=utf-8"
                                            : "application/octet-stream");
  });
  http.Get("/api/faults",
           [this](const Request&, Response& res) { res.set_content(faultsJson(faults).dump(), "application/json"); });
  http.Post("/api/faults", [this](const Request& req, Response& res) { postFault(req, res); });
  http.Delete("/api/faults", [this](const Request&, Response& res) {
    faults.clear();
    if (log) log("web: faults cleared");
    res.set_content(json{{"faults", json::array()}}.dump(), "application/json");
  });
  http.Get("/api/events", [this](const Request& req, Response& res) { events_(req, res); });
}

void WebServer::Impl::putState(const Request& req, Response& res) {
  const json body = json::parse(req.body, nullptr, false);
  if (body.is_discarded() || !body.is_object()) return error(res, 400, "the body is not a JSON object");
  // Every field is checked before anything changes.
  for (const auto& [key, v] : body.items()) {
    if (key == "paper") {
      if (!v.is_string() || (v != "ok" && v != "near-end" && v != "out"))
        return error(res, 400, "paper is \"ok\", \"near-end\" or \"out\"", key);
    } else if (key == "cover" || key == "drawer") {
      if (!v.is_string() || (v != "open" && v != "closed"))
        return error(res, 400, key + " is \"open\" or \"closed\"", key);
    } else if (key == "offline") {
      if (!v.is_boolean()) return error(res, 400, "offline is true or false", key);
    } else {
      return error(res, 400, "unknown field \"" + key + "\"", key);
    }
  }
  if (body.contains("paper")) {
    const std::string paper = body["paper"];
    state.paperOut = paper == "out";
    state.paperNearEnd = paper == "near-end";
  }
  if (body.contains("cover")) state.coverOpen = body["cover"] == "open";
  if (body.contains("drawer")) state.drawerOpen = body["drawer"] == "open";
  if (body.contains("offline")) state.offline = body["offline"].get<bool>();
  if (log) log("web: state set: " + state.describe());
  res.set_content(stateJson(state).dump(), "application/json");
}

void WebServer::Impl::postFault(const Request& req, Response& res) {
  const json body = json::parse(req.body, nullptr, false);
  if (body.is_discarded() || !body.is_object()) return error(res, 400, "the body is not a JSON object");
  if (!body.contains("fault") || !body["fault"].is_string()) return error(res, 400, "fault names the fault", "fault");
  const auto kind = faultKind(body["fault"].get<std::string>());
  if (!kind) return error(res, 400, "fault is stall, hang-up, reset, late-status, paper-out or cover-open", "fault");
  Fault f;
  f.kind = *kind;
  for (const auto& [key, v] : body.items()) {
    if (key == "fault") continue;
    if (key != "afterBytes" && key != "afterReceipts" && key != "ms" && key != "repeat")
      return error(res, 400, "unknown field \"" + key + "\"", key);
    if (!faultTakes(f.kind, key)) return error(res, 400, key + " does not apply to " + faultName(f.kind), key);
    uint64_t n = 0;
    if (key == "repeat") {
      if (!v.is_boolean()) return error(res, 400, "repeat is true or false", key);
      f.repeat = v.get<bool>();
    } else if (key == "afterBytes") {
      if (!wholeIn(v, 0, kMaxFaultBytes, n))
        return error(res, 400, "afterBytes is a whole number from 0 to " + std::to_string(kMaxFaultBytes), key);
      f.afterBytes = n;
    } else if (key == "afterReceipts") {
      if (!wholeIn(v, 0, kMaxFaultReceipts, n))
        return error(res, 400, "afterReceipts is a whole number from 0 to " + std::to_string(kMaxFaultReceipts), key);
      f.afterReceipts = static_cast<uint32_t>(n);
    } else {
      if (!wholeIn(v, 1, kMaxFaultMs, n))
        return error(res, 400, "ms is a whole number from 1 to " + std::to_string(kMaxFaultMs), key);
      f.ms = static_cast<uint32_t>(n);
    }
  }
  if (f.kind == Fault::Kind::LateStatus && !f.ms) return error(res, 400, "late-status needs ms", "ms");
  f.id = faults.add(f);
  if (f.id == 0) return error(res, 400, std::to_string(kMaxFaults) + " faults are set already", "fault");
  if (log) log("web: fault set: " + describe(f));
  res.status = 201;
  res.set_content(faultJson(f).dump(), "application/json");
}

void WebServer::Impl::events_(const Request& req, Response& res) {
  uint64_t from = 0;
  {
    std::lock_guard lock(mutex);
    if (streams >= kMaxStreams) return error(res, 503, "too many event streams open");
    ++streams;
    from = nextEvent;
    // A stream that reconnects picks up after the last event it saw, when that is still kept.
    if (req.has_header("Last-Event-ID")) {
      const uint64_t last = std::strtoull(req.get_header_value("Last-Event-ID").c_str(), nullptr, 10);
      if (last + 1 < from && !events.empty() && events.front().id <= last + 1) from = last + 1;
    }
  }
  res.set_header("X-Accel-Buffering", "no");
  res.set_chunked_content_provider(
      "text/event-stream",
      [this, next = from, first = true](size_t, httplib::DataSink& sink) mutable {
        std::string out;
        if (first) {
          // The current state first, so a page that opens the stream starts from it.
          out = "retry: 500\nevent: state\ndata: " + stateJson(state).dump() + "\n\n";
          first = false;
        }
        {
          std::unique_lock lock(mutex);
          if (out.empty())
            changed.wait_for(lock, std::chrono::seconds(2), [&] { return stopping || nextEvent > next; });
          if (stopping) return false;
          for (const auto& e : events) {
            if (e.id < next) continue;
            out += "id: " + std::to_string(e.id) + "\nevent: " + e.name + "\ndata: " + e.data + "\n\n";
          }
          next = nextEvent;
        }
        // Nothing for 2 s: a comment, whose write fails once the client has gone, so its worker is freed.
        if (out.empty()) out = ": still here\n\n";
        return sink.is_writable() && sink.write(out.data(), out.size());
      },
      [this](bool) {
        std::lock_guard lock(mutex);
        --streams;
      });
}

void WebServer::Impl::watch() {
  uint64_t seen = state.generation();
  uint64_t faultsSeen = faults.revision();
  for (;;) {
    {
      std::lock_guard lock(mutex);
      if (stopping) return;
    }
    const uint64_t now = state.waitForChange(seen, std::chrono::milliseconds(25));
    if (now != seen) {
      seen = now;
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

bool WebServer::start(std::string& error) {
  Impl& m = *impl_;
  m.routes();
  m.http.new_task_queue = [] { return new BoundedPool(kWorkers, kQueued); };
  // The library's default also sets SO_REUSEPORT, which would let a second printer share the port unseen.
  // No Nagle delay (inherited by each connection): a response goes out as headers and body in two writes.
  m.http.set_socket_options([&m](int sock) {
    m.listenFd = sock;
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  });
  m.http.set_payload_max_length(kMaxBody);
  // One request per connection: no idle connection holds a worker, or holds up the end of the program.
  m.http.set_keep_alive_max_count(1);
  m.http.set_read_timeout(5);
  m.http.set_write_timeout(5);
  if (!m.http.bind_to_port(m.config.address, m.config.port)) {
    error = "cannot listen on " + m.config.address + ":" + std::to_string(m.config.port) +
            " (taken, or not an address of this machine)";
    return false;
  }
  // The kernel's line of connections not yet accepted is made longer than the server's own bound (the
  // library listens with a line of 5): a burst is then taken in the order it came, and what is beyond the
  // bound is answered 503. With a line of 5 a busy accepting thread let the kernel drop connections
  // unanswered, to be retried a second later and out of order. Listening again only changes the length.
  ::listen(m.listenFd, static_cast<int>(kWorkers + kQueued) * 2);
  m.started = true;
  m.listener = std::thread([&m] { m.http.listen_after_bind(); });
  // The library's stop() does nothing until its listen loop runs: a stop in that window would leave the loop
  // running and the join waiting for ever, so start returns once it runs (or after 2 s).
  for (int i = 0; i < 200 && !m.http.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  m.watcher = std::thread([&m] { m.watch(); });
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
  m.changed.notify_all();
  m.http.stop();
  if (m.listener.joinable()) m.listener.join();
  if (m.watcher.joinable()) m.watcher.join();
}

std::string WebServer::url() const {
  return "http://" + impl_->config.address + ":" + std::to_string(impl_->config.port) + "/";
}

bool WebServer::loopback() const {
  in_addr a{};
  return ::inet_pton(AF_INET, impl_->config.address.c_str(), &a) == 1 && (ntohl(a.s_addr) >> 24) == 127;
}

void WebServer::receiptWritten(const ReceiptEntry& r) {
  const std::string stem = "/receipts/" + fourDigits(r.number);
  json j{{"number", r.number},           {"time", utcNow()},     {"bytes", r.bytes},    {"endpoint", r.endpoint},
         {"diagnostics", r.diagnostics}, {"png", stem + ".png"}, {"txt", stem + ".txt"}};
  j["bin"] = r.raw ? json(stem + ".bin") : json(nullptr);
  {
    std::lock_guard lock(impl_->mutex);
    impl_->receipts.push_back(j);
    while (impl_->receipts.size() > kKeptReceipts) impl_->receipts.pop_front();
  }
  impl_->publish("receipt", j);
}

void WebServer::receiptsRemoved(const std::vector<int>& numbers) {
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
  impl_->publish("receipts-removed", json{{"numbers", numbers}});
}

void WebServer::notice(const std::string& endpoint, const std::string& kind, const std::string& text) {
  impl_->publish(kind, json{{"endpoint", endpoint}, {"time", utcNow()}, {"text", text}});
}

}  // namespace tavrosim
