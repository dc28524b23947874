// SPDX-License-Identifier: MIT
// Native Linux side of the Windows tests: runs the test program under wine and, for the serial cases, is the far
// end of its COM port.
//
//   wine_harness LINK CONTROL_ADDRESS -- COMMAND...
//   wine_harness - - -- COMMAND...
//
// Makes a pseudo-terminal, points LINK (a wine prefix's dosdevices/comN) at its slave, listens on
// CONTROL_ADDRESS (a loopback address, any free port) and runs COMMAND (wine and the test program) with
// TAVROPOS_HARNESS=address:port in its environment. The test program connects there and drives the master end
// with one-line commands; each gets one line back:
//
//   settings                  speed=N csize=N parenb=0|1 cstopb=0|1 crtscts=0|1 ixon=0|1 ixoff=0|1
//   scramble                  ok       (puts the line in 38400 8N2 with every flow control on)
//   read COUNT TIMEOUT_MS     data HEX (stops at COUNT bytes or when TIMEOUT_MS pass without a byte)
//   drain QUIET_MS            data HEX (everything until the line is quiet for QUIET_MS)
//   write HEX                 ok
//   answer COUNT HEX|- [MS]   armed, then once COUNT bytes arrived (or 5 s passed) and HEX was written back
//                             (MS milliseconds later): seen HEX
//   fill                      ok       (fills the line's buffers as a printer that stopped reading would)
//
// With "-" for both, only the program is run. Either way its output is collected in a file and printed once it
// has ended: the wine services it may start outlive it, and would otherwise hold the test's output open.
//
// The exit status is the command's; 2 when the harness itself could not start.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

bool waitReadable(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  for (;;) {
    const int r = ::poll(&p, 1, timeoutMs);
    if (r < 0 && errno == EINTR) continue;
    return r > 0 && (p.revents & POLLIN) != 0;
  }
}

Bytes readBytes(int fd, size_t count, int timeoutMs) {
  Bytes out;
  unsigned char buffer[16384];
  while (out.size() < count && waitReadable(fd, timeoutMs)) {
    const ssize_t r = ::read(fd, buffer, std::min(sizeof buffer, count - out.size()));
    if (r <= 0) break;
    out.insert(out.end(), buffer, buffer + r);
  }
  return out;
}

std::string hex(const Bytes& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

Bytes unhex(const std::string& text) {
  Bytes out;
  for (size_t i = 0; i + 1 < text.size(); i += 2)
    out.push_back(static_cast<unsigned char>(std::strtol(text.substr(i, 2).c_str(), nullptr, 16)));
  return out;
}

void writeAll(int fd, const void* data, size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    p += w;
    n -= static_cast<size_t>(w);
  }
}

int baudOf(speed_t s) {
  switch (s) {
    case B1200:
      return 1200;
    case B2400:
      return 2400;
    case B4800:
      return 4800;
    case B9600:
      return 9600;
    case B19200:
      return 19200;
    case B38400:
      return 38400;
    case B57600:
      return 57600;
    case B115200:
      return 115200;
    case B230400:
      return 230400;
    default:
      return -1;
  }
}

int csizeOf(tcflag_t c) {
  switch (c & CSIZE) {
    case CS5:
      return 5;
    case CS6:
      return 6;
    case CS7:
      return 7;
    default:
      return 8;
  }
}

class Master {
 public:
  bool open() {
    fd_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0 || ::grantpt(fd_) != 0 || ::unlockpt(fd_) != 0) return false;
    path_ = ::ptsname(fd_);
    // A slave descriptor of our own: the master never sees a hang-up between the program's opens.
    holder_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    return holder_ >= 0 && scramble();
  }
  const std::string& path() const { return path_; }

  // Settings no printer line uses, so that what the settings command reports was set by the program. (A
  // pseudo-terminal always keeps 8 data bits without parity, whatever is asked.)
  bool scramble() const {
    termios t{};
    if (::tcgetattr(holder_, &t) != 0) return false;
    ::cfmakeraw(&t);
    t.c_cflag |= CSTOPB | CRTSCTS;
    t.c_iflag |= IXON | IXOFF;
    ::cfsetispeed(&t, B38400);
    ::cfsetospeed(&t, B38400);
    return ::tcsetattr(holder_, TCSANOW, &t) == 0;
  }

  std::string settings() const {
    termios t{};
    ::tcgetattr(fd_, &t);
    std::ostringstream out;
    out << "speed=" << baudOf(::cfgetospeed(&t)) << " csize=" << csizeOf(t.c_cflag)
        << " parenb=" << ((t.c_cflag & PARENB) != 0) << " cstopb=" << ((t.c_cflag & CSTOPB) != 0)
        << " crtscts=" << ((t.c_cflag & CRTSCTS) != 0) << " ixon=" << ((t.c_iflag & IXON) != 0)
        << " ixoff=" << ((t.c_iflag & IXOFF) != 0);
    return out.str();
  }

  // Writes into the slave's side until nothing more fits, so that the program's next write has to wait. The
  // kernel moves queued bytes on a little later, freeing room, so it goes on until a pause frees none.
  void fill() const {
    const int flags = ::fcntl(holder_, F_GETFL);
    ::fcntl(holder_, F_SETFL, flags | O_NONBLOCK);
    const std::vector<char> block(4096, 'x');
    for (int round = 0; round < 100; ++round) {
      size_t written = 0;
      for (size_t size : {block.size(), size_t{1}}) {
        ssize_t w;
        while ((w = ::write(holder_, block.data(), size)) > 0) written += static_cast<size_t>(w);
      }
      if (written == 0 && round > 0) break;
      ::usleep(50000);
    }
    ::fcntl(holder_, F_SETFL, flags);
  }

  Bytes read(size_t count, int timeoutMs) const { return readBytes(fd_, count, timeoutMs); }
  Bytes drain(int quietMs) const { return readBytes(fd_, static_cast<size_t>(-1), quietMs); }
  void write(const Bytes& bytes) const { writeAll(fd_, bytes.data(), bytes.size()); }

 private:
  int fd_ = -1;
  int holder_ = -1;
  std::string path_;
};

