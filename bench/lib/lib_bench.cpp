// SPDX-License-Identifier: MIT
// Library benchmarks: the cost of a print call over TCP against a bare send() of the same bytes on the same
// socket, a status round trip against a bare send() and recv() of the same request on a socket of its own, frame
// assembly without I/O for the sample receipt, and heap allocations per export call with the trace off and on
// (the trace is decided when the library loads, so the figure with the trace on comes from a second run of this
// program, started with TAVROPOS_TRACE naming a scratch file).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "TavroPos.h"

// ---- Allocation counting: every malloc in this process while counting is on ---------------------------------
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
}  // namespace
extern "C" void* malloc(size_t n) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(n);
}
extern "C" void* calloc(size_t n, size_t size) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(n, size);
}
extern "C" void* realloc(void* p, size_t n) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(p, n);
}

namespace {

constexpr const char* kSinkAddress = "127.0.9.1";
constexpr const char* kAnswererAddress = "127.0.9.2";
const char kPanelText[] = "Teste de Impress\xE3o. Comando imprimeTx";  // the panel's default line, 37 bytes

// address:9100.
sockaddr_in printerPort(const char* address) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(9100);
  ::inet_pton(AF_INET, address, &a.sin_addr);
  return a;
}

// A listening socket on address:9100 with room for `backlog` waiting connections; aborts if it cannot be had.
int listenOn(const char* address, int backlog) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  const sockaddr_in a = printerPort(address);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, backlog) != 0) std::abort();
  return fd;
}

// A bare client socket connected to address:9100, without Nagle's delay; -1 if the connection fails.
int connectTo(const char* address) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  const sockaddr_in a = printerPort(address);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// A printer that takes everything and prints nothing.
class Sink {
 public:
  // flat: the flat exports' connection is the one that comes (closed by _FechaSocket at the end); otherwise the
  // owner closes its handle first.
  explicit Sink(const char* address = kSinkAddress, bool flat = true) : flat_(flat) {
    listen_ = listenOn(address, 1);
    reader_ = std::thread([this] {
      const int c = ::accept(listen_, nullptr, nullptr);
      char buffer[65536];
      while (::recv(c, buffer, sizeof buffer, 0) > 0) {
      }
      ::close(c);
    });
  }
  ~Sink() {
    if (flat_) _FechaSocket();  // the reader sees the connection end
    reader_.join();
    ::close(listen_);
  }

 private:
  bool flat_ = true;
  int listen_ = -1;
  std::thread reader_;
};

// A printer on `address` that serves two connections (the library's and a bare one), each on a thread of its own:
// for each connection `makeAnswer()` gives the rule that turns what one receive brought into the replies, which
// go out in one send.
class AnsweringPrinter {
 public:
  using Answer = std::function<size_t(const uint8_t* in, size_t n, uint8_t* replies)>;
  AnsweringPrinter(const char* address, std::function<Answer()> makeAnswer) {
    listen_ = listenOn(address, 4);
    for (auto& t : servers_) {
      t = std::thread([this, makeAnswer] {
        const int c = ::accept(listen_, nullptr, nullptr);
        if (c < 0) return;
        int on = 1;
        ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        Answer answer = makeAnswer();
        uint8_t buffer[256];
        uint8_t replies[256];
        for (;;) {
          const ssize_t r = ::recv(c, buffer, sizeof buffer, 0);
          if (r <= 0) break;
          const size_t n = answer(buffer, static_cast<size_t>(r), replies);
          if (n > 0 && ::send(c, replies, n, MSG_NOSIGNAL) != static_cast<ssize_t>(n)) break;
        }
        ::close(c);
      });
    }
  }
  ~AnsweringPrinter() {
    ::shutdown(listen_, SHUT_RDWR);
    for (auto& t : servers_) t.join();
    ::close(listen_);
  }
  AnsweringPrinter(const AnsweringPrinter&) = delete;
  AnsweringPrinter& operator=(const AnsweringPrinter&) = delete;

 private:
  int listen_ = -1;
  std::thread servers_[2];
};

