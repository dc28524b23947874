// SPDX-License-Identifier: MIT
// tavropos-sim's control API as a program on loopback (127.0.161.x): the state read and changed while it
// runs and seen at once on the wire, the receipts and their files, the event stream, the faults' table, the
// refusals (bad JSON, unknown fields, out-of-range values, a foreign Host or Origin), and the idle limit that
// drops a silent TCP client while another waits.
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>

#include <atomic>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "support/ApiPrinter.h"
#include "support/EventStream.h"
#include "support/SimProcess.h"
#include "support/Sockets.h"

using nlohmann::json;
using tavrotest::connectTo;
using tavrotest::readFile;
using tavrotest::refusalAtStart;
using tavrotest::replies;
using tavrotest::sendAll;
using tavrotest::SimProcess;
using namespace std::chrono_literals;
using namespace std::string_literals;

namespace {

const std::string kStatus1 = "\x10\x04\x01"s, kStatus4 = "\x10\x04\x04"s;

// One virtual printer on its own address, its API on port 9180 there.
struct Printer : tavrotest::ApiPrinter {
  Printer(const std::string& address, std::vector<std::string> extra = {}) : ApiPrinter(address, std::move(extra)) {
    api.set_connection_timeout(2);
    api.set_tcp_nodelay(true);
    api.set_read_timeout(5);
  }
  json get(const std::string& path) {
    auto r = api.Get(path.c_str());
    EXPECT_TRUE(r) << path;
    EXPECT_EQ(r ? r->status : 0, 200) << path << ": " << (r ? r->body : "");
    return r ? json::parse(r->body, nullptr, false) : json();
  }
  httplib::Result send(const std::string& method, const std::string& path, const std::string& body,
                       const httplib::Headers& headers = {}) {
    if (method == "PUT") return api.Put(path.c_str(), headers, body, "application/json");
    if (method == "POST") return api.Post(path.c_str(), headers, body, "application/json");
    return api.Delete(path.c_str(), headers, body, "application/json");
  }
  // The status byte the printer answers to DLE EOT n right now, on a connection of its own.
  int status(const std::string& request) {
    const int fd = connectTo(ip);
    if (fd < 0) return -1;
    sendAll(fd, request);
    const std::string r = replies(fd, 1, 2000);
    ::close(fd);
    return r.size() == 1 ? static_cast<uint8_t>(r[0]) : -1;
  }
};

}  // namespace

