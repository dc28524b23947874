// SPDX-License-Identifier: MIT
// The fault matrix: receipts printed through the virtual printer while it injects faults at seeded random points
// (a reset or a hang-up at byte k of the receipt, paper out at line l refilled 300 ms later, a power cycle at byte
// k for 300 ms), each receipt on a connection of its own. Two clients, the same faults at the same points:
//   jobs  TavroPos_EndJob + TavroPos_WaitJob and the reprint rule (on a torn link reopen, ask
//         TavroPos_LastPrintedJob, reprint only what did not print, marked REPRINT; "cannot know" is reported
//         unconfirmed, never guessed);
//   flat  the flat exports' calls without jobs (their twins on a handle: the same bytes), a receipt reported
//         printed when every call returned 1, sent as fast as the link takes it.
// The virtual printer's own receipts (whole ones: with their "FIM" line) are then counted against what each
// client reported. The table's command, from the build folder (seed 2027):
//   unshare -n bash -c 'ip link set lo up && bench/lib/fault_matrix sim/tavropos-sim 1000 2027'
// FAULT_MATRIX_KEEP=1 keeps the printer's receipts and log in /tmp.
// Usage: fault_matrix TAVROPOS-SIM [receipts [seed]]   (default 1000 receipts, seed 2027)
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TavroPos.h"

namespace {

constexpr int kLines = 12;

struct Fault {
  std::string body;  // the control API's JSON, or empty for none
};

// The faults of one run, the same for every client: about one receipt in four gets one.
std::vector<Fault> schedule(int receipts, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<Fault> out(static_cast<size_t>(receipts));
  for (Fault& f : out) {
    if (rng() % 4 != 0) continue;
    const unsigned byte = 1 + rng() % 400;  // a receipt is about 450 bytes
    const unsigned line = 1 + rng() % (kLines - 1);
    switch (rng() % 4) {
      case 0:
        f.body = R"({"fault":"reset","afterBytes":)" + std::to_string(byte) + "}";
        break;
      case 1:
        f.body = R"({"fault":"hang-up","afterBytes":)" + std::to_string(byte) + "}";
        break;
      case 2:
        f.body = R"({"fault":"paper-out","afterLines":)" + std::to_string(line) + R"(,"ms":300})";
        break;
      default:
        f.body = R"({"fault":"power-cycle","afterBytes":)" + std::to_string(byte) + R"(,"ms":300})";
        break;
    }
  }
  return out;
}

// One request to the virtual printer's control API; the status code (0 when it could not be asked).
int api(const std::string& ip, const char* method, const char* path, const std::string& body) {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(9180);
  ::inet_pton(AF_INET, ip.c_str(), &a.sin_addr);
  if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(s);
    return 0;
  }
  const std::string request =
      std::string(method) + " " + path + " HTTP/1.1\r\nHost: " + ip +
      ":9180\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
      "\r\nConnection: close\r\n\r\n" + body;
  (void)!::send(s, request.data(), request.size(), MSG_NOSIGNAL);
  char reply[512] = {};
  const ssize_t r = ::recv(s, reply, sizeof reply - 1, 0);
  ::close(s);
  int status = 0;
  if (r > 12) std::sscanf(reply, "HTTP/1.1 %d", &status);
  return status;
}

std::string tag(int receipt) {
  char t[16];
  std::snprintf(t, sizeof t, "R%04d", receipt);
  return t;
}

enum class Report { kPrinted, kFailed, kUnconfirmed };

// The receipt's lines and cut on handle p; false when a call failed.
bool sendReceipt(TavroPos_Printer* p, int receipt, bool reprint) {
  bool ok = true;
  const std::string t = tag(receipt) + (reprint ? " REPRINT" : "");
  for (int i = 0; i < kLines; ++i)
    ok =
        TavroPos_ImprimeTexto(p, (t + " linha " + std::to_string(i) + " ............ 9,99").c_str(), 0, 0, 0, 0) == 1 &&
        ok;
  ok = TavroPos_ImprimeTexto(p, ("FIM " + t).c_str(), 0, 0, 0, 0) == 1 && ok;
  return TavroPos_AcionaGuilhotina(p) == 1 && ok;
}

TavroPos_Printer* openWhenAnswering(const std::string& ip) {
  for (int i = 0; i < 50; ++i) {
    if (TavroPos_Printer* p = TavroPos_Open(ip.c_str(), 0)) return p;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return nullptr;
}

// The jobs client and its reprint rule for one receipt.
Report jobsClient(const std::string& ip, int receipt) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    TavroPos_Printer* p = openWhenAnswering(ip);
    if (!p) return Report::kFailed;
    uint32_t job = 0;
    const bool sent = sendReceipt(p, receipt, attempt > 0) && TavroPos_EndJob(p, &job) == 1;
    int32_t waited = 0;
    int32_t why = TAVROPOS_OK;
    if (sent) {
      // Paper out, cover open, offline: the printer holds the job; wait on (about 5 s in all).
      for (int i = 0; i < 10; ++i) {
        waited = TavroPos_WaitJob(p, job, 5000);
        why = TavroPos_LastError(nullptr, 0);
        if (waited == 1 || (why != TAVROPOS_E_PAPER_OUT && why != TAVROPOS_E_COVER_OPEN && why != TAVROPOS_E_OFFLINE))
          break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    }
    TavroPos_Close(p);
    if (waited == 1) return Report::kPrinted;
    // The link is gone or the answer never came: ask the printer which job it printed last.
    std::this_thread::sleep_for(std::chrono::milliseconds(350));  // a power cycle's 300 ms
    p = openWhenAnswering(ip);
    if (!p) return Report::kFailed;
    uint32_t last = 0;
    const int32_t known = TavroPos_LastPrintedJob(p, &last);
    TavroPos_Close(p);
    if (known != 1) return Report::kUnconfirmed;  // cannot know: never a guess
    if (job != 0 && last >= job) return Report::kPrinted;
  }
  return Report::kFailed;
}

