// SPDX-License-Identifier: MIT
// The queue and the printers' workers: round robin among clients with priorities, jobs whole and never
// interleaved on a virtual printer, a printer that cannot print holding its queue and saying why, expired jobs
// skipped when it is back, and each operation printed as the document says.
#include "Queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <thread>

#include "Operations.h"
#include "Service.h"
#include "TavroPos.h"
#include "render/Image.h"
#include "support/Decoders.h"
#include "support/ServeSupport.h"

using namespace tavroserve;
using namespace std::chrono_literals;
using tavrotest::receipt;
using tavrotest::Scratch;
using tavrotest::simArgs;
using tavrotest::SimProcess;
using tavrotest::waitFor;
using tavrotest::waitState;

namespace {

Job waiting(int64_t id, const std::string& client, int priority = 0) {
  Job j;
  j.id = id;
  j.printer = "till";
  j.client = client;
  j.priority = priority;
  return j;
}

std::vector<int64_t> drain(Queue& q) {
  std::vector<int64_t> order;
  while (const auto id = q.next("till", 0ms)) order.push_back(*id);
  return order;
}

TEST(Queue, ClientsTakeTurnsAndAHigherPriorityGoesFirst) {
  Queue q;
  for (int64_t id : {1, 2, 3}) q.push(waiting(id, "a"));
  for (int64_t id : {4, 5}) q.push(waiting(id, "b"));
  q.push(waiting(6, "c"));
  q.push(waiting(7, "kitchen-port", 2));
  q.push(waiting(8, "kitchen-port", 2));
  Job elsewhere = waiting(9, "a");
  elsewhere.printer = "counter";
  q.push(elsewhere);
  EXPECT_TRUE(q.remove(5));
  EXPECT_FALSE(q.remove(5));
  EXPECT_EQ(q.waiting("till"), 7u);
  EXPECT_EQ(drain(q), (std::vector<int64_t>{7, 8, 1, 4, 6, 2, 3}));
  // A client that comes while another is served waits one turn, not behind the other's whole line.
  for (int64_t id : {10, 11, 12}) q.push(waiting(id, "a"));
  EXPECT_EQ(q.next("till", 0ms), 10);
  q.push(waiting(13, "b"));
  EXPECT_EQ(drain(q), (std::vector<int64_t>{13, 11, 12}));
  // Other printers' lines are their own.
  EXPECT_EQ(q.next("counter", 0ms), 9);
  EXPECT_FALSE(q.next("counter", 0ms));
  q.stop();
  EXPECT_FALSE(q.next("till", 1000ms)) << "a stopped queue gives nothing, at once";
}

// A service on one virtual printer, started when the test says.
struct Shop {
  Scratch dir;
  std::unique_ptr<Service> service;
  explicit Shop(const std::string& ip, WorkerTimes times = {}) {
    Config config;
    config.journal = dir.path("jobs.db");
    config.printers["till"] = {ip + ":9100", 1};
    std::string error;
    service = Service::open(config, error, systemClock, times);
    EXPECT_TRUE(service) << error;
  }
  int64_t submit(const std::string& client, int priority, const Document& doc, const std::string& key = "") {
    Refusal why;
    const auto r = service->submit("till", client, key, priority, doc, why);
    EXPECT_TRUE(r) << why.text();
    return r ? r->job.id : 0;
  }
};

std::string lineOf(const std::string& client, int job, int line) {
  return client + " job " + std::to_string(job) + " line " + std::to_string(line);
}

Document jobOf(const std::string& client, int job) {
  return receipt({lineOf(client, job, 1), lineOf(client, job, 2), lineOf(client, job, 3)});
}

std::string receiptOf(const std::string& client, int job) {
  return lineOf(client, job, 1) + "\n" + lineOf(client, job, 2) + "\n" + lineOf(client, job, 3) + "\n[cut full]\n";
}

TEST(Queue, QueuedJobsPrintInTurnAndWhole) {
  SimProcess sim(simArgs("127.0.90.2"));
  ASSERT_TRUE(sim.waitReady()) << sim.log();
  Shop shop("127.0.90.2");
  // Queued while the service is down: a web till and a port with priority, each with its line.
  for (int n = 1; n <= 3; ++n) shop.submit("till-a", 0, jobOf("till-a", n));
  for (int n = 1; n <= 2; ++n) shop.submit("till-b", 0, jobOf("till-b", n));
  for (int n = 1; n <= 2; ++n) shop.submit("port-9101", 1, jobOf("port-9101", n));
  shop.service->start();
  const std::vector<std::pair<std::string, int>> expected = {
      {"port-9101", 1}, {"port-9101", 2}, {"till-a", 1}, {"till-b", 1}, {"till-a", 2}, {"till-b", 2}, {"till-a", 3}};
  ASSERT_TRUE(sim.waitReceipt(static_cast<int>(expected.size()))) << sim.log();
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(tavrotest::paperOf(sim, static_cast<int>(i + 1)), receiptOf(expected[i].first, expected[i].second))
        << "receipt " << i + 1;
  for (int64_t id = 1; id <= 7; ++id) EXPECT_TRUE(waitState(shop.service->journal(), id, State::Printed));
}

TEST(Queue, JobsFromClientsAtOnceNeverInterleave) {
  SimProcess sim(simArgs("127.0.90.3"));
  ASSERT_TRUE(sim.waitReady()) << sim.log();
  Shop shop("127.0.90.3");
  shop.service->start();
  constexpr int kClients = 4, kJobs = 8;
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c)
    clients.emplace_back([&, c] {
      const std::string name = "till-" + std::to_string(c);
      for (int n = 1; n <= kJobs; ++n) shop.submit(name, 0, jobOf(name, n));
    });
  for (auto& t : clients) t.join();
  ASSERT_TRUE(sim.waitReceipt(kClients * kJobs, 30s)) << sim.log();
  // Each receipt is one job whole; each client's jobs come in the order it sent them.
  std::map<std::string, int> last;
  for (int r = 1; r <= kClients * kJobs; ++r) {
    const std::string t = tavrotest::paperOf(sim, r);
    const std::string client = t.substr(0, t.find(' '));
    const int job = std::stoi(t.substr(t.find("job ") + 4));
    EXPECT_EQ(t, receiptOf(client, job)) << "receipt " << r;
    EXPECT_EQ(job, last[client] + 1) << "receipt " << r << " of " << client;
    last[client] = job;
  }
  EXPECT_EQ(last.size(), static_cast<size_t>(kClients));
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(sim.receiptCount(), kClients * kJobs);
}