// Each change through the API is what DLE EOT answers next, on its own connection, at once; and the state
// reads back as set. A subset changes only what it names.
TEST(WebApi, StateChangesAreAnsweredByTheNextStatusRequest) {
  Printer p("127.0.161.1");
  ASSERT_TRUE(p.sim.waitReady()) << p.sim.log();
  EXPECT_NE(p.sim.log().find("page and control API on http://127.0.161.1:9180/"), std::string::npos) << p.sim.log();
  const json initial = p.get("/api/state");
  EXPECT_EQ(initial["paper"], "ok");
  EXPECT_EQ(initial["cover"], "closed");
  EXPECT_EQ(initial["offline"], false);
  EXPECT_EQ(initial["drawer"], "closed");
  EXPECT_EQ(p.status(kStatus1), 0x16);

  struct Case {
    const char* body;
    const char* paper;
    const char* cover;
    bool offline;
    const char* drawer;
    int eot1, eot4;
  };
  const Case cases[] = {
      {R"({"paper":"out"})", "out", "closed", false, "closed", 0x1E, 0x7E},
      {R"({"paper":"near-end"})", "near-end", "closed", false, "closed", 0x16, 0x1E},
      {R"({"paper":"ok","cover":"open"})", "ok", "open", false, "closed", 0x1E, 0x12},
      {R"({"cover":"closed","drawer":"open"})", "ok", "closed", false, "open", 0x12, 0x12},
      {R"({"offline":true})", "ok", "closed", true, "open", 0x1A, 0x12},
      {R"({"offline":false,"drawer":"closed"})", "ok", "closed", false, "closed", 0x16, 0x12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    auto r = p.send("PUT", "/api/state", c.body);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body;
    for (const json& s : {json::parse(r->body), p.get("/api/state")}) {
      EXPECT_EQ(s["paper"], c.paper);
      EXPECT_EQ(s["cover"], c.cover);
      EXPECT_EQ(s["offline"], c.offline);
      EXPECT_EQ(s["drawer"], c.drawer);
    }
    EXPECT_EQ(p.status(kStatus1), c.eot1);
    EXPECT_EQ(p.status(kStatus4), c.eot4);
  }
  EXPECT_EQ(p.sim.stop(), 0);
}

// As with the window's controls: a client that enabled automatic status is told, and a job sent while the
// printer is not ready prints nothing, not even once it is ready again.
TEST(WebApi, AStateChangeSendsAutomaticStatusAndRefusesJobs) {
  Printer p("127.0.161.2", {"--raw", "--when-not-ready", "discard"});
  ASSERT_TRUE(p.sim.waitReady()) << p.sim.log();
  const int fd = connectTo(p.ip);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(sendAll(fd, "\x1d\x61\xff"s));
  EXPECT_EQ(replies(fd, 4, 1000), "\x14\x00\x00\x00"s);
  ASSERT_EQ(p.send("PUT", "/api/state", R"({"cover":"open"})")->status, 200);
  EXPECT_EQ(replies(fd, 4, 1000), "\x3c\x00\x00\x00"s);
  ASSERT_TRUE(sendAll(fd, "Refused\n\x1dV\x00"s));
  ASSERT_TRUE(p.sim.waitForLine("printer not ready", 5s)) << p.sim.log();
  ASSERT_EQ(p.send("PUT", "/api/state", R"({"cover":"closed","paper":"out"})")->status, 200);
  // Two flags, two changes: the last block says paper out with the cover shut.
  std::string blocks = replies(fd, 8, 1000);
  ASSERT_GE(blocks.size(), 4u);
  EXPECT_EQ(blocks.substr(blocks.size() - 4), "\x1c\x00\x0f\x00"s);
  // Half a line sent while out of paper is not kept for the line that ends once the paper is back. The paper
  // sensor status, answered in order, shows that the printer has taken it in.
  ASSERT_TRUE(sendAll(fd, "Half a line, \x1dr\x01"s));
  EXPECT_EQ(replies(fd, 1, 1000), "\x0f"s);
  ASSERT_EQ(p.send("PUT", "/api/state", R"({"paper":"ok"})")->status, 200);
  EXPECT_EQ(replies(fd, 4, 1000), "\x14\x00\x00\x00"s);
  ASSERT_TRUE(sendAll(fd, "Printed\n\x1dV\x00"s));
  ASSERT_TRUE(p.sim.waitReceipt(1)) << p.sim.log();
  EXPECT_EQ(p.sim.transcript(1), "Printed\n[cut full]\n");
  ::close(fd);
  EXPECT_EQ(p.sim.stop(), 0);
  EXPECT_EQ(p.sim.receiptCount(), 1);
}

// Bad requests get a 400 that names the field, and change nothing.
TEST(WebApi, BadRequestsNameTheFieldAndChangeNothing) {
  Printer p("127.0.161.3");
  ASSERT_TRUE(p.sim.waitReady()) << p.sim.log();
  const json before = p.get("/api/state");
  struct Case {
    const char* method;
    const char* path;
    const char* body;
    const char* field;  // null: the body as a whole
  };
  const Case cases[] = {
      {"PUT", "/api/state", "{\"paper\": ", nullptr},
      {"PUT", "/api/state", "[1, 2]", nullptr},
      {"PUT", "/api/state", R"({"paper":"gone"})", "paper"},
      {"PUT", "/api/state", R"({"paper":1})", "paper"},
      {"PUT", "/api/state", R"({"cover":"ajar","paper":"out"})", "cover"},
      {"PUT", "/api/state", R"({"paper":"out","offline":"yes"})", "offline"},
      {"PUT", "/api/state", R"({"drawer":true})", "drawer"},
      {"PUT", "/api/state", R"({"paper":"out","colour":"red"})", "colour"},
      {"POST", "/api/faults", "not json", nullptr},
      {"POST", "/api/faults", R"({"afterBytes":1})", "fault"},
      {"POST", "/api/faults", R"({"fault":"fire"})", "fault"},
      {"POST", "/api/faults", R"({"fault":"stall","when":1})", "when"},
      {"POST", "/api/faults", R"({"fault":"stall","afterBytes":-1})", "afterBytes"},
      {"POST", "/api/faults", R"({"fault":"stall","afterBytes":1.5})", "afterBytes"},
      {"POST", "/api/faults", R"({"fault":"stall","afterBytes":"10"})", "afterBytes"},
      {"POST", "/api/faults", R"({"fault":"stall","afterBytes":2000000000000})", "afterBytes"},
      {"POST", "/api/faults", R"({"fault":"stall","ms":0})", "ms"},
      {"POST", "/api/faults", R"({"fault":"stall","ms":3600001})", "ms"},
      {"POST", "/api/faults", R"({"fault":"stall","afterReceipts":1})", "afterReceipts"},
      {"POST", "/api/faults", R"({"fault":"hang-up","ms":100})", "ms"},
      {"POST", "/api/faults", R"({"fault":"paper-out","afterBytes":1})", "afterBytes"},
      {"POST", "/api/faults", R"({"fault":"paper-out","afterReceipts":1000001})", "afterReceipts"},
      {"POST", "/api/faults", R"({"fault":"late-status"})", "ms"},
      {"POST", "/api/faults", R"({"fault":"reset","repeat":1})", "repeat"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path + " " + c.body);
    auto r = p.send(c.method, c.path, c.body);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400);
    const json e = json::parse(r->body, nullptr, false);
    ASSERT_TRUE(e.is_object()) << r->body;
    EXPECT_TRUE(e["error"].is_string());
    if (c.field)
      EXPECT_EQ(e["field"], c.field);
    else
      EXPECT_TRUE(e["field"].is_null()) << r->body;
  }
  EXPECT_EQ(p.get("/api/state"), before);
  EXPECT_EQ(p.get("/api/faults")["faults"].size(), 0u);
  // Too big a body is refused before it is read.
  auto big = p.send("PUT", "/api/state", std::string(20000, ' ') + "{}");
  ASSERT_TRUE(big);
  EXPECT_EQ(big->status, 413);
  EXPECT_EQ(p.status(kStatus1), 0x16);
  EXPECT_EQ(p.sim.stop(), 0);
}

