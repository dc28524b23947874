// SPDX-License-Identifier: MIT
// Printer handles: refused handles (closed, reused slot, forged, NULL), the 65th open, targets, and several printers
// at once from several threads, one of them stalled. Test printers listen on 127.0.140.x.
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "TavroPos.h"
#include "capture_files.h"
#include "last_error.h"
#include "support/peers.h"

namespace {

using tavrotest::Bytes;
using tavrotest::textFrame;

TEST(Handles, RefusedHandlesAreNeverUsed) {
  CaptureFiles files(1, "tavropos-handles");
  TavroPos_Printer* printer = TavroPos_Open(files.targets[0].c_str(), 0);
  ASSERT_NE(printer, nullptr);
  EXPECT_EQ(lastError(), TAVROPOS_OK);
  EXPECT_EQ(TavroPos_LinkKind(printer), TAVROPOS_LINK_FILE);
  EXPECT_EQ(TavroPos_AcionaGuilhotina(printer), 1);
  ASSERT_EQ(TavroPos_Close(printer), 1);

  // The slot is free again; the next open may take it, and the old handle still names nothing.
  TavroPos_Printer* again = TavroPos_Open(files.targets[0].c_str(), 0);
  ASSERT_NE(again, nullptr);
  int heapObject = 0;
  TavroPos_Printer* refused[] = {printer, nullptr, reinterpret_cast<TavroPos_Printer*>(&heapObject),
                                 reinterpret_cast<TavroPos_Printer*>(uintptr_t{0xFFFFFFFF}),
                                 reinterpret_cast<TavroPos_Printer*>(uintptr_t{1})};
  for (TavroPos_Printer* handle : refused) {
    SCOPED_TRACE(reinterpret_cast<uintptr_t>(handle));
    std::string words;
    EXPECT_EQ(TavroPos_ImprimeTexto(handle, "x", 0, 0, 0, 0), 0);
    EXPECT_EQ(lastError(&words), TAVROPOS_E_UNKNOWN_PRINTER);
    EXPECT_NE(words.find("unknown printer"), std::string::npos) << words;
    EXPECT_EQ(TavroPos_Le_Status(handle), 0);
    EXPECT_EQ(TavroPos_Confirm(handle, 10), 0);
    EXPECT_EQ(TavroPos_Write(handle, reinterpret_cast<const uint8_t*>("x"), 1), 0);
    EXPECT_EQ(TavroPos_LinkKind(handle), TAVROPOS_LINK_NONE);
    EXPECT_EQ(TavroPos_Close(handle), 0);
    EXPECT_EQ(lastError(), TAVROPOS_E_UNKNOWN_PRINTER);
  }
  EXPECT_EQ(TavroPos_LinkKind(again), TAVROPOS_LINK_FILE);
  EXPECT_EQ(TavroPos_Close(again), 1);
  EXPECT_EQ(TavroPos_Close(again), 0);
}

TEST(Handles, SixtyFifthOpenIsRefused) {
  // A capture file per handle, so the 64 handles need no listeners.
  CaptureFiles files(TAVROPOS_MAX_PRINTERS + 1, "tavropos-handles");
  std::vector<TavroPos_Printer*> open;
  for (int i = 0; i < TAVROPOS_MAX_PRINTERS; ++i) {
    open.push_back(TavroPos_Open(files.targets[i].c_str(), 0));
    ASSERT_NE(open.back(), nullptr) << i;
  }
  std::string words;
  EXPECT_EQ(TavroPos_Open(files.targets.back().c_str(), 0), nullptr);
  EXPECT_EQ(lastError(&words), TAVROPOS_E_TOO_MANY_PRINTERS);
  EXPECT_EQ(words, "too many printers: 64 handles are open already");
  // Every handle is distinct and works; closing one makes room for one more.
  for (size_t i = 0; i < open.size(); ++i) EXPECT_EQ(TavroPos_Abre_Gaveta(open[i]), 1) << i;
  ASSERT_EQ(TavroPos_Close(open[7]), 1);
  open[7] = TavroPos_Open(files.targets.back().c_str(), 0);
  EXPECT_NE(open[7], nullptr);
  for (auto* p : open) EXPECT_EQ(TavroPos_Close(p), 1);
}

TEST(Handles, Targets) {
  tavrotest::Listener printer("127.0.140.1", 9101);
  tavrotest::Pty pty;
  const CaptureFiles capture(1);
  struct Case {
    std::string target;
    int32_t link;  // TAVROPOS_LINK_NONE: refused with `code`
    int32_t code;
  };
  const Case cases[] = {
      {"127.0.140.1:9101", TAVROPOS_LINK_TCP, TAVROPOS_OK},
      {"tcp:127.0.140.1:9101", TAVROPOS_LINK_TCP, TAVROPOS_OK},
      {pty.path(), TAVROPOS_LINK_SERIAL, TAVROPOS_OK},
      {"serial:" + pty.path(), TAVROPOS_LINK_SERIAL, TAVROPOS_OK},
      {"127.0.140.1:0", TAVROPOS_LINK_NONE, TAVROPOS_E_ADDRESS},
      {"127.0.140", TAVROPOS_LINK_NONE, TAVROPOS_E_ADDRESS},
      {"tcp:printer.local", TAVROPOS_LINK_NONE, TAVROPOS_E_ADDRESS},
      {"/dev/null/none", TAVROPOS_LINK_NONE, TAVROPOS_E_DEVICE},
      {"/tmp", TAVROPOS_LINK_NONE, TAVROPOS_E_DEVICE},
      {"file:" + capture.paths[0], TAVROPOS_LINK_FILE, TAVROPOS_OK},
      // Mistyped targets: refused as addresses, never opened as a file of that name (one exists for each).
      {"localhost", TAVROPOS_LINK_NONE, TAVROPOS_E_ADDRESS},
      {"COM3", TAVROPOS_LINK_NONE, TAVROPOS_E_ADDRESS},
      {"printer.local:9100", TAVROPOS_LINK_NONE, TAVROPOS_E_ADDRESS},
      {"[::1]:9100", TAVROPOS_LINK_NONE, TAVROPOS_E_ADDRESS},
      {"127.0.140.1:+9101", TAVROPOS_LINK_NONE, TAVROPOS_E_ADDRESS},
      {"", TAVROPOS_LINK_NONE, TAVROPOS_E_ADDRESS},
      {"TCP:127.0.140.1", TAVROPOS_LINK_NONE, TAVROPOS_E_ADDRESS},
      {"127.0.140.01:9101", TAVROPOS_LINK_NONE, TAVROPOS_E_ADDRESS},  // leading zeros are ambiguous
      {"127.0.140.1:09101", TAVROPOS_LINK_NONE, TAVROPOS_E_ADDRESS},
      // A capture file is named as one; a file: target is one.
      {capture.paths[0], TAVROPOS_LINK_NONE, TAVROPOS_E_ADDRESS},
      {"serial:" + capture.paths[0], TAVROPOS_LINK_NONE, TAVROPOS_E_ADDRESS},
      {"file:" + pty.path(), TAVROPOS_LINK_NONE, TAVROPOS_E_ADDRESS},
  };
  // Files named like the mistyped targets, in the working directory: none of them is opened.
  for (const char* name : {"localhost", "COM3", "printer.local:9100", "[::1]:9100", "127.0.140.1:+9101",
                           "TCP:127.0.140.1", "127.0.140.01:9101"})
    if (std::FILE* f = std::fopen(name, "wb")) std::fclose(f);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    TavroPos_Printer* p = TavroPos_Open(c.target.c_str(), 0);
    EXPECT_EQ(lastError(), c.code);
    EXPECT_EQ(TavroPos_LinkKind(p), c.link);
    if (p == nullptr) continue;
    if (c.link == TAVROPOS_LINK_TCP) {
      ASSERT_TRUE(printer.accept());
    }
    EXPECT_EQ(TavroPos_Close(p), 1);
  }
  EXPECT_EQ(TavroPos_Open(nullptr, 0), nullptr);
  EXPECT_EQ(lastError(), TAVROPOS_E_ARGUMENT);
  for (const char* name : {"localhost", "COM3", "printer.local:9100", "[::1]:9100", "127.0.140.1:+9101",
                           "TCP:127.0.140.1", "127.0.140.01:9101"}) {
    SCOPED_TRACE(name);
    std::error_code error;
    EXPECT_EQ(std::filesystem::file_size(name, error), 0u) << "written to";
    std::filesystem::remove(name, error);
  }
  EXPECT_EQ(std::filesystem::file_size(capture.paths[0]), 0u);
}

