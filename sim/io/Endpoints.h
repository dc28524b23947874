/* SPDX-License-Identifier: MIT */
// The two ways in: a TCP listener like the printer's raw port 9100, and a pseudo-terminal standing in
// for the serial cable. They know bytes and file descriptors, never commands.
#pragma once

#include <cstdint>
#include <string>

namespace tavrosim {

class TcpListener {
 public:
  TcpListener() = default;
  ~TcpListener();
  TcpListener(const TcpListener&) = delete;
  TcpListener& operator=(const TcpListener&) = delete;

  // `address` is dotted IPv4 text; the port is taken even while an earlier socket lingers.
  bool open(const std::string& address, uint16_t port, std::string& error);
  int fd() const { return fd_; }
  std::string where() const { return address_ + ":" + std::to_string(port_); }
  // The next client, or -1.
  int accept(std::string& peer);
  // Clients accepted from now on get a receive buffer of a few KiB (true) or the usual one.
  void smallWindow(bool on);
  // Power off: the clients waiting in line are reset and new ones refused, as by a printer without power;
  // resume() takes them again. The descriptor stays, so no other thread sees it change.
  void pause();
  void resume();

 private:
  int fd_ = -1;
  std::string address_;
  uint16_t port_ = 0;
  int usualBuffer_ = 0;
  bool small_ = false;
};

class PseudoTerminal {
 public:
  PseudoTerminal() = default;
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  // Opens the master side, sets the line raw, and, when `link` is not empty, points a symlink there.
  bool open(const std::string& link, std::string& error);
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  const std::string& link() const { return link_; }
  // The line speed the client set on its side, in bit/s (0 when unknown).
  long lineSpeed() const;
  // Data bits, parity and stop bits as "8N1".
  std::string framing() const;

 private:
  int fd_ = -1;
  std::string path_;
  std::string link_;
};

}  // namespace tavrosim
