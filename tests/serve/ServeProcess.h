/* SPDX-License-Identifier: MIT */
// `tavropos serve` as a process of its own (through the test driver): its output lines, and its end.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace servetest {

// Forks and executes the serve driver with its output and errors joined in one pipe, which a
// reader thread drains into a string until end of file. The tests search or copy that string under
// the mutex, and the reader wakes them after each piece and once more at the end. Stopping reaps
// the child before it joins the reader, and the destructor stops too, so a test that leaves early
// still ends its process.
class ServeProcess {
 public:
  explicit ServeProcess(std::vector<std::string> args) {
    args.insert(args.begin(), {TAVROPOS_SERVE_DRIVER, "serve"});
    int p[2];
    if (::pipe2(p, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(p[1], 1);
      ::dup2(p[1], 2);
      // These pointers refer to the strings in args, which must stay as they are until execv; the
      // null pointer ends the list.
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(p[1]);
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
  ~ServeProcess() { stop(); }

  bool waitFor(const std::string& part, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    // The end of output also ends the wait, so a process that exits early does not use up the
    // timeout.
    return cv_.wait_for(lock, timeout, [&] { return ended_ || output_.find(part) != std::string::npos; }) &&
           output_.find(part) != std::string::npos;
  }
  std::string output() {
    std::lock_guard lock(mutex_);
    return output_;
  }

  // Sends `signal` (none: waits for the end), then the exit status within `ceiling` (128 + 9 after SIGKILL).
  int stop(int signal = SIGTERM, std::chrono::milliseconds ceiling = std::chrono::seconds(10)) {
    // After a completed stop pid_ is -1, so the destructor's call sends nothing and returns the
    // stored status.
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
    // A normal exit gives its own code; death by SIGTERM gives 128 + 15 = 143.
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

}  // namespace servetest
