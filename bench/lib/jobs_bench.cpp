// SPDX-License-Identifier: MIT
// Job figures against a scripted printer on loopback (127.0.9.20-21) that answers at once what it is asked:
//   1. how long TavroPos_WaitJob takes to return after the printer wrote its process ID reply (goal: within 5 ms);
//   2. what marking a receipt as a job costs: a 40-line receipt with a cut, ended by TavroPos_EndJob +
//      TavroPos_WaitJob, against the same receipt ended by TavroPos_Confirm (goal: at most 2 % of its time).
//   3. with the path of tavropos-sim: figure 1 against the virtual printer at --speed 200, through a loopback relay
//      (127.0.9.23 -> 127.0.9.22) that notes when each process ID reply passes on its way to the library.
// Usage: jobs_bench [rounds [tavropos-sim]]   (default 300 rounds)
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "TavroPos.h"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

double microseconds(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

int listenOn(const char* address) {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int on = 1;
  ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(9100);
  ::inet_pton(AF_INET, address, &a.sin_addr);
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s, 4) != 0) {
    std::perror("listen");
    std::exit(1);
  }
  return s;
}

// The first connection to `listen`; -1 once `stop` is set before one came.
int acceptOne(int listen, const std::atomic<bool>& stop) {
  pollfd l{listen, POLLIN, 0};
  while (!stop && ::poll(&l, 1, 100) <= 0) {
  }
  return stop ? -1 : ::accept4(listen, nullptr, nullptr, SOCK_CLOEXEC);
}

// A printer that answers a confirmation (GS r 1 + DLE EOT 2: 12 then 00), a process ID request (37 22 id 00) and
// automatic status back (a ready block), as soon as the request is read. `idDelay` holds each ID reply back for
// that long and notes when it was written, so the wait's return can be measured against it.
class AnsweringPrinter {
 public:
  AnsweringPrinter(const char* address, std::chrono::microseconds idDelay)
      : listen_(listenOn(address)), idDelay_(idDelay) {
    thread_ = std::thread([this] { serve(); });
  }
  ~AnsweringPrinter() {
    stop_ = true;
    thread_.join();
    ::close(listen_);
  }
  Clock::time_point lastIdWritten() const { return Clock::time_point(Clock::duration(lastId_.load())); }

 private:
  void serve() {
    const int c = acceptOne(listen_, stop_);
    if (c < 0) return;
    int on = 1;
    ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    Bytes seen;
    uint8_t buffer[65536];
    while (!stop_) {
      pollfd p{c, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      const ssize_t r = ::recv(c, buffer, sizeof buffer, 0);
      if (r <= 0) break;
      seen.insert(seen.end(), buffer, buffer + r);
      answer(c, seen);
    }
    ::close(c);
  }
  // Answers every whole request in `seen` and keeps what may be the start of one.
  void answer(int c, Bytes& seen) {
    static const uint8_t confirm[] = {0x1D, 0x72, 0x01, 0x10, 0x04, 0x02};
    static const uint8_t statusBack[] = {0x1D, 0x61, 0x0F};
    static const uint8_t id[] = {0x1D, 0x28, 0x48, 0x06, 0x00, 0x30, 0x30};
    size_t i = 0;
    size_t keep = seen.size();
    for (; i < seen.size(); ++i) {
      const size_t left = seen.size() - i;
      const auto at = [&](const uint8_t* m, size_t n) { return left >= n && std::memcmp(&seen[i], m, n) == 0; };
      if (seen[i] != 0x1D) continue;
      if (at(confirm, sizeof confirm)) {
        send(c, {0x12, 0x00});
        i += sizeof confirm - 1;
      } else if (at(statusBack, sizeof statusBack)) {
        send(c, {0x14, 0x00, 0x00, 0x00});
        i += sizeof statusBack - 1;
      } else if (at(id, sizeof id)) {
        if (idDelay_.count() > 0) std::this_thread::sleep_for(idDelay_);
        lastId_ = Clock::now().time_since_epoch().count();
        send(c, {0x37, 0x22, seen[i + 7], seen[i + 8], seen[i + 9], seen[i + 10], 0x00});
        i += 10;
      } else if (left < sizeof id) {  // perhaps a request still arriving
        keep = i;
        break;
      }
    }
    seen.erase(seen.begin(), seen.begin() + static_cast<std::ptrdiff_t>(std::min(keep, seen.size())));
  }
  static void send(int c, const Bytes& b) { (void)!::send(c, b.data(), b.size(), MSG_NOSIGNAL); }

  int listen_ = -1;
  std::chrono::microseconds idDelay_;
  std::atomic<bool> stop_{false};
  std::atomic<Clock::rep> lastId_{0};
  std::thread thread_;
};

int connectTo(const char* address) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(9100);
    ::inet_pton(AF_INET, address, &a.sin_addr);
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return s;
    ::close(s);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return -1;
}

