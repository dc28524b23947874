// SPDX-License-Identifier: MIT
// The raw ports, against virtual printers on 127.0.97.x: what a connection sends sorted into its job and its
// status requests (answered from the printer's known state, never forwarded) whatever the split of the reads, two
// unmodified clients at once on one port (the library's flat exports and a plain socket), a job ended inside a
// command, a status request while the paper is out, a job past its bound, the bound on connections, the idle gap
// (also while the program polls the status), and a stop with clients still connected.
#include "RawPort.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <random>
#include <thread>

#include "RawStream.h"
#include "Service.h"
#include "TavroPos.h"
#include "support/ServeSupport.h"
#include "support/Sockets.h"

using namespace tavroserve;
using namespace std::chrono_literals;
using namespace std::string_literals;
using tavrotest::Scratch;
using tavrotest::SimProcess;
using tavrotest::waitFor;

namespace {

constexpr uint16_t kRawPort = 9101;

const PrinterStatus kReady{PrinterStatus::Link::Ready, TAVROPOS_OK, ""};
const PrinterStatus kPaperOut{PrinterStatus::Link::Offline, TAVROPOS_E_PAPER_OUT, "paper out"};
const PrinterStatus kCoverOpen{PrinterStatus::Link::Offline, TAVROPOS_E_COVER_OPEN, "cover open"};

std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s.push_back(static_cast<char>(b));
  return s;
}

struct Sorted {
  std::string job, replies;
};

Sorted sortWhole(const std::string& in, const PrinterStatus& status) {
  RawStream stream;
  Sorted out;
  stream.feed(in, status, out.job, out.replies);
  stream.finish(out.job);
  return out;
}

// The same bytes as they would come in reads of `step` bytes.
Sorted sortInSteps(const std::string& in, const PrinterStatus& status, size_t step) {
  RawStream stream;
  Sorted out;
  for (size_t at = 0; at < in.size(); at += step) stream.feed(in.substr(at, step), status, out.job, out.replies);
  stream.finish(out.job);
  return out;
}

