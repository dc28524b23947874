// SPDX-License-Identifier: MIT
#include "Server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>

#include "ServerParts.h"
#include "core/Realtime.h"
#include "core/Transcript.h"

namespace tavrosim {

namespace {

constexpr size_t kReadSize = 64 * 1024;
// What a queued chunk costs beyond its bytes, so that a client sending one byte at a time cannot
// make the queue's bookkeeping outgrow its bound.
constexpr size_t kChunkOverhead = 64;

}  // namespace

bool writeAll(int fd, const uint8_t* p, size_t n) {
  while (n > 0 && fd >= 0) {
    ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
    if (w < 0 && errno == ENOTSOCK) w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd pf{fd, POLLOUT, 0};
        if (::poll(&pf, 1, 1000) <= 0) return false;
        continue;
      }
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return fd >= 0;
}

void Server::ChunkQueue::push(Chunk c, const std::atomic<bool>& stopping) {
  const size_t cost = c.bytes.size() + kChunkOverhead;
  std::unique_lock lock(mutex_);
  notFull_.wait(lock, [&] { return queued_ == 0 || queued_ + cost <= limit_() || stopping; });
  queued_ += cost;
  chunks_.push_back(std::move(c));
  notEmpty_.notify_one();
}

Server::ChunkQueue::Popped Server::ChunkQueue::pop(Chunk& c, const std::function<bool()>& woken) {
  std::unique_lock lock(mutex_);
  notEmpty_.wait(lock, [&] { return !chunks_.empty() || closed_ || woken(); });
  if (chunks_.empty()) return closed_ ? Popped::Closed : Popped::Woken;
  c = std::move(chunks_.front());
  chunks_.pop_front();
  queued_ -= c.bytes.size() + kChunkOverhead;
  notFull_.notify_all();
  return Popped::Chunk;
}

void Server::ChunkQueue::clearWith(Chunk marker) {
  std::lock_guard lock(mutex_);
  std::deque<Chunk> kept;
  for (Chunk& c : chunks_) {
    if (c.kind == Chunk::Kind::Data) {
      marker.dropped += c.bytes.size();
      queued_ -= c.bytes.size() + kChunkOverhead;
    } else {
      kept.push_back(std::move(c));
    }
  }
  chunks_ = std::move(kept);
  queued_ += kChunkOverhead;
  chunks_.push_back(std::move(marker));
  notEmpty_.notify_one();
  notFull_.notify_all();
}

size_t Server::ChunkQueue::queued() const {
  std::lock_guard lock(mutex_);
  return queued_;
}

void Server::ChunkQueue::wake() {
  { std::lock_guard lock(mutex_); }
  notFull_.notify_all();
  notEmpty_.notify_all();
}

void Server::ChunkQueue::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  notEmpty_.notify_all();
}

Server::Server(PrinterState& state, PrinterSettings settings, Config config, Callbacks callbacks)
    : state_(state), settings_(std::move(settings)), config_(std::move(config)), callbacks_(std::move(callbacks)) {
  settings_.realtimeAnsweredByReader = true;
  // One NV graphics memory for the printer, which every endpoint's interpreter defines in and prints from.
  if (!settings_.nvGraphics) settings_.nvGraphics = std::make_shared<NvGraphics>();
}

Server::~Server() {
  if (config_.faults) config_.faults->watchStall(nullptr);
  for (int fd : wake_)
    if (fd >= 0) ::close(fd);
}

bool Server::start(std::string& error) {
  if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
    error = "pipe failed";
    return false;
  }
  if (config_.tcp) {
    tcp_ = std::make_unique<TcpListener>();
    if (!tcp_->open(config_.address, config_.port, error)) return false;
    settings_.selfTestInfo.push_back("TCP: " + tcp_->where());
  }
  if (config_.serial) {
    pty_ = std::make_unique<PseudoTerminal>();
    if (!pty_->open(config_.serialLink, error)) return false;
    settings_.selfTestInfo.push_back("Serial: " + pty_->path());
    PseudoTerminal* pty = pty_.get();
    settings_.liveInfo = [pty] {
      const long speed = pty->lineSpeed();
      return std::vector<std::string>{"Serial line: " + (speed ? std::to_string(speed) + " bit/s " : std::string()) +
                                      pty->framing()};
    };
  }
  if (tcp_) tcpSession_ = makeSession("tcp");
  if (tcp_ && config_.faults) config_.faults->watchStall([tcp = tcp_.get()](bool on) { tcp->smallWindow(on); });
  if (pty_) serialSession_ = makeSession("serial");
  return true;
}