// A printer that answers every 3-byte status request with 12 (online, drawer signal low), on each connection.
AnsweringPrinter::Answer statusAnswer() {
  return [have = size_t{0}](const uint8_t*, size_t n, uint8_t* replies) mutable {
    have += n;
    const size_t requests = have / 3;
    have %= 3;
    std::fill_n(replies, requests, uint8_t{0x12});
    return requests;
  };
}

// The library's own socket: the one connected to the sink.
int librarySocket() {
  for (int fd = 3; fd < 1024; ++fd) {
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0) continue;
    char text[INET_ADDRSTRLEN];
    ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
    if (ntohs(peer.sin_port) == 9100 && std::strcmp(text, kSinkAddress) == 0) return fd;
  }
  return -1;
}

// What _ImprimeTexto(kPanelText, 0, 0, 0, 0) sends: header, style block, text, LF.
std::string panelTextFrame() {
  return std::string("\x1B\x40\x1B\x61\x00\x1B\x33\x20\x1B\x74\x10\x1B\x45\x00\x1B\x4D\x00", 17) + kPanelText + "\n";
}

Sink* sink = nullptr;
TavroPos_Printer* handle = nullptr;  // a printer handle on a sink of its own
const char kUtf8Text[] = "Teste de Impressão — Ελληνικά, Кириллица";
const char kPanelTextUtf8[] = "Teste de Impressão. Comando imprimeTx";  // the same line in UTF-8

void BM_ImprimeTexto_Loopback(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(_ImprimeTexto(kPanelText, 0, 0, 0, 0));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 55);
}
BENCHMARK(BM_ImprimeTexto_Loopback)->Repetitions(15)->ReportAggregatesOnly(true);

void BM_RawSend_SameSocket(benchmark::State& state) {
  const int fd = librarySocket();
  const auto frame = panelTextFrame();
  if (fd < 0 || frame.size() != 55) state.SkipWithError("library socket not found");
  for (auto _ : state) benchmark::DoNotOptimize(::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 55);
}
BENCHMARK(BM_RawSend_SameSocket)->Repetitions(15)->ReportAggregatesOnly(true);

