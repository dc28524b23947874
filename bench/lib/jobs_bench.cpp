// SPDX-License-Identifier: MIT
// Job figures against a scripted printer on loopback (127.0.9.20-21) that answers at once what it is asked:
//   1. how long TavroPos_WaitJob takes to return after the printer wrote its process ID reply (goal: within 5 ms);
//   2. what marking a receipt as a job costs: a 40-line receipt with a cut, ended by TavroPos_EndJob +
//      TavroPos_WaitJob, against the same receipt ended by TavroPos_Confirm (goal: at most 2 % of its time).
// Usage: jobs_bench [rounds]   (default 300)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "TavroPos.h"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

double microseconds(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// A printer that answers a confirmation (GS r 1 + DLE EOT 2: 12 then 00), a process ID request (37 22 id 00) and
// automatic status back (a ready block), as soon as the request is read. `idDelay` holds each ID reply back for
// that long and notes when it was written, so the wait's return can be measured against it.
class AnsweringPrinter {
 public:
  AnsweringPrinter(const char* address, std::chrono::microseconds idDelay) : idDelay_(idDelay) {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(9100);
    ::inet_pton(AF_INET, address, &a.sin_addr);
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_, 4) != 0) {
      std::perror("listen");
      std::exit(1);
    }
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
    pollfd l{listen_, POLLIN, 0};
    while (!stop_ && ::poll(&l, 1, 100) <= 0) {
    }
    if (stop_) return;
    const int c = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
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
  return 0;
}
