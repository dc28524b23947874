// SPDX-License-Identifier: MIT
// How soon a printer's change of state reaches the service's event subscribers: 8 streams on GET /v1/events, the
// virtual printer's paper taken out and put back through its control API (PUT /api/state), each change timed
// from the PUT's answer to the moment the last of the 8 streams has the printer's new state (127.0.92.10).
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <random>
#include <thread>

#include "Api.h"
#include "Service.h"
#include "support/ServeSupport.h"

using namespace tavroserve;
using namespace std::chrono_literals;

namespace {

// Runs a virtual printer and the service in one benchmark and times how a paper change spreads to
// the open event streams. Each Subscriber reads its stream on a thread of its own and leaves the
// last state and its arrival time in atomics, which the benchmark thread polls. The streams must
// all have told ready before the first change, and on the way out their threads are joined before
// the subscribers are destroyed.
constexpr const char* kIp = "127.0.92.10";
constexpr int kSubscribers = 8;
constexpr uint16_t kApiPort = 9190;

enum Seen : int { kNone, kOffline, kReady };

// One event stream: the printer state it last told, and when.
struct Subscriber {
  std::atomic<int> state{kNone};
  std::atomic<int64_t> atNs{0};
  std::atomic<bool> stop{false};
  // Bytes not yet forming a whole event: a chunk may end mid-event, so the rest waits here for the
  // next one.
  std::string pending;
  std::thread thread;

  void run() {
    thread = std::thread([this] {
      httplib::Client c(kIp, kApiPort);
      c.set_read_timeout(30);
      c.Get("/v1/events", [&](const char* data, size_t n) {
        pending.append(data, n);
        for (size_t end; (end = pending.find("\n\n")) != std::string::npos; pending.erase(0, end + 2)) {
          const std::string event = pending.substr(0, end);
          if (event.find("event: printer\n") == std::string::npos) continue;
          const int s = event.find("\"state\":\"offline\"") != std::string::npos ? kOffline
                        : event.find("\"state\":\"ready\"") != std::string::npos ? kReady
                                                                                 : kNone;
          // The time is stored before the state, so whoever sees the new state also finds the time
          // that belongs to it.
          atNs = std::chrono::steady_clock::now().time_since_epoch().count();
          state = s;
        }
        // Looked at only when data arrives; false makes the client end the Get, and with it the
        // thread.
        return !stop.load();
      });
    });
  }
};

void BM_StatusChangeReachesEightSubscribers(benchmark::State& bench) {
  std::signal(SIGPIPE, SIG_IGN);
  tavrotest::SimProcess sim(
      {"--no-serial", "--listen", std::string(kIp) + ":9100", "--web", std::string(kIp) + ":9180", "--quiet"});
  if (!sim.waitReady()) {
    bench.SkipWithError("no virtual printer");
    return;
  }
  tavrotest::Scratch dir;
  Config config;
  config.journal = dir.path("jobs.db");
  config.listenAddress = kIp;
  config.listenPort = kApiPort;
  config.printers["till"] = {std::string(kIp) + ":9100", 1};
  std::string error;
  auto pairing = Pairing::open(pairingPath(config.journal), error);
  auto service = Service::open(config, error);
  auto api = std::make_unique<Api>(*service, *pairing);
  auto server = std::make_unique<tavropos::http::Server>(apiServerConfig(config), api->routes());
  if (!server->start(error)) {
    bench.SkipWithError(error.c_str());
    return;
  }
  api->serveOn(server.get());
  service->start();

  // Held by pointer because each thread keeps its subscriber's address, which must not change as
  // the vector grows.
  std::vector<std::unique_ptr<Subscriber>> subscribers;
  for (int i = 0; i < kSubscribers; ++i) {
    subscribers.push_back(std::make_unique<Subscriber>());
    subscribers.back()->run();
  }
  auto all = [&](int s) {
    return std::all_of(subscribers.begin(), subscribers.end(), [&](const auto& sub) { return sub->state == s; });
  };
  // After a skip the loop below runs no iteration, but control still reaches the joins; returning
  // here would destroy running threads and terminate the program.
  if (!tavrotest::waitFor([&] { return all(kReady); })) bench.SkipWithError("the streams never told ready");

  httplib::Client control(kIp, 9180);
  int64_t worstNs = 0;
  bool out = false;
  // Each change comes at a random moment, not in step with the service's reading of the printer.
  std::mt19937 random(2027);
  std::uniform_int_distribution<int> gap(0, 150);
  for (auto _ : bench) {
    std::this_thread::sleep_for(std::chrono::milliseconds(gap(random)));
    out = !out;
    const int want = out ? kOffline : kReady;
    const auto r = control.Put("/api/state", out ? R"({"paper": "out"})" : R"({"paper": "ok"})", "application/json");
    const int64_t put = std::chrono::steady_clock::now().time_since_epoch().count();
    if (!r || r->status != 200) {
      bench.SkipWithError("the printer refused the state");
      break;
    }
    // Every stream last told the opposite state, so an old value cannot satisfy this wait.
    if (!tavrotest::waitFor([&] { return all(want); }, 5s)) {
      bench.SkipWithError("a stream never told the change");
      break;
    }
    int64_t last = 0;
    for (const auto& sub : subscribers) last = std::max<int64_t>(last, sub->atNs);
    // The slowest stream counts: arrivals up to 5 ms with the answer at 2 ms give 3 ms. A stream
    // can be told before the PUT's answer is back, and such a negative span becomes 0.
    const int64_t ns = std::max<int64_t>(0, last - put);
    worstNs = std::max(worstNs, ns);
    // Manual time leaves the random sleep, the PUT and the polling interval out of the figure.
    bench.SetIterationTime(static_cast<double>(ns) / 1e9);
  }
  bench.counters["worst_ms"] = static_cast<double>(worstNs) / 1e6;
  api->serveOn(nullptr);
  server->stop();
  for (auto& sub : subscribers) {
    sub->stop = true;
    if (sub->thread.joinable()) sub->thread.join();
  }
  service->stop();
}
BENCHMARK(BM_StatusChangeReachesEightSubscribers)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