// A receipt: its frames, each numbered, so that the printer's stream shows every one whole and in order.
constexpr int kReceipts = 200;
std::string line(int thread, int receipt) {
  char text[64];
  std::snprintf(text, sizeof text, "thread %d receipt %04d", thread, receipt);
  return text;
}

// Two printers, two threads each: every receipt reaches its own printer whole, none the other.
TEST(Handles, TwoPrintersFromTwoThreadsEach) {
  tavrotest::Listener first("127.0.140.2");
  tavrotest::Listener second("127.0.140.3");
  TavroPos_Printer* a = TavroPos_Open("127.0.140.2", 0);
  ASSERT_TRUE(first.accept());
  TavroPos_Printer* b = TavroPos_Open("127.0.140.3", 0);
  ASSERT_TRUE(second.accept());
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Each printer's stream read as it comes, so no sender waits on a full buffer.
  Bytes gotA;
  Bytes gotB;
  std::atomic<bool> done{false};
  auto reader = [&done](const tavrotest::Listener& l, Bytes& into) {
    while (!done) {
      const Bytes piece = l.drain(50);
      into.insert(into.end(), piece.begin(), piece.end());
    }
    const Bytes rest = l.drain(100);
    into.insert(into.end(), rest.begin(), rest.end());
  };
  std::thread readA(reader, std::cref(first), std::ref(gotA));
  std::thread readB(reader, std::cref(second), std::ref(gotB));
  std::atomic<int> failures{0};
  std::vector<std::thread> senders;
  for (int t = 0; t < 4; ++t) {
    senders.emplace_back([&, t] {
      TavroPos_Printer* p = t < 2 ? a : b;
      for (int r = 0; r < kReceipts; ++r)
        if (TavroPos_ImprimeTexto(p, line(t, r).c_str(), 0, 0, 0, 0) != 1 || lastError() != TAVROPOS_OK) ++failures;
    });
  }
  for (auto& s : senders) s.join();
  done = true;
  readA.join();
  readB.join();
  EXPECT_EQ(failures, 0);
  // Each stream is exactly its threads' frames, each whole, each thread's in its own order.
  auto check = [](const Bytes& stream, int t0, int t1) {
    size_t at = 0;
    int next[2] = {0, 0};
    while (at < stream.size()) {
      bool matched = false;
      for (int k = 0; k < 2 && !matched; ++k) {
        if (next[k] == kReceipts) continue;
        const Bytes frame = textFrame(line(k == 0 ? t0 : t1, next[k]));
        if (stream.size() - at >= frame.size() && std::equal(frame.begin(), frame.end(), stream.begin() + at)) {
          at += frame.size();
          ++next[k];
          matched = true;
        }
      }
      if (!matched) return testing::AssertionFailure() << "no whole receipt at byte " << at;
    }
    if (next[0] != kReceipts || next[1] != kReceipts) return testing::AssertionFailure() << "receipts missing";
    return testing::AssertionSuccess();
  };
  EXPECT_TRUE(check(gotA, 0, 1));
  EXPECT_TRUE(check(gotB, 2, 3));
  EXPECT_EQ(TavroPos_Close(a), 1);
  EXPECT_EQ(TavroPos_Close(b), 1);
}