// Reads one line from the control connection; false when it closed.
bool readLine(int fd, std::string& pending, std::string& line) {
  for (;;) {
    const size_t nl = pending.find('\n');
    if (nl != std::string::npos) {
      line = pending.substr(0, nl);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      pending.erase(0, nl + 1);
      return true;
    }
    char buffer[4096];
    const ssize_t r = ::recv(fd, buffer, sizeof buffer, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    pending.append(buffer, static_cast<size_t>(r));
  }
}

void reply(int fd, const std::string& text) {
  const std::string line = text + "\n";
  writeAll(fd, line.data(), line.size());
}

void serve(int control, const Master& master) {
  std::string pending;
  std::string line;
  while (readLine(control, pending, line)) {
    std::istringstream in(line);
    std::string command;
    in >> command;
    if (command == "settings") {
      reply(control, master.settings());
    } else if (command == "scramble") {
      reply(control, master.scramble() ? "ok" : std::string("failed: ") + std::strerror(errno));
    } else if (command == "read") {
      size_t count = 0;
      int timeoutMs = 0;
      in >> count >> timeoutMs;
      reply(control, "data " + hex(master.read(count, timeoutMs)));
    } else if (command == "drain") {
      int quietMs = 0;
      in >> quietMs;
      reply(control, "data " + hex(master.drain(quietMs)));
    } else if (command == "fill") {
      master.fill();
      reply(control, "ok");
    } else if (command == "write") {
      std::string bytes;
      in >> bytes;
      master.write(unhex(bytes));
      reply(control, "ok");
    } else if (command == "answer") {
      size_t count = 0;
      std::string answer;
      int delayMs = 0;
      in >> count >> answer >> delayMs;
      reply(control, "armed");
      const Bytes seen = master.read(count, 5000);
      if (delayMs > 0) ::usleep(static_cast<useconds_t>(delayMs) * 1000);
      if (answer != "-") master.write(unhex(answer));
      reply(control, "seen " + hex(seen));
    } else {
      reply(control, "unknown " + command);
    }
  }
}

// Listens on address (any free port) and publishes address:port to the program; -1 on failure.
int listenForProgram(const std::string& controlAddress) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = 0;
  if (::inet_pton(AF_INET, controlAddress.c_str(), &address.sin_addr) != 1 ||
      ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 1) != 0) {
    std::perror(controlAddress.c_str());
    ::close(listener);
    return -1;
  }
  socklen_t length = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  const std::string control = controlAddress + ":" + std::to_string(ntohs(address.sin_port));
  ::setenv("TAVROPOS_HARNESS", control.c_str(), 1);
  return listener;
}

void copyToStdout(FILE* output) {
  std::fflush(output);
  std::rewind(output);
  char buffer[16384];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, output)) > 0) std::fwrite(buffer, 1, n, stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || std::strcmp(argv[3], "--") != 0) {
    std::fprintf(stderr, "usage: %s LINK|- CONTROL_ADDRESS|- -- COMMAND...\n", argv[0]);
    return 2;
  }
  const std::string link = argv[1];
  const bool withPort = link != "-";

  Master master;
  int listener = -1;
  if (withPort) {
    if (!master.open()) {
      std::perror("pseudo-terminal");
      return 2;
    }
    ::unlink(link.c_str());
    if (::symlink(master.path().c_str(), link.c_str()) != 0) {
      std::perror(link.c_str());
      return 2;
    }
    listener = listenForProgram(argv[2]);
    if (listener < 0) {
      ::unlink(link.c_str());
      return 2;
    }
  }

  FILE* output = std::tmpfile();
  if (!output) {
    std::perror("tmpfile");
    return 2;
  }
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(::fileno(output), STDOUT_FILENO);
    ::dup2(::fileno(output), STDERR_FILENO);
    ::execvp(argv[4], argv + 4);
    std::perror(argv[4]);
    _exit(127);
  }

  int status = 0;
  for (;;) {
    if (::waitpid(child, &status, listener < 0 ? 0 : WNOHANG) == child) break;
    if (listener < 0 || !waitReadable(listener, 200)) continue;
    const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    serve(connection, master);
    ::close(connection);
  }
  if (withPort) ::unlink(link.c_str());
  copyToStdout(output);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  std::printf("%s ended by signal %d\n", argv[4], WTERMSIG(status));
  return 1;
}
