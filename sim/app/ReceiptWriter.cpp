// SPDX-License-Identifier: MIT
#include "ReceiptWriter.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <cstdio>

#include "ReceiptWeight.h"

namespace tavrosim {

namespace {
// Takes finished receipts from the print threads, renders them on several threads and stores them
// in arrival order, all within one memory budget. A print thread calls hold while its receipt
// grows, then add or release when it ends; run takes queued jobs, renders them without the lock
// and waits for its turn to store. mutex_ guards the queue and the counters. All waits share
// changed_, so wake-ups use notify_all and each waiter tests its own condition again.
constexpr size_t kTrimWeight = 16u << 20;
constexpr std::chrono::milliseconds kPassIdle{200};
}  // namespace

ReceiptWriter::ReceiptWriter(ReceiptFolder& folder, const Logos& logos, bool keepImages, bool strict, Done done,
                             int threads, size_t limit)
    : folder_(folder), keepImages_(keepImages), strict_(strict), done_(std::move(done)), limit_(limit) {
  for (int i = 0; i < std::max(threads, 1); ++i) renderers_.push_back(std::make_unique<Renderer>(logos));
  // Set before any thread starts, since each one lowers it as it ends and finish waits for 0.
  running_ = static_cast<int>(renderers_.size());
  for (auto& r : renderers_) threads_.emplace_back([this, renderer = r.get()] { run(*renderer); });
}

ReceiptWriter::~ReceiptWriter() { finish(); }

bool ReceiptWriter::ok(std::string& error) const {
  for (const auto& r : renderers_) {
    if (!r->ok()) {
      error = r->error();
      return false;
    }
  }
  return true;
}

// The caller must hold mutex_.
size_t ReceiptWriter::opened() const {
  size_t sum = 0;
  for (const auto& [endpoint, weight] : opens_) sum += weight;
  return sum;
}

void ReceiptWriter::add(Receipt&& r, std::string endpoint, std::string rawFile, uint64_t bytes) {
  const size_t weight = receiptWeight(r);
  std::unique_lock lock(mutex_);
  // Cleared before the wait, or the receipt would count twice: with a limit of 64, 10 held and a
  // weight of 30, 10 + 30 fits but 10 + 30 + 30 would not.
  opens_[endpoint] = 0;  // this was the open receipt
  growing_.erase(endpoint);
  if (pass_ == endpoint) pass_.clear();
  if (!waitUntilStop(lock, [&] { return held_ == 0 || held_ + opened() + weight <= limit_; })) {
    // Dropped before it gets a sequence number, so the storing order has no gap to wait on.
    ++dropped_;
    lock.unlock();
    if (!rawFile.empty()) std::remove(rawFile.c_str());
    return;
  }
  held_ += weight;
  jobs_.push_back(Job{std::move(r), std::move(endpoint), std::move(rawFile), weight, added_++, bytes});
  changed_.notify_all();
}

void ReceiptWriter::hold(const std::string& endpoint, const Receipt& open) {
  using Clock = std::chrono::steady_clock;
  std::unique_lock lock(mutex_);
  opens_[endpoint] = growing_[endpoint].of(open);
  if (pass_ == endpoint) pass_.clear();
  changed_.notify_all();
  for (;;) {
    if (held_ + opened() <= limit_) return;
    // Past the budget one endpoint at a time goes on while the writer is empty, until its receipt
    // ends; one that has printed nothing for a while (its client paused) gives way.
    if (held_ == 0 && (pass_.empty() || pass_ == endpoint || Clock::now() - passAt_ > kPassIdle)) {
      pass_ = endpoint;
      passAt_ = Clock::now();
      return;
    }
    if (Clock::now() > stopBy_) return;
    // Wakes by itself every 50 ms because nothing signals that the pass has gone idle.
    changed_.wait_for(lock, std::chrono::milliseconds(50));
  }
}

void ReceiptWriter::release(const std::string& endpoint) {
  {
    std::lock_guard lock(mutex_);
    opens_[endpoint] = 0;
    growing_.erase(endpoint);
    if (pass_ == endpoint) pass_.clear();
  }
  changed_.notify_all();
}

void ReceiptWriter::stopBy(std::chrono::steady_clock::time_point deadline) {
  {
    std::lock_guard lock(mutex_);
    stopBy_ = deadline;
  }
  // Wakes threads that are waiting without a time limit, so that they pick up the deadline.
  changed_.notify_all();
}

uint64_t ReceiptWriter::dropped() const {
  std::lock_guard lock(mutex_);
  return dropped_;
}

void ReceiptWriter::settle() {
  std::unique_lock lock(mutex_);
  // Fixed at the call, so receipts added later do not prolong the wait.
  const uint64_t target = added_;
  changed_.wait(lock, [&] { return written_ >= target; });
}

// Can be called again: joined threads are skipped. After a false return the threads still run, and
// the destructor would wait for them without limit.
bool ReceiptWriter::finish(std::chrono::steady_clock::time_point by) {
  {
    std::unique_lock lock(mutex_);
    finishing_ = true;
    changed_.notify_all();
    const auto done = [&] { return running_ == 0; };
    if (by == std::chrono::steady_clock::time_point::max())
      changed_.wait(lock, done);
    else if (!changed_.wait_until(lock, by, done))
      return false;
  }
  for (auto& t : threads_)
    if (t.joinable()) t.join();
  return true;
}

uint64_t ReceiptWriter::unwritten() const {
  std::lock_guard lock(mutex_);
  return added_ - written_;
}

void ReceiptWriter::run(Renderer& renderer) {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return !jobs_.empty() || finishing_; });
    // Empty here means finishing_ is set, so a thread ends only once the queue is drained.
    if (jobs_.empty()) {
      --running_;
      changed_.notify_all();
      return;
    }
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    // Decided once, before rendering: a job begun in time is still stored after the deadline.
    const bool drop = std::chrono::steady_clock::now() > stopBy_;
    lock.unlock();
    PreparedReceipt prepared;
    if (drop)
      job.receipt = Receipt{};
    else
      prepared = prepareReceipt(renderer, std::move(job.receipt), keepImages_, strict_);
#if defined(__GLIBC__)
    // A large receipt's many small blocks went back to the print thread's arena, which keeps them
    // resident; hand them to the system, so that each endpoint does not keep its largest receipt's worth.
    if (job.weight >= kTrimWeight) ::malloc_trim(0);
#endif
    lock.lock();
    // Numbered and stored in the order the receipts came.
    changed_.wait(lock, [&] { return written_ == job.sequence; });
    // Storing and done_ run unlocked yet one at a time, because written_ moves on only afterwards.
    // If job 1 is rendered before job 0, it waits until job 0 raises written_ to 1.
    lock.unlock();
    if (drop) {
      if (!job.rawFile.empty()) std::remove(job.rawFile.c_str());
    } else {
      WrittenReceipt w = folder_.store(std::move(prepared), job.rawFile);
      w.bytes = job.bytes;
      if (w.number == 0 && !job.rawFile.empty()) std::remove(job.rawFile.c_str());
      if (done_) done_(job.endpoint, std::move(w));
    }
    lock.lock();
    dropped_ += drop;
    held_ -= job.weight;
    // Dropped and failed jobs advance this too; otherwise the following jobs would wait forever.
    ++written_;
    changed_.notify_all();
  }
}

}  // namespace tavrosim