TEST(RawStream, StatusRequestsAreAnsweredAndTheRestPassesByteForByte) {
  // A raster whose data spells DLE EOT 1 and GS r 1: pictures reach the paper unchanged.
  const std::string raster =
      bytes({0x1D, 0x76, 0x30, 0x00, 0x02, 0x00, 0x03, 0x00}) + bytes({0x10, 0x04, 0x01, 0x1D, 0x72, 0x01});
  const std::string qrStore = bytes({0x1D, 0x28, 0x6B, 0x06, 0x00, 0x31, 0x50, 0x30, 0x10, 0x04, 0x02});
  const std::string code128 = bytes({0x1D, 0x6B, 73, 4, 0x7B, 0x42, 0x10, 0x05});
  const struct Case {
    const char* name;
    std::string in;
    const PrinterStatus& status;
    std::string job, replies;
  } cases[] = {
      {"text passes", "Hello\n" + bytes({0x1D, 0x56, 0x00}), kReady, "Hello\n" + bytes({0x1D, 0x56, 0x00}), ""},
      {"DLE EOT 1..4 ready", bytes({0x10, 4, 1, 0x10, 4, 2, 0x10, 4, 3, 0x10, 4, 4}), kReady, "",
       bytes({0x16, 0x12, 0x12, 0x12})},
      {"DLE EOT 1..4 paper out", bytes({0x10, 4, 1, 0x10, 4, 2, 0x10, 4, 3, 0x10, 4, 4}), kPaperOut, "",
       bytes({0x1E, 0x32, 0x12, 0x72})},
      {"DLE EOT 2 cover open", bytes({0x10, 4, 2}), kCoverOpen, "", bytes({0x16})},
      {"GS r 1, 2 and ESC v 1 ready", bytes({0x1D, 0x72, 1, 0x1D, 0x72, 2, 0x1B, 0x76, 1}), kReady, "",
       bytes({0x00, 0x01, 0x00})},
      {"GS r 1, ESC v 1 paper out", bytes({0x1D, 0x72, 1, 0x1B, 0x76, 1}), kPaperOut, "", bytes({0x0C, 0x04})},
      {"GS r 49 as GS r 1", bytes({0x1D, 0x72, 49}), kPaperOut, "", bytes({0x0C})},
      {"requests amid text", "A" + bytes({0x10, 4, 1}) + "B\n" + bytes({0x1D, 0x72, 1}) + "C\n", kReady, "AB\nC\n",
       bytes({0x16, 0x00})},
      {"recovery and status back dropped", bytes({0x10, 5, 2, 0x1D, 0x61, 0xFF}) + "x", kReady, "x", ""},
      {"clearing the buffers dropped, a drawer pulse passes",
       bytes({0x10, 0x14, 8, 1, 3, 20, 1, 6, 2, 8, 0x10, 0x14, 1, 0, 1}) + "x", kReady,
       bytes({0x10, 0x14, 1, 0, 1}) + "x", ""},
      {"a process ID request dropped with its data",
       "a" + bytes({0x1D, 0x28, 0x48, 6, 0, 0x30, 0x30, 0x10, 0x04, 0x01, 0x41}) + "b", kReady, "ab", ""},
      {"unknown DLE EOT n dropped unanswered", bytes({0x10, 4, 9}), kReady, "", ""},
      {"ESC v without its 0/1 answers, keeps the byte", bytes({0x1B, 0x76, 0x41}), kReady, "A", bytes({0x00})},
      {"raster data untouched", raster + "z", kReady, raster + "z", ""},
      {"2D symbol data untouched", qrStore, kReady, qrStore, ""},
      {"barcode data untouched", code128, kReady, code128, ""},
      {"other ESC and GS commands pass", bytes({0x1B, 0x40, 0x1B, 0x45, 1, 0x1D, 0x21, 0x11}), kReady,
       bytes({0x1B, 0x40, 0x1B, 0x45, 1, 0x1D, 0x21, 0x11}), ""},
      // A command the job leaves unfinished would take the next job's bytes on the printer: it is taken out.
      {"a request cut at the end is dropped", "q" + bytes({0x10, 0x04}), kReady, "q", ""},
      {"a graphics block cut at the end is taken out",
       "a\n" + bytes({0x1D, 0x38, 0x4C, 0xFF, 0xFF, 0xFF, 0xFF, 0x30, 0x70, 0x30}), kReady, "a\n", ""},
      {"a raster cut at the end is taken out", "a\n" + raster.substr(0, 10), kReady, "a\n", ""},
      {"a function A barcode without its NUL is taken out", "a\n" + bytes({0x1D, 0x6B, 4, '1', '2'}), kReady, "a\n",
       ""},
      {"a feeding cut without its n is taken out", "a\n" + bytes({0x1D, 0x56, 65}), kReady, "a\n", ""},
      {"a justification without its n is taken out", "a\n" + bytes({0x1B, 0x61}), kReady, "a\n", ""},
      {"NV images cut in their second block are taken out",
       "a\n" + bytes({0x1C, 0x71, 2, 1, 0, 1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 1, 0}), kReady, "a\n", ""},
      // A parameter byte is never read as a command's start.
      {"ESC J 29 before text 'rice'", bytes({0x1B, 0x4A, 0x1D}) + "rice\n", kReady,
       bytes({0x1B, 0x4A, 0x1D}) + "rice\n", ""},
      {"ESC 3 27 before text 'v1'", bytes({0x1B, 0x33, 0x1B}) + "v1\n", kReady, bytes({0x1B, 0x33, 0x1B}) + "v1\n", ""},
      {"tab stops 16, 29, 114", bytes({0x1B, 0x44, 0x10, 0x1D, 0x72, 0x00}) + "x", kReady,
       bytes({0x1B, 0x44, 0x10, 0x1D, 0x72, 0x00}) + "x", ""},
      {"tab stops end at a value not above the last", bytes({0x1B, 0x44, 0x08, 0x10, 0x01, 0x10, 4, 1}) + "x", kReady,
       bytes({0x1B, 0x44, 0x08, 0x10, 0x01}) + "x", bytes({0x16})},
      {"tab stops cut at the end are taken out", "a\n" + bytes({0x1B, 0x44, 0x08, 0x10}), kReady, "a\n", ""},
      {"a barcode of no known system passes as it is", bytes({0x1D, 0x6B, 7, '1', '2'}) + "\n", kReady,
       bytes({0x1D, 0x6B, 7, '1', '2'}) + "\n", ""},
      {"a function A barcode, then a request", bytes({0x1D, 0x6B, 4, '1', '2', 0, 0x10, 4, 1}), kReady,
       bytes({0x1D, 0x6B, 4, '1', '2', 0}), bytes({0x16})},
      // The data of the other picture commands passes unread.
      {"downloaded bit image data untouched", bytes({0x1D, 0x2A, 1, 1, 0x10, 4, 1, 0x1D, 0x28, 0x48, 6, 0}) + "z",
       kReady, bytes({0x1D, 0x2A, 1, 1, 0x10, 4, 1, 0x1D, 0x28, 0x48, 6, 0}) + "z", ""},
      {"NV image data untouched",
       bytes({0x1C, 0x71, 2, 1, 0, 1, 0, 0x10, 4, 1, 4, 5, 6, 7, 8, 1, 0, 1, 0, 0x10, 4, 2, 0x1D, 0x72, 1, 7, 8}) + "z",
       kReady,
       bytes({0x1C, 0x71, 2, 1, 0, 1, 0, 0x10, 4, 1, 4, 5, 6, 7, 8, 1, 0, 1, 0, 0x10, 4, 2, 0x1D, 0x72, 1, 7, 8}) + "z",
       ""},
      {"user-defined character data untouched", bytes({0x1B, 0x26, 3, 65, 66, 1, 0x10, 4, 1, 1, 0x1D, 0x72, 1}) + "z",
       kReady, bytes({0x1B, 0x26, 3, 65, 66, 1, 0x10, 4, 1, 1, 0x1D, 0x72, 1}) + "z", ""},
      {"column bit image of 9 dots untouched", bytes({0x1D, 0x51, 0x30, 0, 2, 0, 9, 0, 0x10, 4, 1, 0x10}) + "z", kReady,
       bytes({0x1D, 0x51, 0x30, 0, 2, 0, 9, 0, 0x10, 4, 1, 0x10}) + "z", ""},
      {"FS ( and ESC ( data untouched", bytes({0x1C, 0x28, 0x43, 3, 0, 0x10, 4, 1, 0x1B, 0x28, 0x41, 1, 0, 0x10}) + "z",
       kReady, bytes({0x1C, 0x28, 0x43, 3, 0, 0x10, 4, 1, 0x1B, 0x28, 0x41, 1, 0, 0x10}) + "z", ""},
      // ESC v is answered as it comes: a program that sends it alone waits for the answer.
      {"ESC v alone answered", bytes({0x1B, 0x76}), kReady, "", bytes({0x00})},
      {"ESC v then its 0", bytes({0x1B, 0x76, 0x00}) + "A", kPaperOut, "A", bytes({0x04})},
  };
  std::mt19937 random(26);
  for (const Case& c : cases) {
    for (size_t step : {c.in.size(), size_t{1}, size_t{2}, size_t{3}}) {
      if (step == 0) continue;
      const Sorted got = step == c.in.size() ? sortWhole(c.in, c.status) : sortInSteps(c.in, c.status, step);
      EXPECT_EQ(got.job, c.job) << c.name << " in reads of " << step;
      EXPECT_EQ(got.replies, c.replies) << c.name << " in reads of " << step;
    }
    // Random splits, and the case twice over in one connection's job: the same bytes whatever the reads.
    for (int round = 0; round < 50; ++round) {
      const bool twice = round % 2 == 1;
      const std::string in = twice ? c.in + c.in : c.in;
      RawStream stream;
      Sorted got;
      for (size_t at = 0; at < in.size();) {
        const size_t n = std::uniform_int_distribution<size_t>(1, 7)(random);
        stream.feed(std::string_view(in).substr(at, n), c.status, got.job, got.replies);
        at += n;
      }
      stream.finish(got.job);
      const Sorted whole = sortWhole(in, c.status);
      EXPECT_EQ(got.job, whole.job) << c.name << (twice ? " twice" : "") << " in random reads, round " << round;
      EXPECT_EQ(got.replies, whole.replies) << c.name << (twice ? " twice" : "") << " in random reads, round " << round;
    }
  }
}