// The flat exports only.
Report flatClient(const std::string& ip, int receipt) {
  TavroPos_Printer* p = openWhenAnswering(ip);  // the flat exports' own calls, through the handle's twins
  if (!p) return Report::kFailed;
  const bool ok = sendReceipt(p, receipt, false);
  TavroPos_Close(p);
  return ok ? Report::kPrinted : Report::kFailed;
}

pid_t startPrinter(const char* binary, const std::string& ip, const std::string& out) {
  std::vector<std::string> args = {binary,    "--headless", "--no-serial", "--listen", ip + ":9100",
                                   "--speed", "4000",       "--out",       out};
  std::vector<char*> v;
  for (auto& a : args) v.push_back(a.data());
  v.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  const std::string log = out + ".log";  // beside its receipts
  posix_spawn_file_actions_addopen(&quiet, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&quiet, 1, 2);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, binary, &quiet, nullptr, v.data(), environ);
  posix_spawn_file_actions_destroy(&quiet);
  if (spawned != 0) return -1;
  for (int i = 0; i < 100 && api(ip, "GET", "/api/faults", "") != 200; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return pid;
}

struct Counts {
  int printedReported = 0, printedFailed = 0, lost = 0, duplicated = 0, unconfirmed = 0, neverPrintedFailed = 0;
};

// Whole prints of each receipt in the virtual printer's transcripts (an unfinished one has no "FIM" line).
std::map<int, int> prints(const std::string& out) {
  std::map<int, int> n;
  for (const auto& e : std::filesystem::directory_iterator(out)) {
    if (e.path().extension() != ".txt") continue;
    std::ifstream in(e.path());
    std::stringstream s;
    s << in.rdbuf();
    const std::string text = s.str();
    for (size_t at = text.find("FIM R"); at != std::string::npos; at = text.find("FIM R", at + 1))
      ++n[std::atoi(text.c_str() + at + 5)];
  }
  return n;
}

Counts run(const char* binary, const std::string& ip, const std::vector<Fault>& faults,
           Report (*client)(const std::string&, int)) {
  char dir[] = "/tmp/tavropos-fault-matrix-XXXXXX";
  if (!::mkdtemp(dir)) std::exit(1);
  const pid_t printer = startPrinter(binary, ip, dir);
  if (printer < 0) std::exit(1);
  std::vector<Report> reports;
  for (size_t i = 0; i < faults.size(); ++i) {
    api(ip, "DELETE", "/api/faults", "");
    if (!faults[i].body.empty() && api(ip, "POST", "/api/faults", faults[i].body) != 201)
      std::fprintf(stderr, "fault not set: %s\n", faults[i].body.c_str());
    reports.push_back(client(ip, static_cast<int>(i)));
  }
  // What the printer still holds prints before the count: until no receipt came for 2 s (30 s at most).
  api(ip, "DELETE", "/api/faults", "");
  size_t files = 0;
  for (int quiet = 0, round = 0; quiet < 20 && round < 300; ++round) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto now = static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
    quiet = now == files ? quiet + 1 : 0;
    files = now;
  }
  ::kill(printer, SIGTERM);
  ::waitpid(printer, nullptr, 0);
  const std::map<int, int> printed = prints(dir);
  Counts c;
  for (size_t i = 0; i < reports.size(); ++i) {
    const auto it = printed.find(static_cast<int>(i));
    const int n = it == printed.end() ? 0 : it->second;
    if (n > 1) ++c.duplicated;
    if (reports[i] == Report::kUnconfirmed)
      ++c.unconfirmed;
    else if (reports[i] == Report::kPrinted && n == 0)
      ++c.lost;
    else if (reports[i] == Report::kPrinted && n == 1)
      ++c.printedReported;
    else if (reports[i] == Report::kFailed && n >= 1)
      ++c.printedFailed;
    else if (reports[i] == Report::kFailed)
      ++c.neverPrintedFailed;
  }
  if (!std::getenv("FAULT_MATRIX_KEEP")) std::filesystem::remove_all(dir);
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: fault_matrix TAVROPOS-SIM [receipts [seed]]\n");
    return 2;
  }
  const int receipts = argc > 2 ? std::atoi(argv[2]) : 1000;
  const unsigned seed = argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 2027u;
  const std::vector<Fault> faults = schedule(receipts, seed);
  int faulted = 0;
  for (const Fault& f : faults) faulted += f.body.empty() ? 0 : 1;
  std::printf("%d receipts, %d with a fault, seed %u\n\n", receipts, faulted, seed);
  std::printf(
      "| client | printed, reported printed | printed, reported failed | not printed, reported failed | "
      "silently lost | silently duplicated | reported unconfirmed |\n|---|---:|---:|---:|---:|---:|---:|\n");
  const struct {
    const char* name;
    const char* ip;
    Report (*client)(const std::string&, int);
  } clients[] = {{"TavroPos jobs + reprint rule", "127.0.9.30", jobsClient},
                 {"TavroPos flat exports only", "127.0.9.31", flatClient}};
  for (const auto& c : clients) {
    const Counts n = run(argv[1], c.ip, faults, c.client);
    std::printf("| %s | %d | %d | %d | %d | %d | %d |\n", c.name, n.printedReported, n.printedFailed,
                n.neverPrintedFailed, n.lost, n.duplicated, n.unconfirmed);
  }
  return 0;
}
