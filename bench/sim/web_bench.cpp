// SPDX-License-Identifier: MIT
// The virtual printer's control API on loopback (127.0.164.x): a call's median and 99th percentile, and how
// soon a state change is what DLE EOT answers; and what hostile web clients cost it: the stop with 40 clients
// dripping requests, the peak memory under chunked-body and header floods, the API's median answer while 40
// slow clients are connected.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <tuple>
#include <vector>

#include "support/SimProcess.h"
#include "support/Sockets.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void report(benchmark::State& st, std::vector<double>& calls) {
  std::sort(calls.begin(), calls.end());
  if (calls.empty()) return;
  st.counters["median_ms"] = calls[calls.size() / 2];
  st.counters["p99_ms"] = calls[calls.size() * 99 / 100];
}

// GET /api/state and PUT /api/state in turn, on one kept-alive connection as a test's HTTP client has it.
void BM_ControlApiCall(benchmark::State& st) {
  tavrotest::SimProcess sim({"--listen", "127.0.164.1:9100", "--no-serial", "--quiet"});
  if (!sim.waitReady()) return st.SkipWithError("the virtual printer did not start");
  httplib::Client api("127.0.164.1", 9180);
  api.set_keep_alive(true);
  api.set_tcp_nodelay(true);  // as curl and browsers have it
  std::vector<double> calls;
  bool out = false;
  for (auto _ : st) {
    const auto t0 = Clock::now();
    auto r = st.range(0) == 0
                 ? api.Get("/api/state")
                 : api.Put("/api/state", (out = !out) ? R"({"paper":"out"})" : R"({"paper":"ok"})", "application/json");
    calls.push_back(ms(Clock::now() - t0));
    if (!r || r->status != 200) return st.SkipWithError("a call failed");
  }
  report(st, calls);
}
BENCHMARK(BM_ControlApiCall)->Arg(0)->Arg(1)->ArgName("put")->Iterations(2000)->UseRealTime();

// PUT a change, then at once DLE EOT 1 on a held TCP connection: the answer must already be the new state.
void BM_StateChangeSeenByTheNextDleEot(benchmark::State& st) {
  tavrotest::SimProcess sim({"--listen", "127.0.164.2:9100", "--no-serial", "--quiet"});
  if (!sim.waitReady()) return st.SkipWithError("the virtual printer did not start");
  httplib::Client api("127.0.164.2", 9180);
  api.set_keep_alive(true);
  api.set_tcp_nodelay(true);  // as curl and browsers have it
  const int fd = tavrotest::connectTo("127.0.164.2");
  std::vector<double> calls;
  bool out = false;
  int64_t stale = 0;
  for (auto _ : st) {
    out = !out;
    const auto t0 = Clock::now();
    auto r = api.Put("/api/state", out ? R"({"paper":"out"})" : R"({"paper":"ok"})", "application/json");
    if (!r || r->status != 200) return st.SkipWithError("a call failed");
    tavrotest::sendAll(fd, std::string("\x10\x04\x01", 3));
    const std::string reply = tavrotest::replies(fd, 1, 2000);
    calls.push_back(ms(Clock::now() - t0));
    if (reply.size() != 1 || ((reply[0] & 0x08) != 0) != out) ++stale;
  }
  ::close(fd);
  report(st, calls);
  st.counters["stale_answers"] = static_cast<double>(stale);
}
BENCHMARK(BM_StateChangeSeenByTheNextDleEot)->Iterations(1000)->UseRealTime();