// A service with one printer, "counter", on the virtual printer at ip:9100 (its control API on ip:9180), and its
// raw port ip:9101, all in this process.
struct RawShop {
  std::string ip;
  Scratch dir;
  SimProcess sim;
  std::unique_ptr<Service> service;
  std::unique_ptr<RawPorts> ports;

  explicit RawShop(std::string address, RawPortTimes times = {1000ms, 5000ms, 4, 0}, int priority = 0)
      : ip(std::move(address)), sim({"--no-serial", "--raw", "--listen", ip + ":9100"}) {
    EXPECT_TRUE(sim.waitReady()) << sim.log();
    Config config;
    config.journal = dir.path("jobs.db");
    config.listenAddress = ip;
    config.printers["counter"] = {ip + ":9100", 1};
    config.ports[kRawPort] = {"counter", priority};
    std::string error;
    service = Service::open(config, error, systemClock, WorkerTimes{100ms, 2000, 5000});
    EXPECT_TRUE(service) << error;
    if (!service) return;
    ports = std::make_unique<RawPorts>(*service, times);
    EXPECT_TRUE(ports->start(error)) << error;
    service->start();
  }
  ~RawShop() {
    if (ports) ports->stop();
    if (service) service->stop();
  }
  int connect() const { return tavrotest::connectTo(ip, kRawPort); }
  std::vector<Job> jobs(State state) { return service->journal().inState(state); }
  bool ready() {
    return waitFor([&] { return service->printerStatus("counter")->link == PrinterStatus::Link::Ready; });
  }
  bool setState(const std::string& json) {
    httplib::Client api(ip, 9180);
    const auto r = api.Put("/api/state", json, "application/json");
    return r && r->status == 200;
  }
  std::string paper() {
    std::string all;
    for (int r = 1; r <= sim.receiptCount(); ++r) all += tavrotest::paperOf(sim, r);
    return all;
  }
};