// A printer that stops reading mid-frame holds up its own handle only: the other prints on, at full speed,
// and the flat exports' connection too.
TEST(Handles, StalledPrinterHoldsUpOnlyItsOwnHandle) {
  tavrotest::Listener stalled("127.0.140.4", 9100, 4096);
  tavrotest::Listener running("127.0.140.5");
  tavrotest::Listener flat("127.0.140.6");
  TavroPos_Printer* s = TavroPos_Open("127.0.140.4", 0);
  ASSERT_TRUE(stalled.accept());
  TavroPos_Printer* r = TavroPos_Open("127.0.140.5", 0);
  ASSERT_TRUE(running.accept());
  ASSERT_EQ(_AbreSocket("127.0.140.6", 0), 1);
  ASSERT_TRUE(flat.accept());
  // The stalled printer's sender fills it until a write waits out its bound (2000 ms for 1000 bytes).
  std::atomic<int32_t> stalledResult{-1};
  std::atomic<int64_t> callStartedMs{0};
  const auto origin = std::chrono::steady_clock::now();
  const std::string text(1000, 'S');
  std::thread stallSender([&] {
    int32_t result = 1;
    for (int i = 0; i < 4000 && result == 1; ++i) {
      callStartedMs = tavrotest::millisecondsSince(origin);
      result = TavroPos_ImprimeTexto(s, text.c_str(), 0, 0, 0, 0);
    }
    stalledResult = result;
  });
  while (stalledResult == -1 && tavrotest::millisecondsSince(origin) - callStartedMs < 300)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(stalledResult, -1) << "the printer never stalled";
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(TavroPos_ImprimeTexto(r, line(9, i).c_str(), 0, 0, 0, 0), 1);
    ASSERT_EQ(_ImprimeTexto(line(8, i).c_str(), 0, 0, 0, 0), 1);
    ASSERT_EQ(running.read(textFrame(line(9, i)).size()), textFrame(line(9, i)));
    ASSERT_EQ(flat.read(textFrame(line(8, i)).size()), textFrame(line(8, i)));
  }
  // 100 round trips on loopback, well within what is left of the stalled write's bound.
  EXPECT_LT(tavrotest::millisecondsSince(start), 1000);
  EXPECT_EQ(stalledResult, -1) << "the stalled sender should still be waiting";
  stallSender.join();
  EXPECT_EQ(stalledResult, 0);
  EXPECT_EQ(TavroPos_Close(s), 1);
  EXPECT_EQ(TavroPos_Close(r), 1);
  EXPECT_EQ(_FechaSocket(), 1);
}

