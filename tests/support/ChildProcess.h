/* SPDX-License-Identifier: MIT */
// A program the test starts as a child of its own: its standard output and error gathered as they come, waiting
// for a part of it, and its end within a bound.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tavrotest {

class ChildProcess {
 public:
  // argv[0] is the program's path; `environment` is set in the child only.
  explicit ChildProcess(std::vector<std::string> argv,
                        std::vector<std::pair<std::string, std::string>> environment = {}) {
    int p[2];
    if (argv.empty() || ::pipe2(p, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(p[1], 1);
      ::dup2(p[1], 2);
      for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
      std::vector<char*> args;
      for (auto& a : argv) args.push_back(a.data());
      args.push_back(nullptr);
      ::execv(args[0], args.data());
      ::_exit(127);
    }
    ::close(p[1]);
    if (pid_ < 0) {
      ::close(p[0]);
      return;
    }
    reader_ = std::thread([this, fd = p[0]] {
      char buf[4096];
      for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        std::lock_guard lock(mutex_);
        output_.append(buf, static_cast<size_t>(n));
        cv_.notify_all();
      }
      ::close(fd);
      std::lock_guard lock(mutex_);
      ended_ = true;
      cv_.notify_all();
    });
  }
  ~ChildProcess() { stop(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }

  // Waits until the output holds `part`; false when the program's output ended or `timeout` passed first.
  bool waitFor(const std::string& part, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, timeout, [&] { return ended_ || output_.find(part) != std::string::npos; }) &&
           output_.find(part) != std::string::npos;
  }
  std::string output() {
    std::lock_guard lock(mutex_);
    return output_;
  }
  // The output's whole lines so far.
  std::vector<std::string> lines() {
    const std::string all = output();
    std::vector<std::string> out;
    for (size_t at = 0, nl; (nl = all.find('\n', at)) != std::string::npos; at = nl + 1)
      out.push_back(all.substr(at, nl - at));
    return out;
  }

  // Sends `signal` (none: waits for the end), then the exit status within `ceiling` (128 + 9 after SIGKILL).
  int stop(int signal = SIGTERM, std::chrono::milliseconds ceiling = std::chrono::seconds(10)) {
    if (pid_ <= 0) return status_;
    if (signal) ::kill(pid_, signal);
    int st = 0;
    const auto end = std::chrono::steady_clock::now() + ceiling;
    while (::waitpid(pid_, &st, WNOHANG) != pid_) {
      if (std::chrono::steady_clock::now() > end) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &st, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
    if (reader_.joinable()) reader_.join();
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return status_;
  }

 private:
  pid_t pid_ = -1;
  int status_ = -1;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::string output_;
  bool ended_ = false;
};

}  // namespace tavrotest