// True when the socket's peer closed it (or reset it) within `ms`.
bool closedByPeer(int fd, int ms = 3000) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, ms) != 1) return false;
  char c;
  return ::recv(fd, &c, 1, MSG_DONTWAIT) <= 0;
}

TEST(RawPort, TwoUnmodifiedClientsAtOnceEachReceiptWhole) {
  RawShop shop("127.0.97.1");
  ASSERT_TRUE(shop.service && shop.ready());
  constexpr int kLines = 12;
  std::atomic<int> flatStatus{-1};
  // The library's flat exports, as an old program uses them: open, lines one call each, cut, status, close.
  std::thread flat([&] {
    if (_AbreSocket((shop.ip + ":" + std::to_string(kRawPort)).c_str(), 1) != 1) return;
    for (int i = 1; i <= kLines; ++i) {
      _ImprimeTexto(("FLAT line " + std::to_string(i)).c_str(), 0, 0, 0, 0);
      std::this_thread::sleep_for(15ms);
    }
    _AcionaGuilhotina();
    flatStatus = _Le_Status();
    _FechaSocket();
  });
  // A program that writes its receipt line by line over a socket of its own, at the same time.
  std::thread plain([&] {
    const int fd = shop.connect();
    if (fd < 0) return;
    for (int i = 1; i <= kLines; ++i) {
      tavrotest::sendAll(fd, "SOCK line " + std::to_string(i) + "\n");
      std::this_thread::sleep_for(15ms);
    }
    tavrotest::sendAll(fd, bytes({0x1D, 0x56, 0x00}));
    ::close(fd);
  });
  flat.join();
  plain.join();
  EXPECT_EQ(flatStatus, TAVROPOS_STATUS_ONLINE) << "the status request was answered from the known state";
  ASSERT_TRUE(waitFor([&] { return shop.jobs(State::Printed).size() == 2; })) << shop.paper();
  ASSERT_TRUE(shop.sim.waitReceipt(2));
  std::string want[2];
  for (int i = 1; i <= kLines; ++i) {
    want[0] += "FLAT line " + std::to_string(i) + "\n";
    want[1] += "SOCK line " + std::to_string(i) + "\n";
  }
  const std::string a = tavrotest::paperOf(shop.sim, 1), b = tavrotest::paperOf(shop.sim, 2);
  for (const std::string& w : want) {
    const std::string receipt = w + "[cut full]\n";
    EXPECT_TRUE(a == receipt || b == receipt) << "not whole on one receipt:\n" << receipt << "paper:\n" << a << b;
  }
  // Each terminal is a client of the queue by its address, so terminals on one port take turns.
  for (const Job& j : shop.jobs(State::Printed)) EXPECT_EQ(j.client.rfind("port:9101/127.", 0), 0u) << j.client;
}

