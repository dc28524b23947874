// Library benchmarks: the cost of a print call over TCP against a bare send() of the same bytes on the same
// socket, frame assembly without I/O for the sample receipt, and heap allocations per export call.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
const char kPanelText[] = "Teste de Impress\xE3o. Comando imprimeTx";  // the panel's default line, 37 bytes

// A printer that takes everything and prints nothing.
class Sink {
 public:
  Sink() {
    listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(9100);
    ::inet_pton(AF_INET, kSinkAddress, &a.sin_addr);
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_, 1) != 0) std::abort();
    reader_ = std::thread([this] {
      const int c = ::accept(listen_, nullptr, nullptr);
      char buffer[65536];
      while (::recv(c, buffer, sizeof buffer, 0) > 0) {
      }
      ::close(c);
    });
  }
  ~Sink() {
    _FechaSocket();  // the reader sees the connection end
    reader_.join();
    ::close(listen_);
  }

 private:
  int listen_ = -1;
  std::thread reader_;
};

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

int printReceipt(const Receipt& r) {
  char pairs[128];  // split in place by the call; a stack copy, so the harness allocates nothing itself
  std::snprintf(pairs, sizeof pairs, "%s", r.pairs.c_str());
  int zeros = 0;
  zeros += _ImprimeTexto(r.block1.c_str(), 1, 1, 6, 0) == 0;
  zeros += _ImprimeTexto(r.key.c_str(), 1, 1, 6, 0) == 0;
  zeros += _ImprimeCode128C(pairs, 1, 1) == 0;
  zeros += _ImprimeTexto(r.block2.c_str(), 1, 1, 6, 0) == 0;
  zeros += _ImprimeQRCODE_M1(1, 2, 4, 0, r.qr.c_str()) == 0;
  zeros += _ImprimeTexto(r.block3.c_str(), 1, 1, 6, 0) == 0;
  zeros += _AcionaGuilhotina() == 0;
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
    _ImprimeTexto(kPanelText, 0, 0, 0, 0);
    _Le_VersaoDLL();
  }
  // The sink never answers, so each status read also runs out its time-out.
  _Le_Status();
  _Le_Status_Gaveta();
  counting = false;
  calls = kRounds * 9 + 2;
  return allocations.load();
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Sink theSink;
  sink = &theSink;
  if (_AbreSocket(kSinkAddress, 0) != 1) {
    std::fprintf(stderr, "no connection to the sink\n");
    return 1;
  }
  int calls = 0;
  const long allocated = allocationsDuringCalls(calls);
  std::printf("heap allocations: %ld in %d export calls over TCP (%.3f per call)\n", allocated, calls,
              static_cast<double>(allocated) / calls);
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto lib = reporter.medians.find("BM_ImprimeTexto_Loopback");
  const auto raw = reporter.medians.find("BM_RawSend_SameSocket");
  if (lib != reporter.medians.end() && raw != reporter.medians.end())
    std::printf("median _ImprimeTexto / median raw send: %.3f (target <= 1.05)\n", lib->second / raw->second);
  benchmark::Shutdown();
  return 0;
}