void Server::stop() {
  stopping_ = true;
  if (wake_[1] >= 0) {
    const char c = 1;
    [[maybe_unused]] ssize_t w = ::write(wake_[1], &c, 1);
  }
}

bool Server::pastStop() const { return std::chrono::steady_clock::now().time_since_epoch().count() > stopBy_.load(); }

std::vector<std::pair<std::string, uint64_t>> Server::unprinted() const {
  std::vector<std::pair<std::string, uint64_t>> out;
  for (Session* s : {tcpSession_.get(), serialSession_.get()})
    if (s && s->unprinted) out.emplace_back(s->name, s->unprinted);
  return out;
}

std::string Server::peer() const {
  std::lock_guard lock(linksMutex_);
  return peer_;
}

bool Server::openReceipts(std::vector<Receipt>& out) {
  out.clear();
  for (Session* s : {tcpSession_.get(), serialSession_.get()}) {
    if (!s) continue;
    std::unique_lock lock(s->interpreterMutex, std::try_to_lock);
    for (int tries = 0; !lock.owns_lock() && tries < 20; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      lock.try_lock();
    }
    if (!lock.owns_lock()) return false;
    if (!s->interpreter->openReceipt().empty()) out.push_back(s->interpreter->openReceipt());
  }
  return true;
}

void Server::lateStatus(uint64_t jobBytes) {
  if (!config_.faults) return;
  const int ms = config_.faults->statusDelayMs(jobBytes);
  if (ms <= 0) return;
  if (callbacks_.log) callbacks_.log("fault: status reply held back " + std::to_string(ms) + " ms");
  short revents = 0;
  waitReadable(-1, ms, revents);
}

// Waits until `fd` has something (or hung up), or `timeoutMs` passed (`fd` -1: only the time); false
// when the server stops first. The wake pipe is never drained, so once stopping every waiter sees it.
bool Server::waitReadable(int fd, int timeoutMs, short& revents, int alsoFd) {
  for (;;) {
    if (stopping_) return false;
    pollfd fds[3] = {{wake_[0], POLLIN, 0}, {fd, POLLIN, 0}, {alsoFd, POLLIN, 0}};
    const int rc = ::poll(fds, 3, timeoutMs);
    if (stopping_) return false;
    if (rc < 0 && errno == EINTR) continue;
    revents = rc > 0 ? fds[1].revents : 0;
    return true;
  }
}

// One connection being read: its real-time scanner, and how far its job has come.
struct Server::Reading {
  Reading(Session& session, std::shared_ptr<Link> l, uint64_t jobNumber)
      : s(session), link(std::move(l)), serial(!link->ownsFd), job(jobNumber) {}
  Session& s;
  const std::shared_ptr<Link> link;
  const bool serial;
  const uint64_t job;
  RealtimeScanner scanner;
  uint64_t jobBytes = 0;
  bool jobOpen = false;
  std::chrono::steady_clock::time_point lastHeard = std::chrono::steady_clock::now();
  // A clear (DLE ENQ 2, DLE DC4 8) in the read being scanned: where the bytes after it begin, and what it was.
  std::optional<uint64_t> clearedAt;
  std::string clearedBy;
  bool recoverAfterClear = false;
};

void Server::logFault(const std::string& what, uint64_t jobBytes) {
  if (callbacks_.log) callbacks_.log("tcp: fault: " + what + " after " + std::to_string(jobBytes) + " bytes");
}

void Server::resetLink(Link& link) {
  // A zero linger makes the close a reset; the link closes once the print thread lets it go.
  const linger abort{1, 0};
  ::setsockopt(link.fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  ::shutdown(link.fd, SHUT_RD);
}

Server::ReadEnd Server::hangUp(Link& link) {
  // An orderly end from the printer's side; what the host still sends is read and dropped (so the close
  // is not a reset) until it closes too, for a second at most.
  ::shutdown(link.fd, SHUT_WR);
  uint8_t buf[4096];
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (std::chrono::steady_clock::now() < end) {
    short revents = 0;
    if (!waitReadable(link.fd, 50, revents)) return ReadEnd::Stopped;
    const ssize_t n = ::read(link.fd, buf, sizeof buf);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) break;
  }
  return ReadEnd::Closed;
}