// A terminal's job never prints in the modes another's left on: each starts from the printer's defaults.
TEST(RawPort, EachJobStartsFromThePrintersDefaults) {
  RawShop shop("127.0.97.8");
  ASSERT_TRUE(shop.service && shop.ready());
  for (const std::string& job : {"\x1B\x45\x01\x1D\x21\x11left bold and large\n"s, "plain\n"s}) {
    const int fd = shop.connect();
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(tavrotest::sendAll(fd, job + bytes({0x1D, 0x56, 0x00})));
    ::close(fd);
  }
  ASSERT_TRUE(waitFor([&] { return shop.jobs(State::Printed).size() == 2; })) << shop.paper();
  ASSERT_TRUE(shop.sim.waitReceipt(2));
  // The receipt's bytes: the service's own status requests, then the job.
  const std::string second = tavrotest::readFile(shop.sim.receiptPath(2, "bin"));
  EXPECT_NE(second.find("\x1B\x40plain\n"), std::string::npos) << second;
}

// A terminal whose job ends inside a command (a picture claiming more bytes than it sent, a header cut short)
// never leaves the printer waiting for the rest: the next terminal's receipt prints whole.
TEST(RawPort, AJobEndedInsideACommandLeavesTheNextWhole) {
  RawShop shop("127.0.97.9");
  ASSERT_TRUE(shop.service && shop.ready());
  const std::string cut = bytes({0x1D, 0x56, 0x00});
  const std::string jobs[] = {
      "first\n" + cut + bytes({0x1D, 0x38, 0x4C, 0x00, 0x00, 0x01, 0x00, 0x30, 0x70, 0x30, 0x01, 0x01}),
      "second\n" + cut + bytes({0x1D, 0x28, 0x6B, 0x40}),
      "third\n" + cut,
  };
  for (const std::string& job : jobs) {
    const int fd = shop.connect();
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(tavrotest::sendAll(fd, job));
    ::close(fd);
    std::this_thread::sleep_for(100ms);  // in this order on the paper
  }
  ASSERT_TRUE(waitFor([&] { return shop.jobs(State::Printed).size() == 3; })) << shop.paper();
  ASSERT_TRUE(shop.sim.waitReceipt(3));
  EXPECT_EQ(shop.paper(), "first\n[cut full]\nsecond\n[cut full]\nthird\n[cut full]\n");
}