// The floor of a send that first looks whether the printer hung up: one poll without waiting, then the send.
void BM_RawPollAndSend_SameSocket(benchmark::State& state) {
  const int fd = librarySocket();
  const auto frame = panelTextFrame();
  if (fd < 0) state.SkipWithError("library socket not found");
  for (auto _ : state) {
    pollfd p{fd, POLLRDHUP, 0};
    benchmark::DoNotOptimize(::poll(&p, 1, 0));
    benchmark::DoNotOptimize(::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 55);
}
BENCHMARK(BM_RawPollAndSend_SameSocket)->Repetitions(15)->ReportAggregatesOnly(true);

// The sample receipt's seven calls, with no connection open: frame assembly alone.
struct Receipt {
  std::string block1, key, block2, block3, pairs, qr;
};

Receipt sampleReceipt() {
  Receipt r;
  const std::string separator(64, '-');
  for (int i = 0; i < 34; ++i) r.block1 += (i % 5 == 4 ? separator : std::string(64, 'A' + i % 26)) + "\n";
  r.key = "4316 0736 5129 4700 0158 6503 0000 0223 3510 0022 3359";
  r.block2 = separator + "\nCONSUMIDOR NAO IDENTIFICADO\n" + separator + "\n";
  for (int i = 0; i < 8; ++i) r.block3 += (i % 2 ? separator : std::string(40, 'B')) + "\n";
  r.block3 += "\n\n\n\n";
  r.pairs = "43,16,07,36,51,29,47,00,01,58,65,03,00,00,02,23,35,10,00,22,33,59";
  r.qr =
      "https://www.sefaz.rs.gov.br/NFCE/NFCE-COM.aspx?chNFe=43160736512947000158650300000223351000223359"
      "&nVersao=100&tpAmb=2&dhEmi=323031362D30372D30375431333A34303A31372D30333A3030&vNF=3.20&vICMS=0.22"
      "&digVal=4D6450533936736971684E466A39504E55574B4D6735596432526";
  return r;
}

// The receipt's calls through the flat exports (printer null) or through their twins on `printer`.
int printReceipt(const Receipt& r, TavroPos_Printer* printer = nullptr) {
  char pairs[128];  // split in place by the call; a stack copy, so the harness allocates nothing itself
  std::snprintf(pairs, sizeof pairs, "%s", r.pairs.c_str());
  int zeros = 0;
  if (printer == nullptr) {
    zeros += _ImprimeTexto(r.block1.c_str(), 1, 1, 6, 0) == 0;
    zeros += _ImprimeTexto(r.key.c_str(), 1, 1, 6, 0) == 0;
    zeros += _ImprimeCode128C(pairs, 1, 1) == 0;
    zeros += _ImprimeTexto(r.block2.c_str(), 1, 1, 6, 0) == 0;
    zeros += _ImprimeQRCODE_M1(1, 2, 4, 0, r.qr.c_str()) == 0;
    zeros += _ImprimeTexto(r.block3.c_str(), 1, 1, 6, 0) == 0;
    zeros += _AcionaGuilhotina() == 0;
  } else {
    zeros += TavroPos_ImprimeTexto(printer, r.block1.c_str(), 1, 1, 6, 0) == 0;
    zeros += TavroPos_ImprimeTexto(printer, r.key.c_str(), 1, 1, 6, 0) == 0;
    zeros += TavroPos_ImprimeCode128C(printer, pairs, 1, 1) == 0;
    zeros += TavroPos_ImprimeTexto(printer, r.block2.c_str(), 1, 1, 6, 0) == 0;
    zeros += TavroPos_ImprimeQRCODE_M1(printer, 1, 2, 4, 0, r.qr.c_str()) == 0;
    zeros += TavroPos_ImprimeTexto(printer, r.block3.c_str(), 1, 1, 6, 0) == 0;
    zeros += TavroPos_AcionaGuilhotina(printer) == 0;
  }
  return zeros;
}

void BM_FrameAssembly_SampleReceipt(benchmark::State& state) {
  _FechaSocket();
  const Receipt r = sampleReceipt();
  for (auto _ : state) benchmark::DoNotOptimize(printReceipt(r));
  state.counters["per_frame"] =
      benchmark::Counter(7, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameAssembly_SampleReceipt)->Repetitions(5)->ReportAggregatesOnly(true);

// Records the median of each benchmark, so the two TCP figures can be compared.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> medians;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs)
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        medians[run.run_name.function_name] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

// Heap allocations made by export calls over a live TCP connection; the count of calls goes to `calls`.
long allocationsDuringCalls(int& calls) {
  const Receipt r = sampleReceipt();
  constexpr int kRounds = 100;
  allocations = 0;
  counting = true;
  for (int i = 0; i < kRounds; ++i) {
    printReceipt(r);
    printReceipt(r, handle);
    _ImprimeTexto(kPanelText, 0, 0, 0, 0);
    _Le_VersaoDLL();
    // The twins, UTF-8 conversion included.
    TavroPos_ImprimeTexto(handle, kUtf8Text, 0, 0, 0, 0);
    TavroPos_AcionaGuilhotina(handle);
    TavroPos_LastError(nullptr, 0);
  }
  // The sink never answers, so each status read also runs out its time-out (and the trace says so).
  _Le_Status();
  _Le_Status_Gaveta();
  // Calls that fail and give their reason: refused address, refused connection, no port.
  _AbreSocket("127.0.9.1:0", 0);
  _AbrePortaSerial("/dev/tavropos-bench-no-such-port", 0);
  counting = false;
  calls = kRounds * 19 + 4;
  return allocations.load();
}

// The median over interleaved rounds of (time of `a` / time of `b`), each round `n` calls of either: both
// figures see the same state of a shared machine.
double pairedRatio(const std::function<void()>& a, const std::function<void()>& b, int n, int rounds = 21) {
  using Clock = std::chrono::steady_clock;
  std::vector<double> ratios;
  for (int round = 0; round < rounds; ++round) {
    // a then b in even rounds, b then a in odd ones: a drift of the machine's speed favours neither.
    const bool aFirst = round % 2 == 0;
    const auto t0 = Clock::now();
    for (int i = 0; i < n; ++i) aFirst ? a() : b();
    const auto t1 = Clock::now();
    for (int i = 0; i < n; ++i) aFirst ? b() : a();
    const auto t2 = Clock::now();
    const double first = std::chrono::duration<double>(t1 - t0).count();
    const double second = std::chrono::duration<double>(t2 - t1).count();
    ratios.push_back(aFirst ? first / second : second / first);
  }
  std::sort(ratios.begin(), ratios.end());
  return ratios[ratios.size() / 2];
}

int rawStatusSocket = -1;

// Runs after the sink's benchmarks: the library's connection moves to the answering printer, once.
void BM_LeStatus_RoundTrip(benchmark::State& state) {
  static const bool connected = (_FechaSocket(), _AbreSocket(kAnswererAddress, 1) == 1);
  if (!connected) state.SkipWithError("no connection to the answering printer");
  for (auto _ : state)
    if (_Le_Status() != 32) state.SkipWithError("no status from the answering printer");
}
BENCHMARK(BM_LeStatus_RoundTrip)->Repetitions(15)->ReportAggregatesOnly(true);

void rawStatus() {
  const char request[3] = {0x10, 0x04, 0x01};
  char reply = 0;
  benchmark::DoNotOptimize(::send(rawStatusSocket, request, sizeof request, MSG_NOSIGNAL));
  benchmark::DoNotOptimize(::recv(rawStatusSocket, &reply, 1, 0));
}

void BM_RawStatus_OwnSocket(benchmark::State& state) {
  for (auto _ : state) rawStatus();
}
BENCHMARK(BM_RawStatus_OwnSocket)->Repetitions(15)->ReportAggregatesOnly(true);

// Started again with the trace on: counts the allocations and prints them, nothing else.
int traceOnChild() {
  constexpr const char* kChildSinkAddress = "127.0.9.3";  // the parent's sink is still listening
  Sink theSink(kChildSinkAddress);
  Sink handleSink("127.0.9.5", false);
  if (_AbreSocket(kChildSinkAddress, 0) != 1) return 1;
  handle = TavroPos_Open("127.0.9.5", 0);
  if (handle == nullptr) return 1;
  int calls = 0;
  const long allocated = allocationsDuringCalls(calls);
  std::printf("heap allocations with the trace on: %ld in %d export calls over TCP (%.3f per call)\n", allocated, calls,
              static_cast<double>(allocated) / calls);
  std::fflush(stdout);
  TavroPos_Close(handle);
  return 0;
}

// Runs this program again with TAVROPOS_TRACE naming a scratch file, and shows how much it wrote there.
void runTraceOnChild(const char* self) {
  char path[] = "/tmp/tavropos-bench-trace-XXXXXX";
  const int fd = ::mkstemp(path);
  if (fd < 0) return;
  ::close(fd);
  const std::string traceVar = std::string("TAVROPOS_TRACE=") + path;
  char* const argv[] = {const_cast<char*>(self), nullptr};
  char* const envp[] = {const_cast<char*>(traceVar.c_str()), const_cast<char*>("TAVROPOS_BENCH_TRACE_CHILD=1"),
                        nullptr};
  std::fflush(stdout);
  pid_t child = 0;
  if (::posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv, envp) == 0) {
    int status = 0;
    ::waitpid(child, &status, 0);
  }
  std::FILE* f = std::fopen(path, "r");
  long lines = 0;
  for (int c; f && (c = std::fgetc(f)) != EOF;) lines += c == '\n';
  if (f) std::fclose(f);
  std::printf("(the trace wrote %ld lines)\n", lines);
  ::unlink(path);
}

// Two printers from two threads: receipts per second of both together against one printer's alone. A receipt is
// the sample receipt's seven calls through the twins, each printer a sink of its own.
void twoPrinters() {
  Sink first("127.0.9.6", false);
  Sink second("127.0.9.7", false);
  TavroPos_Printer* printers[2] = {TavroPos_Open("127.0.9.6", 0), TavroPos_Open("127.0.9.7", 0)};
  if (printers[0] == nullptr || printers[1] == nullptr) {
    std::printf("two printers: no handles on the sinks\n");
    return;
  }
  const Receipt r = sampleReceipt();
  constexpr int kReceipts = 2000;
  using Clock = std::chrono::steady_clock;
  auto seconds = [](Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); };
  // Each round's figures; the line shows the round of the median ratio, so its three numbers agree.
  struct Round {
    double ratio, one, both;
  };
  std::vector<Round> rounds;
  for (int round = 0; round < 7; ++round) {
    const auto t0 = Clock::now();
    for (int i = 0; i < kReceipts; ++i) printReceipt(r, printers[0]);
    const auto t1 = Clock::now();
    std::thread other([&] {
      for (int i = 0; i < kReceipts; ++i) printReceipt(r, printers[1]);
    });
    for (int i = 0; i < kReceipts; ++i) printReceipt(r, printers[0]);
    other.join();
    const auto t2 = Clock::now();
    const double oneRate = kReceipts / seconds(t0, t1);
    const double bothRate = 2 * kReceipts / seconds(t1, t2);
    rounds.push_back({bothRate / oneRate, oneRate, bothRate});
  }
  std::sort(rounds.begin(), rounds.end(), [](const Round& a, const Round& b) { return a.ratio < b.ratio; });
  const Round& median = rounds[rounds.size() / 2];
  std::printf(
      "two printers from two threads: %.0f receipts/s together, one printer %.0f receipts/s: %.2f x (goal >= "
      "1.8)\n",
      median.both, median.one, median.ratio);
  TavroPos_Close(printers[0]);
  TavroPos_Close(printers[1]);
}

