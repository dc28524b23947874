// The printer's interfaces at work: one session per endpoint, each with its own interpreter, sharing
// the mechanism's state. TCP serves one client at a time and the next after it leaves; the
// pseudo-terminal serves whoever opens it.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Endpoints.h"
#include "core/Interpreter.h"

namespace tavrosim {

class Server {
 public:
  struct Config {
    bool tcp = true;
    std::string address = "127.0.0.1";
    uint16_t port = 9100;
    bool serial = true;
    std::string serialLink;
  };
  struct Callbacks {
    std::function<void(const std::string& endpoint, Receipt&&)> receipt;
    std::function<void(const std::string&)> log;
  };

  Server(PrinterState& state, PrinterSettings settings, Config config, Callbacks callbacks);
  ~Server();

  bool start(std::string& error);
  // Serves until stop(); then ends the open jobs, so their receipts are handed over.
  void run();
  // Safe from any thread and from a signal handler.
  void stop();

  std::string tcpWhere() const { return tcp_ ? tcp_->where() : std::string(); }
  std::string serialPath() const { return pty_ ? pty_->path() : std::string(); }
  std::string serialLink() const { return pty_ ? pty_->link() : std::string(); }
  long lineSpeed() const { return lineSpeed_; }
  std::string peer() const;

  // For a live view: changes whenever an open receipt changes; copies of the open receipts.
  uint64_t revision() const { return revision_; }
  std::vector<Receipt> openReceipts();

 private:
  struct Session;
  void serveTcp();
  void serveSerial();
  void readFrom(Session& s, int fd, bool& closed);

  PrinterState& state_;
  PrinterSettings settings_;
  Config config_;
  Callbacks callbacks_;
  std::unique_ptr<TcpListener> tcp_;
  std::unique_ptr<PseudoTerminal> pty_;
  std::unique_ptr<Session> tcpSession_;
  std::unique_ptr<Session> serialSession_;
  int client_ = -1;
  int wake_[2] = {-1, -1};
  std::atomic<bool> stopping_{false};
  std::atomic<long> lineSpeed_{0};
  std::atomic<uint64_t> revision_{0};
  mutable std::mutex mutex_;  // guards the sessions' interpreters and peer_
  std::string peer_;
};

}  // namespace tavrosim
