// SPDX-License-Identifier: MIT
// The trace never holds up the host and never writes where it was not told to: each case runs in a child process
// that sets TAVROPOS_TRACE and then loads the library, with a real FIFO, a pipe nobody reads, or standard error
// closed. The child must finish within its bound. Test printer on 127.0.143.1.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "support/peers.h"

namespace {

using Cut = int32_t (*)();
using Connect = int32_t (*)(const char*, int32_t);
using Text = int32_t (*)(const char*, int32_t, int32_t, int32_t, int32_t);

void* library() { return ::dlopen(TAVROPOS_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL); }

// Starts `body` in a child with the trace set to `where`.
pid_t start(const std::string& where, const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("TAVROPOS_TRACE", where.c_str(), 1);
    ::_exit(body());
  }
  return pid;
}

// The child's exit status, or -1 when it did not end within the bound (it is then killed).
int finish(pid_t pid, int boundMs = 10000) {
  const auto start = std::chrono::steady_clock::now();
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (tavrotest::millisecondsSince(start) > boundMs) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

int inChild(const std::string& where, const std::function<int()>& body) { return finish(start(where, body)); }

// Everything that comes until the pipe stays quiet for 200 ms.
std::string readAll(int fd) {
  const tavrotest::Bytes bytes = tavrotest::drain(fd, 200);
  return std::string(bytes.begin(), bytes.end());
}

// 2000 calls (more than a pipe's buffer of lines), each refused at once for want of a connection.
int manyCalls() {
  void* lib = library();
  if (lib == nullptr) return 10;
  const auto cut = reinterpret_cast<Cut>(::dlsym(lib, "_AcionaGuilhotina"));
  for (int i = 0; i < 2000; ++i)
    if (cut() != 0) return 11;
  return 0;
}

struct Fifo {
  std::string path;
  Fifo() {
    char dir[] = "/tmp/tavropos-fifo-XXXXXX";
    path = std::string(::mkdtemp(dir)) + "/trace";
    ::mkfifo(path.c_str(), 0600);
  }
  ~Fifo() {
    ::unlink(path.c_str());
    ::rmdir(path.substr(0, path.rfind('/')).c_str());
  }
};

TEST(TraceSink, FifoWithoutReaderMeansNoTraceAndNoWait) {
  Fifo fifo;
  EXPECT_EQ(inChild(fifo.path, manyCalls), 0);
}

// A reader that stops reading: lines are dropped, not waited for; the next line that gets through says how many.
TEST(TraceSink, FifoWhoseReaderStopsReading) {
  Fifo fifo;
  const int reader = ::open(fifo.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  int filled[2];
  int go[2];
  ASSERT_EQ(::pipe(filled), 0);
  ASSERT_EQ(::pipe(go), 0);
  const pid_t child = start(fifo.path, [&] {
    const int result = manyCalls();
    if (result != 0) return result;
    if (::write(filled[1], "f", 1) != 1) return 12;
    char byte = 0;
    if (::read(go[0], &byte, 1) != 1) return 13;  // the reader has read what there was
    return reinterpret_cast<Cut>(::dlsym(library(), "_AcionaGuilhotina"))() == 0 ? 0 : 14;
  });
  // The 2000 calls end while nobody reads.
  EXPECT_TRUE(tavrotest::waitReadable(filled[0], 10000)) << "the calls waited for the reader";
  const std::string before = readAll(reader);
  ASSERT_EQ(::write(go[1], "g", 1), 1);
  EXPECT_EQ(finish(child), 0);
  const std::string after = readAll(reader);
  ::close(reader);
  EXPECT_LT(before.size(), 2000u * 60) << "every line went through: the buffer never filled";
  EXPECT_NE(before.find("_AcionaGuilhotina() = 0 | no connection is open"), std::string::npos);
  ASSERT_FALSE(after.empty());
  EXPECT_NE(after.find(" lines dropped\n"), std::string::npos) << after;
}

// Standard error on a pipe nobody reads.
TEST(TraceSink, StandardErrorNobodyReads) {
  int unread[2];
  ASSERT_EQ(::pipe(unread), 0);
  EXPECT_EQ(inChild("stderr",
                    [&] {
                      ::dup2(unread[1], STDERR_FILENO);
                      return manyCalls();
                    }),
            0);
  const std::string lines = readAll(unread[0]);
  EXPECT_NE(lines.find("_AcionaGuilhotina() = 0"), std::string::npos);
}

// Standard error closed when the library loads: no trace, and above all none on the socket that takes number 2.
TEST(TraceSink, StandardErrorClosedAtLoad) {
  tavrotest::Listener printer("127.0.143.1");
  EXPECT_EQ(inChild("stderr",
                    [] {
                      ::close(STDERR_FILENO);
                      void* lib = library();
                      if (lib == nullptr) return 10;
                      const auto connect = reinterpret_cast<Connect>(::dlsym(lib, "_AbreSocket"));
                      const auto text = reinterpret_cast<Text>(::dlsym(lib, "_ImprimeTexto"));
                      if (connect("127.0.143.1", 0) != 1) return 11;
                      if (::fcntl(STDERR_FILENO, F_GETFD) < 0) return 12;  // the socket did take number 2
                      return text("only this", 0, 0, 0, 0) == 1 ? 0 : 13;
                    }),
            0);
  ASSERT_TRUE(printer.accept());
  bool ended = false;
  const tavrotest::Bytes got = printer.readToEnd(ended);
  const std::string text(got.begin(), got.end());
  EXPECT_EQ(text.find("_ImprimeTexto"), std::string::npos) << text;
  EXPECT_NE(text.find("only this\n"), std::string::npos);
  EXPECT_EQ(got.size(), 17u + 9 + 1);
}

// The trace names the very file a handle prints to (as a capture, and through the flat serial open): its lines
// never go onto the "paper", only the frames do.
TEST(TraceSink, TraceFileThatIsAPrinterTargetGetsNoLines) {
  char name[] = "/tmp/tavropos-trace-capture-XXXXXX";
  const int fd = ::mkstemp(name);
  ASSERT_GE(fd, 0);
  ::close(fd);
  const std::string path = name;
  EXPECT_EQ(inChild(path,
                    [&path] {
                      void* lib = library();
                      if (lib == nullptr) return 10;
                      using Open = void* (*)(const char*, int32_t);
                      using Close = int32_t (*)(void*);
                      using HandleCut = int32_t (*)(void*);
                      const auto open = reinterpret_cast<Open>(::dlsym(lib, "TavroPos_Open"));
                      const auto close = reinterpret_cast<Close>(::dlsym(lib, "TavroPos_Close"));
                      const auto cut = reinterpret_cast<HandleCut>(::dlsym(lib, "TavroPos_AcionaGuilhotina"));
                      const auto flatOpen = reinterpret_cast<Connect>(::dlsym(lib, "_AbrePortaSerial"));
                      const auto flatCut = reinterpret_cast<Cut>(::dlsym(lib, "_AcionaGuilhotina"));
                      void* p = open(("file:" + path).c_str(), 0);
                      if (p == nullptr) return 11;
                      for (int i = 0; i < 10; ++i)
                        if (cut(p) != 1) return 12;
                      if (close(p) != 1) return 13;
                      if (flatOpen(path.c_str(), 0) != 1) return 14;
                      return flatCut() == 1 ? 0 : 15;
                    }),
            0);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::string paper;
  for (int c; (c = std::fgetc(f)) != EOF;) paper += static_cast<char>(c);
  std::fclose(f);
  ::unlink(path.c_str());
  EXPECT_EQ(paper.find("Tavro"), std::string::npos) << paper;
  EXPECT_EQ(paper.find("_Acion"), std::string::npos) << paper;
  std::string cuts;
  for (int i = 0; i < 11; ++i) cuts += std::string("\x1D\x56\x00", 3);
  EXPECT_EQ(paper, cuts);
}

}  // namespace