// A printer that answers at once: DLE EOT 2 (real-time offline status) with 12 on arrival, GS r 1 (in-order paper
// status) with 00 after what came before it, on each connection; the replies to what one receive brought go out in
// one send, the real-time ones first, as a printer answers them.
AnsweringPrinter::Answer confirmAnswer() {
  return [window = std::array<uint8_t, 3>{}](const uint8_t* in, size_t n, uint8_t* replies) mutable {
    uint8_t inOrder[256];
    size_t count = 0;
    size_t late = 0;
    for (size_t i = 0; i < n; ++i) {
      window = {window[1], window[2], in[i]};
      if (window[0] == 0x1D && window[1] == 0x72 && window[2] == 0x01) inOrder[late++] = 0x00;
      if (window[0] == 0x10 && window[1] == 0x04 && window[2] == 0x02) replies[count++] = 0x12;
    }
    for (size_t i = 0; i < late; ++i) replies[count++] = inOrder[i];
    return count;
  };
}

// TavroPos_Confirm against the bare in-order exchange it rests on (send GS r 1, read the reply) on a socket of
// its own, to the same printer.
void confirmRoundTrip() {
  constexpr const char* kAddress = "127.0.9.8";
  AnsweringPrinter printer(kAddress, confirmAnswer);
  TavroPos_Printer* p = TavroPos_Open(kAddress, 1);
  const int raw = p == nullptr ? -1 : connectTo(kAddress);
  if (raw < 0 || TavroPos_Confirm(p, 1000) != 1) {
    std::printf("confirm: no answering printer\n");
  } else {
    const double ratio = pairedRatio([p] { benchmark::DoNotOptimize(TavroPos_Confirm(p, 1000)); },
                                     [raw] {
                                       const uint8_t request[3] = {0x1D, 0x72, 0x01};
                                       uint8_t reply = 0;
                                       benchmark::DoNotOptimize(::send(raw, request, sizeof request, MSG_NOSIGNAL));
                                       benchmark::DoNotOptimize(::recv(raw, &reply, 1, 0));
                                     },
                                     300, 41);
    std::printf("TavroPos_Confirm / raw GS r 1 exchange on its own socket, interleaved rounds: %.3f (goal <= 1.05)\n",
                ratio);
  }
  if (p) TavroPos_Close(p);
  if (raw >= 0) ::close(raw);
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("TAVROPOS_BENCH_TRACE_CHILD")) return traceOnChild();
  benchmark::Initialize(&argc, argv);
  AnsweringPrinter answerer(kAnswererAddress, statusAnswer);
  rawStatusSocket = connectTo(kAnswererAddress);
  if (rawStatusSocket < 0) {
    std::fprintf(stderr, "no connection to the answering printer\n");
    return 1;
  }
  Sink theSink;
  sink = &theSink;
  if (_AbreSocket(kSinkAddress, 0) != 1) {
    std::fprintf(stderr, "no connection to the sink\n");
    return 1;
  }
  Sink handleSink("127.0.9.4", false);
  handle = TavroPos_Open("127.0.9.4", 0);
  if (handle == nullptr) {
    std::fprintf(stderr, "no handle on the second sink\n");
    return 1;
  }
  const double twinRatio =
      pairedRatio([] { benchmark::DoNotOptimize(TavroPos_ImprimeTexto(handle, kPanelTextUtf8, 0, 0, 0, 0)); },
                  [] { benchmark::DoNotOptimize(_ImprimeTexto(kPanelText, 0, 0, 0, 0)); }, 200, 101);
  std::printf("twin / flat _ImprimeTexto over loopback: %.3f (goal <= 1.02)\n", twinRatio);
  int calls = 0;
  const long allocated = allocationsDuringCalls(calls);
  std::printf("heap allocations with the trace off: %ld in %d export calls over TCP (%.3f per call)\n", allocated,
              calls, static_cast<double>(allocated) / calls);
  runTraceOnChild(argv[0]);

  const int fd = librarySocket();
  const auto frame = panelTextFrame();
  const double sendRatio =
      fd < 0 ? 0.0
             : pairedRatio([] { benchmark::DoNotOptimize(_ImprimeTexto(kPanelText, 0, 0, 0, 0)); },
                           [&] { benchmark::DoNotOptimize(::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL)); }, 200,
                           101);

  // The closed-peer look alone, and the export against a bare send that also looks first.
  auto pollThenSend = [&] {
    pollfd p{fd, POLLRDHUP, 0};
    benchmark::DoNotOptimize(::poll(&p, 1, 0));
    benchmark::DoNotOptimize(::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL));
  };
  const double lookRatio =
      fd < 0 ? 0.0
             : pairedRatio(
                   pollThenSend,
                   [&] { benchmark::DoNotOptimize(::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL)); }, 200, 101);
  const double exportOverLook =
      fd < 0 ? 0.0
             : pairedRatio([] { benchmark::DoNotOptimize(_ImprimeTexto(kPanelText, 0, 0, 0, 0)); }, pollThenSend, 200,
                           101);

  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ratioOf = [&](const char* a, const char* b) {
    const auto x = reporter.medians.find(a);
    const auto y = reporter.medians.find(b);
    return x != reporter.medians.end() && y != reporter.medians.end() ? x->second / y->second : 0.0;
  };
  std::printf("median _ImprimeTexto / median raw send: %.3f (target <= 1.05)\n",
              ratioOf("BM_ImprimeTexto_Loopback", "BM_RawSend_SameSocket"));
  std::printf("_ImprimeTexto / raw send, interleaved rounds: %.3f (target <= 1.05)\n", sendRatio);
  std::printf("raw poll + send / raw send, interleaved rounds: %.3f (the closed-peer look alone)\n", lookRatio);
  std::printf("_ImprimeTexto / raw poll + send, interleaved rounds: %.3f (the export beyond the look)\n",
              exportOverLook);
  std::printf("median _Le_Status / median raw send + recv: %.3f (target <= 1.05)\n",
              ratioOf("BM_LeStatus_RoundTrip", "BM_RawStatus_OwnSocket"));
  if (_Le_Status() == 32) {
    const double statusRatio = pairedRatio([] { benchmark::DoNotOptimize(_Le_Status()); }, rawStatus, 500);
    std::printf("_Le_Status / raw send + recv on its own socket, interleaved rounds: %.3f (target <= 1.05)\n",
                statusRatio);
  }
  twoPrinters();
  confirmRoundTrip();
  TavroPos_Close(handle);
  _FechaSocket();
  ::close(rawStatusSocket);
  benchmark::Shutdown();
  return 0;
}
