/* SPDX-License-Identifier: MIT */
// Starts the built tavropos-sim headless with a private output folder, reads its log, and stops it.
#pragma once

#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/ChildProcess.h"

namespace tavrotest {

using namespace std::chrono_literals;

inline std::string readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class SimProcess {
 public:
  // `windowed`: with the paper window, on Qt's offscreen platform.
  explicit SimProcess(std::vector<std::string> extra, bool windowed = false)
      : dir_(scratchFolder()),
        out_(dir_ + "/out"),
        link_(dir_ + "/printer"),
        child_(arguments(std::move(extra), windowed),
               windowed ? Environment{{"QT_QPA_PLATFORM", "offscreen"}} : Environment{}) {}
  ~SimProcess() {
    stop();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // Waits for the "ready" line; false if the program ended or took longer than 10 s.
  bool waitReady() { return waitForLine("tavropos-sim: ready", 10s); }

  bool waitForLine(const std::string& part, std::chrono::milliseconds timeout) { return child_.waitFor(part, timeout); }

  std::vector<std::string> lines() { return child_.lines(); }
  std::string log() { return child_.output(); }

  pid_t pid() const { return child_.pid(); }
  // A figure from /proc/PID/status in kB (VmHWM: the peak resident memory so far), or -1.
  long procStatusKb(const std::string& field) const {
    std::ifstream f("/proc/" + std::to_string(pid()) + "/status");
    std::string line;
    while (std::getline(f, line))
      if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    return -1;
  }

  // The serial link the program made (a stable name for its pseudo-terminal).
  const std::string& serialLink() const { return link_; }
  const std::string& outDir() const { return out_; }
  std::string receiptPath(int n, const char* ext) const {
    char name[40];
    std::snprintf(name, sizeof name, "/receipt-%04d.%s", n, ext);
    return out_ + name;
  }
  // Waits until receipt n's text is there (it is written after its picture).
  bool waitReceipt(int n, std::chrono::milliseconds timeout = 10s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
      if (std::filesystem::exists(receiptPath(n, "txt"))) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }
  std::string transcript(int n) const { return readFile(receiptPath(n, "txt")); }
  int receiptCount() const {
    int n = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(out_, ec))
      if (e.path().extension() == ".txt" && e.path().filename().string().rfind("receipt-", 0) == 0) ++n;
    return n;
  }

  // SIGTERM, then the exit status (SIGKILL after `ceiling`: status 128 + 9).
  int stop(std::chrono::milliseconds ceiling = 5s) { return child_.stop(SIGTERM, ceiling); }

 private:
  using Environment = std::vector<std::pair<std::string, std::string>>;

  static std::string scratchFolder() {
    char tmpl[] = "/tmp/tavropos-sim-test-XXXXXX";
    const char* made = ::mkdtemp(tmpl);
    return made ? made : "";
  }
  std::vector<std::string> arguments(std::vector<std::string> extra, bool windowed) const {
    std::vector<std::string> args = {TAVROPOS_SIM_BINARY, "--out", out_};
    if (!windowed) args.push_back("--headless");
    if (std::find(extra.begin(), extra.end(), "--no-serial") == extra.end()) {
      args.push_back("--serial-link");
      args.push_back(link_);
    }
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }

  std::string dir_, out_, link_;
  ChildProcess child_;
};

// Starts the program with `args`, which it must refuse: it never gets ready, it ends with status 2 and (when
// `named` is given) its log names `named`. What went otherwise, with the log; "" when it was refused so.
inline std::string refusalAtStart(const std::vector<std::string>& args, const std::string& named = {}) {
  SimProcess sim(args);
  std::string wrong;
  if (sim.waitReady()) wrong += "; it got ready";
  if (const int status = sim.stop(); status != 2) wrong += "; exit status " + std::to_string(status) + ", not 2";
  const std::string log = sim.log();
  if (!named.empty() && log.find(named) == std::string::npos) wrong += "; the log does not name " + named;
  if (wrong.empty()) return wrong;
  std::string line;
  for (const auto& a : args) line += " " + a;
  return "started with" + line + wrong + "\n" + log;
}

}  // namespace tavrotest