Server::FaultTurn Server::faultTurn(Reading& r, size_t& cap, ReadEnd& end) {
  cap = SIZE_MAX;
  if (!config_.faults) return FaultTurn::Read;
  const Faults::Step step = config_.faults->step(r.job, r.jobBytes, !r.serial);
  switch (step.action) {
    case Faults::Step::Action::Stall: {
      // Reads nothing, so the host's writes back up until it gives up or the stall ends.
      short ignored = 0;
      if (waitReadable(-1, step.waitMs, ignored)) return FaultTurn::Again;
      end = ReadEnd::Stopped;
      return FaultTurn::End;
    }
    case Faults::Step::Action::HangUp:
      logFault("hung up", r.jobBytes);
      end = hangUp(*r.link);
      return FaultTurn::End;
    case Faults::Step::Action::Reset:
      logFault("reset", r.jobBytes);
      resetLink(*r.link);
      end = ReadEnd::Closed;
      return FaultTurn::End;
    case Faults::Step::Action::PowerCycle:
      powerCycle(static_cast<uint32_t>(step.waitMs), "after " + std::to_string(r.jobBytes) + " bytes");
      end = ReadEnd::Closed;
      return FaultTurn::End;
    case Faults::Step::Action::Read:
      break;
  }
  cap = step.readCap;
  return FaultTurn::Read;
}

bool Server::idleAllowed(const Reading& r, int& timeoutMs, bool& watchListener) {
  watchListener = false;
  if (r.serial || config_.idleTimeoutMs <= 0) return true;
  pollfd waiting{tcp_->fd(), POLLIN, 0};
  if (::poll(&waiting, 1, 0) <= 0 || !(waiting.revents & POLLIN)) {
    watchListener = true;  // woken when a client comes
    return true;
  }
  const auto idle =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - r.lastHeard).count();
  if (idle >= config_.idleTimeoutMs) {
    if (callbacks_.log)
      callbacks_.log("tcp: client idle for " + std::to_string(idle) +
                     " ms while another waits: dropped (--idle-timeout)");
    ::shutdown(r.link->fd, SHUT_RDWR);
    return false;
  }
  const int left = static_cast<int>(config_.idleTimeoutMs - idle);
  timeoutMs = timeoutMs < 0 ? left : std::min(timeoutMs, left);
  return true;
}

void Server::answer(Reading& r, const RealtimeRequest& q) {
  Link& link = *r.link;
  if (poweredOff()) return;
  if (q.kind == RealtimeRequest::Kind::Request || q.kind == RealtimeRequest::Kind::ClearBuffers) return recover(r, q);
  if (q.kind == RealtimeRequest::Kind::AutomaticStatus) {
    std::lock_guard lock(link.writeMutex);
    if (auto block = link.asb.enable(q.n, state_)) sendBlock(link, *block);
    return;
  }
  const std::vector<uint8_t> reply = realtimeReply(q, state_);
  if (reply.empty()) return;
  lateStatus(r.jobBytes);
  link.send(reply.data(), reply.size());
}

void Server::queueRead(Reading& r, const uint8_t* p, size_t n) {
  if (poweredOff()) return;  // nothing is read while the power is off
  // Taken before the status requests in these bytes are answered, so that bytes sent before an answer of
  // "not ready" are never printed as if they had come once the printer was ready again.
  const bool arrivedReady = state_.ready();
  if (!r.jobOpen) {
    r.jobOpen = true;
    r.s.queue.push(Chunk::begin(r.link), stopping_);
  }
  const uint64_t start = r.jobBytes;
  r.jobBytes += n;
  r.lastHeard = std::chrono::steady_clock::now();
  r.clearedAt.reset();
  r.recoverAfterClear = false;
  r.scanner.feed(p, n, [&](const RealtimeRequest& q) { answer(r, q); });
  if (r.clearedAt) {
    // What came before the clear goes with the buffers; what follows it is printed.
    const size_t skip = static_cast<size_t>(*r.clearedAt - start);
    clearQueued(r, *r.clearedAt, r.clearedBy, skip);
    // DLE ENQ 2 recovers once the buffers are cleared, so that nothing held prints first.
    if (r.recoverAfterClear && state_.offline && !state_.paperOut && !state_.coverOpen) {
      state_.offline = false;
      if (callbacks_.log) callbacks_.log(r.s.name + ": DLE ENQ 2: recovered from the error");
    }
    p += skip;
    n -= skip;
  }
  if (n > 0) r.s.queue.push(Chunk::data(p, n, arrivedReady), stopping_);
}

