/* SPDX-License-Identifier: MIT */
// The printer's interfaces at work. Each endpoint has a reader thread that reads ahead of the
// printing, answers real-time requests (DLE EOT, DLE ENQ, GS a) the moment they arrive, and queues the
// bytes for that endpoint's print thread, which runs its interpreter behind it. All share the
// mechanism's state. TCP serves one client at a time and the next after it leaves; the
// pseudo-terminal serves whoever opens it.
//
//   TCP reader ─┐ bounded byte queue ┌─ print thread (interpreter) ─┐
//               └────────────────────┘                              ├─> Callbacks::receipt
//   pty reader ─┐ bounded byte queue ┌─ print thread (interpreter) ─┘
//               └────────────────────┘
//   state watcher: automatic status (GS a) to every connection that asked, whenever the state changes
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Endpoints.h"
#include "Faults.h"
#include "RawCapture.h"
#include "core/Interpreter.h"
#include "core/Realtime.h"

namespace tavrosim {

class Server {
 public:
  // Bytes a connection's reader reads ahead of its print thread before it waits for it.
  static constexpr size_t kReadAhead = 8 << 20;
  // The receive buffer that fills while the printer is not ready.
  static constexpr size_t kReceiveBuffer = 64 << 10;

  struct Config {
    bool tcp = true;
    std::string address = "127.0.0.1";
    uint16_t port = 9100;
    bool serial = true;
    std::string serialLink;
    size_t readAhead = kReadAhead;
    // When not empty, each receipt's bytes are kept in a file made here and handed over with it, up
    // to rawLimit bytes a receipt.
    std::string rawDir;
    // Faults staged on cue (none when null).
    Faults* faults = nullptr;
    // A TCP client that has sent nothing for this long is dropped while another waits to connect (0: never).
    int idleTimeoutMs = 0;
    uint64_t rawLimit = UINT64_MAX;
    // After stop(), how long what has already arrived is still printed; the rest is dropped and counted.
    std::chrono::milliseconds stopGrace{1000};
    // While not ready the printer holds what it receives, up to `receiveBuffer` bytes, and prints it once
    // ready again (reading stops while the buffer is full); false: what comes while not ready is dropped.
    bool holdWhileNotReady = true;
    size_t receiveBuffer = kReceiveBuffer;
    // Printing speed in mm of paper a second (8 dots a mm); 0: printing takes no time.
    double speedMmPerS = 0;
  };
  // What one job left behind, handed over with each of its receipts.
  struct ReceiptInfo {
    std::string endpoint;  // "tcp" or "serial"
    std::string rawFile;   // the bytes that made this receipt (with Config::rawDir), the callee's to keep
    uint64_t bytes = 0;    // how many bytes of the job made it
  };
  struct Callbacks {
    // Runs on the endpoint's print thread; it may take its time (the reader keeps answering status).
    std::function<void(Receipt&&, ReceiptInfo&&)> receipt;
    // Returns once every receipt handed over so far has left the printer (is written). An in-order
    // reply (GS r, ESC v, GS I) waits for it, so a host told "printed" finds its receipts there.
    std::function<void()> settle;
    std::function<void(const std::string&)> log;
    // A drawer pulse or a beep as it is interpreted (or, when the printer discarded it, never).
    std::function<void(const std::string& endpoint, const Note&)> notice;
    // Runs on the print thread after each read is fed, with the receipt its interpreter has open; it
    // may wait (a memory budget for the whole printer). Runs under the interpreter's lock.
    std::function<void(const std::string& endpoint, const Receipt& open)> printing;
    // A job refused because the printer was not ready (Interpreter::Events::refused).
    std::function<void(const std::string& endpoint, const std::string& text)> refused;
    // A TCP client was accepted, before anything of it is read.
    std::function<void(const std::string& endpoint)> connected;
    // Runs once stop() is seen, before the last bytes are printed.
    std::function<void()> stopping;
  };

  Server(PrinterState& state, PrinterSettings settings, Config config, Callbacks callbacks);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  bool start(std::string& error);
  // Serves until stop(); then prints what was read and ends the open jobs, so their receipts are
  // handed over.
  void run();
  // Safe from any thread and from a signal handler.
  void stop();

  std::string tcpWhere() const { return tcp_ ? tcp_->where() : std::string(); }
  std::string serialPath() const { return pty_ ? pty_->path() : std::string(); }
  std::string serialLink() const { return pty_ ? pty_->link() : std::string(); }
  long lineSpeed() const { return lineSpeed_; }
  std::string peer() const;
  // After run(): bytes each endpoint had read but did not print because stopping took too long.
  std::vector<std::pair<std::string, uint64_t>> unprinted() const;

