// SPDX-License-Identifier: MIT
// The server's printing side: each endpoint's print thread feeds its interpreter what the reader queued,
// paced to the printing speed, holding while the printer is not ready; it carries out the clears and power
// cycles the reader queued, and tells the host the process IDs it reaches.
#include <algorithm>
#include <chrono>
#include <thread>

#include "ServerParts.h"

namespace tavrosim {

namespace {
// Stopping is looked at between slices: a slice of 2-byte self-test commands is 128 pages, which even
// a sanitizer build renders in a fraction of the stop grace (a 4 KiB slice can take seconds there).
constexpr size_t kFeedSlice = 256;
// The print head's dots a millimetre (203 dpi).
constexpr double kDotsPerMm = 8.0;
using Clock = std::chrono::steady_clock;
}  // namespace

void Server::notice(const std::string& endpoint, Note::Kind kind, const std::string& text) {
  if (callbacks_.notice) callbacks_.notice(endpoint, Note{kind, text});
}

Interpreter::Events Server::interpreterEvents(Session& s) {
  Session* session = &s;
  Interpreter::Events ev;
  ev.reply = [this, session](const uint8_t* p, size_t n) {
    if (callbacks_.settle) callbacks_.settle();
    lateStatus(session->interpreter->jobOffset());
    if (session->current) session->current->send(p, n);
  };
  ev.receipt = [this, session](Receipt&& r) {
    // This receipt's bytes end where the interpreter is now; the rest of the chunk is the next one's.
    if (session->feeding)
      session->raw.printed(session->feeding->bytes.data(), session->feeding->bytes.size(), session->feedingAt,
                           session->interpreter->jobOffset());
    std::string file = session->raw.receiptEnded();
    const uint64_t end = session->interpreter->jobOffset();
    const uint64_t bytes = end - std::min(end, session->receiptStart);
    session->receiptStart = end;
    // The paper runs out, or the cover opens, after the receipt that was cut: by the time anyone sees the
    // receipt, the printer says so. Handed over at once, so that a read of thousands of small receipts never
    // holds them all.
    if (r.printed() && r.unfinished.empty() && config_.faults) config_.faults->receiptCut();
    if (!r.unfinished.empty()) notice(session->name, Note::Kind::Recovery, "receipt unfinished: " + r.unfinished);
    if (callbacks_.receipt) callbacks_.receipt(std::move(r), ReceiptInfo{session->name, std::move(file), bytes});
  };
  // Reported as they happen, whether or not the receipt they land in is written out.
  ev.pulse = [this, session](const std::string& text) { notice(session->name, Note::Kind::Drawer, text); };
  ev.beep = [this, session](const std::string& text) { notice(session->name, Note::Kind::Beep, text); };
  ev.refused = [this, session](const std::string& text) {
    if (callbacks_.refused) callbacks_.refused(session->name, text);
  };
  ev.log = [this, session](const std::string& m) {
    if (callbacks_.log) callbacks_.log(session->name + ": " + m);
  };
  ev.processId = [this, session](const ProcessId& id) { tellProcessId(*session, id); };
  ev.line = [this] {
    if (!config_.faults) return;
    if (const uint32_t ms = config_.faults->linePrinted()) powerCycle(ms, "at a line");
  };
  return ev;
}

std::unique_ptr<Server::Session> Server::makeSession(const std::string& name) {
  auto s = std::make_unique<Session>(config_, name, [this](const Session& session) { return queueLimit(session); });
  PrinterSettings settings = settings_;
  settings.holdWhileNotReady = config_.holdWhileNotReady;
  s->interpreter = std::make_unique<Interpreter>(state_, std::move(settings), interpreterEvents(*s));
  return s;
}

void Server::tellProcessId(Session& s, const ProcessId& id) {
  pace(s);  // printed means out of the printer
  if (callbacks_.settle) callbacks_.settle();
  const std::string text(id.begin(), id.end());
  std::lock_guard idLock(processIdMutex_);
  Link* link = s.current.get();
  bool sent = false;
  if (link && !link->gone) {
    std::lock_guard lock(link->writeMutex);
    // A connection's first process ID reply is preceded by the last one printed before it, so a host that
    // lost its link learns which of its jobs printed.
    if (!link->toldLastId && lastProcessId_ && lastProcessIdConnection_ != link->connection) {
      const auto last = processIdReply(*lastProcessId_);
      writeAll(link->fd, last.data(), last.size());
    }
    link->toldLastId = true;
    const auto reply = processIdReply(id);
    sent = writeAll(link->fd, reply.data(), reply.size());
  }
  lastProcessId_ = id;
  lastProcessIdConnection_ = link ? link->connection : 0;
  const std::string what = "process ID \"" + text + "\" " + (sent ? "answered" : "kept: the link is gone");
  if (callbacks_.log) callbacks_.log(s.name + ": " + what);
  notice(s.name, Note::Kind::ProcessId, what);
}

void Server::pace(Session& s) {
  if (config_.speedMmPerS <= 0) return;
  const uint64_t dots = s.interpreter->paperDots();
  const uint64_t fresh = dots - s.pacedDots;
  s.pacedDots = dots;
  const auto now = Clock::now();
  if (s.printedBy < now) s.printedBy = now;
  s.printedBy += std::chrono::nanoseconds(
      static_cast<int64_t>(static_cast<double>(fresh) * 1e9 / (kDotsPerMm * config_.speedMmPerS)));
  // Waits in short steps, so that stopping, a clear and a power cycle are seen soon.
  while (Clock::now() < s.printedBy && !stopping_ && !interrupted(s)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(s.printedBy - Clock::now());
    short ignored = 0;
    waitReadable(-1, static_cast<int>(std::clamp<int64_t>(left.count() + 1, 1, 20)), ignored);
  }
}

void Server::holdOrResume(Session& s) {
  if (!s.interpreter->holding()) {
    s.heldBytes = 0;
    return;
  }
  if (interrupted(s)) return;  // a clear or a power cycle is queued: what is held may go
  if (!state_.ready()) {
    // Printing stopped inside a receipt: the part printed leaves now, marked unfinished.
    s.interpreter->interrupt(state_.stopCause());
    if (!s.holdingSaid && callbacks_.log)
      callbacks_.log(s.name + ": printing stopped (" + state_.stopCause() + "): what comes is held");
    s.holdingSaid = true;
    return;
  }
  if (callbacks_.log) callbacks_.log(s.name + ": ready again: printing from where it stopped");
  s.holdingSaid = false;
  s.bufferFullSaid = false;
  s.heldBytes = 0;
  s.printedBy = Clock::now();
  s.interpreter->resume();
  pace(s);
}

bool Server::waitUntilReady(Session& s, std::unique_lock<std::mutex>& lock) {
  lock.unlock();
  uint64_t seen = state_.generation();
  while (!state_.ready() && !stopping_ && !interrupted(s))
    seen = state_.waitForChange(seen, std::chrono::milliseconds(50));
  lock.lock();
  holdOrResume(s);
  return state_.ready();
}

void Server::feedChunk(Session& s, Chunk& c) {
  std::unique_lock lock(s.interpreterMutex);
  s.feeding = &c;
  s.interpreter->setArrivedNotReady(!config_.holdWhileNotReady && !c.arrivedReady);
  // In slices, so that stopping is seen soon even in a read that makes thousands of receipts. While the printer
  // holds, it goes on reading commands (status requests are answered, what prints is held) until its receive
  // buffer is full; then it waits to be ready.
  size_t fed = 0;
  while (fed < c.bytes.size() && !(stopping_ && pastStop()) && !interrupted(s)) {
    if (config_.holdWhileNotReady) holdOrResume(s);  // what is held prints before what comes after it
    if (config_.holdWhileNotReady && s.interpreter->holding() && s.heldBytes >= config_.receiveBuffer) {
      if (!s.bufferFullSaid && callbacks_.log)
        callbacks_.log(s.name + ": receive buffer full (" + std::to_string(config_.receiveBuffer) +
                       " bytes) while not ready: reading stops until there is room");
      s.bufferFullSaid = true;
      if (!waitUntilReady(s, lock)) break;  // stopping, or interrupted: the rest is not printed
    }
    const size_t n = std::min(kFeedSlice, c.bytes.size() - fed);
    s.interpreter->feed(c.bytes.data() + fed, n);
    fed += n;
    if (config_.holdWhileNotReady) {
      if (s.interpreter->holding()) s.heldBytes += n;
      holdOrResume(s);
    }
    pace(s);
  }
  if (interrupted(s))
    s.abandoned += c.bytes.size() - fed;
  else
    s.unprinted += c.bytes.size() - fed;
  s.feeding = nullptr;
  s.raw.printed(c.bytes.data(), c.bytes.size(), s.feedingAt, s.feedingAt + fed);
  s.feedingAt += fed;
  s.interpreter->setArrivedNotReady(false);
  if (callbacks_.printing) callbacks_.printing(s.name, s.interpreter->openReceipt());
}

// A clear or a power cycle the reader queued: the bytes it dropped and those the print thread left unfed.
uint64_t Server::dropped(Session& s, const Chunk& c) {
  ++s.interruptionsSeen;
  const uint64_t bytes = c.dropped + s.abandoned;
  s.abandoned = 0;
  return bytes;
}

void Server::clearBuffers(Session& s, const Chunk& c) {
  std::lock_guard lock(s.interpreterMutex);
  const uint64_t bytes = dropped(s, c);
  const size_t items = s.interpreter->clearBuffers(c.at);
  s.feedingAt = c.at;
  s.raw.printed(nullptr, 0, c.at, c.at);
  const std::string what = c.what + ": buffers cleared, " + std::to_string(bytes) + " bytes and " +
                           std::to_string(items) + " items not printed";
  s.interpreter->addNote(Note::Kind::Recovery, what);
  if (callbacks_.log) callbacks_.log(s.name + ": " + what);
  notice(s.name, Note::Kind::Recovery, what);
}

void Server::powerOff(Session& s, const Chunk& c) {
  std::lock_guard lock(s.interpreterMutex);
  const uint64_t bytes = dropped(s, c);
  const size_t items = s.interpreter->powerOff();
  const std::string what =
      "power off: " + std::to_string(bytes) + " bytes and " + std::to_string(items) + " items not printed";
  if (callbacks_.log) callbacks_.log(s.name + ": " + what);
  notice(s.name, Note::Kind::Recovery, what);
}

void Server::print(Session& s) {
  Chunk c;
  // Woken without a chunk when the printer is ready again while it holds what it was sent.
  const auto readyToResume = [&] { return config_.holdWhileNotReady && s.heldPending && state_.ready(); };
  for (;;) {
    const ChunkQueue::Popped got = s.queue.pop(c, readyToResume);
    if (got == ChunkQueue::Popped::Closed) break;
    if (got == ChunkQueue::Popped::Woken) {
      std::lock_guard lock(s.interpreterMutex);
      holdOrResume(s);
      s.heldPending = s.interpreter->holding();
      ++revision_;
      continue;
    }
    switch (c.kind) {
      case Chunk::Kind::Begin: {
        std::lock_guard lock(s.interpreterMutex);
        s.current = std::move(c.link);
        s.receiptStart = 0;
        s.feedingAt = 0;
        s.raw.beginJob();
        break;
      }
      case Chunk::Kind::Data:
        feedChunk(s, c);
        ++revision_;
        break;
      case Chunk::Kind::End: {
        {
          std::unique_lock lock(s.interpreterMutex);
          // What is held prints before the job ends (unless stopping or a clear comes first).
          if (config_.holdWhileNotReady && s.interpreter->holding()) waitUntilReady(s, lock);
          s.interpreter->endOfJob();
        }
        ++revision_;
        s.raw.endJob();  // bytes after the last receipt printed nothing
        s.current.reset();
        break;
      }
      case Chunk::Kind::Clear:
        clearBuffers(s, c);
        ++revision_;
        break;
      case Chunk::Kind::PowerOff:
        powerOff(s, c);
        ++revision_;
        break;
    }
    {
      std::lock_guard lock(s.interpreterMutex);
      s.heldPending = s.interpreter->holding();
    }
    c = Chunk{};  // the bytes go now, not when the next chunk arrives
  }
  s.raw.endJob();
  if (s.interpreter->holding() && callbacks_.log)
    callbacks_.log(s.name + ": stopped while not ready: what was held is not printed");
}

}  // namespace tavrosim