TEST(Queue, APrinterThatCannotPrintHoldsItsQueueAndSaysWhyWhileJobsExpireOrAreCancelled) {
  const std::string ip = "127.0.90.4";
  WorkerTimes quick;
  quick.retry = 100ms;
  Shop shop(ip, quick);
  shop.service->start();
  const int64_t stale = shop.submit("till-a", 0, receipt({"stale"}, 1));
  const int64_t fresh = shop.submit("till-a", 0, receipt({"fresh"}));
  const int64_t unwanted = shop.submit("till-b", 0, receipt({"unwanted"}));
  // Nothing listens: offline, with the library's reason.
  ASSERT_TRUE(waitFor([&] { return shop.service->printerStatus("till")->link == PrinterStatus::Link::Offline; }));
  EXPECT_EQ(shop.service->printerStatus("till")->reason, TAVROPOS_E_CONNECTION_REFUSED);
  EXPECT_NE(shop.service->printerStatus("till")->words.find(ip), std::string::npos);
  {
    // A printer out of paper: it holds, and says so.
    SimProcess sim(simArgs(ip, {"--paper-out"}));
    ASSERT_TRUE(sim.waitReady()) << sim.log();
    ASSERT_TRUE(waitFor([&] { return shop.service->printerStatus("till")->reason == TAVROPOS_E_PAPER_OUT; }))
        << shop.service->printerStatus("till")->words;
    EXPECT_EQ(shop.service->job(fresh)->state, State::Queued);
    // A job still queued can be cancelled; once cancelled, not again.
    Refusal why;
    EXPECT_TRUE(shop.service->cancel(unwanted, why)) << why.text();
    EXPECT_EQ(shop.service->job(unwanted)->state, State::Cancelled);
    EXPECT_FALSE(shop.service->cancel(unwanted, why));
    EXPECT_NE(why.message.find("is cancelled"), std::string::npos) << why.text();
    // The stale job's time runs out meanwhile.
    EXPECT_TRUE(waitState(shop.service->journal(), stale, State::Expired, 5s));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(sim.receiptCount(), 0);
  }
  // Paper again: the queue resumes with what is still in time.
  SimProcess sim(simArgs(ip));
  ASSERT_TRUE(sim.waitReady()) << sim.log();
  EXPECT_TRUE(waitState(shop.service->journal(), fresh, State::Printed));
  EXPECT_EQ(shop.service->printerStatus("till")->link, PrinterStatus::Link::Ready);
  ASSERT_TRUE(sim.waitReceipt(1)) << sim.log();
  EXPECT_EQ(tavrotest::paperOf(sim, 1), "fresh\n[cut full]\n");
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(sim.receiptCount(), 1);
  EXPECT_EQ(shop.service->job(stale)->state, State::Expired);
  EXPECT_EQ(shop.service->job(unwanted)->state, State::Cancelled);
  Refusal why;
  EXPECT_FALSE(shop.service->cancel(fresh, why)) << "a printed job is not cancelled";
}