  // For a live view: changes whenever an open receipt changes; copies of the open receipts (false,
  // and nothing, while a print thread holds its interpreter: ask again later).
  uint64_t revision() const { return revision_; }
  bool openReceipts(std::vector<Receipt>& out);

 private:
  struct Link;
  struct Chunk;
  class ChunkQueue;
  struct Session;

  std::unique_ptr<Session> makeSession(const std::string& name);
  Interpreter::Events interpreterEvents(Session& s);
  size_t queueLimit(const Session& s) const;
  bool holdingNow() const { return config_.holdWhileNotReady && !state_.ready(); }
  void serveTcp();
  void serveSerial();
  // Reads one connection until it ends (or the server stops), answering real-time requests and
  // queueing everything for the print thread. Returns false when the server stops.
  enum class ReadEnd { Closed, HungUp, Stopped };
  ReadEnd readConnection(Session& s, const std::shared_ptr<Link>& link, bool& jobOpen);
  // The reader's steps: what the faults say before a read (read on no further than `cap`, look again, or
  // end the connection with `end`), whether an idle client may stay, a real-time request answered, and a
  // read's bytes scanned and queued.
  struct Reading;
  enum class FaultTurn { Read, Again, End };
  FaultTurn faultTurn(Reading& r, size_t& cap, ReadEnd& end);
  bool idleAllowed(const Reading& r, int& timeoutMs, bool& watchListener);
  void answer(Reading& r, const RealtimeRequest& q);
  void queueRead(Reading& r, const uint8_t* p, size_t n);
  void logFault(const std::string& what, uint64_t jobBytes);
  void resetLink(Link& link);
  ReadEnd hangUp(Link& link);
  void noteLineSpeed();
  // An automatic status block out to `link` (its write lock held), and its event.
  void sendBlock(Link& link, const std::array<uint8_t, 4>& block);
  void print(Session& s);
  // The print thread's steps (Printing.cpp): a chunk of data fed in slices, paced to the printing speed,
  // waiting while the printer is not ready; a clear or a power cycle the reader queued; a process ID told.
  void feedChunk(Session& s, Chunk& c);
  bool waitUntilReady(Session& s, std::unique_lock<std::mutex>& lock);
  void holdOrResume(Session& s);
  bool interrupted(const Session& s) const;
  void pace(Session& s);
  uint64_t dropped(Session& s, const Chunk& c);
  void clearBuffers(Session& s, const Chunk& c);
  void powerOff(Session& s, const Chunk& c);
  void tellProcessId(Session& s, const ProcessId& id);
  void notice(const std::string& endpoint, Note::Kind kind, const std::string& text);
  // The reader's side of recovery and power (Server.cpp).
  void recover(Reading& r, const RealtimeRequest& q);
  void clearQueued(Reading& r, uint64_t at, const std::string& what, uint64_t readBefore);
  void powerCycle(uint32_t ms, const std::string& why);
  bool poweredOff() const { return state_.poweredOff; }
  void powerBackOn();
  // Holds a status reply back while a late-status fault says so.
  void lateStatus(uint64_t jobBytes);
  // `seen`: the state's generation before any thread that serves or prints began.
  void watchState(uint64_t seen);
  // `alsoFd`: a second descriptor whose readiness ends the wait too (its events are not reported).
  bool waitReadable(int fd, int timeoutMs, short& revents, int alsoFd = -1);

  PrinterState& state_;
  PrinterSettings settings_;
  Config config_;
  Callbacks callbacks_;
  std::unique_ptr<TcpListener> tcp_;
  std::unique_ptr<PseudoTerminal> pty_;
  std::unique_ptr<Session> tcpSession_;
  std::unique_ptr<Session> serialSession_;
  int wake_[2] = {-1, -1};
  std::atomic<bool> stopping_{false};
  // Once stopping: the steady clock (ns) past which nothing more is read or printed.
  std::atomic<int64_t> stopBy_{INT64_MAX};
  bool pastStop() const;
  std::atomic<long> lineSpeed_{0};
  std::atomic<uint64_t> revision_{0};
  std::atomic<uint64_t> jobs_{0};  // numbers the jobs of every endpoint, for the faults
  mutable std::mutex linksMutex_;  // guards links_ and peer_
  std::vector<std::shared_ptr<Link>> links_;
  std::string peer_;
  std::atomic<uint64_t> connections_{0};
  // A power cycle: when the power comes back (steady clock ns; 0 while on).
  std::atomic<int64_t> powerBackAt_{0};
  // The last process ID printed since the power came on, and the connection it was asked on.
  std::mutex processIdMutex_;
  std::optional<ProcessId> lastProcessId_;
  uint64_t lastProcessIdConnection_ = 0;
};

}  // namespace tavrosim
