// SPDX-License-Identifier: MIT
// tavropos-sim as a program on loopback (127.0.171.x): what each receipt is listed with, and the faults as a
// CI suite stages them (fired, logged, cleared).
#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "support/ApiPrinter.h"
#include "support/EventStream.h"
#include "support/SimProcess.h"
#include "support/Sockets.h"

using nlohmann::json;
using tavrotest::connectTo;
using tavrotest::replies;
using tavrotest::sendAll;
using namespace std::chrono_literals;
using namespace std::string_literals;

namespace {

struct Printer : tavrotest::ApiPrinter {
  explicit Printer(const std::string& address, std::vector<std::string> extra = {})
      : ApiPrinter(address, std::move(extra)) {
    api.set_connection_timeout(2);
    api.set_read_timeout(5);
  }
  json call(const std::string& method, const std::string& path, const std::string& body = "", int want = 200) {
    httplib::Result r = method == "GET"    ? api.Get(path.c_str())
                        : method == "POST" ? api.Post(path.c_str(), body, "application/json")
                        : method == "PUT"  ? api.Put(path.c_str(), body, "application/json")
                                           : api.Delete(path.c_str());
    EXPECT_TRUE(r) << method << " " << path;
    if (!r) return json();
    EXPECT_EQ(r->status, want) << method << " " << path << ": " << r->body;
    return json::parse(r->body, nullptr, false);
  }
  // Sends `job` on a connection of its own and closes it.
  void print(const std::string& job) {
    const int fd = connectTo(ip);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(sendAll(fd, job));
    ::close(fd);
  }
  json receipts(size_t want) {
    json list;
    for (int i = 0; i < 200 && list.size() < want; ++i, std::this_thread::sleep_for(10ms))
      list = call("GET", "/api/receipts")["receipts"];
    return list;
  }
  bool ready() { return call("GET", "/api/state")["ready"] == true; }
};

}  // namespace

// Each receipt is listed with the bytes of the job that made it, whether a cut or the job's end ended it.
TEST(Receipts, EachIsListedWithTheBytesThatMadeIt) {
  Printer p("127.0.171.1");
  ASSERT_TRUE(p.sim.waitReady()) << p.sim.log();
  const std::string cutOne = "hello\n\x1dV\x00"s, tail = "and the rest\n"s, uncut = "hello\n"s;
  p.print(cutOne + tail);
  ASSERT_TRUE(p.sim.waitReceipt(2)) << p.sim.log();
  p.print(uncut);
  ASSERT_TRUE(p.sim.waitReceipt(3)) << p.sim.log();
  const json list = p.receipts(3);
  ASSERT_EQ(list.size(), 3u) << list;
  EXPECT_EQ(list[0]["bytes"], cutOne.size());
  EXPECT_EQ(list[1]["bytes"], tail.size());  // the job's end, not a cut, ended it
  EXPECT_EQ(list[2]["bytes"], uncut.size());
  EXPECT_EQ(p.sim.transcript(3), "hello\n[end of job without cut]\n");
  EXPECT_EQ(p.sim.stop(), 0);
}

// A timed paper-out or cover-open fault that has fired is undone when the faults are cleared, at once; the
// printer prints again. The POST answers that it fired, and the log says when each fault fires and ends.
TEST(Faults, ClearingUndoesWhatATimedFaultChanged) {
  for (const std::string kind : {"paper-out", "cover-open"}) {
    SCOPED_TRACE(kind);
    Printer p("127.0.171.2");
    ASSERT_TRUE(p.sim.waitReady()) << p.sim.log();
    const json set = p.call("POST", "/api/faults", R"({"fault":")" + kind + R"(","ms":60000})", 201);
    EXPECT_EQ(set["fired"], 1) << set;
    EXPECT_FALSE(p.ready());
    EXPECT_TRUE(p.sim.waitForLine("fault fired: " + kind, 2s)) << p.sim.log();
    p.call("DELETE", "/api/faults");
    EXPECT_TRUE(p.ready());
    EXPECT_TRUE(p.sim.waitForLine("fault ended: " + kind, 2s)) << p.sim.log();
    p.print("after the clear\n\x1dV\x00"s);
    ASSERT_TRUE(p.sim.waitReceipt(1)) << p.sim.log();
    EXPECT_EQ(p.sim.transcript(1), "after the clear\n[cut full]\n");
    EXPECT_EQ(p.sim.stop(), 0);
  }
}