// DNS rebinding and cross-site requests: a foreign Host is refused for every request, a foreign Origin for
// every change; GET never changes anything.
TEST(WebApi, RefusesAForeignHostOrOriginAndGetChangesNothing) {
  Printer p("127.0.161.4");
  ASSERT_TRUE(p.sim.waitReady()) << p.sim.log();
  const json before = p.get("/api/state");
  struct Case {
    const char* method;
    const char* path;
    httplib::Headers headers;
    int status;
  };
  const Case cases[] = {
      {"GET", "/api/state", {{"Host", "printer.example:9180"}}, 403},
      {"GET", "/", {{"Host", "127.0.161.4:9999"}}, 403},
      {"PUT", "/api/state", {{"Host", "attacker.example"}}, 403},
      {"PUT", "/api/state", {{"Origin", "http://attacker.example"}}, 403},
      {"PUT", "/api/state", {{"Origin", "http://localhost:9180"}}, 403},  // not the Host it came to
      {"POST", "/api/faults", {{"Origin", "null"}}, 403},
      {"DELETE", "/api/faults", {{"Origin", "http://127.0.161.4:9181"}}, 403},
      {"GET", "/api/state", {{"Host", "localhost:9180"}}, 200},
      {"GET", "/api/state", {{"Origin", "http://attacker.example"}}, 200},  // a read; no CORS header lets it out
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path);
    httplib::Result r =
        std::string(c.method) == "GET"
            ? p.api.Get(c.path, c.headers)
            : p.send(c.method, c.path,
                     std::string(c.path) == "/api/faults" ? R"({"fault":"reset"})" : R"({"paper":"out"})", c.headers);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status) << r->body;
    EXPECT_FALSE(r->has_header("Access-Control-Allow-Origin"));
    if (c.status == 403) {
      EXPECT_TRUE(json::parse(r->body, nullptr, false)["field"].is_string()) << r->body;
    }
  }
  // The page's own origin may change the state; GET with a body or a query changes nothing.
  EXPECT_EQ(p.api.Get("/api/state?paper=out", {{"Origin", "http://127.0.161.4:9180"}})->status, 200);
  EXPECT_EQ(p.get("/api/state"), before);
  EXPECT_EQ(p.get("/api/faults")["faults"].size(), 0u);
  auto own = p.send("PUT", "/api/state", R"({"paper":"out"})", {{"Origin", "http://127.0.161.4:9180"}});
  ASSERT_TRUE(own);
  EXPECT_EQ(own->status, 200);
  EXPECT_EQ(p.get("/api/state")["paper"], "out");
  EXPECT_EQ(p.sim.stop(), 0);
}

// The receipts of this run with their files; forgetting them leaves the files.
TEST(WebApi, ReceiptsAreListedWithTheirFilesAndForgotten) {
  Printer p("127.0.161.5", {"--raw"});
  ASSERT_TRUE(p.sim.waitReady()) << p.sim.log();
  EXPECT_EQ(p.get("/api/receipts")["receipts"].size(), 0u);
  const std::string first = "\x1b@Web receipt\n\x1dV\x00"s, second = "Unknown \x1b\x7f here\n\x1dV\x00"s;
  const int fd = connectTo(p.ip);
  ASSERT_TRUE(sendAll(fd, first + second));
  ::close(fd);
  ASSERT_TRUE(p.sim.waitReceipt(2)) << p.sim.log();
  json list;
  for (int i = 0; i < 100 && list.size() < 2; ++i, std::this_thread::sleep_for(20ms))
    list = p.get("/api/receipts")["receipts"];
  ASSERT_EQ(list.size(), 2u) << list;
  EXPECT_EQ(list[0]["number"], 1);
  EXPECT_EQ(list[0]["endpoint"], "tcp");
  EXPECT_EQ(list[0]["bytes"], first.size());
  EXPECT_EQ(list[0]["diagnostics"], 0);
  EXPECT_EQ(list[0]["png"], "/receipts/0001.png");
  EXPECT_EQ(list[0]["txt"], "/receipts/0001.txt");
  EXPECT_EQ(list[0]["bin"], "/receipts/0001.bin");
  EXPECT_TRUE(list[0]["time"].is_string());
  EXPECT_EQ(list[1]["number"], 2);
  EXPECT_EQ(list[1]["bytes"], second.size());
  EXPECT_GE(list[1]["diagnostics"], 1);

  auto png = p.api.Get("/receipts/0001.png");
  ASSERT_TRUE(png);
  EXPECT_EQ(png->get_header_value("Content-Type"), "image/png");
  EXPECT_EQ(png->body, readFile(p.sim.receiptPath(1, "png")));
  EXPECT_EQ(p.api.Get("/receipts/0001.txt")->body, p.sim.transcript(1));
  EXPECT_EQ(p.api.Get("/receipts/0002.bin")->body, second);
  for (const char* missing : {"/receipts/0009.png", "/receipts/../out/receipt-0001.png", "/receipts/0001.tmp"})
    EXPECT_EQ(p.api.Get(missing)->status, 404) << missing;

  // GET lists, DELETE forgets; the files stay and are still served.
  EXPECT_EQ(p.get("/api/receipts")["receipts"].size(), 2u);
  auto forget = p.send("DELETE", "/api/receipts", "");
  ASSERT_TRUE(forget);
  EXPECT_EQ(forget->status, 200);
  EXPECT_EQ(p.get("/api/receipts")["receipts"].size(), 0u);
  EXPECT_TRUE(std::filesystem::exists(p.sim.receiptPath(2, "png")));
  EXPECT_EQ(p.api.Get("/receipts/0002.txt")->status, 200);
  EXPECT_EQ(p.sim.stop(), 0);
}