TEST(Queue, AJobTornOnTheWayIsUnconfirmedAndNotSentAgain) {
  // The printer resets the link once, 200 bytes into the first job.
  SimProcess sim(simArgs("127.0.90.9", {"--fault", "reset:afterBytes=200"}));
  ASSERT_TRUE(sim.waitReady()) << sim.log();
  WorkerTimes quick;
  quick.retry = 100ms;
  Shop shop("127.0.90.9", quick);
  std::vector<std::string> lines;
  for (int n = 1; n <= 20; ++n) lines.push_back(lineOf("till-a", 1, n));
  const int64_t torn = shop.submit("till-a", 0, receipt(lines));
  const int64_t next = shop.submit("till-a", 0, jobOf("till-a", 2));
  shop.service->start();
  ASSERT_TRUE(waitState(shop.service->journal(), next, State::Printed)) << shop.service->job(next)->reason;
  const auto job = shop.service->job(torn);
  EXPECT_EQ(job->state, State::Unconfirmed);
  EXPECT_FALSE(job->reason.empty());
  // The printer is reached again for the next job, which prints whole; the torn one never comes again.
  ASSERT_TRUE(sim.waitReceipt(1)) << sim.log();
  std::this_thread::sleep_for(300ms);
  std::string paper;
  for (int r = 1; r <= sim.receiptCount(); ++r) paper += tavrotest::paperOf(sim, r);
  EXPECT_NE(paper.find(receiptOf("till-a", 2)), std::string::npos) << paper;
  EXPECT_EQ(paper.find(lineOf("till-a", 1, 20)), std::string::npos) << paper;
  const std::string firstLine = lineOf("till-a", 1, 1);
  EXPECT_EQ(paper.find(firstLine), paper.rfind(firstLine)) << "the torn job's start came twice:\n" << paper;
}

TEST(Queue, EachOperationPrintsAsTheDocumentSaysARetryPrintsNothingAndAReprintIsStamped) {
  SimProcess sim(simArgs("127.0.90.1"));
  ASSERT_TRUE(sim.waitReady()) << sim.log();
  Shop shop("127.0.90.1");
  shop.service->start();
  // A picture: 96 x 48 pixels, its left half black (a left-aligned band leaves the white on its right out).
  tavrosim::Image picture(96, 48);
  picture.fill(0, 0, 48, 48, 0);
  std::string png, error;
  ASSERT_TRUE(tavrosim::encodePng(picture, png, error)) << error;
  Refusal why;
  const auto doc = parseDocument(Json{{"operations",
                                       {{{"text", "Café com pão"}, {"align", "center"}, {"bold", true}},
                                        {{"text", "Total"}, {"size", "double"}},
                                        {{"text", "a\tb"}, {"invert", true}},
                                        {{"qr", "https://example.com/r/1"}, {"level", "H"}},
                                        {{"barcode", "123456789012"}, {"system", "EAN13"}},
                                        {{"pdf417", "PDF417 data"}, {"columns", 3}},
                                        {{"datamatrix", "DM data"}},
                                        {{"image", toBase64(png)}, {"align", "left"}},
                                        {{"feed", 2}},
                                        {{"drawer", true}},
                                        {{"raw", toBase64("raw line\n")}},
                                        {{"cut", true}}}}}
                                     .dump(),
                                 why);
  ASSERT_TRUE(doc) << why.text();
  const int64_t id = shop.submit("till-a", 0, *doc, "sale-1");
  // The client's retry, before and after it printed, is the same job: printed once.
  EXPECT_EQ(shop.submit("till-a", 0, *doc, "sale-1"), id);
  ASSERT_TRUE(waitState(shop.service->journal(), id, State::Printed)) << shop.service->job(id)->reason;
  EXPECT_EQ(shop.submit("till-a", 0, *doc, "sale-1"), id);
  ASSERT_TRUE(sim.waitReceipt(1)) << sim.log();
  const std::string printed =
      "Café com pão\nTotal\na       b\n[QR] https://example.com/r/1\n\n[EAN-13] 1234567890128\n\n[PDF417] PDF417 data\n"
      "[DataMatrix] DM data\n[image 48x48]\n\n\n[drawer] drawer pulse pin 2: on 120 ms, off 240 ms\nraw line\n[cut "
      "full]\n";
  EXPECT_EQ(tavrotest::paperOf(sim, 1), printed);
  // The symbols read back from the paper by an independent decoder.
  tavrosim::Image img;
  std::string err;
  ASSERT_TRUE(tavrosim::readPng(sim.receiptPath(1, "png"), img, err)) << err;
  const auto symbols = tavrotest::zxingAll(img);
  for (const tavrotest::Read& want :
       {tavrotest::Read{"QRCode", "https://example.com/r/1"}, tavrotest::Read{"EAN-13", "1234567890128"},
        tavrotest::Read{"PDF417", "PDF417 data"}})
    EXPECT_NE(std::find(symbols.begin(), symbols.end(), want), symbols.end()) << want.format << ": " << want.text;
  // Printed again only on request, stamped.
  const auto again = shop.service->reprint(id, why);
  ASSERT_TRUE(again) << why.text();
  ASSERT_TRUE(waitState(shop.service->journal(), again->id, State::Printed));
  ASSERT_TRUE(sim.waitReceipt(2)) << sim.log();
  EXPECT_EQ(tavrotest::paperOf(sim, 2), "REPRINT 1\n" + printed);
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(sim.receiptCount(), 2);
}

}  // namespace
