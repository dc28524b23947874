/* SPDX-License-Identifier: MIT */
// The POSIX stand-in for the serial cable: a pseudo-terminal whose slave path the library opens while the test
// holds the master. Included through peers.h.
#pragma once

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/peers.h"

namespace tavrotest {

class Pty {
 public:
  Pty() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
      throw std::runtime_error("no pseudo-terminal");
    path_ = ::ptsname(master_);
    // Keep a slave descriptor of our own so the master never sees a hang-up between the library's opens.
    holder_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  }
  ~Pty() {
    if (holder_ >= 0) ::close(holder_);
    ::close(master_);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  const std::string& path() const { return path_; }
  int master() const { return master_; }
  int slave() const { return holder_; }
  // The line settings the library applied (the master reports the slave's).
  termios settings() const {
    termios t{};
    ::tcgetattr(master_, &t);
    return t;
  }
  Bytes read(size_t count, int timeoutMs = 2000) const { return readBytes(master_, count, timeoutMs); }
  Bytes drain(int quietMs = kQuietMs) const { return tavrotest::drain(master_, quietMs); }
  void write(const Bytes& bytes) const { writeAll(master_, bytes); }
  // Fills the line's outgoing buffers (as a printer that stopped reading would), so further writes must wait.
  void fillOutput() const {
    const int flags = ::fcntl(holder_, F_GETFL);
    ::fcntl(holder_, F_SETFL, flags | O_NONBLOCK);
    const std::vector<uint8_t> block(4096, 'x');
    // The terminal moves bytes on to the master side in the background: fill until it stays full.
    for (int quietRounds = 0; quietRounds < 3;) {
      bool accepted = false;
      while (::write(holder_, block.data(), block.size()) > 0) accepted = true;
      if (!accepted) ::write(holder_, block.data(), 1) > 0 ? accepted = true : false;
      quietRounds = accepted ? 0 : quietRounds + 1;
      ::usleep(20000);
    }
    ::fcntl(holder_, F_SETFL, flags);
  }

 private:
  int master_ = -1;
  int holder_ = -1;
  std::string path_;
};

}  // namespace tavrotest