// The receipts the folder removes to keep within --max-receipts leave the list: every receipt listed is
// still served.
TEST(WebApi, ReceiptsRemovedFromTheFolderLeaveTheList) {
  Printer p("127.0.161.14", {"--max-receipts", "2"});
  ASSERT_TRUE(p.sim.waitReady()) << p.sim.log();
  const int fd = connectTo(p.ip);
  ASSERT_TRUE(sendAll(fd, "One\n\x1dV\x00Two\n\x1dV\x00Three\n\x1dV\x00"s));
  ::close(fd);
  ASSERT_TRUE(p.sim.waitForLine("receipt 0001 removed", 10s)) << p.sim.log();
  json list;
  for (int i = 0; i < 100 && !(list.size() == 2 && list[1]["number"] == 3); ++i, std::this_thread::sleep_for(20ms))
    list = p.get("/api/receipts")["receipts"];
  ASSERT_EQ(list.size(), 2u) << list;
  EXPECT_EQ(list[0]["number"], 2);
  EXPECT_EQ(list[1]["number"], 3);
  for (const json& r : list)
    for (const char* file : {"png", "txt"}) {
      auto got = p.api.Get(r[file].get<std::string>());
      ASSERT_TRUE(got);
      EXPECT_EQ(got->status, 200) << r[file];
    }
  EXPECT_EQ(p.api.Get("/receipts/0001.png")->status, 404);
  EXPECT_EQ(p.sim.stop(), 0);
}

// The stream reports state changes, drawer pulses, beeps and receipts as they happen.
TEST(WebApi, TheEventStreamReportsWhatHappens) {
  Printer p("127.0.161.6");
  ASSERT_TRUE(p.sim.waitReady()) << p.sim.log();
  tavrotest::EventStream events(p.ip);
  auto seen = [&](const std::string& part) { return events.seen(part); };
  ASSERT_TRUE(seen("event: state\ndata: {")) << "the stream starts with the state";
  ASSERT_EQ(p.send("PUT", "/api/state", R"({"paper":"near-end"})")->status, 200);
  EXPECT_TRUE(seen("\"paper\":\"near-end\""));
  const int fd = connectTo(p.ip);
  ASSERT_TRUE(sendAll(fd, "Events\n\x1b\x70\x00\x19\x78\x1b\x42\x02\x03\x1dV\x00"s));
  ::close(fd);
  EXPECT_TRUE(seen("event: drawer\ndata: {\"endpoint\":\"tcp\""));
  EXPECT_TRUE(seen("event: beep\n"));
  EXPECT_TRUE(seen("event: receipt\n"));
  EXPECT_TRUE(seen("\"png\":\"/receipts/0001.png\""));
  ASSERT_EQ(p.send("POST", "/api/faults", R"({"fault":"reset","afterBytes":5})")->status, 201);
  EXPECT_TRUE(seen("event: faults\n"));
  // Sixteen streams at most from one origin (here: one client address without Origin): the reader's and fifteen
  // more; the next is refused at once, while a page of another origin has streams of its own, and the API answers.
  std::vector<int> streams;
  auto open = [&](const std::string& origin) {
    streams.push_back(connectTo(p.ip, 9180));
    sendAll(streams.back(), "GET /api/events HTTP/1.1\r\nHost: " + p.ip + ":9180\r\n" +
                                (origin.empty() ? "" : "Origin: " + origin + "\r\n") + "\r\n");
    return replies(streams.back(), 12, 2000);
  };
  int ok = 0;
  for (int i = 0; i < 15; ++i) ok += open("") == "HTTP/1.1 200";
  EXPECT_EQ(ok, 15);
  EXPECT_EQ(open(""), "HTTP/1.1 503");
  EXPECT_EQ(open("http://elsewhere.example"), "HTTP/1.1 200");
  for (int fd : streams) ::close(fd);
  EXPECT_EQ(p.get("/api/state")["paper"], "near-end");
  events.stopAtNext();
  ASSERT_EQ(p.send("PUT", "/api/state", R"({"paper":"ok"})")->status, 200);  // wakes the reader to end
  events.join();
  EXPECT_EQ(p.sim.stop(), 0);
}

