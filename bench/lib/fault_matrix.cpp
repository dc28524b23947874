// SPDX-License-Identifier: MIT
// The fault matrix: receipts printed through the virtual printer while it injects faults at seeded random points
// (a reset or a hang-up at byte k of the receipt, paper out at line l refilled 300 ms later, a power cycle at byte
// k for 300 ms, the host program killed d ms into the receipt and restarted), each receipt on a connection of
// its own. Five clients, each a host program of its own, the same faults at the same points:
//   jobs   TavroPos_EndJob + TavroPos_WaitJob and the reprint rule (on a torn link reopen, ask
//          TavroPos_LastPrintedJob, reprint only what did not print, marked REPRINT; "cannot know" is reported
//          unconfirmed, never guessed); it writes the receipt and its job ID to a record file before each job,
//          so that once restarted it asks the printer about the job it had in flight;
//   flat   the flat exports' calls without jobs (their twins on a handle: the same bytes), a receipt reported
//          printed when every call returned 1, sent as fast as the link takes it;
//   node-thermal-printer, escpos (its network adapter), receiptio: bench/lib/peer/matrix.js, each as its
//          README shows, reported as each reports (success or failure).
// A restarted flat or npm host keeps no record of what printed: it sends the receipt it had in flight again.
// A receipt with a fault is sent once the printer has printed the one before it (2 s at most), so that each
// fault strikes the receipt it was drawn for whatever the client; between faults the receipts go back to back.
// The virtual printer's own receipts (whole ones: with their "FIM" line) are then counted against what each
// client reported. The table's command, from the build folder (seed 2027), once the peers are installed:
//   bench/lib/fault_matrix --install-peers      (outside the namespace: npm ci from peer/package-lock.json)
//   unshare -n bash -c 'ip link set lo up && bench/lib/fault_matrix sim/tavropos-sim 1000 2027'
// FAULT_MATRIX_KEEP=1 keeps each printer's receipts, log and the clients' reports in /tmp; FAULT_MATRIX_PEERS=0
// leaves the peers out (so does their not being installed). It exits 1 when the jobs row lost or duplicated one.
// Usage: fault_matrix TAVROPOS-SIM [receipts [seed]]   (default 1000 receipts, seed 2027)
//        fault_matrix --install-peers
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TavroPos.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr int kLines = 12;

enum class Kind : uint8_t { kNone, kReset, kHangUp, kPaperOut, kPowerCycle, kKill };
constexpr std::array<const char*, 6> kKindNames = {"none",      "reset",       "hang-up",
                                                   "paper out", "power cycle", "host killed"};

struct Fault {
  Kind kind = Kind::kNone;
  std::string body;  // the control API's JSON (none for a killed host)
  int killMs = 0;    // a killed host: how long after the receipt was asked for
};

