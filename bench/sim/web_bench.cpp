// SPDX-License-Identifier: MIT
// The virtual printer's control API on loopback (127.0.164.x): a call's median and 99th percentile, and how
// soon a state change is what DLE EOT answers.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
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
  simtest::SimProcess sim({"--listen", "127.0.164.1:9100", "--no-serial", "--quiet"});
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
  simtest::SimProcess sim({"--listen", "127.0.164.2:9100", "--no-serial", "--quiet"});
  if (!sim.waitReady()) return st.SkipWithError("the virtual printer did not start");
  httplib::Client api("127.0.164.2", 9180);
  api.set_keep_alive(true);
  api.set_tcp_nodelay(true);  // as curl and browsers have it
  const int fd = simtest::connectTo("127.0.164.2");
  std::vector<double> calls;
  bool out = false;
  int64_t stale = 0;
  for (auto _ : st) {
    out = !out;
    const auto t0 = Clock::now();
    auto r = api.Put("/api/state", out ? R"({"paper":"out"})" : R"({"paper":"ok"})", "application/json");
    if (!r || r->status != 200) return st.SkipWithError("a call failed");
    simtest::sendAll(fd, std::string("\x10\x04\x01", 3));
    const std::string reply = simtest::replies(fd, 1, 2000);
    calls.push_back(ms(Clock::now() - t0));
    if (reply.size() != 1 || ((reply[0] & 0x08) != 0) != out) ++stale;
  }
  ::close(fd);
  report(st, calls);
  st.counters["stale_answers"] = static_cast<double>(stale);
}
BENCHMARK(BM_StateChangeSeenByTheNextDleEot)->Iterations(1000)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