TEST(RawPort, StatusRequestsAreAnsweredFromTheKnownStateAndNeverForwarded) {
  RawShop shop("127.0.97.2");
  ASSERT_TRUE(shop.service && shop.ready());
  ASSERT_TRUE(shop.setState(R"({"paper": "out"})"));
  ASSERT_TRUE(waitFor([&] { return shop.service->printerStatus("counter")->reason == TAVROPOS_E_PAPER_OUT; }));

  const int fd = shop.connect();
  ASSERT_GE(fd, 0);
  const auto asked = std::chrono::steady_clock::now();
  ASSERT_TRUE(tavrotest::sendAll(fd, bytes({0x10, 4, 1, 0x10, 4, 4, 0x1D, 0x72, 1})));
  const std::string got = tavrotest::replies(fd, 3, 1000);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 500ms) << "answered at once, not after the printer";
  EXPECT_EQ(got, bytes({0x1E, 0x72, 0x0C})) << "offline, paper end, paper sensor";
  ::close(fd);

  // The flat exports' status call sees the printer offline through the port.
  ASSERT_EQ(_AbreSocket((shop.ip + ":" + std::to_string(kRawPort)).c_str(), 1), 1);
  EXPECT_EQ(_Le_Status(), TAVROPOS_STATUS_OFFLINE);
  _FechaSocket();

  // Status requests alone are no job, and none reached the printer.
  std::this_thread::sleep_for(500ms);
  size_t jobs = 0;
  for (const State s : {State::Queued, State::Sending, State::Awaiting, State::Printed, State::Unconfirmed,
                        State::Failed, State::Expired})
    jobs += shop.jobs(s).size();
  EXPECT_EQ(jobs, 0u);

  // Paper back: the answer follows the printer.
  ASSERT_TRUE(shop.setState(R"({"paper": "ok"})"));
  ASSERT_TRUE(shop.ready());
  const int again = shop.connect();
  ASSERT_TRUE(tavrotest::sendAll(again, bytes({0x10, 4, 4})));
  EXPECT_EQ(tavrotest::replies(again, 1, 1000), bytes({0x12}));
  ::close(again);
  EXPECT_EQ(shop.sim.receiptCount(), 0) << shop.paper();
}

TEST(RawPort, AnOversizedJobIsRefusedClosedAndRecordedFailed) {
  RawShop shop("127.0.97.3", {1000ms, 5000ms, 4, 64 << 10});
  ASSERT_TRUE(shop.service && shop.ready());
  const int fd = shop.connect();
  ASSERT_GE(fd, 0);
  // Past the bound the port closes the connection under the client's writes.
  tavrotest::sendAll(fd, std::string((64 << 10) + 4096, 'x'));
  EXPECT_TRUE(closedByPeer(fd));
  ::close(fd);
  ASSERT_TRUE(waitFor([&] { return shop.jobs(State::Failed).size() == 1; }));
  const Job failed = shop.jobs(State::Failed)[0];
  EXPECT_NE(failed.reason.find("more than 65536 bytes"), std::string::npos) << failed.reason;
  EXPECT_EQ(failed.operations, "[]") << "nothing of it kept";

  // The port serves on, and a job within the bound prints.
  const int next = shop.connect();
  ASSERT_TRUE(tavrotest::sendAll(next, "after\n" + bytes({0x1D, 0x56, 0x00})));
  ::close(next);
  ASSERT_TRUE(waitFor([&] { return shop.jobs(State::Printed).size() == 1; }));
  ASSERT_TRUE(shop.sim.waitReceipt(1));
  EXPECT_EQ(shop.paper(), "after\n[cut full]\n");
}

TEST(RawPort, TheIdleGapEndsAJobAndTheBoundsHold) {
  RawShop shop("127.0.97.4", {300ms, 1500ms, 2, 0});
  ASSERT_TRUE(shop.service && shop.ready());
  // A client that never closes: its job ends at the gap, and the next one after it is a job of its own.
  const int open = shop.connect();
  ASSERT_GE(open, 0);
  ASSERT_TRUE(tavrotest::sendAll(open, "first\n" + bytes({0x1D, 0x56, 0x00})));
  ASSERT_TRUE(waitFor([&] { return shop.jobs(State::Printed).size() == 1; }, 3s)) << "the gap did not end the job";
  ASSERT_TRUE(tavrotest::sendAll(open, "second\n" + bytes({0x1D, 0x56, 0x00})));
  ASSERT_TRUE(waitFor([&] { return shop.jobs(State::Printed).size() == 2; }, 3s));

  // Two connections at once at most: the third is closed as it comes, the first two stay.
  const int other = shop.connect();
  const int third = shop.connect();
  ASSERT_GE(third, 0);
  EXPECT_TRUE(closedByPeer(third, 1000));
  ::close(third);
  // Quiet past the idle time-out: closed.
  EXPECT_TRUE(closedByPeer(open, 4000));
  EXPECT_TRUE(closedByPeer(other, 4000));
  ::close(open);
  ::close(other);
  ASSERT_TRUE(shop.sim.waitReceipt(2));
  EXPECT_EQ(shop.paper(), "first\n[cut full]\nsecond\n[cut full]\n");
}

