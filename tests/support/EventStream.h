/* SPDX-License-Identifier: MIT */
// The control API's event stream (GET /api/events) of one virtual printer, read on a thread of its own while
// a test goes on.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

namespace tavrotest {

class EventStream {
 public:
  explicit EventStream(const std::string& ip, int readTimeoutSeconds = 15)
      : thread_([this, ip, readTimeoutSeconds] {
          httplib::Client c(ip, 9180);
          c.set_read_timeout(readTimeoutSeconds);
          c.Get("/api/events", [this](const char* data, size_t n) {
            std::lock_guard lock(mutex_);
            text_.append(data, n);
            return !done_.load();
          });
        }) {}
  ~EventStream() {
    stopAtNext();
    join();
  }
  EventStream(const EventStream&) = delete;
  EventStream& operator=(const EventStream&) = delete;

  // Whether `part` is in the stream, waiting up to 3 s for it.
  bool seen(const std::string& part) {
    for (int i = 0; i < 300; ++i, std::this_thread::sleep_for(std::chrono::milliseconds(10))) {
      std::lock_guard lock(mutex_);
      if (text_.find(part) != std::string::npos) return true;
    }
    return false;
  }
  std::string text() {
    std::lock_guard lock(mutex_);
    return text_;
  }
  // The reader ends with the next piece of the stream (or when it ends); join() waits for that.
  void stopAtNext() { done_ = true; }
  void join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::mutex mutex_;
  std::string text_;
  std::atomic<bool> done_{false};
  std::thread thread_;  // last: it uses the members above
};

}  // namespace tavrotest