// Passes bytes both ways between the library and the virtual printer, noting when a process ID reply (37 22)
// passes towards the library.
class Relay {
 public:
  Relay(const char* own, const char* printer) : listen_(listenOn(own)), printer_(printer) {
    thread_ = std::thread([this] { run(); });
  }
  ~Relay() {
    stop_ = true;
    thread_.join();
    ::close(listen_);
  }
  Clock::time_point lastIdPassed() const { return Clock::time_point(Clock::duration(lastId_.load())); }

 private:
  void run() {
    const int host = acceptOne(listen_, stop_);
    if (host < 0) return;
    const int printer = connectTo(printer_);
    int on = 1;
    ::setsockopt(host, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    uint8_t buffer[65536];
    while (!stop_ && printer >= 0) {
      pollfd p[2] = {{host, POLLIN, 0}, {printer, POLLIN, 0}};
      if (::poll(p, 2, 100) <= 0) continue;
      if (p[0].revents) {
        const ssize_t r = ::recv(host, buffer, sizeof buffer, 0);
        if (r <= 0) break;
        (void)!::send(printer, buffer, static_cast<size_t>(r), MSG_NOSIGNAL);
      }
      if (p[1].revents) {
        const ssize_t r = ::recv(printer, buffer, sizeof buffer, 0);
        if (r <= 0) break;
        const bool id = std::search(buffer, buffer + r, kIdHead, kIdHead + 2) != buffer + r;
        const auto at = Clock::now();
        (void)!::send(host, buffer, static_cast<size_t>(r), MSG_NOSIGNAL);
        if (id) lastId_ = at.time_since_epoch().count();
      }
    }
    ::close(host);
    if (printer >= 0) ::close(printer);
  }
  static constexpr uint8_t kIdHead[2] = {0x37, 0x22};
  int listen_;
  const char* printer_;
  std::atomic<bool> stop_{false};
  std::atomic<Clock::rep> lastId_{0};
  std::thread thread_;
};

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

void receipt(TavroPos_Printer* p) {
  char line[64];
  for (int i = 0; i < 40; ++i) {
    std::snprintf(line, sizeof line, "Item %02d  Pao de queijo ........ 12,50", i);
    TavroPos_ImprimeTexto(p, line, 0, 0, 0, 0);
  }
  TavroPos_AcionaGuilhotina(p);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 300;

  {  // 1. The wait's return after the ID reply: the printer holds each reply 2 ms, so the wait is asleep then.
    AnsweringPrinter printer("127.0.9.20", std::chrono::microseconds(2000));
    TavroPos_Printer* p = TavroPos_Open("127.0.9.20", 0);
    if (!p) return 1;
    std::vector<double> after;
    for (int i = 0; i < rounds; ++i) {
      uint32_t job = 0;
      TavroPos_ImprimeTexto(p, "linha", 0, 0, 0, 0);
      if (TavroPos_EndJob(p, &job) != 1 || TavroPos_WaitJob(p, job, 2000) != 1) {
        std::printf("job %u failed: %d\n", job, TavroPos_LastError(nullptr, 0));
        return 1;
      }
      after.push_back(microseconds(Clock::now() - printer.lastIdWritten()));
    }
    TavroPos_Close(p);
    std::printf(
        "WaitJob return after the process ID reply (%d jobs): median %.0f us, p99 %.0f us, max %.0f us "
        "(goal: within 5000 us)\n",
        rounds, percentile(after, 0.5), percentile(after, 0.99), percentile(after, 1.0));
  }

  {  // 2. A receipt ended by a job against the same receipt confirmed, in alternating rounds.
    AnsweringPrinter printer("127.0.9.21", std::chrono::microseconds(0));
    TavroPos_Printer* p = TavroPos_Open("127.0.9.21", 0);
    if (!p) return 1;
    std::vector<double> confirmed;
    std::vector<double> asJob;
    for (int i = 0; i < rounds; ++i) {
      auto start = Clock::now();
      receipt(p);
      if (TavroPos_Confirm(p, 2000) != 1) return 1;
      confirmed.push_back(microseconds(Clock::now() - start));
      start = Clock::now();
      receipt(p);
      uint32_t job = 0;
      if (TavroPos_EndJob(p, &job) != 1 || TavroPos_WaitJob(p, job, 2000) != 1) return 1;
      asJob.push_back(microseconds(Clock::now() - start));
    }
    TavroPos_Close(p);
    const double c = percentile(confirmed, 0.5);
    const double j = percentile(asJob, 0.5);
    std::printf(
        "40-line receipt over loopback (%d rounds, medians): Confirm %.0f us, EndJob + WaitJob %.0f us: "
        "job marking costs %+.2f %% of the receipt (goal: at most 2 %%)\n",
        rounds, c, j, 100.0 * (j - c) / c);
  }
  if (argc > 2) {  // 3. Figure 1 against the virtual printer printing at 200 mm/s.
    char dir[] = "/tmp/tavropos-jobs-bench-XXXXXX";
    if (!::mkdtemp(dir)) return 1;
    std::vector<std::string> args = {argv[2],   "--headless", "--no-serial", "--listen", "127.0.9.22:9100",
                                     "--speed", "200",        "--out",       dir};
    std::vector<char*> v;
    for (auto& a : args) v.push_back(a.data());
    v.push_back(nullptr);
    pid_t sim = 0;
    posix_spawn_file_actions_t quiet;  // its log would bury the figures
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&quiet, 1, 2);
    const int spawned = ::posix_spawn(&sim, argv[2], &quiet, nullptr, v.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0) return 1;
    const int probe = connectTo("127.0.9.22");  // ready once it takes a connection
    if (probe < 0) return 1;
    ::close(probe);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::vector<double> after;
    {
      Relay relay("127.0.9.23", "127.0.9.22");
      TavroPos_Printer* p = TavroPos_Open("127.0.9.23", 0);
      if (!p) return 1;
      const int jobs = std::min(rounds, 30);
      for (int i = 0; i < jobs; ++i) {
        uint32_t job = 0;
        receipt(p);
        if (TavroPos_EndJob(p, &job) != 1 || TavroPos_WaitJob(p, job, 20000) != 1) {
          std::printf("job %u failed: %d\n", job, TavroPos_LastError(nullptr, 0));
          return 1;
        }
        after.push_back(microseconds(Clock::now() - relay.lastIdPassed()));
      }
      TavroPos_Close(p);
    }
    ::kill(sim, SIGTERM);
    ::waitpid(sim, nullptr, 0);
    std::printf(
        "WaitJob return after the virtual printer's process ID reply (--speed 200, %zu 40-line receipts): "
        "median %.0f us, p99 %.0f us, max %.0f us (goal: within 5000 us)\n",
        after.size(), percentile(after, 0.5), percentile(after, 0.99), percentile(after, 1.0));
  }
  return 0;
}