// A close while another thread is in a call on the same handle waits for that call, and later calls are refused.
TEST(Handles, CloseDuringACallOnTheSameHandle) {
  tavrotest::Listener stalled("127.0.140.7", 9100, 4096);
  TavroPos_Printer* p = TavroPos_Open("127.0.140.7", 0);
  ASSERT_TRUE(stalled.accept());
  const std::string text(1000, 'C');
  std::atomic<int> calls{0};
  std::thread sender([&] {
    while (TavroPos_ImprimeTexto(p, text.c_str(), 0, 0, 0, 0) == 1) ++calls;
    ++calls;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(TavroPos_Close(p), 1);
  sender.join();
  EXPECT_GE(calls, 1);
  EXPECT_EQ(TavroPos_ImprimeTexto(p, "x", 0, 0, 0, 0), 0);
  EXPECT_EQ(lastError(), TAVROPOS_E_UNKNOWN_PRINTER);
}

// A close ends the call in progress on the same handle instead of waiting out its bound: the call returns 0 with
// "closed while in progress", the close returns at once (the bounds here are a minute and ten minutes), and the
// calls that race it get that reason or "unknown printer", never "no connection".
TEST(Handles, CloseEndsTheCallInProgress) {
  tavrotest::Listener silent("127.0.140.8");
  tavrotest::Pty unread;
  unread.fillOutput();
  struct Case {
    const char* name;
    std::string target;
    std::function<int32_t(TavroPos_Printer*)> call;
  };
  const std::vector<uint8_t> job(TAVROPOS_WRITE_MAX, 'J');
  const Case cases[] = {
      {"confirmation on a silent peer", "127.0.140.8",
       [](TavroPos_Printer* p) { return TavroPos_Confirm(p, TAVROPOS_CONFIRM_TIMEOUT_MAX); }},
      {"status on a silent peer", "127.0.140.8",
       [](TavroPos_Printer* p) { return TavroPos_Le_Status(p) == 1 ? 0 : 1; }},
      {"write to a line nobody reads", unread.path(),
       [&job](TavroPos_Printer* p) { return TavroPos_Write(p, job.data(), static_cast<int32_t>(job.size())); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TavroPos_Printer* p = TavroPos_Open(c.target.c_str(), 0);
    ASSERT_NE(p, nullptr);
    if (c.target == "127.0.140.8") {
      ASSERT_TRUE(silent.accept());
    }
    std::atomic<int32_t> result{-1};
    std::atomic<int32_t> code{-1};
    std::thread call([&] {
      result = c.call(p);
      code = lastError();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(result, -1) << "the call did not wait";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(TavroPos_Close(p), 1);
    const int64_t closeTook = tavrotest::millisecondsSince(start);
    call.join();
    EXPECT_LT(closeTook, 500) << "the close waited for the call's bound";
    EXPECT_EQ(result, 0);
    EXPECT_EQ(code, TAVROPOS_E_CLOSED);
  }
  // Bounds beyond the documented ones are refused.
  TavroPos_Printer* p = TavroPos_Open("127.0.140.8", 0);
  ASSERT_TRUE(silent.accept());
  EXPECT_EQ(TavroPos_Confirm(p, TAVROPOS_CONFIRM_TIMEOUT_MAX + 1), 0);
  EXPECT_EQ(lastError(), TAVROPOS_E_ARGUMENT);
  const std::vector<uint8_t> tooLong(TAVROPOS_WRITE_MAX + 1, 'J');
  EXPECT_EQ(TavroPos_Write(p, tooLong.data(), static_cast<int32_t>(tooLong.size())), 0);
  EXPECT_EQ(lastError(), TAVROPOS_E_ARGUMENT);
  EXPECT_EQ(TavroPos_Close(p), 1);
}

// Calls racing a close on capture files: each gets done, "closed while in progress" or "unknown printer".
TEST(Handles, CallsRacingACloseHaveAReasonOfTheClose) {
  const CaptureFiles files(1, "tavropos-race");
  std::atomic<int> other{0};
  for (int round = 0; round < 200; ++round) {
    TavroPos_Printer* p = TavroPos_Open(files.targets[0].c_str(), 0);
    ASSERT_NE(p, nullptr);
    std::atomic<bool> go{false};
    std::thread caller([&] {
      while (!go) std::this_thread::yield();
      for (int i = 0; i < 200; ++i) {
        if (TavroPos_AcionaGuilhotina(p) == 1) continue;
        const int32_t code = lastError();
        if (code != TAVROPOS_E_CLOSED && code != TAVROPOS_E_UNKNOWN_PRINTER) ++other;
      }
    });
    go = true;
    std::this_thread::yield();
    EXPECT_EQ(TavroPos_Close(p), 1);
    caller.join();
  }
  EXPECT_EQ(other, 0);
}

// Every kind of call on a thread of 16 KiB, the smallest POSIX thread: the longest text twin in Greek (a table
// switch, every letter converted), a QR code twin, a confirmation and a status call on a capture file. Sanitizers
// make frames many times larger, so their builds skip it (the build defines TAVROPOS_SANITIZED for them).
TEST(Handles, CallsRunOnASixteenKibibyteThread) {
#if defined(TAVROPOS_SANITIZED)
  GTEST_SKIP() << "a sanitizer's frames do not fit a 16 KiB stack";
#else
  const CaptureFiles files(1, "tavropos-stack");
  struct Job {
    TavroPos_Printer* printer;
    std::string greek;
    std::string qr;
    int32_t results[4] = {-1, -1, -1, -1};
  } job{TavroPos_Open(files.targets[0].c_str(), 0), {}, std::string(4000, 'Q')};
  ASSERT_NE(job.printer, nullptr);
  for (int i = 0; i < 4000; ++i) job.greek += "\u03B1";
  pthread_attr_t attributes;
  ASSERT_EQ(::pthread_attr_init(&attributes), 0);
  ASSERT_EQ(::pthread_attr_setstacksize(&attributes, 16384), 0);
  pthread_t thread;
  ASSERT_EQ(::pthread_create(
                &thread, &attributes,
                [](void* argument) -> void* {
                  Job& j = *static_cast<Job*>(argument);
                  j.results[0] = TavroPos_ImprimeTexto(j.printer, j.greek.c_str(), 0, 0, 0, 0);
                  j.results[1] = TavroPos_ImprimeQRCODE_M1(j.printer, 0, 2, 4, 1, j.qr.c_str());
                  j.results[2] = TavroPos_Confirm(j.printer, 10);
                  j.results[3] = TavroPos_Le_Status(j.printer);
                  return nullptr;
                },
                &job),
            0);
  ASSERT_EQ(::pthread_join(thread, nullptr), 0);
  ::pthread_attr_destroy(&attributes);
  EXPECT_EQ(job.results[0], 1);
  EXPECT_EQ(job.results[1], 1);
  EXPECT_EQ(job.results[2], 0);
  EXPECT_EQ(job.results[3], TAVROPOS_STATUS_NONE);
  EXPECT_EQ(TavroPos_Close(job.printer), 1);
#endif
}

}  // namespace