void Server::recover(Reading& r, const RealtimeRequest& q) {
  const auto say = [&](const std::string& m) {
    if (callbacks_.log) callbacks_.log(r.s.name + ": " + m);
  };
  if (q.kind == RealtimeRequest::Kind::Request && q.n == 1) {
    // Recovers from an error (offline here); printing goes on from where it stopped. Paper and cover need
    // the operator.
    if (state_.offline && !state_.paperOut && !state_.coverOpen) {
      state_.offline = false;
      say("DLE ENQ 1: recovered from the error, printing goes on where it stopped");
    } else {
      say("DLE ENQ 1: " +
          (state_.ready() ? std::string("no error to recover from") : "cannot recover (" + state_.stopCause() + ")"));
    }
    return;
  }
  if (q.kind == RealtimeRequest::Kind::Request && q.n != 2) return;
  r.clearedAt = q.end();
  r.clearedBy = q.kind == RealtimeRequest::Kind::Request ? "DLE ENQ 2" : "DLE DC4 8";
  r.recoverAfterClear = q.kind == RealtimeRequest::Kind::Request;
}

void Server::clearQueued(Reading& r, uint64_t at, const std::string& what, uint64_t readBefore) {
  Chunk marker;
  marker.kind = Chunk::Kind::Clear;
  marker.at = at;
  marker.what = what;
  marker.dropped = readBefore;  // the part of this read up to the clear goes with what is queued
  ++r.s.interruptions;
  r.s.queue.clearWith(std::move(marker));
}

