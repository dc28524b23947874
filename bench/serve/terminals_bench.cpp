// SPDX-License-Identifier: MIT
// 8 terminals x 100 jobs at once on one printer (the virtual printer at its instant speed, 127.0.92.10): 4 speak
// raw ESC/POS to the raw port 9101, each from an address of its own (127.0.92.21..24), a connection per job as
// node-thermal-printer makes them; 4 post job documents to the HTTP API with their terminal's token. Figures:
// - connections refused: raw connections that could not be made or written, HTTP posts not answered 201 (goal 0);
// - interleaved jobs: receipts on the virtual printer's paper that are not exactly one job's lines and its cut,
//   and jobs missing or printed twice (goal 0);
// - the 99th percentile of the queue wait against 2 x the fair share. A job's wait runs from the moment it is
//   next in its own terminal's line (its submission, or the start of its terminal's job before it, whichever is
//   later) to the start of its sending; the fair share is one round of the printer among the terminals with
//   work: their number x the printer's mean time per job. The same wait in the printer's turns (the jobs of others
//   begun meanwhile) against one round (7 among 8). The times come from the service's event stream.
// Exit status 0 when nothing was refused, interleaved, missing or printed twice and the wait in turns is within
// its goal.
// Usage: serve_terminals_bench [MM_PER_S]   (the printer's speed, default instant; one line of figures per measure,
// then "ok" or "FAIL")
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "Api.h"
#include "Pairing.h"
#include "RawPort.h"
#include "ServeSupport.h"
#include "Service.h"
#include "http/Server.h"
#include "support/Sockets.h"

using namespace tavroserve;
using namespace std::chrono_literals;

namespace {

const std::string kIp = "127.0.92.10";
constexpr uint16_t kApiPort = 9190, kRawPort = 9101;
constexpr int kRawTerminals = 4, kHttpTerminals = 4, kJobs = 100, kLines = 4;

std::string lineOf(const std::string& terminal, int job, int line) {
  char text[48];
  std::snprintf(text, sizeof text, "%s J%03d L%d", terminal.c_str(), job, line);
  return text;
}

// A raw terminal's job over a connection of its own from `source`; false when it could not be made or sent.
bool sendRaw(const std::string& source, const std::string& bytes) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in from{}, to{};
  from.sin_family = to.sin_family = AF_INET;
  ::inet_pton(AF_INET, source.c_str(), &from.sin_addr);
  ::inet_pton(AF_INET, kIp.c_str(), &to.sin_addr);
  to.sin_port = htons(kRawPort);
  bool ok = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
            ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 && simtest::sendAll(fd, bytes);
  // The job ends with the close; the port's close after it says the connection was taken whole.
  if (ok) {
    ::shutdown(fd, SHUT_WR);
    char c;
    ok = ::recv(fd, &c, 1, 0) == 0;
  }
  if (fd >= 0) ::close(fd);
  return ok;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5))];
}

// Every job's submission and start of sending, from the service's event stream: as times (the journal's
// milliseconds) and as places in the stream, which is in the journal's order of writing.
struct Moments {
  std::mutex mutex;
  std::map<int64_t, int64_t> createdMs, sendingMs, createdAt, sendingAt;
  int64_t place = 0;
};

void readEvents(Moments& m, const std::atomic<bool>& reading) {
  httplib::Client c(kIp, kApiPort);
  c.set_read_timeout(30);
  std::string pending;
  const httplib::Headers auth{{"Authorization", "Bearer token-of-h1"}};
  c.Get("/v1/events", auth, [&](const char* data, size_t n) {
    pending.append(data, n);
    for (size_t end; (end = pending.find("\n\n")) != std::string::npos; pending.erase(0, end + 2)) {
      const std::string event = pending.substr(0, end);
      const size_t at = event.find("event: job\ndata: ");
      if (at == std::string::npos) continue;
      const Json job = Json::parse(event.substr(at + 17), nullptr, false);
      if (!job.is_object()) continue;
      std::lock_guard lock(m.mutex);
      const int64_t id = job["id"];
      m.createdMs[id] = job["created"];
      if (!m.createdAt.count(id)) m.createdAt[id] = m.place;
      if (job["state"] == "sending") {
        m.sendingMs[id] = job["updated"];
        m.sendingAt[id] = m.place;
      }
      ++m.place;
    }
    return reading.load();
  });
}