// Faults set at start and through the API are listed, cleared, and a start-up fault that is wrong stops the
// program before it listens.
TEST(WebApi, FaultsAreListedAndCleared) {
  Printer p("127.0.161.7", {"--fault", "stall:afterBytes=100,ms=2000", "--fault", "paper-out:afterReceipts=2,repeat"});
  ASSERT_TRUE(p.sim.waitReady()) << p.sim.log();
  json list = p.get("/api/faults")["faults"];
  ASSERT_EQ(list.size(), 2u) << list;
  EXPECT_EQ(list[0]["fault"], "stall");
  EXPECT_EQ(list[0]["afterBytes"], 100);
  EXPECT_EQ(list[0]["ms"], 2000);
  EXPECT_EQ(list[0]["repeat"], false);
  EXPECT_EQ(list[1]["fault"], "paper-out");
  EXPECT_EQ(list[1]["afterReceipts"], 2);
  EXPECT_EQ(list[1]["repeat"], true);
  auto added = p.send("POST", "/api/faults", R"({"fault":"late-status","ms":700,"afterBytes":3})");
  ASSERT_TRUE(added);
  ASSERT_EQ(added->status, 201) << added->body;
  EXPECT_EQ(json::parse(added->body)["ms"], 700);
  EXPECT_EQ(p.get("/api/faults")["faults"].size(), 3u);
  EXPECT_EQ(p.send("DELETE", "/api/faults", "")->status, 200);
  EXPECT_EQ(p.get("/api/faults")["faults"].size(), 0u);
  EXPECT_EQ(p.sim.stop(), 0);
}

// At most 64 faults are set at a time: a 65th --fault stops the program before it listens, and a POST
// beyond them is refused, also when many come at once.
TEST(WebApi, AtMost64FaultsAreSet) {
  std::vector<std::string> args;
  for (int i = 0; i < 64; ++i) args.insert(args.end(), {"--fault", "reset:afterBytes=" + std::to_string(1000 + i)});
  {
    std::vector<std::string> more = args;
    more.insert(more.end(), {"--fault", "reset:afterBytes=1"});
    Printer p("127.0.161.15", more);
    EXPECT_FALSE(p.sim.waitReady());
    EXPECT_EQ(p.sim.stop(), 2);
    EXPECT_NE(p.sim.log().find("--fault: at most 64 faults"), std::string::npos) << p.sim.log();
  }
  Printer p("127.0.161.15", args);
  ASSERT_TRUE(p.sim.waitReady()) << p.sim.log();
  EXPECT_EQ(p.get("/api/faults")["faults"].size(), 64u);
  auto full = p.send("POST", "/api/faults", R"({"fault":"reset"})");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->status, 400);
  EXPECT_EQ(full->body, R"({"error":"64 faults are set already","field":"fault"})");
  ASSERT_EQ(p.send("DELETE", "/api/faults", "")->status, 200);
  // Eight clients at once, ten each: exactly 64 are set.
  std::atomic<int> set{0}, refused{0};
  std::vector<std::thread> clients;
  for (int t = 0; t < 8; ++t)
    clients.emplace_back([&] {
      httplib::Client c(p.ip, 9180);
      for (int i = 0; i < 10; ++i) {
        auto r = c.Post("/api/faults", R"({"fault":"hang-up","afterBytes":9})", "application/json");
        if (r && r->status == 201) ++set;
        if (r && r->status == 400) ++refused;
      }
    });
  for (auto& t : clients) t.join();
  EXPECT_EQ(set, 64);
  EXPECT_EQ(refused, 16);
  EXPECT_EQ(p.get("/api/faults")["faults"].size(), 64u);
  EXPECT_EQ(p.sim.stop(), 0);
}

