/* SPDX-License-Identifier: MIT */
// Starts the built tavropos-sim headless with a private output folder, reads its log, and stops it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace simtest {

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
  explicit SimProcess(std::vector<std::string> extra, bool windowed = false) {
    char tmpl[] = "/tmp/tavropos-sim-test-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    out_ = dir_ + "/out";
    link_ = dir_ + "/printer";
    std::vector<std::string> args = {TAVROPOS_SIM_BINARY, "--out", out_};
    if (!windowed) args.push_back("--headless");
    bool serial = true;
    for (const auto& a : extra)
      if (a == "--no-serial") serial = false;
    if (serial) {
      args.push_back("--serial-link");
      args.push_back(link_);
    }
    args.insert(args.end(), extra.begin(), extra.end());
    int p[2];
    if (::pipe2(p, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(p[1], 1);
      ::dup2(p[1], 2);
      if (windowed) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(p[1]);
    reader_ = std::thread([this, fd = p[0]] {
      char buf[4096];
      std::string partial;
      for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        partial.append(buf, static_cast<size_t>(n));
        size_t nl;
        while ((nl = partial.find('\n')) != std::string::npos) {
          std::lock_guard lock(mutex_);
          lines_.push_back(partial.substr(0, nl));
          partial.erase(0, nl + 1);
          cv_.notify_all();
        }
      }
      ::close(fd);
      std::lock_guard lock(mutex_);
      ended_ = true;
      cv_.notify_all();
    });
  }
  ~SimProcess() {
    stop();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // Waits for the "ready" line; false if the program ended or took longer than 10 s.
  bool waitReady() { return waitForLine("tavropos-sim: ready", 10s); }

  bool waitForLine(const std::string& part, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, timeout, [&] {
      for (const auto& l : lines_)
        if (l.find(part) != std::string::npos) return true;
      return ended_;
    }) && !missing(part);
  }

  std::vector<std::string> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  std::string log() {
    std::string s;
    for (const auto& l : lines()) s += l + "\n";
    return s;
  }

  pid_t pid() const { return pid_; }
  // A figure from /proc/PID/status in kB (VmHWM: the peak resident memory so far), or -1.
  long procStatusKb(const std::string& field) const {
    std::ifstream f("/proc/" + std::to_string(pid_) + "/status");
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
  int stop(std::chrono::milliseconds ceiling = 5s) {
    if (pid_ <= 0) return status_;
    ::kill(pid_, SIGTERM);
    int st = 0;
    const long tries = std::max<long>(ceiling / 10ms, 1);
    for (long i = 0; i < tries; ++i) {
      if (::waitpid(pid_, &st, WNOHANG) == pid_) break;
      std::this_thread::sleep_for(10ms);
      if (i == tries - 1) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &st, 0);
      }
    }
    pid_ = -1;
    if (reader_.joinable()) reader_.join();
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return status_;
  }

 private:
  bool missing(const std::string& part) const {
    for (const auto& l : lines_)
      if (l.find(part) != std::string::npos) return false;
    return true;
  }

  std::string dir_, out_, link_;
  pid_t pid_ = -1;
  int status_ = -1;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::string> lines_;
  bool ended_ = false;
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

}  // namespace simtest