// The 8 terminals at once; how many of their connections or posts were refused.
int runTerminals() {
  std::atomic<int> refused{0};
  std::vector<std::thread> terminals;
  for (int t = 1; t <= kRawTerminals; ++t)
    terminals.emplace_back([&, t] {
      const std::string name = "R" + std::to_string(t), source = "127.0.92." + std::to_string(20 + t);
      for (int j = 1; j <= kJobs; ++j) {
        std::string bytes;
        for (int l = 1; l <= kLines; ++l) bytes += lineOf(name, j, l) + "\n";
        if (!sendRaw(source, bytes + "\x1D\x56" + std::string(1, '\0'))) ++refused;
      }
    });
  for (int t = 1; t <= kHttpTerminals; ++t)
    terminals.emplace_back([&, t] {
      const std::string name = "H" + std::to_string(t);
      httplib::Client c(kIp, kApiPort);
      c.set_read_timeout(30);
      const httplib::Headers auth{{"Authorization", "Bearer token-of-h" + std::to_string(t)}};
      for (int j = 1; j <= kJobs; ++j) {
        Json ops = Json::array();
        for (int l = 1; l <= kLines; ++l) ops.push_back({{"text", lineOf(name, j, l)}});
        ops.push_back({{"cut", true}});
        const auto r = c.Post("/v1/printers/counter/jobs", auth, Json{{"operations", ops}}.dump(), "application/json");
        if (!r || r->status != 201) ++refused;
      }
    });
  for (auto& t : terminals) t.join();
  return refused;
}

// The paper: each receipt exactly one job's lines and its cut; every job once.
struct Paper {
  int receipts = 0, interleaved = 0, missing = 0, twice = 0;
};

Paper readPaper(simtest::SimProcess& sim) {
  const std::regex receipt(R"(([RH]\d) J(\d{3}) L1\n\1 J\2 L2\n\1 J\2 L3\n\1 J\2 L4\n\[cut full\]\n)");
  Paper paper;
  paper.receipts = sim.receiptCount();
  std::map<std::string, int> seen;
  for (int r = 1; r <= paper.receipts; ++r) {
    const std::string text = sim.transcript(r);
    std::smatch m;
    if (!std::regex_match(text, m, receipt)) {
      ++paper.interleaved;
      continue;
    }
    ++seen[m[1].str() + m[2].str()];
  }
  for (const char kind : {'R', 'H'})
    for (int t = 1; t <= (kind == 'R' ? kRawTerminals : kHttpTerminals); ++t)
      for (int j = 1; j <= kJobs; ++j) {
        char key[16];
        std::snprintf(key, sizeof key, "%c%d%03d", kind, t, j);
        const int n = seen.count(key) ? seen[key] : 0;
        paper.missing += n == 0;
        paper.twice += n > 1;
      }
  return paper;
}

// A job's wait runs from the moment it is next in its terminal's line (its submission, or the start of its
// terminal's job before it, whichever is later) to the start of its sending: in milliseconds, and in the printer's
// turns (the jobs of others begun meanwhile; a round among 8 is 7).
struct Waits {
  size_t clients = 0;
  int unseen = 0;
  std::vector<double> ms, turns, fromSubmission;
  double perJobMs = 0;
  std::vector<std::pair<int64_t, int64_t>> pauses;  // the longest gaps between two starts: (ms, ms into the run)
};