// On the wire: a hang-up or reset after N bytes prints exactly those N bytes and ends the connection the way it
// says; a repeated stall holds every job, a single one only the first.
TEST(WebApi, FaultsActAtTheirByte) {
  Printer p("127.0.161.12");
  ASSERT_TRUE(p.sim.waitReady()) << p.sim.log();
  struct Case {
    const char* fault;
    int readResult;  // what the client's read gets once the printer has ended the connection
    int error;
  };
  int receipt = 0;
  for (const Case c : {Case{R"({"fault":"hang-up","afterBytes":4})", 0, 0},
                       Case{R"({"fault":"reset","afterBytes":4})", -1, ECONNRESET}}) {
    SCOPED_TRACE(c.fault);
    ASSERT_EQ(p.send("POST", "/api/faults", c.fault)->status, 201);
    const int fd = connectTo(p.ip);
    ASSERT_TRUE(sendAll(fd, "ABCDEFGH\n"s));
    pollfd pf{fd, POLLIN, 0};
    ASSERT_EQ(::poll(&pf, 1, 3000), 1);
    char b[16];
    errno = 0;
    EXPECT_EQ(::read(fd, b, sizeof b), c.readResult);
    EXPECT_EQ(errno, c.error);
    ::close(fd);
    ASSERT_TRUE(p.sim.waitReceipt(++receipt)) << p.sim.log();
    EXPECT_EQ(p.sim.transcript(receipt),
              "ABCD\n[diagnostic] at byte 4: job ended with an unterminated line; printed\n[end of job without cut]\n");
    EXPECT_EQ(p.get("/api/faults")["faults"].size(), 0u) << "a fault set once is spent";
  }

  // A status request after the 4th byte waits out a stall of 600 ms: in every job while repeated.
  auto answeredAfter = [&] {
    const int fd = connectTo(p.ip);
    const auto t0 = std::chrono::steady_clock::now();
    sendAll(fd, "\x1b@\x1b@" + kStatus1);
    const std::string r = replies(fd, 1, 3000);
    const auto took = std::chrono::steady_clock::now() - t0;
    ::close(fd);
    return r == "\x16" ? took : std::chrono::steady_clock::duration::max();
  };
  ASSERT_EQ(p.send("POST", "/api/faults", R"({"fault":"stall","afterBytes":4,"ms":600,"repeat":true})")->status, 201);
  EXPECT_GE(answeredAfter(), 500ms);
  EXPECT_GE(answeredAfter(), 500ms);
  ASSERT_EQ(p.send("DELETE", "/api/faults", "")->status, 200);
  ASSERT_EQ(p.send("POST", "/api/faults", R"({"fault":"stall","afterBytes":4,"ms":600})")->status, 201);
  EXPECT_GE(answeredAfter(), 500ms);
  EXPECT_LT(answeredAfter(), 500ms) << "a single stall held the next job too";
  EXPECT_EQ(p.sim.stop(), 0);
}

// Connections are bounded per client address: beyond 128 from one address the next is closed unanswered, while
// a client at another address is served at once; and served again once those connections go.
TEST(WebApi, ConnectionsBeyondTheBoundAreRefused) {
  Printer p("127.0.161.13");
  ASSERT_TRUE(p.sim.waitReady()) << p.sim.log();
  auto from = [&](const char* source) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    ::inet_pton(AF_INET, source, &a.sin_addr);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    a.sin_port = htons(9180);
    ::inet_pton(AF_INET, p.ip.c_str(), &a.sin_addr);
    ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    return fd;
  };
  std::vector<int> silent;
  for (int i = 0; i < 128; ++i) silent.push_back(from("127.0.161.113"));
  const int beyond = from("127.0.161.113");
  sendAll(beyond, "GET /api/state HTTP/1.1\r\nHost: " + p.ip + ":9180\r\n\r\n");
  EXPECT_EQ(replies(beyond, 12, 2000), "");
  ::close(beyond);
  auto other = p.api.Get("/api/state");
  ASSERT_TRUE(other);
  EXPECT_EQ(other->status, 200) << other->body;
  for (int fd : silent) ::close(fd);
  int status = 0;
  for (int i = 0; i < 100 && status != 200; ++i, std::this_thread::sleep_for(20ms)) {
    const int fd = from("127.0.161.113");
    sendAll(fd, "GET /api/state HTTP/1.1\r\nHost: " + p.ip + ":9180\r\n\r\n");
    status = replies(fd, 12, 2000) == "HTTP/1.1 200" ? 200 : 0;
    ::close(fd);
  }
  EXPECT_EQ(status, 200);
  EXPECT_EQ(p.sim.stop(), 0);
}

// A start-up option that is wrong stops the program before it listens, naming the option.
TEST(WebApi, BadStartUpOptionsStopIt) {
  const std::vector<std::pair<std::string, std::string>> bad = {
      {"--fault", "stall:afterBytes=x"}, {"--fault", "stall:afterReceipts=1"}, {"--fault", "melt"},
      {"--fault", "late-status"},        {"--fault", "hang-up:ms=5"},          {"--web", "localhost:9180"},
      {"--web", "127.0.161.7"},          {"--web", "127.0.161.7:0"},           {"--idle-timeout", "-1"},
      {"--idle-timeout", "ten"},
  };
  for (const auto& [option, value] : bad) {
    EXPECT_EQ(refusalAtStart({"--no-serial", "--listen", "127.0.161.7:9100", option, value}, option), "");
  }
}

