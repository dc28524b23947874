// SPDX-License-Identifier: MIT
// Picture benchmarks: dithering and sending a 576 x 1000 RGBA picture (to /dev/null, so the figure is the
// library's own time), the same picture as a PNG file against node-thermal-printer's printImage on that very file
// (installed from bench/lib/peer's lock file into the build folder when this runs), the bytes each puts on the
// wire, and the peak memory a 576 x 20000 picture takes beyond what the program held before the call.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TavroPos.h"

namespace {

constexpr int kWidth = 576;

// The peer's picture (peer.js draws the same): a grey ramp with waves, tinted, its lower half translucent.
std::vector<uint8_t> picture(int height) {
  std::vector<uint8_t> rgba(static_cast<size_t>(kWidth) * height * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < kWidth; ++x) {
      uint8_t* p = &rgba[(static_cast<size_t>(y) * kWidth + x) * 4];
      const double grey =
          std::clamp(std::round(x * 255.0 / kWidth + 40 * std::sin(y / 17.0) * std::cos(x / 23.0)), 0.0, 255.0);
      p[0] = static_cast<uint8_t>(grey);
      p[1] = static_cast<uint8_t>(std::round(grey * 0.8));
      p[2] = static_cast<uint8_t>(255 - grey);
      p[3] = y < 500 ? 255 : 160;
    }
  return rgba;
}

long statusKb(const char* field) {
  std::ifstream f("/proc/self/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(f, line))
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
  return -1;
}

void BM_PrintImageRgba576x1000(benchmark::State& state) {
  TavroPos_Printer* p = TavroPos_Open("/dev/null", 0);
  const auto rgba = picture(1000);
  for (auto _ : state)
    if (TavroPos_PrintImage(p, rgba.data(), kWidth, 1000, kWidth * 4, TAVROPOS_IMAGE_RGBA, 0) != 1)
      state.SkipWithError("TavroPos_PrintImage failed");
  TavroPos_Close(p);
  state.counters["goal_ms"] = 5;
}
BENCHMARK(BM_PrintImageRgba576x1000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The peer's figures, from one run of peer.js (which also writes the PNG both print).
struct Peer {
  std::string png;
  double ms = 0;
  double bytes = 0;
};

bool runPeer(Peer& peer, std::string& why) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(TAVROPOS_BENCH_DIR) / "peer";
  fs::create_directories(dir);
  for (const char* name : {"package.json", "package-lock.json", "peer.js"})
    fs::copy_file(fs::path(TAVROPOS_PEER_SOURCE) / name, dir / name, fs::copy_options::overwrite_existing);
  if (!fs::exists(dir / "node_modules" / "node-thermal-printer") &&
      std::system(("npm ci --silent --no-audit --no-fund --prefix '" + dir.string() + "'").c_str()) != 0)
    return why = "npm ci of node-thermal-printer failed", false;
  const std::string out = (dir / "figures.json").string();
  if (std::system(
          ("node '" + (dir / "peer.js").string() + "' '" + (dir / "picture.png").string() + "' 5 > '" + out + "'")
              .c_str()) != 0)
    return why = "peer.js failed", false;
  std::ifstream f(out);
  std::string json((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  const auto number = [&](const char* key) {
    const size_t at = json.find(std::string("\"") + key + "\":");
    return at == std::string::npos ? -1.0 : std::atof(json.c_str() + at + std::strlen(key) + 3);
  };
  peer.png = (dir / "picture.png").string();
  peer.ms = number("ms");
  peer.bytes = number("bytes");
  return peer.ms > 0 || (why = "no figures from peer.js: " + json, false);
}

void BM_PngAgainstNodeThermalPrinter(benchmark::State& state) {
  Peer peer;
  std::string why;
  if (!runPeer(peer, why)) return state.SkipWithError(why.c_str());
  const std::string capture = std::string(TAVROPOS_BENCH_DIR) + "/picture.capture";
  std::ofstream(capture, std::ios::trunc).close();
  // A capture file, named as such where the library asks for it.
  TavroPos_Printer* bytesOut = TavroPos_Open(("file:" + capture).c_str(), 0);
  if (bytesOut == nullptr) bytesOut = TavroPos_Open(capture.c_str(), 0);
  TavroPos_PrintImageFile(bytesOut, peer.png.c_str(), 0);
  TavroPos_Close(bytesOut);
  const auto bytes = static_cast<double>(std::filesystem::file_size(capture));
  TavroPos_Printer* p = TavroPos_Open("/dev/null", 0);
  double total = 0;
  int64_t calls = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (TavroPos_PrintImageFile(p, peer.png.c_str(), 0) != 1) state.SkipWithError("TavroPos_PrintImageFile failed");
    total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ++calls;
  }
  // The same picture from memory: the dithering and sending alone, without the PNG decoder.
  const auto rgba = picture(1000);
  const auto start = std::chrono::steady_clock::now();
  for (int64_t i = 0; i < calls; ++i)
    TavroPos_PrintImage(p, rgba.data(), kWidth, 1000, kWidth * 4, TAVROPOS_IMAGE_RGBA, 0);
  const double pixelsMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / calls;
  TavroPos_Close(p);
  const double ms = total / static_cast<double>(calls);
  state.counters["library_pixels_ms"] = pixelsMs;
  // The rest of the file's time is the decoder's (the PNG's own deflate and row filters set most of it).
  state.counters["library_decode_ms"] = ms - pixelsMs;
  state.counters["png_bytes"] = static_cast<double>(std::filesystem::file_size(peer.png));
  state.counters["times_faster_pixels"] = peer.ms / pixelsMs;
  state.counters["library_ms"] = ms;
  state.counters["peer_ms"] = peer.ms;
  state.counters["times_faster"] = peer.ms / ms;
  state.counters["library_bytes"] = bytes;
  state.counters["peer_bytes"] = peer.bytes;
  std::fprintf(stderr,
               "PNG 576 x 1000 (%.0f bytes): library %.2f ms (the same picture from memory %.2f ms, so %.2f ms "
               "decoding), %.0f bytes; node-thermal-printer %.2f ms, %.0f bytes\n",
               static_cast<double>(std::filesystem::file_size(peer.png)), ms, pixelsMs, ms - pixelsMs, bytes, peer.ms,
               peer.bytes);
  state.counters["goal_times_faster"] = 10;
  if (peer.ms / ms < 10 || bytes > peer.bytes)
    std::fprintf(stderr, "goal missed: at least 10 times faster and no more bytes than node-thermal-printer\n");
}
BENCHMARK(BM_PngAgainstNodeThermalPrinter)->Unit(benchmark::kMillisecond)->Iterations(20);

// Peak resident memory of one call beyond what the program held before it (the picture itself is the caller's and
// counted before); the peak is reset first through /proc/self/clear_refs.
void BM_PeakMemory576x20000(benchmark::State& state) {
  TavroPos_Printer* p = TavroPos_Open("/dev/null", 0);
  const auto rgba = picture(20000);
  long above = 0;
  for (auto _ : state) {
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = statusKb("VmRSS");
    TavroPos_PrintImage(p, rgba.data(), kWidth, 20000, kWidth * 4, TAVROPOS_IMAGE_RGBA, 0);
    above = std::max(above, statusKb("VmHWM") - before);
  }
  TavroPos_Close(p);
  state.counters["peak_kib_above_idle"] = static_cast<double>(above);
  state.counters["goal_kib"] = 1024;
  if (above > 1024) state.SkipWithError("goal missed: more than 1 MiB above idle");
}
BENCHMARK(BM_PeakMemory576x20000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
