#include "Server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tavrosim {

struct Server::Session {
  std::string name;
  int fd = -1;
  bool active = false;  // bytes arrived since the job began
  std::unique_ptr<Interpreter> interpreter;
};

namespace {
void writeAll(int fd, const uint8_t* p, size_t n) {
  while (n > 0 && fd >= 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd pf{fd, POLLOUT, 0};
        if (::poll(&pf, 1, 1000) <= 0) return;
        continue;
      }
      return;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
}
}  // namespace

Server::Server(PrinterState& state, PrinterSettings settings, Config config, Callbacks callbacks)
    : state_(state), settings_(std::move(settings)), config_(std::move(config)), callbacks_(std::move(callbacks)) {}

Server::~Server() {
  if (client_ >= 0) ::close(client_);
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
  auto makeSession = [&](const std::string& name) {
    auto s = std::make_unique<Session>();
    s->name = name;
    Session* raw = s.get();
    Interpreter::Events ev;
    ev.reply = [raw](const uint8_t* p, size_t n) { writeAll(raw->fd, p, n); };
    ev.receipt = [this, raw](Receipt&& r) {
      if (callbacks_.receipt) callbacks_.receipt(raw->name, std::move(r));
    };
    ev.log = [this, raw](const std::string& m) {
      if (callbacks_.log) callbacks_.log(raw->name + ": " + m);
    };
    s->interpreter = std::make_unique<Interpreter>(state_, settings_, std::move(ev));
    return s;
  };
  if (tcp_) tcpSession_ = makeSession("tcp");
  if (pty_) {
    serialSession_ = makeSession("serial");
    serialSession_->fd = pty_->fd();
  }
  return true;
}

void Server::stop() {
  stopping_ = true;
  if (wake_[1] >= 0) {
    const char c = 1;
    [[maybe_unused]] ssize_t w = ::write(wake_[1], &c, 1);
  }
}

std::string Server::peer() const {
  std::lock_guard lock(mutex_);
  return peer_;
}

std::vector<Receipt> Server::openReceipts() {
  std::lock_guard lock(mutex_);
  std::vector<Receipt> out;
  for (Session* s : {tcpSession_.get(), serialSession_.get()})
    if (s && !s->interpreter->openReceipt().empty()) out.push_back(s->interpreter->openReceipt());
  return out;
}

void Server::readFrom(Session& s, int fd, bool& closed) {
  uint8_t buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      std::lock_guard lock(mutex_);
      s.active = true;
      s.interpreter->feed(buf, static_cast<size_t>(n));
      ++revision_;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return;
    closed = true;  // end of file, or EIO once the last holder of the terminal closed it
    return;
  }
}

void Server::run() {
  bool serialHungUp = false;
  while (!stopping_) {
    pollfd fds[4];
    int count = 0;
    fds[count++] = {wake_[0], POLLIN, 0};
    int listenAt = -1, clientAt = -1, ptyAt = -1;
    if (tcp_ && client_ < 0) {
      listenAt = count;
      fds[count++] = {tcp_->fd(), POLLIN, 0};
    }
    if (client_ >= 0) {
      clientAt = count;
      fds[count++] = {client_, POLLIN, 0};
    }
    if (pty_ && !serialHungUp) {
      ptyAt = count;
      fds[count++] = {pty_->fd(), POLLIN, 0};
    }
    // While nobody holds the terminal its master reports a hang-up at once: look again every 20 ms.
    const int timeout = serialHungUp ? 20 : -1;
    int rc = ::poll(fds, static_cast<nfds_t>(count), timeout);
    if (rc < 0 && errno != EINTR) break;
    serialHungUp = false;
    if (rc <= 0) continue;
    if (fds[0].revents) {
      char drain[64];
      while (::read(wake_[0], drain, sizeof drain) > 0) {
      }
    }
    if (listenAt >= 0 && (fds[listenAt].revents & POLLIN)) {
      std::string peer;
      int c = tcp_->accept(peer);
      if (c >= 0) {
        client_ = c;
        ::fcntl(c, F_SETFL, ::fcntl(c, F_GETFL) | O_NONBLOCK);
        {
          std::lock_guard lock(mutex_);
          peer_ = peer;
          tcpSession_->fd = c;
        }
        if (callbacks_.log) callbacks_.log("tcp: client " + peer + " connected");
      }
    }
    if (clientAt >= 0 && fds[clientAt].revents) {
      bool closed = false;
      readFrom(*tcpSession_, client_, closed);
      if (closed || (fds[clientAt].revents & (POLLERR | POLLNVAL))) {
        {
          std::lock_guard lock(mutex_);
          tcpSession_->interpreter->endOfJob();
          tcpSession_->active = false;
          tcpSession_->fd = -1;
          peer_.clear();
          ++revision_;
        }
        ::close(client_);
        client_ = -1;
        if (callbacks_.log) callbacks_.log("tcp: client disconnected");
      }
    }
    if (ptyAt >= 0 && fds[ptyAt].revents) {
      bool closed = false;
      if (fds[ptyAt].revents & POLLIN) readFrom(*serialSession_, pty_->fd(), closed);
      if (serialSession_->active) {
        const long speed = pty_->lineSpeed();
        if (speed != lineSpeed_.exchange(speed) && callbacks_.log)
          callbacks_.log("serial: line set to " + std::to_string(speed) + " bit/s " + pty_->framing());
      }
      if (closed || (fds[ptyAt].revents & POLLHUP)) {
        serialHungUp = true;
        if (serialSession_->active) {
          std::lock_guard lock(mutex_);
          serialSession_->interpreter->endOfJob();
          serialSession_->active = false;
          lineSpeed_ = 0;
          ++revision_;
        }
      }
    }
  }
  std::lock_guard lock(mutex_);
  for (Session* s : {tcpSession_.get(), serialSession_.get()})
    if (s) s->interpreter->endOfJob();
}

}  // namespace tavrosim
