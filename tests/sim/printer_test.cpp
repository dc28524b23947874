// SPDX-License-Identifier: MIT
// tavropos-sim as a program on loopback (127.0.171.x): what each receipt is listed with, and the faults as a
// CI suite stages them (fired, logged, cleared).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "support/ApiPrinter.h"
#include "support/SimProcess.h"
#include "support/Sockets.h"

using nlohmann::json;
using simtest::connectTo;
using simtest::replies;
using simtest::sendAll;
using namespace std::chrono_literals;
using namespace std::string_literals;

namespace {

struct Printer : simtest::ApiPrinter {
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
