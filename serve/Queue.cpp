// SPDX-License-Identifier: MIT
#include "Queue.h"

#include "Journal.h"

namespace tavroserve {

// Keeps the waiting jobs in memory, by printer and then by client, and hands them out one at a
// time under one mutex. push() and stop() wake the threads blocked in next(), which picks through
// takeLocked(). A client's deque is erased as soon as it is empty, so a client listed there has
// work waiting.
void Queue::push(const Job& job) {
  {
    std::lock_guard lock(mutex_);
    printers_[job.printer].clients[job.client].push_back({job.id, job.priority});
  }
  // One condition variable serves the waiters of every printer, so waking a single thread could
  // wake the wrong printer's.
  changed_.notify_all();
}

// Needs mutex_ held. Only each client's front job is compared: with A at 5, B and C at 9 and B
// served last, C is next, then B, then A.
std::optional<int64_t> Queue::takeLocked(PrinterLine& line) {
  auto& clients = line.clients;
  int best = 0;
  bool any = false;
  for (const auto& [client, jobs] : clients)
    if (!jobs.empty() && (!any || jobs.front().priority > best)) {
      best = jobs.front().priority;
      any = true;
    }
  if (!any) return std::nullopt;
  // The first client after the one served last (by name, wrapping round) with a job of that priority.
  auto eligible = [&](const auto& entry) { return !entry.second.empty() && entry.second.front().priority == best; };
  auto it = clients.upper_bound(line.last);
  for (; it != clients.end() && !eligible(*it); ++it) {
  }
  // Needs no end check: `best` came from one of these front jobs.
  if (it == clients.end())
    for (it = clients.begin(); !eligible(*it); ++it) {
    }
  const int64_t id = it->second.front().id;
  it->second.pop_front();
  line.last = it->first;
  if (it->second.empty()) clients.erase(it);
  return id;
}

std::optional<int64_t> Queue::next(const std::string& printer, std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  std::optional<int64_t> id;
  changed_.wait_for(lock, wait, [&] {
    if (stopped_) return true;
    id = takeLocked(printers_[printer]);
    return id.has_value();
  });
  return id;
}

bool Queue::remove(int64_t id) {
  std::lock_guard lock(mutex_);
  for (auto& [printer, line] : printers_)
    for (auto it = line.clients.begin(); it != line.clients.end(); ++it)
      for (auto job = it->second.begin(); job != it->second.end(); ++job)
        if (job->id == id) {
          it->second.erase(job);
          if (it->second.empty()) line.clients.erase(it);
          return true;
        }
  return false;
}

size_t Queue::waiting(const std::string& printer) {
  std::lock_guard lock(mutex_);
  size_t n = 0;
  for (const auto& [client, jobs] : printers_[printer].clients) n += jobs.size();
  return n;
}

void Queue::stop() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  changed_.notify_all();
}

}  // namespace tavroserve
