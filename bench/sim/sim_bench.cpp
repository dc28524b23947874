// tavropos-sim figures: interpretation throughput, rendering the sample receipt, and the whole path
// library -> TCP -> virtual printer -> PNG.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "core/Interpreter.h"
#include "render/Renderer.h"
#include "support/SampleReceipt.h"
#include "support/SimProcess.h"

using namespace tavrosim;

namespace {

std::string fixture() { return simtest::readFile(TAVROPOS_SIM_FIXTURES "/sample-receipt.bin"); }

Receipt sampleReceipt() {
  PrinterState state;
  Receipt out;
  Interpreter::Events ev;
  ev.receipt = [&](Receipt&& r) { out = std::move(r); };
  Interpreter in(state, {}, ev);
  in.feed(fixture());
  return out;
}

// A long text job: 48-column lines in alternating styles, cut every 500 lines.
std::string textStream(size_t bytes) {
  std::string s;
  const std::string line = "7894051627381 ACETONA VALE BRISA 1    1 UN 3,20\n";
  size_t n = 0;
  while (s.size() < bytes) {
    s += line;
    if (++n % 50 == 0) s += "\x1b\x45\x01";
    if (n % 100 == 0) s += "\x1b\x45";
    if (n % 500 == 0) s += std::string("\x1d\x56\x00", 3);
  }
  return s;
}

void BM_InterpretText(benchmark::State& st) {
  const std::string data = textStream(16 << 20);
  PrinterState state;
  size_t receipts = 0;
  Interpreter::Events ev;
  ev.receipt = [&](Receipt&&) { ++receipts; };
  Interpreter in(state, {}, ev);
  for (auto _ : st) {
    in.feed(data);
    benchmark::DoNotOptimize(receipts);
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * data.size()));
}
BENCHMARK(BM_InterpretText)->Unit(benchmark::kMillisecond);

void BM_InterpretSampleReceipt(benchmark::State& st) {
  const std::string data = fixture();
  PrinterState state;
  Interpreter::Events ev;
  ev.receipt = [](Receipt&& r) { benchmark::DoNotOptimize(r); };
  Interpreter in(state, {}, ev);
  for (auto _ : st) in.feed(data);
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * data.size()));
}
BENCHMARK(BM_InterpretSampleReceipt);

// As the receipt folder does it: a new file for every receipt.
void BM_RenderSampleReceiptToPng(benchmark::State& st) {
  const Receipt r = sampleReceipt();
  static Logos logos;
  Renderer renderer(logos);
  char tmpl[] = "/tmp/tavrosim-bench-XXXXXX";
  const std::string dir = ::mkdtemp(tmpl);
  int n = 0;
  for (auto _ : st) {
    Rendering out = renderer.render(r);
    std::string err;
    if (!writePng(dir + "/receipt-" + std::to_string(++n) + ".png", out.image, err)) st.SkipWithError(err.c_str());
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_RenderSampleReceiptToPng)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_EncodeSampleReceiptPng(benchmark::State& st) {
  static Logos logos;
  Renderer renderer(logos);
  const Rendering out = renderer.render(sampleReceipt());
  std::string png, err;
  for (auto _ : st) {
    if (!encodePng(out.image, png, err)) st.SkipWithError(err.c_str());
  }
  st.counters["bytes"] = static_cast<double>(png.size());
}
BENCHMARK(BM_EncodeSampleReceiptPng)->Unit(benchmark::kMillisecond);

void BM_RenderSampleReceiptOnly(benchmark::State& st) {
  const Receipt r = sampleReceipt();
  static Logos logos;
  Renderer renderer(logos);
  for (auto _ : st) benchmark::DoNotOptimize(renderer.render(r));
}
BENCHMARK(BM_RenderSampleReceiptOnly)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

// From the first library call to the receipt's files in the output folder.
void BM_LibraryTcpSimPng(benchmark::State& st) {
  simtest::SimProcess sim({"--listen", "127.0.23.1:9100", "--no-serial"});
  if (!sim.waitReady()) {
    st.SkipWithError("tavropos-sim did not start");
    return;
  }
  int n = 0;
  for (auto _ : st) {
    if (_AbreSocket("127.0.23.1", 0) != 1) {
      st.SkipWithError("no connection");
      break;
    }
    simtest::printSampleReceipt();
    ++n;
    char line[64];
    std::snprintf(line, sizeof line, "receipt %04d written", n);
    const bool ok = sim.waitForLine(line, std::chrono::seconds(5));
    _FechaSocket();
    if (!ok) {
      st.SkipWithError("no receipt");
      break;
    }
  }
  sim.stop();
}
BENCHMARK(BM_LibraryTcpSimPng)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
