// SPDX-License-Identifier: MIT
// Every wire vector, over the serial line (a pseudo-terminal) and over TCP (a loopback listener): the export's
// result and exactly the bytes that reach the printer, frame by frame; nothing at all for a refused call.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "TavroPos.h"
#include "support/peers.h"
#include "vectors.h"

// Every write and send the process makes while a vector runs, by size: the library must hand each frame over in
// exactly one call of exactly the frame's length.
namespace {
std::atomic<bool> recording{false};
std::vector<size_t> handedOver;

template <typename Fn>
Fn next(const char* name) {
  return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}
}  // namespace

extern "C" ssize_t write(int fd, const void* bytes, size_t n) {
  static const auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
  if (recording) handedOver.push_back(n);
  return real(fd, bytes, n);
}

extern "C" ssize_t send(int fd, const void* bytes, size_t n, int flags) {
  static const auto real = next<ssize_t (*)(int, const void*, size_t, int)>("send");
  if (recording) handedOver.push_back(n);
  return real(fd, bytes, n, flags);
}

namespace {

using tavrotest::Bytes;
using wirevectors::Vector;

// The exports as linked in, so that a static build runs the same vectors.
void* lookup(const char* name) { return wirevectors::linkedExport(name); }

// The vector through its flat export (printer null) or through its twin on `printer`; false for a vector the twin
// cannot take (no twin, a Windows-1252 text without UTF-8 form).
bool invokeRecording(const Vector& v, TavroPos_Printer* printer, std::vector<size_t>& calls, int32_t& result) {
  handedOver.clear();
  handedOver.reserve(16);
  recording = true;
  bool called = true;
  if (printer == nullptr && wirevectors::handleFunction(v))
    called = false;
  else if (printer == nullptr)
    result = wirevectors::invoke(v, lookup);
  else
    called = wirevectors::invokeTwin(v, printer, lookup, result);
  recording = false;
  calls = handedOver;
  return called;
}

// Sent after each vector: the first bytes after a vector's frames must be exactly these.
const Bytes kSentinel{0x1D, 0x56, 0x00};

std::vector<Vector> loadVectors() { return wirevectors::load(TAVROPOS_VECTORS_FILE); }

Bytes concat(const std::vector<Bytes>& frames) {
  Bytes all;
  for (const auto& f : frames) all.insert(all.end(), f.begin(), f.end());
  return all;
}

// Every vector through the flat exports, or with `printer` through their twins on that handle.
template <typename Peer>
void runAll(Peer& peer, TavroPos_Printer* printer = nullptr) {
  const auto vectors = loadVectors();
  ASSERT_GT(vectors.size(), 100u);
  size_t run = 0;
  for (const auto& v : vectors) {
    SCOPED_TRACE(v.describe());
    std::vector<size_t> calls;
    int32_t result = 0;
    if (!invokeRecording(v, printer, calls, result)) continue;
    ++run;
    ASSERT_EQ(result, v.result);
    std::vector<size_t> frameSizes;
    for (const auto& f : v.frames) frameSizes.push_back(f.size());
    ASSERT_EQ(calls, frameSizes) << "each frame must leave in one call of its whole length";
    ASSERT_EQ(printer == nullptr ? _AcionaGuilhotina() : TavroPos_AcionaGuilhotina(printer), 1);
    const Bytes want = concat({concat(v.frames), kSentinel});
    Bytes got;
    if constexpr (std::is_same_v<Peer, tavrotest::Listener>) {
      // One send of a whole frame arrives as one piece on loopback.
      got = peer.receiveOnce();
      if (v.frames.size() == 1) {
        ASSERT_GE(got.size(), v.frames[0].size()) << tavrotest::hex(got);
      }
    }
    if (got.size() < want.size()) {
      const Bytes rest = peer.read(want.size() - got.size());
      got.insert(got.end(), rest.begin(), rest.end());
    }
    ASSERT_EQ(tavrotest::hex(got, 100000), tavrotest::hex(want, 100000));
  }
  // The twins take all but the frame routines and the version (no twin) and texts Windows-1252 leaves undefined.
  const auto forFlat = [](const Vector& v) { return wirevectors::handleFunction(v) == nullptr; };
  const auto callable =
      printer ? vectors.size() : static_cast<size_t>(std::count_if(vectors.begin(), vectors.end(), forFlat));
  EXPECT_GT(run, callable * 9 / 10);
  EXPECT_TRUE(peer.drain().empty());
}

TEST(WireVectors, OverSerialLine) {
  tavrotest::Pty pty;
  ASSERT_EQ(_AbrePortaSerial(pty.path().c_str(), 1), 1);
  runAll(pty);
  EXPECT_EQ(_FechaPortaSerial(), 1);
}

TEST(WireVectors, OverTcp) {
  tavrotest::Listener printer("127.0.1.1");
  ASSERT_EQ(_AbreSocket("127.0.1.1", 0), 1);
  ASSERT_TRUE(printer.accept());
  runAll(printer);
  EXPECT_EQ(_FechaSocket(), 1);
}

TEST(WireVectors, TwinsOverSerialLine) {
  tavrotest::Pty pty;
  TavroPos_Printer* printer = TavroPos_Open(pty.path().c_str(), 1);
  ASSERT_NE(printer, nullptr);
  EXPECT_EQ(TavroPos_LinkKind(printer), TAVROPOS_LINK_SERIAL);
  runAll(pty, printer);
  EXPECT_EQ(TavroPos_Close(printer), 1);
}

// A handle's link is its own: the flat exports' TCP link stays open to another printer meanwhile, untouched.
TEST(WireVectors, TwinsOverTcp) {
  tavrotest::Listener printer("127.0.1.2");
  tavrotest::Listener other("127.0.1.3");
  ASSERT_EQ(_AbreSocket("127.0.1.3", 0), 1);
  ASSERT_TRUE(other.accept());
  TavroPos_Printer* handle = TavroPos_Open("127.0.1.2", 0);
  ASSERT_NE(handle, nullptr);
  ASSERT_TRUE(printer.accept());
  EXPECT_EQ(TavroPos_LinkKind(handle), TAVROPOS_LINK_TCP);
  runAll(printer, handle);
  EXPECT_EQ(TavroPos_Close(handle), 1);
  EXPECT_TRUE(other.drain().empty());
  EXPECT_EQ(_FechaSocket(), 1);
}

// Without a connection nothing can be delivered, so no print call reports success.
TEST(WireVectors, NoConnectionMeansNoSuccess) {
  for (const auto& v : loadVectors()) {
    if (wirevectors::handleFunction(v)) continue;  // a handle always has its link
    SCOPED_TRACE(v.describe());
    EXPECT_EQ(wirevectors::invoke(v, lookup), 0);
  }
}

}  // namespace