// A fault counted in receipts fires when its receipt is cut, a stall when its byte comes: each says so in the
// log; a timed one ends by itself.
TEST(Faults, TheLogSaysWhenEachFires) {
  Printer p("127.0.171.3", {"--fault", "stall:afterBytes=4,ms=100"});
  ASSERT_TRUE(p.sim.waitReady()) << p.sim.log();
  p.call("POST", "/api/faults", R"({"fault":"cover-open","afterReceipts":1,"ms":200})", 201);
  p.print("one\n\x1dV\x00"s);
  EXPECT_TRUE(p.sim.waitForLine("fault fired: stall after 4 bytes for 100 ms", 3s)) << p.sim.log();
  EXPECT_TRUE(p.sim.waitForLine("fault fired: cover-open after 1 receipts for 200 ms: cover open", 3s)) << p.sim.log();
  EXPECT_TRUE(p.sim.waitForLine("fault ended: cover-open", 3s)) << p.sim.log();
  EXPECT_TRUE(p.ready());
  EXPECT_EQ(p.sim.stop(), 0);
}

// A fault set while a client is connected and quiet fires before the client's next bytes are read, as one set
// before they came: a stall reads none of them (no reply, nothing printed) until it ends; a hang-up prints none.
TEST(Faults, ASetFaultStrikesTheNextBytesOfAConnectedClient) {
  Printer p("127.0.171.14");
  ASSERT_TRUE(p.sim.waitReady()) << p.sim.log();
  const int fd = connectTo(p.ip);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(sendAll(fd, "first\n\x1dV\x00\x10\x04\x01"s));
  EXPECT_EQ(replies(fd, 1, 2000), "\x16"s);  // all of it read
  p.call("POST", "/api/faults", R"({"fault":"stall","afterBytes":0,"ms":1500})", 201);
  ASSERT_TRUE(sendAll(fd, "second\n\x1dV\x00\x10\x04\x01"s));
  EXPECT_EQ(replies(fd, 1, 600), "") << "read while the stall was set";
  EXPECT_EQ(p.sim.receiptCount(), 1);
  EXPECT_EQ(replies(fd, 1, 3000), "\x16"s);  // read once the stall ended
  ASSERT_TRUE(p.sim.waitReceipt(2)) << p.sim.log();
  p.call("POST", "/api/faults", R"({"fault":"hang-up","afterBytes":0})", 201);
  ASSERT_TRUE(sendAll(fd, "third\n\x1dV\x00"s));
  char c = 0;
  pollfd pf{fd, POLLIN, 0};
  ASSERT_EQ(::poll(&pf, 1, 2000), 1);
  EXPECT_EQ(::recv(fd, &c, 1, 0), 0);  // hung up
  ::close(fd);
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(p.sim.receiptCount(), 2) << p.sim.log();
  EXPECT_EQ(p.sim.stop(), 0);
}

namespace {

const std::string kEot4 = "\x10\x04\x04"s;
// GS ( H fn 48: the process ID request for `id`, and the printer's reply to it.
std::string processIdRequest(const std::string& id) { return "\x1d(H\x06\x00\x30\x30"s + id; }
std::string processIdReply(const std::string& id) { return "\x37\x22"s + id + '\0'; }

// The paper comes back (or the cover shuts, or the printer goes online) through the control API.
void ready(Printer& p) { p.call("PUT", "/api/state", R"({"paper":"ok","cover":"closed","offline":false})"); }

}  // namespace