// A program that keeps its connection and polls the status after its receipt: the polls are no bytes of the job,
// so the gap still ends it, and the answers keep coming.
TEST(RawPort, AJobEndsAtTheGapWhileTheProgramPollsTheStatus) {
  RawShop shop("127.0.97.10", {300ms, 1500ms, 4, 0});
  ASSERT_TRUE(shop.service && shop.ready());
  const int fd = shop.connect();
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(tavrotest::sendAll(fd, "polled\n" + bytes({0x1D, 0x56, 0x00})));
  bool printed = false;
  std::string answers;
  for (int poll = 0; poll < 40 && !printed; ++poll) {
    ASSERT_TRUE(tavrotest::sendAll(fd, bytes({0x10, 4, 1})));
    answers += tavrotest::replies(fd, 1, 1000);
    std::this_thread::sleep_for(100ms);
    printed = shop.jobs(State::Printed).size() == 1;
  }
  EXPECT_TRUE(printed) << "the job did not end while the program polled";
  EXPECT_EQ(answers, std::string(answers.size(), '\x16'));
  // Polling alone is no job, and it keeps the connection: past the idle time-out it is still served.
  for (int poll = 0; poll < 20; ++poll) {
    ASSERT_TRUE(tavrotest::sendAll(fd, bytes({0x10, 4, 1})));
    EXPECT_EQ(tavrotest::replies(fd, 1, 1000), bytes({0x16})) << "poll " << poll;
    std::this_thread::sleep_for(100ms);
  }
  ::close(fd);
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(shop.jobs(State::Printed).size(), 1u);
  ASSERT_TRUE(shop.sim.waitReceipt(1));
  EXPECT_EQ(shop.paper(), "polled\n[cut full]\n");
}

TEST(RawPort, StopEndsAtOnceWithClientsConnectedAndDropsUnendedJobs) {
  RawShop shop("127.0.97.5", {10s, 60s, 4, 0});
  ASSERT_TRUE(shop.service && shop.ready());
  const int a = shop.connect(), b = shop.connect();
  ASSERT_TRUE(tavrotest::sendAll(a, "half a receipt\n"));
  std::this_thread::sleep_for(200ms);
  const auto began = std::chrono::steady_clock::now();
  shop.ports->stop();
  EXPECT_LT(std::chrono::steady_clock::now() - began, 1s);
  EXPECT_TRUE(closedByPeer(a, 1000));
  EXPECT_TRUE(closedByPeer(b, 1000));
  ::close(a);
  ::close(b);
  EXPECT_EQ(shop.jobs(State::Queued).size() + shop.jobs(State::Printed).size(), 0u) << "never printed in part";
  EXPECT_LT(tavrotest::connectTo(shop.ip, kRawPort), 0) << "the port is closed";
}

TEST(RawPort, APortTakenIsRefusedWithItsAddress) {
  RawShop shop("127.0.97.6");
  ASSERT_TRUE(shop.service);
  RawPorts second(*shop.service);
  std::string error;
  EXPECT_FALSE(second.start(error));
  EXPECT_NE(error.find("raw port 127.0.97.6:9101"), std::string::npos) << error;
  // The first keeps serving.
  const int fd = shop.connect();
  EXPECT_GE(fd, 0);
  if (fd >= 0) ::close(fd);
}

}  // namespace
