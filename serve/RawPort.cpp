// SPDX-License-Identifier: MIT
#include "RawPort.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <list>

#include "Document.h"
#include "Operations.h"
#include "RawStream.h"
#include "Service.h"

namespace tavroserve {

namespace {

using Steady = std::chrono::steady_clock;

// The most taken from one connection in a round, so a busy sender cannot keep the port's others
// waiting.
constexpr size_t kReadBytes = 64 << 10;
constexpr int kBacklog = 64;

struct Connection {
  int fd;
  std::string client;  // port:N/ADDRESS, the queue's client: each terminal its own turn
  RawStream stream;
  std::string job;
  bool open = false;  // bytes came since the last job ended
  Steady::time_point lastByte;
  // The last read that was more than status requests: the job's gap runs from it, so a program that keeps polling
  // the status on the connection it printed through still has its job end.
  Steady::time_point lastJobByte;
};

std::string peerAddress(const sockaddr_in& peer) {
  char text[INET_ADDRSTRLEN] = "?";
  ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
  return text;
}

void say(uint16_t port, const std::string& client, const std::string& words) {
  std::fprintf(stderr, "tavropos serve: port %u: %s: %s\n", port, client.c_str(), words.c_str());
}

}  // namespace

// Owns its sockets: the destructor closes what is still open, while serve() closes and erases
// single connections as they end.
struct RawPorts::Listener {
  uint16_t port;
  PortConfig config;
  int fd = -1;
  std::list<Connection> connections;
  ~Listener() {
    for (const Connection& c : connections) ::close(c.fd);
    if (fd >= 0) ::close(fd);
  }
};

RawPorts::RawPorts(Service& service, RawPortTimes times) : service_(service), times_(times) {}

RawPorts::~RawPorts() { stop(); }

bool RawPorts::start(std::string& error) {
  const Config& config = service_.config();
  if (config.ports.empty()) return true;
  in_addr address{};
  if (::inet_pton(AF_INET, config.listenAddress.c_str(), &address) != 1) {
    error = "listen " + config.listenAddress + " is no IPv4 address";
    return false;
  }
  if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
    error = std::string("cannot make the raw ports' stop pipe: ") + std::strerror(errno);
    return false;
  }
  for (const auto& [port, portConfig] : config.ports) {
    auto listener = std::make_unique<Listener>();
    listener->port = port;
    listener->config = portConfig;
    listener->fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const int on = 1;
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr = address;
    // SO_REUSEADDR lets a restarted service bind while old connections of the port linger in
    // TIME_WAIT.
    if (listener->fd < 0 || ::setsockopt(listener->fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        ::bind(listener->fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0 ||
        ::listen(listener->fd, kBacklog) != 0) {
      // The text is built before the listeners are cleared, since closing their sockets could
      // change errno.
      error = "raw port " + config.listenAddress + ":" + std::to_string(port) + ": " + std::strerror(errno);
      listeners_.clear();
      stop();
      return false;
    }
    listeners_.push_back(std::move(listener));
  }
  // Threads start once every port is bound, so a failed start has none to join. Each keeps a plain
  // pointer to its listener, which stays valid because the vector holds unique_ptrs.
  for (auto& listener : listeners_) threads_.emplace_back([this, l = listener.get()] { serve(*l); });
  return true;
}

// The order matters: wake, join, then destroy the listeners the threads were using, and close the
// pipe last. A second call finds nothing left to do, so the destructor may follow an explicit
// stop().
void RawPorts::stop() {
  if (wake_[1] >= 0) {
    const char byte = 0;
    // No thread reads this byte, so the pipe stays readable and one write wakes every port's poll.
    [[maybe_unused]] const ssize_t n = ::write(wake_[1], &byte, 1);
  }
  for (std::thread& t : threads_) t.join();
  threads_.clear();
  listeners_.clear();
  for (int& fd : wake_) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

// Each job starts from the printer's defaults (ESC @), so none prints in the modes another terminal's job left on
// (bold, size, code page, alignment).
constexpr std::string_view kJobStart{"\x1B\x40", 2};

// One thread runs this for each port: it sleeps until a socket is readable or the nearest
// deadline, handles each connection, then accepts new ones. The connection list needs no lock, as
// this thread alone touches it until it is joined.
void RawPorts::serve(Listener& l) {
  const size_t maxJob = times_.maxJobBytes ? times_.maxJobBytes : kMaxRawBytes;
  const std::string printer = l.config.printer;
  // A printer without a status counts as Unknown, which the replies report as offline.
  auto status = [&] { return service_.printerStatus(printer).value_or(PrinterStatus{}); };
  // What a connection sent so far becomes its job.
  auto endJob = [&](Connection& c) {
    // Cuts off a data command whose block never fully arrived, so the next job's bytes are not
    // taken for its data.
    c.stream.finish(c.job);
    c.open = false;
    if (c.job.empty()) return;  // only status requests, or nothing
    Refusal why;
    // Added after the empty check, or a connection that only asked for status would submit a job.
    c.job.insert(0, kJobStart);
    auto document = rawDocument(c.job, kDefaultExpirySeconds, why);
    c.job.clear();
    if (!document || !service_.submit(printer, c.client, "", l.config.priority, std::move(*document), why))
      say(l.port, c.client, "job refused: " + why.text());
  };
  std::vector<char> buffer(kReadBytes);
  std::vector<pollfd> fds;
  for (;;) {
    const auto now = Steady::now();
    auto due = now + times_.idle;
    // An open job is due `gap` after its last job byte, other connections `idle` after their last
    // byte. With the default gap of 2000 ms and a job byte 500 ms ago, the poll waits at most 1500
    // ms.
    for (const Connection& c : l.connections)
      due = std::min(due, c.open ? c.lastJobByte + times_.gap : c.lastByte + times_.idle);
    // Rounded up, so that poll does not wake just short of the deadline and spin; held at zero,
    // because a negative timeout would wait forever.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(std::max(due - now, Steady::duration::zero()));
    fds.assign({{wake_[0], POLLIN, 0}, {l.fd, POLLIN, 0}});
    for (const Connection& c : l.connections) fds.push_back({c.fd, POLLIN, 0});
    const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(wait.count()));
    if (ready < 0 && errno != EINTR) return;
    if (fds[0].revents) return;  // the stop: connections close with the listener, their unended jobs dropped

    // Entries 0 and 1 are the pipe and the listening socket; the rest follow the list's order. New
    // connections are appended only after this loop, so the two stay in step.
    size_t index = 2;
    const auto after = Steady::now();
    for (auto it = l.connections.begin(); it != l.connections.end(); ++index) {
      Connection& c = *it;
      bool close = false;
      if (fds[index].revents) {
        const ssize_t n = ::recv(c.fd, buffer.data(), buffer.size(), 0);
        if (n > 0) {
          std::string replies;
          const size_t before = c.job.size();
          c.stream.feed({buffer.data(), static_cast<size_t>(n)}, status(), c.job, replies);
          c.lastByte = after;
          // A read that yields replies and adds nothing to the job leaves the gap running. One
          // with no reply counts even if the job did not grow, as when the stream holds back half
          // a command.
          if (c.job.size() != before || replies.empty()) {
            c.open = true;
            c.lastJobByte = after;
          }
          // A reply is a byte or a few; a client that reads none of them loses them, never stalls the port.
          if (!replies.empty()) ::send(c.fd, replies.data(), replies.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
          // The prefix endJob() will add counts towards the bound.
          if (kJobStart.size() + c.job.size() > maxJob) {
            const std::string words = "the connection sent more than " + std::to_string(maxJob) +
                                      " bytes for one job; refused and closed, nothing of it printed";
            service_.recordFailed(printer, c.client, l.config.priority, words);
            say(l.port, c.client, words);
            c.job.clear();
            c.open = false;
            close = true;
          }
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
          // The peer's close ends the job, and so does a read error: what had arrived is
          // submitted.
          endJob(c);
          close = true;
        }
      } else if (c.open && after - c.lastJobByte >= times_.gap) {
        // The connection stays open, and its next bytes start another job.
        endJob(c);
      } else if (!c.open && after - c.lastByte >= times_.idle) {
        close = true;
      }
      if (close) {
        ::close(c.fd);
        it = l.connections.erase(it);
      } else {
        ++it;
      }
    }

    // The connections waiting in the backlog, a bounded number a round.
    for (int taken = 0; (fds[1].revents & POLLIN) && taken < kBacklog; ++taken) {
      sockaddr_in peer{};
      socklen_t size = sizeof peer;
      const int fd = ::accept4(l.fd, reinterpret_cast<sockaddr*>(&peer), &size, SOCK_NONBLOCK | SOCK_CLOEXEC);
      // The socket does not block, so an empty backlog ends the loop here.
      if (fd < 0) break;
      // The peer's own port is left out, so several connections from one address share one turn in
      // the queue.
      const std::string client = "port:" + std::to_string(l.port) + "/" + peerAddress(peer);
      if (l.connections.size() >= times_.connections) {
        say(l.port, client, "closed at once: " + std::to_string(times_.connections) + " connections are open");
        ::close(fd);
      } else {
        // Both times start at the accept, so a client that never sends is closed after `idle`.
        l.connections.push_back({fd, client, {}, {}, false, after, after});
      }
    }
  }
}

}  // namespace tavroserve