// Not ready, the printer reads what comes into its receive buffer, answers real-time requests all the while,
// stops reading once the buffer is full, and prints everything, in order, once it is ready again.
TEST(ReceiveBuffer, HoldsWhatComesWhileNotReadyAndPrintsItWhenReady) {
  Printer p("127.0.171.4", {"--paper-out", "--buffer", "1K"});
  ASSERT_TRUE(p.sim.waitReady()) << p.sim.log();
  const int fd = connectTo(p.ip);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(sendAll(fd, "first\n"s + kEot4));
  EXPECT_EQ(replies(fd, 1, 2000), "\x7e"s);  // paper out, answered on arrival
  std::string lines, expected = "first\n";
  for (int i = 0; i < 3000; ++i) lines += "line " + std::to_string(i) + "\n";
  expected += lines + "[cut full]\n";
  std::thread writer([&] { sendAll(fd, lines + "\x1dV\x00"s); });
  EXPECT_TRUE(p.sim.waitForLine("receive buffer full (1024 bytes) while not ready", 5s)) << p.sim.log();
  EXPECT_EQ(p.sim.receiptCount(), 0);
  ready(p);
  writer.join();
  ASSERT_TRUE(p.sim.waitReceipt(1)) << p.sim.log();
  EXPECT_EQ(p.sim.transcript(1), expected);
  ::close(fd);
  EXPECT_EQ(p.sim.stop(), 0);
}

// A connection after one whose held job waits for paper is read on and answered while the buffer has room:
// its automatic status block, then DLE EOT 2 sent later (paper out: 32), on each of two connections after the
// first; and every job prints, in order, with its process ID told, once the paper is back.
TEST(ReceiveBuffer, ALaterConnectionIsAnsweredWhileAnEarlierJobIsHeld) {
  Printer p("127.0.171.13", {"--paper-out"});
  ASSERT_TRUE(p.sim.waitReady()) << p.sim.log();
  const auto job = [](const std::string& text, const std::string& id) {
    return "\x1b@"s + text + "\n\x1dV\x00"s + "\x1d\x61\x0f"s + "\x1d(H\x06\x00\x30\x30"s + id;
  };
  int first = connectTo(p.ip);
  ASSERT_GE(first, 0);
  ASSERT_TRUE(sendAll(first, job("one", "   !")));
  EXPECT_EQ(replies(first, 4, 2000), "\x1c\x00\x0f\x00"s);  // the block: paper out
  ::close(first);
  int later[2] = {-1, -1};
  const char* ids[2] = {"   \"", "   #"};
  for (int i = 0; i < 2; ++i) {
    later[i] = connectTo(p.ip);
    ASSERT_GE(later[i], 0);
    ASSERT_TRUE(sendAll(later[i], job(i == 0 ? "two" : "three", ids[i])));
    std::this_thread::sleep_for(300ms);
    if (i == 1) break;  // the second waits in line behind the first, which is still open
    EXPECT_EQ(replies(later[i], 4, 2000), "\x1c\x00\x0f\x00"s) << p.sim.log();
    ASSERT_TRUE(sendAll(later[i], "\x10\x04\x02"s));
    EXPECT_EQ(replies(later[i], 1, 1000), "\x32"s) << "DLE EOT 2 unanswered\n" << p.sim.log();
    ::close(later[i]);
  }
  ASSERT_TRUE(sendAll(later[1], "\x10\x04\x02"s));
  EXPECT_EQ(replies(later[1], 5, 2000), "\x1c\x00\x0f\x00\x32"s) << p.sim.log();
  EXPECT_EQ(p.sim.receiptCount(), 0);
  ready(p);
  ASSERT_TRUE(p.sim.waitReceipt(3)) << p.sim.log();
  EXPECT_EQ(p.sim.transcript(1), "one\n[cut full]\n");
  EXPECT_EQ(p.sim.transcript(2), "two\n[cut full]\n");
  EXPECT_EQ(p.sim.transcript(3), "three\n[cut full]\n");
  // The open connection is told the last ID printed before it, then its own (after the blocks of the change).
  const std::string told = replies(later[1], 64, 1000);
  EXPECT_NE(told.find("\x37\x22   \"\x00"s), std::string::npos) << told;
  EXPECT_NE(told.find("\x37\x22   #\x00"s), std::string::npos) << told;
  ::close(later[1]);
  EXPECT_EQ(p.sim.stop(), 0);
}