Waits queueWaits(Service& service, Moments& m) {
  std::map<std::string, std::vector<int64_t>> byClient;
  for (const Job& j : service.journal().inState(State::Printed)) byClient[j.client].push_back(j.id);
  std::vector<int64_t> begun, starts;
  for (const auto& [id, at] : m.sendingAt) begun.push_back(at);
  std::sort(begun.begin(), begun.end());
  auto begunBefore = [&](int64_t at) { return std::lower_bound(begun.begin(), begun.end(), at) - begun.begin(); };
  Waits w;
  w.clients = byClient.size();
  for (auto& [client, ids] : byClient) {
    std::sort(ids.begin(), ids.end());
    int64_t previousMs = 0, previousAt = -1;
    for (const int64_t id : ids) {
      if (!m.sendingMs.count(id) || !m.createdMs.count(id)) {
        ++w.unseen;
        continue;
      }
      const int64_t start = m.sendingMs[id], created = m.createdMs[id];
      w.ms.push_back(static_cast<double>(start - std::max(created, previousMs)));
      w.fromSubmission.push_back(static_cast<double>(start - created));
      const int64_t from = std::max(m.createdAt[id], previousAt);
      w.turns.push_back(static_cast<double>(begunBefore(m.sendingAt[id]) - begunBefore(from + 1)));
      starts.push_back(start);
      previousMs = start;
      previousAt = m.sendingAt[id];
    }
  }
  std::sort(starts.begin(), starts.end());
  if (starts.size() > 1)
    w.perJobMs = static_cast<double>(starts.back() - starts.front()) / static_cast<double>(starts.size() - 1);
  for (size_t i = 1; i < starts.size(); ++i) w.pauses.push_back({starts[i] - starts[i - 1], starts[i] - starts[0]});
  std::sort(w.pauses.rbegin(), w.pauses.rend());
  w.pauses.resize(std::min<size_t>(w.pauses.size(), 5));
  return w;
}

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> simArgs = {"--no-serial", "--no-web", "--quiet", "--listen", kIp + ":9100"};
  const std::string speed = argc > 1 ? argv[1] : "";
  if (!speed.empty()) simArgs.insert(simArgs.end(), {"--speed", speed});
  simtest::SimProcess sim(simArgs);
  if (!sim.waitReady()) {
    std::fprintf(stderr, "FAIL: no virtual printer\n%s", sim.log().c_str());
    return 1;
  }
  servetest::Scratch dir;
  Config config;
  config.journal = dir.path("jobs.db");
  config.listenAddress = kIp;
  config.listenPort = kApiPort;
  config.printers["counter"] = {kIp + ":9100", 1};
  config.ports[kRawPort] = {"counter", 0};
  for (int t = 1; t <= kHttpTerminals; ++t) config.tokens["h" + std::to_string(t)] = "token-of-h" + std::to_string(t);
  std::string error;
  auto pairing = Pairing::open(pairingPath(config.journal), error);
  auto service = pairing ? Service::open(config, error) : nullptr;
  if (!service) {
    std::fprintf(stderr, "FAIL: %s\n", error.c_str());
    return 1;
  }
  Api api(*service, *pairing);
  tavropos::http::Server server(apiServerConfig(config), api.routes());
  RawPorts ports(*service);
  if (!server.start(error) || !ports.start(error)) {
    std::fprintf(stderr, "FAIL: %s\n", error.c_str());
    return 1;
  }
  api.serveOn(&server);
  service->start();
  Moments moments;
  std::atomic<bool> reading{true};
  std::thread events([&] { readEvents(moments, reading); });
  std::this_thread::sleep_for(200ms);

  const auto began = std::chrono::steady_clock::now();
  const int refused = runTerminals();
  const int64_t submittedMs = systemClock();
  const double submitSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  constexpr int kAll = (kRawTerminals + kHttpTerminals) * kJobs;
  const bool allPrinted = servetest::waitFor(
      [&] { return service->journal().inState(State::Printed).size() >= static_cast<size_t>(kAll); }, 180s);
  const double allSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  servetest::waitFor([&] { return sim.receiptCount() >= kAll; }, 20s);
  std::this_thread::sleep_for(300ms);
  reading = false;
  api.serveOn(nullptr);
  server.stop();
  events.join();
  ports.stop();
  service->stop();

  const Paper paper = readPaper(sim);
  const Waits w = queueWaits(*service, moments);
  // The printer's pace while the terminals submit and after.
  std::vector<int64_t> during, after;
  for (const auto& [id, ms] : moments.sendingMs) (ms <= submittedMs ? during : after).push_back(ms);
  auto pace = [](std::vector<int64_t> v) {
    std::sort(v.begin(), v.end());
    return v.size() > 1 ? static_cast<double>(v.back() - v.front()) / static_cast<double>(v.size() - 1) : 0.0;
  };
  const double fairShare = static_cast<double>(w.clients) * w.perJobMs, p99 = percentile(w.ms, 0.99);
  std::printf("printer speed: %s\n", speed.empty() ? "instant" : (speed + " mm/s").c_str());
  std::printf(
      "terminals: %d raw (port %u) + %d HTTP, %d jobs each, %d jobs; submitted in %.2f s, all printed in "
      "%.2f s\n",
      kRawTerminals, kRawPort, kHttpTerminals, kJobs, kAll, submitSeconds, allSeconds);
  std::printf("clients in the queue: %zu\n", w.clients);
  std::printf("connections refused: %d (goal 0)\n", refused);
  std::printf("receipts: %d; interleaved: %d, jobs missing: %d, printed twice: %d (goal 0)\n", paper.receipts,
              paper.interleaved, paper.missing, paper.twice);
  std::printf("printer: %.2f ms a job; fair share (%zu terminals x that): %.1f ms\n", w.perJobMs, w.clients, fairShare);
  std::printf("printer: %.2f ms a job while the terminals submit (%zu jobs), %.2f ms after (%zu jobs)\n", pace(during),
              during.size(), pace(after), after.size());
  std::printf(
      "queue wait from the head of its terminal's line: p50 %.1f ms, p99 %.1f ms, max %.1f ms; "
      "p99 / fair share %.2f (goal <= 2)\n",
      percentile(w.ms, 0.5), p99, percentile(w.ms, 1.0), fairShare > 0 ? p99 / fairShare : 0);
  std::printf("the same in the printer's turns (jobs of others begun meanwhile): p50 %.0f, p99 %.0f, max %.0f\n",
              percentile(w.turns, 0.5), percentile(w.turns, 0.99), percentile(w.turns, 1.0));
  std::printf("queue wait from submission: p50 %.1f ms, p99 %.1f ms (the backlog of %d jobs at once)\n",
              percentile(w.fromSubmission, 0.5), percentile(w.fromSubmission, 0.99), kAll);
  std::printf("the printer's longest pauses between two jobs (ms, at ms into the run):");
  for (const auto& [ms, at] : w.pauses)
    std::printf(" %lld at %lld;", static_cast<long long>(ms), static_cast<long long>(at));
  std::printf("\n");
  if (w.unseen) std::printf("jobs without their times in the event stream: %d\n", w.unseen);
  // The fair share in time takes the printer's mean over the whole run; in turns it is one round whatever the
  // printer's pace at the moment (during the submissions the journal's writes slow each job down).
  const bool waitInTime = p99 <= 2 * fairShare, waitInTurns = percentile(w.turns, 0.99) <= 2 * (w.clients - 1.0);
  std::printf("p99 queue wait within 2 x the fair share: in time %s, in turns %s\n", waitInTime ? "yes" : "NO",
              waitInTurns ? "yes" : "NO");
  const bool ok = allPrinted && refused == 0 && paper.interleaved == 0 && paper.missing == 0 && paper.twice == 0 &&
                  w.unseen == 0 && w.clients == kRawTerminals + kHttpTerminals && waitInTurns;
  std::printf("%s\n", ok ? "ok" : "FAIL");
  return ok ? 0 : 1;
}