// A taken port is logged and the printer runs on without the page; --no-web has none.
TEST(WebApi, ATakenPortLeavesThePrinterRunning) {
  const int squatter = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(9180);
  ::inet_pton(AF_INET, "127.0.161.8", &a.sin_addr);
  ASSERT_EQ(::bind(squatter, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(squatter, 1), 0);
  Printer p("127.0.161.8");
  ASSERT_TRUE(p.sim.waitReady()) << p.sim.log();
  EXPECT_NE(p.sim.log().find("web: cannot listen on 127.0.161.8:9180"), std::string::npos) << p.sim.log();
  EXPECT_EQ(p.status(kStatus1), 0x16);
  EXPECT_EQ(p.sim.stop(), 0);
  ::close(squatter);

  Printer q("127.0.161.9", {"--no-web"});
  ASSERT_TRUE(q.sim.waitReady()) << q.sim.log();
  EXPECT_EQ(q.sim.log().find("page and control API"), std::string::npos) << q.sim.log();
  EXPECT_FALSE(q.api.Get("/api/state"));
  EXPECT_EQ(q.sim.stop(), 0);

  // --web puts it elsewhere.
  SimProcess r({"--no-serial", "--listen", "127.0.161.9:9100", "--web", "127.0.161.10:9280"});
  ASSERT_TRUE(r.waitReady()) << r.log();
  httplib::Client elsewhere("127.0.161.10", 9280);
  auto got = elsewhere.Get("/api/state");
  ASSERT_TRUE(got);
  EXPECT_EQ(json::parse(got->body)["paper"], "ok");
  EXPECT_EQ(r.stop(), 0);
}

// One silent client holds TCP only until the idle limit while another waits; alone it is never dropped.
TEST(IdleLimit, DropsASilentClientWhileAnotherWaits) {
  Printer p("127.0.161.11", {"--idle-timeout", "0.4"});
  ASSERT_TRUE(p.sim.waitReady()) << p.sim.log();
  const int holder = connectTo(p.ip);
  ASSERT_GE(holder, 0);
  ASSERT_TRUE(sendAll(holder, "\x1b@"s));
  std::this_thread::sleep_for(800ms);  // idle past the limit, but nobody waits: still served
  ASSERT_TRUE(sendAll(holder, kStatus1));
  EXPECT_EQ(replies(holder, 1, 1000), "\x16"s);

  const int waiting = connectTo(p.ip);
  ASSERT_GE(waiting, 0);
  ASSERT_TRUE(sendAll(waiting, kStatus1));
  // Answered once the holder has been silent for the limit (well before the library's 2 s bound).
  EXPECT_EQ(replies(waiting, 1, 3000), "\x16"s);
  char b;
  EXPECT_EQ(::read(holder, &b, 1), 0) << "the silent client was not hung up";
  EXPECT_TRUE(p.sim.waitForLine("while another waits: dropped", 1s)) << p.sim.log();
  ::close(holder);
  ::close(waiting);
  EXPECT_EQ(p.sim.stop(), 0);
}

// What a CI suite runs between tests: one reset clears the faults (a timed paper-out that has fired included),
// makes the printer ready and forgets the receipts; with --reset-on-connect each TCP client finds it so.
TEST(WebCi, ResetClearsFaultsStateAndReceipts) {
  for (const bool onConnect : {false, true}) {
    SCOPED_TRACE(onConnect ? "--reset-on-connect" : "POST /api/reset");
    Printer p(onConnect ? "127.0.161.21" : "127.0.161.20",
              onConnect ? std::vector<std::string>{"--reset-on-connect"} : std::vector<std::string>{});
    ASSERT_TRUE(p.sim.waitReady()) << p.sim.log();
    const int fd = connectTo(p.ip);
    ASSERT_TRUE(sendAll(fd, "Before\n\x1dV\x00"s));
    ::close(fd);
    ASSERT_TRUE(p.sim.waitReceipt(1)) << p.sim.log();
    for (int i = 0; i < 100 && p.get("/api/receipts")["receipts"].empty(); ++i) std::this_thread::sleep_for(20ms);
    ASSERT_EQ(p.send("POST", "/api/faults", R"({"fault":"paper-out","ms":60000})")->status, 201);
    ASSERT_EQ(p.send("POST", "/api/faults", R"({"fault":"stall","afterBytes":1,"repeat":true})")->status, 201);
    ASSERT_EQ(p.send("PUT", "/api/state", R"({"cover":"open","offline":true,"drawer":"open"})")->status, 200);
    ASSERT_EQ(p.get("/api/state")["paper"], "out");
    if (!onConnect) {
      auto r = p.send("POST", "/api/reset", "");
      ASSERT_TRUE(r);
      ASSERT_EQ(r->status, 200) << r->body;
      const json j = json::parse(r->body);
      EXPECT_EQ(j["forgotten"], 1);
      EXPECT_EQ(j["state"]["ready"], true);
    }
    const int job = connectTo(p.ip);
    ASSERT_TRUE(sendAll(job, "\x1b@After\n"s + kStatus1));
    EXPECT_EQ(replies(job, 1, 2000), "\x16"s) << "not ready, or stalled, after the reset";
    ASSERT_TRUE(sendAll(job, "\x1dV\x00"s));
    ::close(job);
    ASSERT_TRUE(p.sim.waitReceipt(2)) << p.sim.log();
    EXPECT_EQ(p.sim.transcript(2), "After\n[cut full]\n");
    const json state = p.get("/api/state");
    EXPECT_EQ(state["paper"], "ok");
    EXPECT_EQ(state["cover"], "closed");
    EXPECT_EQ(state["drawer"], "closed");
    EXPECT_EQ(state["offline"], false);
    EXPECT_EQ(p.get("/api/faults")["faults"].size(), 0u);
    json list;
    for (int i = 0; i < 100 && list.size() != 1; ++i, std::this_thread::sleep_for(20ms))
      list = p.get("/api/receipts")["receipts"];
    ASSERT_EQ(list.size(), 1u) << list;
    EXPECT_EQ(list[0]["number"], 2);
    EXPECT_EQ(p.sim.stop(), 0);
  }
}

// GET /api/receipts?after=N&wait=MS answers as soon as receipt N+1 is there, or with none once the wait is over;
// a session's name labels the receipts that follow it, and the listing can be asked for one session's.
TEST(WebCi, LongPollAndSessions) {
  Printer p("127.0.161.22");
  ASSERT_TRUE(p.sim.waitReady()) << p.sim.log();
  p.api.set_read_timeout(10);
  for (const char* bad : {"/api/receipts?after=x", "/api/receipts?wait=-1", "/api/receipts?wait=60001"}) {
    auto r = p.api.Get(bad);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400) << bad;
  }
  // Nothing comes: an empty list after the wait.
  auto t0 = std::chrono::steady_clock::now();
  const json none = p.get("/api/receipts?after=0&wait=300");
  EXPECT_GE(std::chrono::steady_clock::now() - t0, 250ms);
  EXPECT_EQ(none["receipts"].size(), 0u);

  ASSERT_EQ(p.send("PUT", "/api/session", R"({"name":"test_refund"})")->status, 200);
  for (const char* bad : {R"({"name":""})", R"({"name":"a/b"})", R"({"name":7})", R"({"label":"x"})", "[]"})
    EXPECT_EQ(p.send("PUT", "/api/session", bad)->status, 400) << bad;
  EXPECT_EQ(p.get("/api/session")["name"], "test_refund");
  json waited;
  std::thread poll([&] {
    httplib::Client c(p.ip, 9180);
    c.set_read_timeout(10);
    auto r = c.Get("/api/receipts?after=0&wait=8000");
    if (r && r->status == 200) waited = json::parse(r->body);
  });
  std::this_thread::sleep_for(300ms);
  t0 = std::chrono::steady_clock::now();
  int fd = connectTo(p.ip);
  ASSERT_TRUE(sendAll(fd, "Refund\n\x1dV\x00"s));
  ::close(fd);
  poll.join();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 5s) << "the long poll waited out its time";
  ASSERT_EQ(waited["receipts"].size(), 1u) << waited;
  EXPECT_EQ(waited["receipts"][0]["number"], 1);
  EXPECT_EQ(waited["receipts"][0]["session"], "test_refund");

  ASSERT_EQ(p.send("PUT", "/api/session", R"({"name":null})")->status, 200);
  fd = connectTo(p.ip);
  ASSERT_TRUE(sendAll(fd, "Plain\n\x1dV\x00"s));
  ::close(fd);
  const json next = p.get("/api/receipts?after=1&wait=8000");
  ASSERT_EQ(next["receipts"].size(), 1u) << next;
  EXPECT_TRUE(next["receipts"][0]["session"].is_null());
  const json mine = p.get("/api/receipts?session=test_refund");
  ASSERT_EQ(mine["receipts"].size(), 1u);
  EXPECT_EQ(mine["receipts"][0]["number"], 1);
  EXPECT_EQ(p.sim.stop(), 0);
}