Server::ReadEnd Server::readConnection(Session& s, const std::shared_ptr<Link>& link, bool& jobOpen) {
  Reading r(s, link, ++jobs_);
  bool hungUp = false;  // the pseudo-terminal reports a hang-up at once while nobody holds it
  uint8_t buf[kReadSize];
  for (;;) {
    size_t cap = SIZE_MAX;
    ReadEnd end = ReadEnd::Closed;
    const FaultTurn turn = faultTurn(r, cap, end);
    jobOpen = r.jobOpen;
    if (turn == FaultTurn::End) return end;
    if (turn == FaultTurn::Again) continue;
    // While nobody holds the terminal its master reports a hang-up at once: then look again every
    // 20 ms instead of polling it. A fault may be set at any time: the reader looks every 50 ms.
    int timeoutMs = hungUp ? 20 : (config_.faults ? 50 : -1);
    bool watchListener = false;
    if (!idleAllowed(r, timeoutMs, watchListener)) return ReadEnd::Closed;
    short revents = 0;
    const bool looked = !hungUp;
    const uint64_t faultsSeen = config_.faults ? config_.faults->revision() : 0;
    bool live = waitReadable(hungUp ? -1 : link->fd, timeoutMs, revents, watchListener ? tcp_->fd() : -1);
    // A fault set while the reader waited fires before what came meanwhile is read, as one set before it came.
    if (live && config_.faults && config_.faults->revision() != faultsSeen) continue;
    hungUp = false;
    // Stopping: what has already arrived is still printed (at most one read-ahead's worth, and only
    // until the stopping deadline).
    size_t budget = live ? SIZE_MAX : pastStop() ? 0 : config_.readAhead;
    // After a hang-up the rest of what the client wrote may still be waiting: it belongs to this job, so read
    // on until the end instead of stopping at the first short read.
    const bool hangUpSeen = (revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    if (live && looked && !hangUpSeen && !(revents & POLLIN)) continue;  // the faults and the line again
    bool closed = false;
    while (budget > 0 && cap > 0 && (live || !pastStop())) {
      if (live && stopping_) {
        // Stopped in the middle of a stream that keeps coming: from here on it reads as a stopping printer does.
        live = false;
        budget = pastStop() ? 0 : config_.readAhead;
        if (budget == 0) break;
      }
      // While the printer holds what it receives, a read takes no more than its receive buffer.
      const size_t room = holdingNow() ? config_.receiveBuffer : sizeof buf;
      const ssize_t n = ::read(link->fd, buf, std::min({sizeof buf, room, budget, cap}));
      if (n > 0) {
        queueRead(r, buf, static_cast<size_t>(n));
        jobOpen = r.jobOpen;
        if (cap != SIZE_MAX) cap -= static_cast<size_t>(n);
        if (live && !hangUpSeen && static_cast<size_t>(n) < std::min(sizeof buf, room)) break;
        if (!live) budget -= static_cast<size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) break;
      closed = true;  // end of file, or EIO once the last holder of the terminal closed it
      break;
    }
    if (!live) return ReadEnd::Stopped;
    if (r.serial && jobOpen) noteLineSpeed();
    if (cap == 0 && !closed) continue;  // a fault waits at this byte
    if (closed || hangUpSeen) {
      if (!r.serial) return ReadEnd::Closed;
      hungUp = true;
      if (jobOpen) return ReadEnd::HungUp;
    }
  }
}

void Server::noteLineSpeed() {
  const long speed = pty_->lineSpeed();
  if (speed != lineSpeed_.exchange(speed) && callbacks_.log)
    callbacks_.log("serial: line set to " + std::to_string(speed) + " bit/s " + pty_->framing());
}

void Server::serveTcp() {
  Session& s = *tcpSession_;
  for (;;) {
    short revents = 0;
    if (poweredOff()) {
      // The listener refuses clients until the power is back.
      if (!waitReadable(-1, 20, revents)) break;
      continue;
    }
    if (!waitReadable(tcp_->fd(), -1, revents)) {
      // Stopping: the clients already waiting in line still get what they sent printed.
      pollfd p{tcp_->fd(), POLLIN, 0};
      if (pastStop() || ::poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) break;
    } else if (!(revents & POLLIN)) {
      continue;
    }
    std::string peer;
    const int fd = tcp_->accept(peer);
    if (fd < 0) continue;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    auto link = std::make_shared<Link>(fd, true, ++connections_);
    if (poweredOff()) {
      // Nobody answers while the power is off: the connection is reset at once.
      resetLink(*link);
      if (callbacks_.log) callbacks_.log("tcp: client " + peer + " reset: the power is off");
      continue;
    }
    {
      std::lock_guard lock(linksMutex_);
      links_.push_back(link);
      peer_ = peer;
    }
    if (callbacks_.log) callbacks_.log("tcp: client " + peer + " connected");
    if (callbacks_.connected) callbacks_.connected("tcp");
    bool jobOpen = false;
    const ReadEnd end = readConnection(s, link, jobOpen);
    link->gone = true;
    if (jobOpen) s.queue.push(Chunk::end(), stopping_);
    {
      std::lock_guard lock(linksMutex_);
      std::erase(links_, link);
      peer_.clear();
    }
    if (end != ReadEnd::Stopped && callbacks_.log) callbacks_.log("tcp: client disconnected");
    // The descriptor closes with the link, once the print thread has answered what it read.
  }
}

void Server::serveSerial() {
  Session& s = *serialSession_;
  auto link = std::make_shared<Link>(pty_->fd(), false, ++connections_);
  {
    std::lock_guard lock(linksMutex_);
    links_.push_back(link);
  }
  for (;;) {
    bool jobOpen = false;
    const ReadEnd end = readConnection(s, link, jobOpen);
    if (jobOpen) s.queue.push(Chunk::end(), stopping_);
    {
      // The next holder of the line has not asked for automatic status, and is a connection of its own.
      std::lock_guard lock(link->writeMutex);
      link->asb = AutomaticStatus{};
      link->connection = ++connections_;
      link->toldLastId = false;
    }
    lineSpeed_ = 0;
    if (end == ReadEnd::Stopped) break;
  }
  std::lock_guard lock(linksMutex_);
  std::erase(links_, link);
}

void Server::sendBlock(Link& link, const std::array<uint8_t, 4>& block) {
  writeAll(link.fd, block.data(), block.size());
  std::string hex;
  for (uint8_t b : block) hex += (hex.empty() ? "" : " ") + hexByte(b);
  notice(link.ownsFd ? "tcp" : "serial", Note::Kind::AutomaticStatus, "status block " + hex);
}

// While the printer holds, its receive buffer is what the print thread has fed and holds and what waits in the
// queue: the queue takes what room is left, and one read more, so that reading stops once the buffer is full and
// goes on (real-time requests answered) while it is not, even while the print thread waits for the printer at
// the end of an earlier connection's job.
size_t Server::queueLimit(const Session& s) const {
  if (!holdingNow()) return config_.readAhead;
  const uint64_t held = std::min<uint64_t>(s.heldBytes, config_.receiveBuffer);
  return kChunkOverhead + static_cast<size_t>(config_.receiveBuffer - held);
}

void Server::powerCycle(uint32_t ms, const std::string& why) {
  if (callbacks_.log) callbacks_.log("power off for " + std::to_string(ms) + " ms (power-cycle " + why + ")");
  powerBackAt_ = (std::chrono::steady_clock::now() + std::chrono::milliseconds(ms)).time_since_epoch().count();
  state_.poweredOff = true;
  if (tcp_) tcp_->pause();
  {
    std::lock_guard lock(processIdMutex_);
    lastProcessId_.reset();  // the printer's memory of it goes with the power
  }
  // The power goes before the links: the print thread meets it ahead of the end of a job that the links' reset
  // makes the readers queue, so the receipt it was printing ends as cut short by the power, not as a job's end.
  for (Session* s : {tcpSession_.get(), serialSession_.get()}) {
    if (!s) continue;
    ++s->interruptions;
    Chunk off;
    off.kind = Chunk::Kind::PowerOff;
    s->queue.clearWith(std::move(off));
  }
  std::vector<std::shared_ptr<Link>> links;
  {
    std::lock_guard lock(linksMutex_);
    links = links_;
  }
  for (const auto& link : links) {
    std::lock_guard lock(link->writeMutex);
    link->asb = AutomaticStatus{};
    if (link->ownsFd)
      resetLink(*link);
    else
      ::tcflush(link->fd, TCIOFLUSH);
  }
}

void Server::powerBackOn() {
  powerBackAt_ = 0;
  if (tcp_) tcp_->resume();  // before the flag: a client the listener takes then is served
  state_.poweredOff = false;
  if (callbacks_.log) callbacks_.log("power on: answering again");
}

void Server::watchState(uint64_t seen) {
  while (!stopping_) {
    // Woken by a change, or every 100 ms: each connection's block is compared with the one it was
    // sent last, so looking without a change costs little and no change is missed, not even one made
    // before this thread first looked. A change the print threads wait for is compared with the generation
    // taken before they began, not with one this thread reads when it gets to run (on a loaded machine, after
    // a client has filled the buffer and the paper is back).
    const uint64_t was = seen;
    seen = state_.waitForChange(seen, std::chrono::milliseconds(config_.faults ? 20 : 100));
    if (config_.faults) config_.faults->tick();
    const int64_t backAt = powerBackAt_;
    if (backAt != 0 && std::chrono::steady_clock::now().time_since_epoch().count() >= backAt) powerBackOn();
    if (seen != was)
      for (Session* s : {tcpSession_.get(), serialSession_.get()})
        if (s) s->queue.wake();  // the receive buffer's bound follows the state
    std::vector<std::shared_ptr<Link>> links;
    {
      std::lock_guard lock(linksMutex_);
      links = links_;
    }
    for (const auto& link : links) {
      std::lock_guard lock(link->writeMutex);
      if (auto block = link->asb.poll(state_)) sendBlock(*link, *block);
    }
  }
}

void Server::run() {
  const uint64_t generation = state_.generation();
  std::vector<std::thread> readers;
  for (Session* s : {tcpSession_.get(), serialSession_.get()})
    if (s) s->printer = std::thread([this, s] { print(*s); });
  if (tcpSession_) readers.emplace_back([this] { serveTcp(); });
  if (serialSession_) readers.emplace_back([this] { serveSerial(); });
  std::thread watcher([this, generation] { watchState(generation); });

  while (!stopping_) {
    pollfd p{wake_[0], POLLIN, 0};
    ::poll(&p, 1, -1);
  }
  stopBy_ = (std::chrono::steady_clock::now() + config_.stopGrace).time_since_epoch().count();
  if (callbacks_.stopping) callbacks_.stopping();
  for (Session* s : {tcpSession_.get(), serialSession_.get()})
    if (s) s->queue.wake();
  for (auto& t : readers) t.join();
  for (Session* s : {tcpSession_.get(), serialSession_.get()}) {
    if (!s) continue;
    s->queue.close();
    s->printer.join();
  }
  watcher.join();
}

}  // namespace tavrosim
