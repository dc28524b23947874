// SPDX-License-Identifier: MIT
// tavropos-sim figures: interpretation throughput, rendering the sample receipt, and the whole path
// library -> TCP -> virtual printer -> PNG.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <thread>

#include "core/Interpreter.h"
#include "core/Transcript.h"
#include "render/Renderer.h"
#include "support/ClientJob.h"
#include "support/SampleReceipt.h"
#include "support/SimProcess.h"
#include "support/Sockets.h"

using namespace tavrosim;

namespace {

std::string fixture() { return samplereceipt::wire(); }

using tavrotest::openSerial;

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
  tavrotest::SimProcess sim({"--listen", "127.0.23.1:9100", "--no-serial"});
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
    tavrotest::printSampleReceipt();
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

// A point-of-sale client's job of 200 receipts of about 4 kB each (text, EAN-13, CODE128, QR, PDF417, a
// small image), sent in one go over TCP, until the last receipt's files are written.
void BM_ClientJob200Receipts(benchmark::State& st) {
  constexpr int kReceipts = 200;
  const std::string job = tavrotest::clientJob(kReceipts);
  tavrotest::SimProcess sim({"--listen", "127.0.23.2:9100", "--no-serial", "--quiet"});
  if (!sim.waitReady()) {
    st.SkipWithError("tavropos-sim did not start");
    return;
  }
  int written = 0;
  for (auto _ : st) {
    const int fd = tavrotest::connectTo("127.0.23.2");
    if (fd < 0 || !tavrotest::sendAll(fd, job)) {
      st.SkipWithError("no connection");
      break;
    }
    ::close(fd);
    written += kReceipts;
    char line[64];
    std::snprintf(line, sizeof line, "receipt %04d written", written);
    if (!sim.waitForLine(line, std::chrono::seconds(30))) {
      st.SkipWithError("receipts missing");
      break;
    }
  }
  st.counters["receipts/s"] = benchmark::Counter(static_cast<double>(written), benchmark::Counter::kIsRate);
  st.counters["job bytes"] = static_cast<double>(job.size());
  sim.stop();
}
BENCHMARK(BM_ClientJob200Receipts)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// DLE EOT 1 sent right behind a 1000-receipt job (4 MB) on the same connection: the time until its
// reply, while the receipts are still being written.
void BM_StatusBehindA1000ReceiptJob(benchmark::State& st) {
  using namespace std::string_literals;
  const std::string job = tavrotest::clientJob(1000);
  for (auto _ : st) {
    st.PauseTiming();
    tavrotest::SimProcess sim({"--listen", "127.0.23.4:9100", "--no-serial", "--quiet"});
    if (!sim.waitReady()) {
      st.SkipWithError("tavropos-sim did not start");
      return;
    }
    const int fd = tavrotest::connectTo("127.0.23.4");
    std::thread sender([&] { tavrotest::sendAll(fd, job); });
    sender.join();
    st.ResumeTiming();
    tavrotest::sendAll(fd, "\x10\x04\x01"s);
    if (tavrotest::replies(fd, 1, 30000).size() != 1) st.SkipWithError("no reply");
    st.PauseTiming();
    st.counters["receipts written at the reply"] = sim.receiptCount();
    ::close(fd);
    sim.stop();
    st.ResumeTiming();
  }
}
BENCHMARK(BM_StatusBehindA1000ReceiptJob)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Peak resident memory of the program fed a stream on one connection, then one more receipt from the
// next client. Streams: 0, `mib` MiB of ESC * bands 65535 columns wide (far wider than the paper), each
// ended by LF; 1, `mib` MiB of full-width GS v 0 rasters of noise (576 x 8000 dots each), the heaviest
// receipts there are (each ends at the 100000-dot receipt bound).
void BM_StreamPeakMemory(benchmark::State& st) {
  using namespace std::string_literals;
  const size_t bytes = static_cast<size_t>(st.range(1)) << 20;
  std::string unit;
  if (st.range(0) == 0) {
    unit = "\x1b\x2a\x00\xff\xff"s + std::string(65535, '\xff') + "\n";
  } else {
    unit = "\x1d\x76\x30\x00\x48\x00\x40\x1f"s;
    uint32_t x = 2463534242u;
    for (int i = 0; i < 72 * 8000; ++i) {
      x ^= x << 13, x ^= x >> 17, x ^= x << 5;
      unit += static_cast<char>(x);
    }
  }
  long peakKb = 0;
  for (auto _ : st) {
    tavrotest::SimProcess sim({"--listen", "127.0.23.3:9100", "--no-serial", "--quiet"});
    if (!sim.waitReady()) {
      st.SkipWithError("tavropos-sim did not start");
      return;
    }
    const int fd = tavrotest::connectTo("127.0.23.3");
    for (size_t n = 0; n < bytes && fd >= 0; n += unit.size())
      if (!tavrotest::sendAll(fd, unit)) break;
    ::close(fd);
    const int next = tavrotest::connectTo("127.0.23.3");
    tavrotest::sendAll(next, "next\n\x1d\x56\x00"s);
    ::close(next);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    bool served = false;
    while (!served && std::chrono::steady_clock::now() < until) {
      for (const auto& l : sim.lines())
        if (l.find("receipt ") != std::string::npos && l.find(" written") != std::string::npos &&
            tavrotest::readFile(sim.outDir() + "/" + l.substr(l.find("receipt-"), 12) + ".txt") == "next\n[cut full]\n")
          served = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!served) st.SkipWithError("the next client was not served");
    peakKb = sim.procStatusKb("VmHWM");
    sim.stop();
  }
  st.counters["peak MiB"] = static_cast<double>(peakKb) / 1024;
}
BENCHMARK(BM_StreamPeakMemory)
    ->ArgNames({"rasters", "MiB"})
    ->Args({0, 60})
    ->Args({0, 200})
    ->Args({1, 200})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// The same stream on TCP and on the pseudo-terminal at once, `KiB` KiB on each: 0, GS 8 L function
// 112 storing a 576 x 1 picture and GS ( L function 50 printing it (receipts of 100000 one-dot
// pictures); 1, self-test pages (2 bytes each). Peak resident memory once everything is written.
void BM_TwoEndpointPeakMemory(benchmark::State& st) {
  using namespace std::string_literals;
  std::string unit = "\x12\x54"s;
  if (st.range(0) == 0)
    unit = "\x1d\x38\x4c\x52\x00\x00\x00\x30\x70\x30\x01\x01\x31\x40\x02\x01\x00"s + std::string(72, '\xaa') +
           "\x1d\x28\x4c\x02\x00\x30\x32"s;
  std::string kib;
  while (kib.size() + unit.size() <= 1024) kib += unit;
  std::string block;  // 1 MiB, or all of it when less
  for (int64_t i = 0; i < std::min<int64_t>(st.range(1), 1024); ++i) block += kib;
  long peakKb = 0;
  for (auto _ : st) {
    tavrotest::SimProcess sim({"--listen", "127.0.23.5:9100", "--quiet", "--max-receipts", "100"});
    if (!sim.waitReady()) {
      st.SkipWithError("tavropos-sim did not start");
      return;
    }
    const int tcp = tavrotest::connectTo("127.0.23.5");
    const int serial = openSerial(sim.serialLink());
    auto flood = [&](int fd) {
      for (int64_t i = 0; i < std::max<int64_t>(st.range(1) / 1024, 1) && fd >= 0; ++i)
        if (!tavrotest::sendAll(fd, block)) break;
    };
    std::thread serialSender([&] { flood(serial); });
    flood(tcp);
    serialSender.join();
    ::close(tcp);
    ::close(serial);
    // Written once the log has been quiet for a second.
    size_t lines = 0;
    for (int quiet = 0; quiet < 10;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      const size_t now = sim.lines().size();
      quiet = now == lines ? quiet + 1 : 0;
      lines = now;
    }
    peakKb = sim.procStatusKb("VmHWM");
    sim.stop();
  }
  st.counters["peak MiB"] = static_cast<double>(peakKb) / 1024;
}
BENCHMARK(BM_TwoEndpointPeakMemory)
    ->ArgNames({"selftest", "KiB"})
    ->Args({0, 100 << 10})
    ->Args({1, 40})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// SIGTERM while both endpoints flood the printer with self-test pages (far more than it can print):
// the time until the program has ended.
void BM_StopDuringAFlood(benchmark::State& st) {
  std::string flood;
  for (int i = 0; i < (1 << 20); ++i) flood += "\x12\x54";
  for (auto _ : st) {
    st.PauseTiming();
    tavrotest::SimProcess sim({"--listen", "127.0.23.6:9100", "--quiet"});
    if (!sim.waitReady()) {
      st.SkipWithError("tavropos-sim did not start");
      return;
    }
    const int tcp = tavrotest::connectTo("127.0.23.6");
    const int serial = openSerial(sim.serialLink());
    std::thread tcpSender([&] { tavrotest::sendAll(tcp, flood); });
    std::thread serialSender([&] { tavrotest::sendAll(serial, flood); });
    if (!sim.waitForLine("receipt 0100 written", std::chrono::seconds(30))) st.SkipWithError("nothing printed");
    st.ResumeTiming();
    const int status = sim.stop(std::chrono::seconds(30));
    st.PauseTiming();
    tcpSender.join();
    serialSender.join();
    ::close(tcp);
    ::close(serial);
    if (status != 0) st.SkipWithError("the program did not end well");
    st.ResumeTiming();
  }
}
BENCHMARK(BM_StopDuringAFlood)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// `tavropos-sim compare` of two folders of 100 equal sample receipts (every transcript and every
// dot compared), as a program.
void BM_Compare100Receipts(benchmark::State& st) {
  static Logos logos;
  Renderer renderer(logos);
  const Receipt r = sampleReceipt();
  const Rendering out = renderer.render(r);
  const std::string text = transcript(r);
  char tmpl[] = "/tmp/tavrosim-bench-XXXXXX";
  const std::string dir = ::mkdtemp(tmpl);
  for (const char* side : {"/expected", "/actual"}) {
    std::filesystem::create_directories(dir + side);
    for (int n = 1; n <= 100; ++n) {
      char stem[32];
      std::snprintf(stem, sizeof stem, "/receipt-%04d", n);
      std::string err;
      writePng(dir + side + stem + ".png", out.image, err);
      std::FILE* f = std::fopen((dir + side + stem + ".txt").c_str(), "wb");
      std::fwrite(text.data(), 1, text.size(), f);
      std::fclose(f);
    }
  }
  const std::string cmd = std::string(TAVROPOS_SIM_BINARY) + " compare " + dir + "/expected " + dir + "/actual";
  for (auto _ : st) {
    std::FILE* p = ::popen(cmd.c_str(), "r");
    char buf[256];
    std::string said;
    while (std::fgets(buf, sizeof buf, p)) said += buf;
    if (::pclose(p) != 0 || said != "compare: 100 of 100 receipts equal\n") st.SkipWithError(said.c_str());
  }
  st.counters["picture dots"] = static_cast<double>(out.image.width) * out.image.height;
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_Compare100Receipts)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