// A job sent while the printer is not ready is an event, kept for a page opened later; a stream is told when
// the printer stops.
TEST(WebCi, RefusedJobsAreEventsKeptForANewPageAndTheStopIsTold) {
  Printer p("127.0.161.23", {"--when-not-ready", "discard"});  // a printer that refuses, not holds
  ASSERT_TRUE(p.sim.waitReady()) << p.sim.log();
  ASSERT_EQ(p.send("PUT", "/api/state", R"({"paper":"out"})")->status, 200);
  const int fd = connectTo(p.ip);
  ASSERT_TRUE(sendAll(fd, "Refused\n\x1dV\x00"s));
  ::close(fd);
  ASSERT_TRUE(p.sim.waitForLine("printer not ready", 5s)) << p.sim.log();
  tavrotest::EventStream events(p.ip);
  auto seen = [&](const std::string& part) { return events.seen(part); };
  EXPECT_TRUE(seen("event: history\ndata: {\"events\":[{\"endpoint\":\"tcp\",\"kind\":\"refused\""));
  EXPECT_TRUE(seen("\"text\":\"printer not ready (")) << events.text();
  EXPECT_EQ(p.sim.stop(), 0);
  events.join();
  EXPECT_TRUE(seen("event: stopped\n")) << events.text();
}