// The paper runs out at a line inside a receipt: the part printed is a receipt marked unfinished, the rest
// waits and prints, from the next line, once the paper is back.
TEST(ReceiveBuffer, PaperOutAtALineResumesFromTheNextLine) {
  Printer p("127.0.171.5", {"--fault", "paper-out:afterLines=2"});
  ASSERT_TRUE(p.sim.waitReady()) << p.sim.log();
  const int fd = connectTo(p.ip);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(sendAll(fd, "one\ntwo\nthree\nfour\n\x1dV\x00"s));
  ASSERT_TRUE(p.sim.waitReceipt(1)) << p.sim.log();
  EXPECT_EQ(p.sim.transcript(1), "one\ntwo\n[unfinished: printing stopped: paper out]\n");
  ASSERT_TRUE(sendAll(fd, kEot4));
  EXPECT_EQ(replies(fd, 1, 2000), "\x7e"s);
  EXPECT_FALSE(p.ready());
  ready(p);
  ASSERT_TRUE(p.sim.waitReceipt(2)) << p.sim.log();
  EXPECT_EQ(p.sim.transcript(2), "three\nfour\n[cut full]\n");
  const json list = p.receipts(2);
  ASSERT_EQ(list.size(), 2u) << list;
  EXPECT_EQ(list[0]["unfinished"], true);
  EXPECT_EQ(list[1]["unfinished"], false);
  ::close(fd);
  EXPECT_EQ(p.sim.stop(), 0);
}

