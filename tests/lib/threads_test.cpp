// SPDX-License-Identifier: MIT
// Eight threads printing and asking for status at once through one connection: every frame arrives whole and
// unmixed, and every status query gets its own answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "TavroPos.h"
#include "support/peers.h"

namespace {

constexpr int kPrintingThreads = 6;
constexpr int kQueryingThreads = 2;
constexpr int kCallsPerThread = 40;

// Header and style block of _ImprimeTexto(text, 0, 0, 0, 0); the real-time status request.
const tavrotest::Bytes kTextStart{0x1B, 0x40, 0x1B, 0x61, 0x00, 0x1B, 0x33, 0x20, 0x1B,
                                  0x74, 0x10, 0x1B, 0x45, 0x00, 0x1B, 0x4D, 0x00};
const tavrotest::Bytes kStatusRequest{0x10, 0x04, 0x01};

std::string textOf(int thread, int frame) {
  // Long enough that unserialised writes could interleave; unique so every frame can be told apart.
  return "thread " + std::to_string(thread) + " frame " + std::to_string(frame) + " " +
         std::string(1500 + 37 * thread, static_cast<char>('a' + thread));
}

bool startsWith(const tavrotest::Bytes& stream, size_t at, const tavrotest::Bytes& prefix) {
  return stream.size() - at >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), stream.begin() + static_cast<long>(at));
}

TEST(Threads, ConcurrentCallsKeepFramesWholeAndRepliesPaired) {
  tavrotest::Listener printer("127.0.4.1");
  ASSERT_EQ(_AbreSocket("127.0.4.1", 1), 1);
  ASSERT_TRUE(printer.accept());

  // The printer: answers each status request as it arrives, and checks every frame between them.
  std::vector<int> nextFrame(kPrintingThreads, 0);
  int requests = 0;
  std::string broken;
  std::thread side([&] {
    tavrotest::Bytes stream;
    size_t at = 0;
    const int expectedRequests = kQueryingThreads * kCallsPerThread;
    auto done = [&] {
      return requests == expectedRequests &&
             std::all_of(nextFrame.begin(), nextFrame.end(), [](int n) { return n == kCallsPerThread; });
    };
    while (!done() && broken.empty()) {
      const tavrotest::Bytes chunk = printer.receiveOnce(5000);
      if (chunk.empty()) {
        broken = "the stream stopped";
        break;
      }
      stream.insert(stream.end(), chunk.begin(), chunk.end());
      for (;;) {
        if (startsWith(stream, at, kStatusRequest)) {
          at += kStatusRequest.size();
          ++requests;
          printer.write({0x12});
          continue;
        }
        if (!startsWith(stream, at, kTextStart)) {
          if (stream.size() - at >= kTextStart.size()) broken = "unknown bytes at " + std::to_string(at);
          break;
        }
        const auto end = std::find(stream.begin() + static_cast<long>(at + kTextStart.size()), stream.end(), 0x0A);
        if (end == stream.end()) break;  // the rest of this frame is still on its way
        const std::string text(stream.begin() + static_cast<long>(at + kTextStart.size()), end);
        const int thread = text.size() > 7 ? text[7] - '0' : -1;
        if (thread < 0 || thread >= kPrintingThreads || text != textOf(thread, nextFrame[thread])) {
          broken = "a mixed or broken frame: " + text.substr(0, 40);
          break;
        }
        ++nextFrame[thread];
        at = static_cast<size_t>(end - stream.begin()) + 1;
      }
    }
  });

  std::vector<std::thread> callers;
  std::vector<int> failures(kPrintingThreads + kQueryingThreads, 0);
  for (int t = 0; t < kPrintingThreads; ++t) {
    callers.emplace_back([t, &failures] {
      for (int f = 0; f < kCallsPerThread; ++f) {
        if (_ImprimeTexto(textOf(t, f).c_str(), 0, 0, 0, 0) != 1) ++failures[t];
        if (std::string(_Le_VersaoDLL()) != TAVROPOS_VERSION_TEXT) ++failures[t];
      }
    });
  }
  for (int q = 0; q < kQueryingThreads; ++q) {
    callers.emplace_back([q, &failures] {
      for (int i = 0; i < kCallsPerThread; ++i)
        if (_Le_Status() != 32) ++failures[kPrintingThreads + q];
    });
  }
  for (auto& c : callers) c.join();
  side.join();
  EXPECT_EQ(broken, "");
  EXPECT_EQ(failures, std::vector<int>(failures.size(), 0));
  EXPECT_EQ(nextFrame, std::vector<int>(kPrintingThreads, kCallsPerThread));
  EXPECT_EQ(requests, kQueryingThreads * kCallsPerThread);
  EXPECT_EQ(_FechaSocket(), 1);
}

}  // namespace