// Clients that each send a request a byte at a time, every `every`, until the end of the scope.
class Drips {
 public:
  Drips(const std::string& ip, int count, std::chrono::milliseconds every) {
    for (int i = 0; i < count; ++i) fds_.push_back(tavrotest::connectTo(ip, 9180));
    thread_ = std::thread([this, ip, every] {
      const std::string line = "PUT /api/state HTTP/1.1\r\nHost: " + ip + ":9180\r\nX-Slow: ";
      for (size_t k = 0; !done_; ++k) {
        for (int fd : fds_) tavrotest::sendAll(fd, std::string(1, k < line.size() ? line[k] : 'a'));
        for (auto t = Clock::now(); !done_ && Clock::now() - t < every;)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
  }
  ~Drips() {
    done_ = true;
    thread_.join();
    for (int fd : fds_) ::close(fd);
  }

 private:
  std::vector<int> fds_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// SIGTERM to exit while 40 web clients drip a byte every 2 s (the stop is bounded at 2 s).
void BM_StopWith40DrippingClients(benchmark::State& st) {
  std::vector<double> stops;
  for (auto _ : st) {
    tavrotest::SimProcess sim({"--listen", "127.0.164.3:9100", "--no-serial", "--quiet"});
    if (!sim.waitReady()) return st.SkipWithError("the virtual printer did not start");
    Drips drips("127.0.164.3", 40, std::chrono::milliseconds(2000));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto t0 = Clock::now();
    if (sim.stop(std::chrono::seconds(30)) != 0) return st.SkipWithError("the stop failed");
    stops.push_back(ms(Clock::now() - t0));
  }
  report(st, stops);
}
BENCHMARK(BM_StopWith40DrippingClients)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

// Eight 200 MB chunked PUTs, then eight 22 MB header floods, at once: the peak resident memory above idle.
void BM_PeakMemoryUnderFloods(benchmark::State& st) {
  for (auto _ : st) {
    tavrotest::SimProcess sim({"--listen", "127.0.164.4:9100", "--no-serial", "--quiet"});
    if (!sim.waitReady()) return st.SkipWithError("the virtual printer did not start");
    const long idle = sim.procStatusKb("VmHWM");
    const std::string host = "Host: 127.0.164.4:9180\r\n";
    const std::string chunk = "10000\r\n" + std::string(65536, ' ') + "\r\n";
    std::string lines;
    while (lines.size() < 65536) lines += "X-Flood: " + std::string(100, 'f') + "\r\n";
    for (const auto& [head, piece, total] :
         {std::tuple{"PUT /api/state HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n", chunk, 200'000'000},
          std::tuple{"GET /api/state HTTP/1.1\r\n" + host, lines, 22'000'000}}) {
      std::vector<std::thread> floods;
      for (int i = 0; i < 8; ++i)
        floods.emplace_back([&, head = head, piece = piece, total = total] {
          const int fd = tavrotest::connectTo("127.0.164.4", 9180);
          bool open = tavrotest::sendAll(fd, head);
          for (size_t sent = 0; open && sent < static_cast<size_t>(total); sent += piece.size())
            open = tavrotest::sendAll(fd, piece);
          ::close(fd);
        });
      for (auto& t : floods) t.join();
    }
    st.counters["peak_above_idle_MiB"] = static_cast<double>(sim.procStatusKb("VmHWM") - idle) / 1024;
    sim.stop();
  }
}
BENCHMARK(BM_PeakMemoryUnderFloods)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// GET /api/state, a connection each (as a page's fetches come), while 40 clients drip partial requests.
void BM_ApiWith40SlowClients(benchmark::State& st) {
  tavrotest::SimProcess sim({"--listen", "127.0.164.5:9100", "--no-serial", "--quiet"});
  if (!sim.waitReady()) return st.SkipWithError("the virtual printer did not start");
  Drips drips("127.0.164.5", 40, std::chrono::milliseconds(500));
  std::vector<double> calls;
  for (auto _ : st) {
    httplib::Client api("127.0.164.5", 9180);
    api.set_tcp_nodelay(true);
    api.set_read_timeout(5);
    const auto t0 = Clock::now();
    auto r = api.Get("/api/state");
    calls.push_back(ms(Clock::now() - t0));
    if (!r || r->status != 200) return st.SkipWithError("a call failed");
  }
  report(st, calls);
}
BENCHMARK(BM_ApiWith40SlowClients)->Iterations(500)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