// DLE ENQ 1 recovers from the error and prints on; DLE ENQ 2 clears the buffers and recovers; DLE DC4 8
// clears the buffers and leaves the state as it is. What they drop is logged and in the transcript.
TEST(Recovery, EachCommandRecoversOrDropsWhatItSays) {
  struct Case {
    const char* name;
    const char* start;       // the state the printer starts in
    std::string command;     // sent after "before\n", before "kept\n"
    bool recovers;           // ready after the command
    const char* transcript;  // of the receipt, once ready
  };
  const Case cases[] = {
      {"DLE ENQ 1", "--offline", "\x10\x05\x01"s, true, "before\nkept\n[cut full]\n"},
      {"DLE ENQ 2", "--offline", "\x10\x05\x02"s, true, "[recovery] DLE ENQ 2: buffers cleared"},
      {"DLE DC4 8", "--paper-out", "\x10\x14\x08\x01\x03\x14\x01\x06\x02\x08"s, false,
       "[recovery] DLE DC4 8: buffers cleared"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Printer p("127.0.171.6", {c.start});
    ASSERT_TRUE(p.sim.waitReady()) << p.sim.log();
    const int fd = connectTo(p.ip);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(sendAll(fd, "before\n"s));
    std::this_thread::sleep_for(100ms);  // read, and held, before the command comes
    ASSERT_TRUE(sendAll(fd, c.command + "kept\n\x1dV\x00"s));
    if (c.recovers) {
      for (int i = 0; i < 100 && !p.ready(); ++i) std::this_thread::sleep_for(10ms);
      EXPECT_TRUE(p.ready());
    } else {
      EXPECT_TRUE(p.sim.waitForLine("DLE DC4 8: buffers cleared", 2s)) << p.sim.log();
      EXPECT_FALSE(p.ready());
      ready(p);
    }
    ASSERT_TRUE(p.sim.waitReceipt(1)) << p.sim.log();
    const std::string text = p.sim.transcript(1);
    EXPECT_EQ(text.find(c.transcript), 0u) << text;
    if (!c.recovers || std::string(c.name) == "DLE ENQ 2") {
      EXPECT_EQ(text.find("before"), std::string::npos) << text;
      EXPECT_NE(text.find("kept\n[cut full]\n"), std::string::npos) << text;
      EXPECT_TRUE(p.sim.waitForLine(std::string(c.name) + ": buffers cleared", 2s)) << p.sim.log();
    }
    ::close(fd);
    EXPECT_EQ(p.sim.stop(), 0);
  }
}

// GS ( H fn 48 is answered 37 22 d1 d2 d3 d4 00 once what came before it has printed: with a printing speed,
// well after a real-time request sent behind it; while the printer holds, only once it has printed. A bad
// request is not answered.
TEST(ProcessId, AnsweredOnceWhatCameBeforeItHasPrinted) {
  Printer p("127.0.171.7", {"--speed", "50"});
  ASSERT_TRUE(p.sim.waitReady()) << p.sim.log();
  const int fd = connectTo(p.ip);
  ASSERT_GE(fd, 0);
  // 10 lines of 30 dots: 300 dots, 37.5 mm of paper, 0.75 s at 50 mm/s.
  std::string job;
  for (int i = 0; i < 10; ++i) job += "line\n";
  const auto sent = std::chrono::steady_clock::now();
  ASSERT_TRUE(sendAll(fd, job + processIdRequest("J001") + kEot4));
  EXPECT_EQ(replies(fd, 1, 2000), "\x12"s);  // DLE EOT first, as it arrives
  EXPECT_EQ(replies(fd, 7, 5000), processIdReply("J001"));
  EXPECT_GE(std::chrono::steady_clock::now() - sent, 600ms);
  // Not a printable ID byte: no reply, a diagnostic.
  ASSERT_TRUE(sendAll(fd, processIdRequest("J\x1f"s + "02") + "\x10\x04\x01"s));
  EXPECT_EQ(replies(fd, 8, 1000), "\x16"s);
  ::close(fd);
  ASSERT_TRUE(p.sim.waitReceipt(1)) << p.sim.log();
  const std::string text = p.sim.transcript(1);
  EXPECT_NE(text.find("[process-id] process ID \"J001\" reached\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[diagnostic]"), std::string::npos) << text;
  EXPECT_EQ(p.sim.stop(), 0);
}

// A reply the link could not take is kept: the next connection's first request is answered first with the
// last ID printed before it, so a host that reconnects learns which job printed last. While the printer holds,
// the reply waits for the paper; a power cycle forgets the last ID.
TEST(ProcessId, TheLastIdPrintedIsToldToTheNextConnection) {
  Printer p("127.0.171.8", {"--paper-out"});
  ASSERT_TRUE(p.sim.waitReady()) << p.sim.log();
  int fd = connectTo(p.ip);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(sendAll(fd, "held\n"s + processIdRequest("K001")));
  EXPECT_EQ(replies(fd, 7, 300), "");  // not printed yet
  ::close(fd);                         // the link goes before the ID is reached
  std::this_thread::sleep_for(100ms);
  ready(p);
  ASSERT_TRUE(p.sim.waitForLine("process ID \"K001\" kept: the link is gone", 3s)) << p.sim.log();
  fd = connectTo(p.ip);
  ASSERT_TRUE(sendAll(fd, processIdRequest("K002")));
  EXPECT_EQ(replies(fd, 14, 2000), processIdReply("K001") + processIdReply("K002"));
  ASSERT_TRUE(sendAll(fd, processIdRequest("K003")));  // told once per connection
  EXPECT_EQ(replies(fd, 7, 2000), processIdReply("K003"));
  ::close(fd);
  // After a power cycle the printer knows no earlier ID.
  p.call("POST", "/api/faults", R"({"fault":"power-cycle","afterBytes":0,"ms":200})", 201);
  fd = connectTo(p.ip);
  ASSERT_GE(fd, 0);
  sendAll(fd, "x");
  ASSERT_TRUE(p.sim.waitForLine("power on: answering again", 3s)) << p.sim.log();
  ::close(fd);
  fd = connectTo(p.ip);
  ASSERT_TRUE(sendAll(fd, processIdRequest("K004")));
  EXPECT_EQ(replies(fd, 14, 1000), processIdReply("K004"));
  ::close(fd);
  EXPECT_EQ(p.sim.stop(), 0);
}

// Automatic status blocks, real-time replies and process ID replies interleave on one connection and are
// told apart by their first byte: a block has bits 0, 1 and 7 clear and bit 4 set, DLE EOT has bits 1 and 4
// set, a process ID reply is 37 22.
TEST(ProcessId, RepliesAreToldApartFromStatusBlocks) {
  Printer p("127.0.171.9");
  ASSERT_TRUE(p.sim.waitReady()) << p.sim.log();
  const int fd = connectTo(p.ip);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(sendAll(fd, "\x1d\x61\xff"s + "text\n" + processIdRequest("ABCD") + kEot4));
  std::string got = replies(fd, 4 + 7 + 1, 2000);
  p.call("PUT", "/api/state", R"({"cover":"open"})");
  got += replies(fd, 4, 2000);
  std::vector<std::string> kinds;
  for (size_t i = 0; i < got.size();) {
    const auto b = static_cast<uint8_t>(got[i]);
    if (b == 0x37 && i + 7 <= got.size()) {
      kinds.push_back("id " + got.substr(i + 2, 4));
      i += 7;
    } else if ((b & 0x93) == 0x10 && i + 4 <= got.size()) {
      kinds.push_back("block " + got.substr(i, 4));
      i += 4;
    } else if ((b & 0x93) == 0x12) {
      kinds.push_back("status");
      i += 1;
    } else {
      kinds.push_back("unknown");
      break;
    }
  }
  // The block comes at once, DLE EOT on arrival, the ID once its line printed (at once here), the block on
  // the change; the order of the first three is the printer's, so only the set is compared.
  ASSERT_EQ(kinds.size(), 4u) << testing::PrintToString(kinds);
  EXPECT_EQ(kinds[0], "block \x14\x00\x00\x00"s);  // online, drawer shut
  EXPECT_EQ(kinds[3], "block \x3c\x00\x00\x00"s);  // not ready, cover open
  EXPECT_TRUE((kinds[1] == "status" && kinds[2] == "id ABCD") || (kinds[1] == "id ABCD" && kinds[2] == "status"))
      << testing::PrintToString(kinds);
  ::close(fd);
  EXPECT_EQ(p.sim.stop(), 0);
}

// A power cycle at a line: what printed is an unfinished receipt, the rest and the buffer are lost, the
// connection is reset and so is a client waiting in line with its whole receipt sent; while the power is off
// nothing answers (a connection is refused, as by a printer without power, so a host cannot take a send into
// the kernel's buffers for a print); after `ms` the printer answers again.
TEST(PowerCycle, LosesTheBufferResetsConnectionsAndAnswersAgain) {
  Printer p("127.0.171.10", {"--fault", "power-cycle:afterLines=2,ms=1500"});
  ASSERT_TRUE(p.sim.waitReady()) << p.sim.log();
  int fd = connectTo(p.ip);
  ASSERT_GE(fd, 0);
  const int waiting = connectTo(p.ip);  // in line behind the first
  ASSERT_GE(waiting, 0);
  ASSERT_TRUE(sendAll(waiting, "waiting\n\x1dV\x00"s));
  ASSERT_TRUE(sendAll(fd, "one\ntwo\nthree\n\x1dV\x00"s));
  ASSERT_TRUE(p.sim.waitReceipt(1)) << p.sim.log();
  EXPECT_EQ(p.sim.transcript(1), "one\ntwo\n[unfinished: printing stopped: power off]\n");
  char c = 0;
  for (const int reset : {fd, waiting}) {
    pollfd pf{reset, POLLIN, 0};
    ASSERT_EQ(::poll(&pf, 1, 2000), 1);
    EXPECT_LT(::recv(reset, &c, 1, 0), 0);
    EXPECT_EQ(errno, ECONNRESET);
    ::close(reset);
  }
  errno = 0;
  fd = connectTo(p.ip);
  EXPECT_LT(fd, 0) << "accepted while the power is off";
  EXPECT_EQ(errno, ECONNREFUSED);
  if (fd >= 0) ::close(fd);
  ASSERT_TRUE(p.sim.waitForLine("power on: answering again", 3s)) << p.sim.log();
  fd = connectTo(p.ip);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(sendAll(fd, "\x10\x04\x01"s + "after\n\x1dV\x00"s));
  EXPECT_EQ(replies(fd, 1, 2000), "\x16"s);
  ::close(fd);
  ASSERT_TRUE(p.sim.waitReceipt(2)) << p.sim.log();
  EXPECT_EQ(p.sim.transcript(2), "after\n[cut full]\n");
  EXPECT_EQ(p.sim.receiptCount(), 2);  // "three" and "waiting" never printed
  EXPECT_EQ(p.sim.stop(), 0);
}

// The control API's event stream tells of process IDs, automatic status blocks and what a clear dropped.
TEST(ProcessId, ReachedIdsBlocksAndClearsAreEvents) {
  Printer p("127.0.171.11");
  ASSERT_TRUE(p.sim.waitReady()) << p.sim.log();
  tavrotest::EventStream events(p.ip);
  const auto seen = [&](const std::string& part) { return events.seen(part); };
  ASSERT_TRUE(seen("event: state")) << events.text();
  const int fd = connectTo(p.ip);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(sendAll(fd, "\x1d\x61\xff"s + "x\n" + processIdRequest("E001")));
  EXPECT_EQ(replies(fd, 11, 2000).size(), 11u);
  ASSERT_TRUE(sendAll(fd, "\x10\x05\x02"s));
  EXPECT_TRUE(seen("event: automatic-status\ndata: {\"endpoint\":\"tcp\"")) << events.text();
  EXPECT_TRUE(seen("status block 14 00 00 00")) << events.text();
  EXPECT_TRUE(seen("event: process-id\n")) << events.text();
  EXPECT_TRUE(seen("process ID \\\"E001\\\" answered")) << events.text();
  EXPECT_TRUE(seen("event: recovery\n")) << events.text();
  EXPECT_TRUE(seen("DLE ENQ 2: buffers cleared")) << events.text();
  ::close(fd);
  events.stopAtNext();
  EXPECT_EQ(p.sim.stop(), 0);
}

// The serial line holds alike: what comes while the paper is out waits, status is answered on arrival, and it
// prints once the paper is back.
TEST(ReceiveBuffer, TheSerialLineHoldsToo) {
  tavrotest::SimProcess sim({"--listen", "127.0.171.12:9100", "--paper-out"});
  ASSERT_TRUE(sim.waitReady()) << sim.log();
  const int fd = tavrotest::openSerial(sim.serialLink());
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(sendAll(fd, "over the line\n\x1dV\x00"s + kEot4));
  EXPECT_EQ(replies(fd, 1, 2000), "\x7e"s);
  ASSERT_TRUE(sim.waitForLine("serial: printing stopped (paper out)", 2s)) << sim.log();
  EXPECT_EQ(sim.receiptCount(), 0);
  httplib::Client api("127.0.171.12", 9180);
  auto ok = api.Put("/api/state", R"({"paper":"ok"})", "application/json");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200);
  ASSERT_TRUE(sim.waitReceipt(1)) << sim.log();
  EXPECT_EQ(sim.transcript(1), "over the line\n[cut full]\n");
  ::close(fd);
  EXPECT_EQ(sim.stop(), 0);
}