// The faults of one run, the same for every client: about one receipt in four gets one.
std::vector<Fault> schedule(int receipts, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<Fault> out(static_cast<size_t>(receipts));
  for (Fault& f : out) {
    if (rng() % 4 != 0) continue;
    const unsigned byte = 1 + rng() % 400;  // a receipt is about 450 bytes
    const unsigned line = 1 + rng() % (kLines - 1);
    f.kind = static_cast<Kind>(1 + rng() % 5);
    switch (f.kind) {
      case Kind::kReset:
        f.body = R"({"fault":"reset","afterBytes":)" + std::to_string(byte) + "}";
        break;
      case Kind::kHangUp:
        f.body = R"({"fault":"hang-up","afterBytes":)" + std::to_string(byte) + "}";
        break;
      case Kind::kPaperOut:
        f.body = R"({"fault":"paper-out","afterLines":)" + std::to_string(line) + R"(,"ms":300})";
        break;
      case Kind::kPowerCycle:
        f.body = R"({"fault":"power-cycle","afterBytes":)" + std::to_string(byte) + R"(,"ms":300})";
        break;
      default:
        f.killMs = static_cast<int>(byte % 30);  // a receipt takes about 20 ms through the jobs client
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

// ---- The TavroPos hosts (this program run with --host) ----------------------------------------------------

std::string tag(int receipt) {
  char t[16];
  std::snprintf(t, sizeof t, "R%04d", receipt);
  return t;
}

enum class Report { kPrinted, kFailed, kUnconfirmed, kNone };

// The receipt's lines and cut on handle p; false when a call failed. `beforeLast` runs before its last line.
bool sendReceipt(TavroPos_Printer* p, int receipt, bool reprint, const std::function<void()>& beforeLast = {}) {
  bool ok = true;
  const std::string t = tag(receipt) + (reprint ? " REPRINT" : "");
  for (int i = 0; i < kLines; ++i)
    ok =
        TavroPos_ImprimeTexto(p, (t + " linha " + std::to_string(i) + " ............ 9,99").c_str(), 0, 0, 0, 0) == 1 &&
        ok;
  if (beforeLast) beforeLast();
  ok = TavroPos_ImprimeTexto(p, ("FIM " + t).c_str(), 0, 0, 0, 0) == 1 && ok;
  return TavroPos_AcionaGuilhotina(p) == 1 && ok;
}

TavroPos_Printer* openWhenAnswering(const std::string& ip) {
  for (int i = 0; i < 50; ++i) {
    if (TavroPos_Printer* p = TavroPos_Open(ip.c_str(), 0)) return p;
    std::this_thread::sleep_for(50ms);
  }
  return nullptr;
}

// The jobs host's durable record: the receipt in flight, the ID its job gets and how far it went, written before
// the job, before its last line and once its ID request is out.
struct Record {
  enum Stage : int { kSending, kMaybeWhole, kEnded };
  std::string path;
  int receipt = -1;
  uint32_t job = 0;
  int stage = kSending;

  void load() {
    std::ifstream in(path);
    in >> receipt >> job >> stage;
  }
  void save() const {
    const std::string next = path + ".new";
    std::ofstream(next) << receipt << ' ' << job << ' ' << stage << '\n';
    fs::rename(next, path);  // whole or not at all
  }
  // The run's next job gets the first number above every one the host may have issued, this run or the last.
  uint32_t nextJob() const {
    uint32_t id = job + 1;
    while (TavroPos_SetFirstJobId(id) != 1 && id < job + 1000) ++id;
    return id;
  }
};

// The jobs client and its reprint rule for one receipt.
Report jobsClient(const std::string& ip, Record& record, int receipt, bool reprint) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    TavroPos_Printer* p = openWhenAnswering(ip);
    if (!p) return Report::kFailed;
    record.receipt = receipt;
    record.job = record.nextJob();
    record.stage = Record::kSending;
    record.save();
    uint32_t job = 0;
    const bool whole = sendReceipt(p, receipt, reprint || attempt > 0, [&] {
      record.stage = Record::kMaybeWhole;
      record.save();
    });
    const bool sent = whole && TavroPos_EndJob(p, &job) == 1;
    if (sent) {
      record.job = job;
      record.stage = Record::kEnded;
      record.save();
    }
    int32_t waited = 0;
    int32_t why = TAVROPOS_OK;
    if (sent) {
      // Paper out, cover open, offline: the printer holds the job; wait on (about 5 s in all).
      for (int i = 0; i < 10; ++i) {
        waited = TavroPos_WaitJob(p, job, 5000);
        why = TavroPos_LastError(nullptr, 0);
        if (waited == 1 || (why != TAVROPOS_E_PAPER_OUT && why != TAVROPOS_E_COVER_OPEN && why != TAVROPOS_E_OFFLINE))
          break;
        std::this_thread::sleep_for(100ms);
      }
    }
    TavroPos_Close(p);
    if (waited == 1) return Report::kPrinted;
    // The link is gone or the answer never came: ask the printer which job it printed last.
    std::this_thread::sleep_for(350ms);  // a power cycle's 300 ms
    p = openWhenAnswering(ip);
    if (!p) return Report::kFailed;
    uint32_t last = 0;
    const int32_t known = TavroPos_LastPrintedJob(p, &last);
    TavroPos_Close(p);
    if (known != 1) return Report::kUnconfirmed;  // cannot know: never a guess
    if (job != 0 && last >= job) return Report::kPrinted;
    if (job == 0 && whole) return Report::kUnconfirmed;  // all of it went out, but no ID was asked for
  }
  return Report::kFailed;
}

// Restarted with a receipt in flight: ask the printer whether the recorded job printed before reprinting.
Report jobsRecover(const std::string& ip, Record& record, int receipt) {
  if (record.receipt != receipt) return jobsClient(ip, record, receipt, false);  // killed before it was sent
  const uint32_t inFlight = record.job;
  record.nextJob();
  TavroPos_Printer* p = openWhenAnswering(ip);
  if (!p) return Report::kFailed;
  uint32_t last = 0;
  const int32_t known = TavroPos_LastPrintedJob(p, &last);
  TavroPos_Close(p);
  if (known != 1) return Report::kUnconfirmed;
  if (last >= inFlight) return Report::kPrinted;
  // Killed once its last line may have gone out but before its ID request did: it may have printed unproven.
  if (record.stage == Record::kMaybeWhole) return Report::kUnconfirmed;
  return jobsClient(ip, record, receipt, true);
}

// The flat exports only.
Report flatClient(const std::string& ip, int receipt, bool reprint) {
  TavroPos_Printer* p = openWhenAnswering(ip);  // the flat exports' own calls, through the handle's twins
  if (!p) return Report::kFailed;
  const bool ok = sendReceipt(p, receipt, reprint);
  TavroPos_Close(p);
  return ok ? Report::kPrinted : Report::kFailed;
}

// A host: "print N" and "recover N" on standard input, one answer line each on standard output.
int host(const std::string& kind, const std::string& ip, const std::string& recordPath) {
  Record record;
  record.path = recordPath;
  record.load();
  record.nextJob();
  std::string verb;
  int receipt = 0;
  while (std::cin >> verb >> receipt) {
    const bool recover = verb == "recover";
    Report r = Report::kFailed;
    if (kind == "jobs")
      r = recover ? jobsRecover(ip, record, receipt) : jobsClient(ip, record, receipt, false);
    else
      r = flatClient(ip, receipt, recover);
    std::cout << (r == Report::kPrinted       ? "printed"
                  : r == Report::kUnconfirmed ? "unconfirmed"
                                              : "failed")
              << '\n'
              << std::flush;
  }
  return 0;
}

// ---- The benchmark ------------------------------------------------------------------------------------------

pid_t spawn(const std::vector<std::string>& args, int in, int out, const std::string& log) {
  std::vector<char*> v;
  for (const auto& a : args) v.push_back(const_cast<char*>(a.c_str()));
  v.push_back(nullptr);
  posix_spawn_file_actions_t io;
  posix_spawn_file_actions_init(&io);
  if (in >= 0) posix_spawn_file_actions_adddup2(&io, in, 0);
  if (out >= 0)
    posix_spawn_file_actions_adddup2(&io, out, 1);
  else
    posix_spawn_file_actions_addopen(&io, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_addopen(&io, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, v[0], &io, nullptr, v.data(), environ);
  posix_spawn_file_actions_destroy(&io);
  return spawned == 0 ? pid : -1;
}

pid_t startPrinter(const char* binary, const std::string& ip, const std::string& out) {
  const pid_t pid =
      spawn({binary, "--headless", "--no-serial", "--listen", ip + ":9100", "--speed", "4000", "--out", out}, -1, -1,
            out + ".log");
  if (pid < 0) return -1;
  for (int i = 0; i < 100 && api(ip, "GET", "/api/faults", "") != 200; ++i) std::this_thread::sleep_for(50ms);
  return pid;
}

// A host program the benchmark talks to through pipes.
struct Host {
  std::vector<std::string> args;
  std::string log;
  pid_t pid = -1;
  int to = -1, from = -1;
  std::string pending;

  bool start() {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return false;
    pid = spawn(args, in[0], out[1], log);
    ::close(in[0]);
    ::close(out[1]);
    to = in[1];
    from = out[0];
    pending.clear();
    return pid > 0;
  }
  void ask(const std::string& verb, int receipt) {
    const std::string line = verb + " " + std::to_string(receipt) + "\n";
    (void)!::write(to, line.data(), line.size());
  }
  // The host's next answer within `ms` (empty: none came, or it ended).
  std::string answer(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      if (const size_t nl = pending.find('\n'); nl != std::string::npos) {
        std::string a = pending.substr(0, nl);
        pending.erase(0, nl + 1);
        return a;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      pollfd p{from, POLLIN, 0};
      if (left.count() < 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
      char buf[256];
      const ssize_t n = ::read(from, buf, sizeof buf);
      if (n <= 0) return {};
      pending.append(buf, static_cast<size_t>(n));
    }
  }
  void stop(int signal) {
    if (pid <= 0) return;
    if (signal != 0) ::kill(pid, signal);
    ::close(to);
    ::waitpid(pid, nullptr, 0);
    ::close(from);
    pid = -1;
  }
};

Report reportOf(const std::string& answer) {
  if (answer == "printed") return Report::kPrinted;
  if (answer == "unconfirmed") return Report::kUnconfirmed;
  if (answer == "failed") return Report::kFailed;
  return Report::kNone;
}

// The receipt number of a "FIM" line whose tag printed whole (its four digits, then the line's end or REPRINT),
// or -1: a line cut short by a fault ("FIM R00") names no receipt.
int wholeTag(const std::string& text, size_t at) {
  if (text.size() < at + 4) return -1;
  for (size_t i = at; i < at + 4; ++i)
    if (text[i] < '0' || text[i] > '9') return -1;
  const size_t end = text.find('\n', at + 4);
  std::string rest = text.substr(at + 4, end == std::string::npos ? std::string::npos : end - at - 4);
  while (!rest.empty() && rest.back() == ' ') rest.pop_back();
  if (end == std::string::npos || (!rest.empty() && rest != " REPRINT")) return -1;
  return std::atoi(text.substr(at, 4).c_str());
}

// Whole prints of each receipt in the virtual printer's transcripts (an unfinished one has no "FIM" line), read
// as they come: each transcript once.
struct Prints {
  std::string dir;
  std::set<std::string> read;
  std::map<int, int> count;

  void update() {
    for (const auto& e : fs::directory_iterator(dir)) {
      if (e.path().extension() != ".txt" || read.count(e.path().filename().string())) continue;
      read.insert(e.path().filename().string());
      std::ifstream in(e.path());
      std::stringstream s;
      s << in.rdbuf();
      const std::string text = s.str();
      for (size_t at = text.find("FIM R"); at != std::string::npos; at = text.find("FIM R", at + 1))
        if (const int n = wholeTag(text, at + 5); n >= 0) ++count[n];
    }
  }
  // Until receipt `n` printed, for `bound` at most.
  void waitFor(int n, std::chrono::milliseconds bound) {
    const auto end = std::chrono::steady_clock::now() + bound;
    for (update(); !count.count(n) && std::chrono::steady_clock::now() < end; update())
      std::this_thread::sleep_for(2ms);
  }
};

struct Counts {
  int printedReported = 0, printedFailed = 0, neverPrintedFailed = 0, lost = 0, duplicated = 0, unconfirmed = 0;
  std::array<int, kKindNames.size()> lostBy{}, duplicatedBy{};
};

struct Client {
  const char* name;
  const char* ip;
  std::vector<std::string> host;  // the host program; "{record}" is replaced by its record file
};

Counts run(const char* binary, const Client& client, const std::vector<Fault>& faults) {
  char dir[] = "/tmp/tavropos-fault-matrix-XXXXXX";
  if (!::mkdtemp(dir)) std::exit(1);
  const std::string ip = client.ip;
  const pid_t printer = startPrinter(binary, ip, dir);
  if (printer < 0) std::exit(1);
  Host h;
  h.args = client.host;
  h.log = std::string(dir) + ".hosts.log";
  for (auto& a : h.args)
    if (a == "{record}") a = std::string(dir) + ".record";
  if (!h.start()) std::exit(1);
  Prints printed;
  printed.dir = dir;
  std::vector<Report> reports;
  for (size_t i = 0; i < faults.size(); ++i) {
    const Fault& f = faults[i];
    const int receipt = static_cast<int>(i);
    if (f.kind != Kind::kNone && i > 0) printed.waitFor(receipt - 1, 2s);
    api(ip, "DELETE", "/api/faults", "");
    if (!f.body.empty() && api(ip, "POST", "/api/faults", f.body) != 201)
      std::fprintf(stderr, "fault not set: %s\n", f.body.c_str());
    h.ask("print", receipt);
    if (f.kind != Kind::kKill) {
      reports.push_back(reportOf(h.answer(120000)));
      continue;
    }
    // Killed d ms in; what it answered by then stands, otherwise the restarted host is told to recover.
    std::this_thread::sleep_for(std::chrono::milliseconds(f.killMs));
    h.stop(SIGKILL);
    Report r = reportOf(h.answer(0));
    if (!h.start()) std::exit(1);
    if (r == Report::kNone) {
      h.ask("recover", receipt);
      r = reportOf(h.answer(120000));
    }
    reports.push_back(r);
  }
  h.stop(0);
  // What the printer still holds prints before the count: until no receipt came for 2 s (30 s at most).
  api(ip, "DELETE", "/api/faults", "");
  size_t files = 0;
  for (int quiet = 0, round = 0; quiet < 20 && round < 300; ++round) {
    std::this_thread::sleep_for(100ms);
    const auto now = static_cast<size_t>(std::distance(fs::directory_iterator(dir), {}));
    quiet = now == files ? quiet + 1 : 0;
    files = now;
  }
  ::kill(printer, SIGTERM);
  ::waitpid(printer, nullptr, 0);
  printed = Prints{};  // read afresh: one read while the printer wrote may have found a transcript unfinished
  printed.dir = dir;
  printed.update();
  Counts c;
  std::ofstream kept;
  if (std::getenv("FAULT_MATRIX_KEEP")) kept.open(std::string(dir) + ".reports");  // receipt, fault, report, prints
  for (size_t i = 0; i < reports.size(); ++i) {
    const auto it = printed.count.find(static_cast<int>(i));
    const int n = it == printed.count.end() ? 0 : it->second;
    if (kept)
      kept << i << '\t' << kKindNames[static_cast<size_t>(faults[i].kind)] << '\t' << static_cast<int>(reports[i])
           << '\t' << n << '\n';
    const auto kind = static_cast<size_t>(faults[i].kind);
    if (n > 1) ++c.duplicated, ++c.duplicatedBy[kind];
    if (reports[i] == Report::kUnconfirmed) {
      ++c.unconfirmed;
    } else if (reports[i] == Report::kPrinted && n == 0) {
      ++c.lost;
      ++c.lostBy[kind];
    } else if (reports[i] == Report::kPrinted && n == 1) {
      ++c.printedReported;
    } else if (reports[i] != Report::kPrinted && n >= 1) {
      ++c.printedFailed;
    } else if (reports[i] != Report::kPrinted) {
      ++c.neverPrintedFailed;
    }
  }
  if (!std::getenv("FAULT_MATRIX_KEEP")) {
    fs::remove_all(dir);
    for (const char* extra : {".log", ".hosts.log", ".record"}) fs::remove(std::string(dir) + extra);
  }
  return c;
}

// The npm peers' driver and packages beside this program's build folder.
fs::path peerDir() { return fs::path(TAVROPOS_BENCH_DIR) / "peer"; }

bool peersInstalled() {
  const fs::path dir = peerDir();
  fs::create_directories(dir);
  for (const char* name : {"package.json", "package-lock.json", "matrix.js"})
    fs::copy_file(fs::path(TAVROPOS_PEER_SOURCE) / name, dir / name, fs::copy_options::overwrite_existing);
  for (const char* name : {"node-thermal-printer", "escpos", "escpos-network", "receiptio"})
    if (!fs::exists(dir / "node_modules" / name)) return false;
  return true;
}

int installPeers() {
  if (peersInstalled()) return 0;
  return std::system(("npm ci --silent --no-audit --no-fund --prefix '" + peerDir().string() + "'").c_str()) == 0 ? 0
                                                                                                                  : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--host") return host(argv[2], argv[3], argv[4]);
  if (argc == 2 && std::string(argv[1]) == "--install-peers") return installPeers();
  if (argc < 2 || argv[1][0] == '-') {
    std::fprintf(stderr,
                 "usage: fault_matrix TAVROPOS-SIM [receipts [seed]]   (default 1000 receipts, seed 2027)\n"
                 "       fault_matrix --install-peers   (npm ci of the peers, outside the network namespace)\n"
                 "The table: unshare -n bash -c 'ip link set lo up && bench/lib/fault_matrix sim/tavropos-sim 1000 "
                 "2027'\n");
    return 2;
  }
  ::signal(SIGPIPE, SIG_IGN);  // a killed host's pipe
  const int receipts = argc > 2 ? std::atoi(argv[2]) : 1000;
  const unsigned seed = argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 2027u;
  const std::vector<Fault> faults = schedule(receipts, seed);
  std::array<int, kKindNames.size()> byKind{};
  for (const Fault& f : faults) ++byKind[static_cast<size_t>(f.kind)];
  std::printf("%d receipts, %d with a fault, seed %u:", receipts, receipts - byKind[0], seed);
  for (size_t k = 1; k < byKind.size(); ++k)
    std::printf(" %d %s%s", byKind[k], kKindNames[k], k + 1 < byKind.size() ? "," : "\n\n");

  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string peer = (peerDir() / "matrix.js").string();
  std::vector<Client> clients = {
      {"TavroPos jobs + reprint rule", "127.0.9.30", {self, "--host", "jobs", "127.0.9.30", "{record}"}},
      {"TavroPos flat exports only", "127.0.9.31", {self, "--host", "flat", "127.0.9.31", "{record}"}}};
  const char* withPeers = std::getenv("FAULT_MATRIX_PEERS");
  if (withPeers && std::string(withPeers) == "0") {
    // The smoke run: this library's rows only.
  } else if (peersInstalled()) {
    clients.push_back(
        {"node-thermal-printer 4.6.1", "127.0.9.32", {"node", peer, "node-thermal-printer", "127.0.9.32"}});
    clients.push_back({"escpos 3.0.0-alpha.6 + escpos-network", "127.0.9.33", {"node", peer, "escpos", "127.0.9.33"}});
    clients.push_back({"receiptio 2.1.2", "127.0.9.34", {"node", peer, "receiptio", "127.0.9.34"}});
  } else {
    std::printf("(the npm peers are not installed: bench/lib/fault_matrix --install-peers)\n\n");
  }
  // Each client against a printer of its own, all at once.
  std::vector<Counts> counts(clients.size());
  std::vector<std::thread> runs;
  for (size_t i = 0; i < clients.size(); ++i)
    runs.emplace_back([&, i] { counts[i] = run(argv[1], clients[i], faults); });
  for (auto& t : runs) t.join();

  std::printf(
      "| client | printed, reported printed | printed, reported failed | not printed, reported failed | "
      "silently lost | silently duplicated | reported unconfirmed |\n|---|---:|---:|---:|---:|---:|---:|\n");
  for (size_t i = 0; i < clients.size(); ++i) {
    const Counts& n = counts[i];
    std::printf("| %s | %d | %d | %d | %d | %d | %d |\n", clients[i].name, n.printedReported, n.printedFailed,
                n.neverPrintedFailed, n.lost, n.duplicated, n.unconfirmed);
  }
  std::printf("\nSilently lost / silently duplicated, by the receipt's fault:\n\n| client |");
  for (const char* k : kKindNames) std::printf(" %s |", k);
  std::printf("\n|---|");
  for (size_t k = 0; k < kKindNames.size(); ++k) std::printf("---:|");
  std::printf("\n");
  for (size_t i = 0; i < clients.size(); ++i) {
    std::printf("| %s |", clients[i].name);
    for (size_t k = 0; k < kKindNames.size(); ++k)
      std::printf(" %d / %d |", counts[i].lostBy[k], counts[i].duplicatedBy[k]);
    std::printf("\n");
  }
  return counts[0].lost + counts[0].duplicated == 0 ? 0 : 1;  // the goal of the jobs row
}
