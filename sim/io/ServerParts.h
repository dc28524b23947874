/* SPDX-License-Identifier: MIT */
// The server's inner parts, shared by its reading side (Server.cpp) and its printing side (Printing.cpp):
// a connection's way back to the host, the chunks between a reader and its print thread, and an
// endpoint's session.
#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "RawCapture.h"
#include "Server.h"
#include "core/Interpreter.h"
#include "core/Realtime.h"

namespace tavrosim {

// Writes everything, waiting up to a second at a time for room; false when the host stops reading or is gone.
bool writeAll(int fd, const uint8_t* p, size_t n);

// One connection's way back to the host: replies from the reader, the print thread and the state
// watcher go out whole, one at a time.
struct Server::Link {
  Link(int f, bool owns, uint64_t number) : fd(f), ownsFd(owns), connection(number) {}
  ~Link() {
    if (ownsFd && fd >= 0) ::close(fd);
  }
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  bool send(const uint8_t* p, size_t n) {
    std::lock_guard lock(writeMutex);
    return writeAll(fd, p, n);
  }

  const int fd;
  const bool ownsFd;
  std::mutex writeMutex;  // guards the writes, asb, connection and toldLastId
  AutomaticStatus asb;
  uint64_t connection;            // numbers the connections (for the serial line: its holders)
  bool toldLastId = false;        // this connection has been told the last process ID printed before it
  std::atomic<bool> gone{false};  // the reader has seen the host go
};

struct Server::Chunk {
  // Clear: the buffers were cleared (DLE ENQ 2, DLE DC4 8) at job offset `at`; PowerOff: the power went.
  enum class Kind : uint8_t { Begin, Data, End, Clear, PowerOff } kind = Kind::Data;
  std::vector<uint8_t> bytes;
  std::shared_ptr<Link> link;  // Begin: the connection the job comes from
  bool arrivedReady = true;    // Data: whether the printer was ready when the bytes were read
  uint64_t at = 0;             // Clear: where the job's bytes go on
  uint64_t dropped = 0;        // Clear, PowerOff: bytes the reader dropped from the queue and its read
  std::string what;            // Clear: the command that cleared

  static Chunk begin(std::shared_ptr<Link> from) {
    Chunk c;
    c.kind = Kind::Begin;
    c.link = std::move(from);
    return c;
  }
  static Chunk data(const uint8_t* p, size_t n, bool ready) {
    Chunk c;
    c.bytes.assign(p, p + n);
    c.arrivedReady = ready;
    return c;
  }
  static Chunk end() {
    Chunk c;
    c.kind = Kind::End;
    return c;
  }
};

// The bytes between a reader and its print thread, bounded: a reader with a full queue waits (and so
// stops reading) until the print thread has taken some, unless the server is stopping. The bound is
// asked each time (it is smaller while the printer holds what it receives, not ready).
class Server::ChunkQueue {
 public:
  explicit ChunkQueue(std::function<size_t()> limit) : limit_(std::move(limit)) {}

  void push(Chunk c, const std::atomic<bool>& stopping);
  // The next chunk; Woken when `woken` (asked whenever the queue is woken) says so first; Closed once closed
  // and empty.
  enum class Popped : uint8_t { Chunk, Woken, Closed };
  Popped pop(Chunk& c, const std::function<bool()>& woken);
  // The data queued goes, and `marker` (Clear, PowerOff) takes its place after what stays (the
  // jobs' Begin and End); its `dropped` counts the bytes.
  void clearWith(Chunk marker);
  // Bytes queued now.
  size_t queued() const;
  // Lets waiting readers see that the server is stopping, or that the bound has changed; and the print
  // thread that the state has changed.
  void wake();
  void close();

 private:
  const std::function<size_t()> limit_;
  mutable std::mutex mutex_;
  std::condition_variable notEmpty_, notFull_;
  std::deque<Chunk> chunks_;
  size_t queued_ = 0;
  bool closed_ = false;
};

struct Server::Session {
  Session(const Config& config, const std::string& endpoint, std::function<size_t(const Session&)> limit)
      : name(endpoint),
        queue([this, limit = std::move(limit)] { return limit(*this); }),
        raw(config.rawDir, endpoint, config.rawLimit) {}

  std::string name;
  ChunkQueue queue;
  std::thread printer;
  // The print thread feeds under it; the live view copies under it, waiting a little at most. A
  // plain mutex tried in turns rather than a timed one: the timed wait (pthread_mutex_clocklock) is
  // invisible to ThreadSanitizer, which then cannot check what the lock guards.
  std::mutex interpreterMutex;
  std::unique_ptr<Interpreter> interpreter;
  // Counts the clears and power cycles the reader has queued; the print thread drops the rest of what it
  // is feeding when it sees one it has not handled yet.
  std::atomic<uint64_t> interruptions{0};
  // Fed while the printer holds: the receive buffer's fill, which the print thread keeps and the reader's
  // queue is bounded by.
  std::atomic<uint64_t> heldBytes{0};

  // The print thread's own.
  std::shared_ptr<Link> current;  // where the interpreter's in-order replies (GS r, ESC v, GS I) go
  uint64_t receiptStart = 0;      // job offset where the open receipt's bytes begin
  RawCapture raw;
  uint64_t unprinted = 0;  // bytes dropped when stopping took too long
  const Chunk* feeding = nullptr;
  uint64_t feedingAt = 0;  // job offset of feeding's first byte
  uint64_t interruptionsSeen = 0;
  uint64_t abandoned = 0;  // bytes of a chunk left unfed for a clear or a power cycle, not yet reported
  // --speed: the dots paced so far, and when the paper printed so far has come out.
  uint64_t pacedDots = 0;
  std::chrono::steady_clock::time_point printedBy{};
  bool holdingSaid = false;     // the log said that printing waits for the printer
  bool bufferFullSaid = false;  // and that the receive buffer is full
  bool heldPending = false;     // the interpreter holds something (the print thread's view between chunks)
};

inline bool Server::interrupted(const Session& s) const { return s.interruptions != s.interruptionsSeen; }

}  // namespace tavrosim
