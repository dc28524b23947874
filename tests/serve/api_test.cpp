// SPDX-License-Identifier: MIT
// The service's HTTP API on the shared server, against virtual printers on 127.0.96.x: routes and job states,
// idempotent retries, cancel and reprint, the event stream, origins (allowed, unknown, paired), a foreign Host,
// tokens beyond loopback, refused and oversized bodies, and `tavropos serve` as a process.
#include "Api.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>

#include <csignal>
#include <fstream>
#include <regex>
#include <set>
#include <thread>

#include "Service.h"
#include "support/ServeProcess.h"
#include "support/ServeSupport.h"
#include "support/Sockets.h"

using namespace tavroserve;
using namespace std::chrono_literals;
using tavrotest::Scratch;
using tavrotest::ServeProcess;
using tavrotest::simArgs;
using tavrotest::SimProcess;
using tavrotest::waitFor;

namespace {

// Runs the service and its HTTP server inside the test process and calls them as a client would,
// with a simulated printer on the same loopback address where a test needs paper. Shop wires
// journal, pairing, worker and server together for one address; each test that uses it takes an
// address of its own, so the port can be fixed. Jobs are posted over HTTP, then followed by
// polling or the event stream, and checked against the paper or the journal. Approving an origin
// and stopping by signal are tried on the serve command as a separate process.
constexpr uint16_t kPort = 9190;

const std::string kDoc =
    R"({"operations": [{"text": "ORDER 7", "align": "center", "bold": true}, {"text": "2 x tea"}, {"cut": true}]})";
// The paper expected for kDoc: a line for each text and a mark for the cut. Alignment and bold
// leave no trace in it, so comparing with this does not check them.
const std::string kPrinted = "ORDER 7\n2 x tea\n[cut full]\n";

// The service of one shop on ip:9190 with the printer "counter" at ip:9100, run in this process.
struct Shop {
  std::string ip;
  Scratch dir;
  Config config;
  // The api is built on service and pairing, and the server on the api's routes. Members are
  // destroyed in reverse order, so each of them goes before what it was built from; keep this
  // order.
  std::unique_ptr<Service> service;
  std::unique_ptr<Pairing> pairing;
  std::unique_ptr<Api> api;
  std::unique_ptr<tavropos::http::Server> server;

  explicit Shop(std::string address, const std::function<void(Config&)>& adjust = {}) : ip(std::move(address)) {
    // A refusal answered before a large body is all sent closes the connection under the client's writes.
    std::signal(SIGPIPE, SIG_IGN);
    config.journal = dir.path("jobs.db");
    config.listenAddress = ip;
    config.listenPort = kPort;
    config.printers["counter"] = {ip + ":9100", 1};
    // The test's changes come after the defaults, so they can replace them, and before anything is
    // opened, so pairing, service and server all see the same configuration.
    if (adjust) adjust(config);
    std::string error;
    // The place of the pairing data follows from the journal's path. A serve command whose
    // configuration names the same journal therefore works on the same approvals as this server.
    pairing = Pairing::open(pairingPath(config.journal), error);
    // When pairing did not open, the service is not tried, and error still holds pairing's reason
    // for the message below.
    service = pairing ? Service::open(config, error, systemClock, WorkerTimes{100ms, 2000, 5000}) : nullptr;
    EXPECT_TRUE(service) << error;
    // The failure is already recorded; api and server stay null, which is why the destructor tests
    // each pointer before using it.
    if (!service) return;
    api = std::make_unique<Api>(*service, *pairing);
    server = std::make_unique<tavropos::http::Server>(apiServerConfig(config), api->routes());
    EXPECT_TRUE(server->start(error)) << error;
    // The api can learn its server only now, because the server is itself built from the api's
    // routes. The service starts last, when the calls that feed it can already be answered.
    api->serveOn(server.get());
    service->start();
  }
  ~Shop() {
    // Takes the start apart from the top: the api lets go of the server, the server stops, and
    // only then does the service stop that its calls work on.
    if (api) api->serveOn(nullptr);
    if (server) server->stop();
    if (service) service->stop();
  }
  // Each call gives a new client, so the polling helpers and the event reader's thread do not
  // share a connection with the test's own client. The timeouts are in seconds and keep a silent
  // server from hanging a test.
  httplib::Client http() const {
    httplib::Client c(ip, kPort);
    c.set_connection_timeout(2);
    c.set_read_timeout(10);
    return c;
  }
  // A job's JSON, or null.
  Json job(int64_t id) const {
    auto r = http().Get("/v1/jobs/" + std::to_string(id));
    return r && r->status == 200 ? Json::parse(r->body) : Json();
  }
  // Polls for exactly this state. One that a job only passes through, such as sending, can come
  // and go between two polls, so wait here for a state that lasts, such as printed.
  bool waitState(int64_t id, const std::string& state, std::chrono::milliseconds timeout = 10s) const {
    return waitFor([&] { return job(id).value("state", "") == state; }, timeout);
  }
  // Writes only the address, the journal and the printers. Origins or tokens set through adjust
  // are not in the file, so a process started with it does not know them.
  std::string configFile() const {
    const std::string path = dir.path("serve.json");
    Json printers;
    for (const auto& [name, p] : config.printers) printers[name] = {{"target", p.target}, {"model", p.model}};
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // file is complete before its path is handed to another process.
    std::ofstream(path) << Json{
        {"listen", ip + ":" + std::to_string(kPort)},
        {"journal", config.journal},
        {"printers", printers}}.dump();
    return path;
  }
};

// Every job the journal holds, in any state, each once: a job that moves on while the states are read one by
// one (queued, then sending, ...) is found in two of them.
std::vector<Job> allJobs(Journal& journal) {
  std::vector<Job> all;
  std::set<int64_t> seen;
  // The states are read in the order a job goes through them, so a job that moves on meanwhile is
  // met again later and not missed. The copy kept is the first one found, whose state may by then
  // be out of date.
  for (const State s : {State::Queued, State::Sending, State::Awaiting, State::Printed, State::Unconfirmed,
                        State::Failed, State::Expired, State::Cancelled})
    for (Job& j : journal.inState(s))
      if (seen.insert(j.id).second) all.push_back(std::move(j));
  return all;
}

// A missing answer gives null, and text that is not JSON gives a discarded value instead of a
// parse exception.
Json body(const httplib::Result& r) { return r ? Json::parse(r->body, nullptr, false) : Json(); }

bool hasHeader(const httplib::Result& r, const std::string& name, const std::string& value) {
  return r && r->has_header(name) && r->get_header_value(name) == value;
}

TEST(Api, JobsPrintAndAnswerTheirStates) {
  SimProcess sim(simArgs("127.0.96.1"));
  ASSERT_TRUE(sim.waitReady()) << sim.log();
  Shop shop("127.0.96.1");
  auto http = shop.http();

  auto posted = http.Post("/v1/printers/counter/jobs", kDoc, "application/json");
  ASSERT_TRUE(posted);
  ASSERT_EQ(posted->status, 201) << posted->body;
  const Json job = body(posted);
  const int64_t id = job["id"].get<int64_t>();
  EXPECT_EQ(job["state"], "queued");
  EXPECT_EQ(posted->get_header_value("Location"), "/v1/jobs/" + std::to_string(id));
  // The job must have left the queue before the printer list is read below, or its waiting count
  // could still be 1.
  ASSERT_TRUE(shop.waitState(id, "printed")) << shop.job(id).dump();
  ASSERT_TRUE(sim.waitReceipt(1)) << sim.log();
  EXPECT_EQ(tavrotest::paperOf(sim, 1), kPrinted);

  const Json printers = body(http.Get("/v1/printers"));
  ASSERT_EQ(printers["printers"].size(), 1u) << printers.dump();
  EXPECT_EQ(printers["printers"][0]["name"], "counter");
  EXPECT_EQ(printers["printers"][0]["state"], "ready");
  EXPECT_EQ(printers["printers"][0]["waiting"], 0);

  // A reprint is a new job, stamped; a printed job cannot be cancelled.
  auto again = http.Post("/v1/jobs/" + std::to_string(id) + "/reprint", "", "application/json");
  ASSERT_TRUE(again);
  ASSERT_EQ(again->status, 201) << again->body;
  const int64_t reprint = body(again)["id"].get<int64_t>();
  EXPECT_NE(reprint, id);
  EXPECT_EQ(body(again)["reprintOf"], id);
  ASSERT_TRUE(shop.waitState(reprint, "printed"));
  ASSERT_TRUE(sim.waitReceipt(2)) << sim.log();
  // The stamp is a line of its own before the unchanged document, so the paper reads REPRINT 1,
  // ORDER 7, 2 x tea and the cut.
  EXPECT_EQ(tavrotest::paperOf(sim, 2), "REPRINT 1\n" + kPrinted);
  auto cancel = http.Delete("/v1/jobs/" + std::to_string(id));
  ASSERT_TRUE(cancel);
  // 409 and not 404: the job exists, but its state no longer allows the call.
  EXPECT_EQ(cancel->status, 409) << cancel->body;

  // What is not there, and a method a path does not have.
  const struct {
    // An empty field means that only the status is checked. 999 is a well-formed id that no job
    // here has, so its answer must name id as the value at fault.
    std::string method, path;
    int status;
    std::string field;
  } wrong[] = {
      {"POST", "/v1/printers/kitchen/jobs", 404, "printer"},
      {"GET", "/v1/jobs/999", 404, "id"},
      {"DELETE", "/v1/jobs/999", 404, "id"},
      {"POST", "/v1/jobs/999/reprint", 404, "id"},
      {"GET", "/v1/jobs/abc", 404, ""},
      {"DELETE", "/v1/printers", 405, ""},
      {"GET", "/v2/printers", 404, ""},
  };
  for (const auto& w : wrong) {
    httplib::Request req;
    req.method = w.method;
    req.path = w.path;
    // The document is a valid one, so a 404 is about the path and not about the body.
    if (w.method == "POST") req.body = kDoc;
    auto r = http.send(req);
    ASSERT_TRUE(r) << w.method << " " << w.path;
    EXPECT_EQ(r->status, w.status) << w.method << " " << w.path << ": " << r->body;
    if (!w.field.empty()) {
      EXPECT_EQ(body(r)["field"], w.field) << w.path;
    }
  }
  // One receipt for the job and one for its reprint: none of the wrong calls put anything on
  // paper.
  EXPECT_EQ(sim.receiptCount(), 2);
}

TEST(Api, AQueuedJobIsCancelledWhileItsPrinterIsOffline) {
  // Nothing listens on 127.0.96.2:9100: the printer is offline and the job waits.
  Shop shop("127.0.96.2");
  auto http = shop.http();
  // The state comes from the service's own attempts to reach the printer, so it is polled for. The
  // reason and words read next belong to that state.
  ASSERT_TRUE(waitFor([&] {
    const Json p = body(http.Get("/v1/printers"));
    return p["printers"][0]["state"] == "offline";
  }));
  const Json offline = body(http.Get("/v1/printers"))["printers"][0];
  EXPECT_NE(offline["reason"], 0) << offline.dump();
  EXPECT_FALSE(offline["words"].get<std::string>().empty());
  const Json job = body(http.Post("/v1/printers/counter/jobs", kDoc, "application/json"));
  const int64_t id = job["id"].get<int64_t>();
  // The count follows the queue: 1 while the job waits, and 0 at the end of the test, since a
  // cancelled job no longer waits.
  EXPECT_EQ(body(http.Get("/v1/printers"))["printers"][0]["waiting"], 1);
  auto r = http.Delete("/v1/jobs/" + std::to_string(id));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200) << r->body;
  EXPECT_EQ(body(r)["state"], "cancelled");
  // Read back with a call of its own, so the cancel must have been recorded and not just answered.
  EXPECT_EQ(shop.job(id)["state"], "cancelled");
  r = http.Delete("/v1/jobs/" + std::to_string(id));
  EXPECT_EQ(r ? r->status : 0, 409) << "a cancelled job is not cancelled again";
  EXPECT_EQ(body(http.Get("/v1/printers"))["printers"][0]["waiting"], 0);
}

TEST(Api, ARetryWithItsIdempotencyKeyIsTheSameJobPrintedOnce) {
  SimProcess sim(simArgs("127.0.96.3"));
  ASSERT_TRUE(sim.waitReady()) << sim.log();
  Shop shop("127.0.96.3");
  auto http = shop.http();
  const httplib::Headers key = {{"Idempotency-Key", "till-3-order-41"}};
  auto first = http.Post("/v1/printers/counter/jobs", key, kDoc, "application/json");
  // The first job may still be queued or already be printing when this arrives. Either way the
  // answer is 200 with the first id, where a newly made job gets 201.
  auto retry = http.Post("/v1/printers/counter/jobs", key, kDoc, "application/json");
  ASSERT_TRUE(first && retry);
  EXPECT_EQ(first->status, 201);
  EXPECT_EQ(retry->status, 200) << retry->body;
  const int64_t id = body(first)["id"].get<int64_t>();
  EXPECT_EQ(body(retry)["id"], id);
  ASSERT_TRUE(shop.waitState(id, "printed"));
  // After it printed: the same job, printed, and nothing more on the paper.
  auto late = http.Post("/v1/printers/counter/jobs", key, kDoc, "application/json");
  ASSERT_TRUE(late);
  EXPECT_EQ(late->status, 200);
  EXPECT_EQ(body(late)["id"], id);
  EXPECT_EQ(body(late)["state"], "printed");
  // The same key for another document is refused, naming the header.
  auto other = http.Post("/v1/printers/counter/jobs", key, R"({"operations": [{"text": "x"}]})", "application/json");
  ASSERT_TRUE(other);
  EXPECT_EQ(other->status, 400);
  EXPECT_EQ(body(other)["field"], "Idempotency-Key");
  // Another key is another job.
  auto fresh =
      http.Post("/v1/printers/counter/jobs", {{"Idempotency-Key", "till-3-order-42"}}, kDoc, "application/json");
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->status, 201);
  ASSERT_TRUE(shop.waitState(body(fresh)["id"].get<int64_t>(), "printed"));
  // A receipt printed by mistake could come late, so the count is taken after a pause. Five posts
  // were made and two receipts are right: one for the key ending in 41, one for the key ending in
  // 42.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(sim.receiptCount(), 2);
}

TEST(Api, RefusedAndOversizedBodies) {
  Shop shop("127.0.96.4");
  auto http = shop.http();
  // The field is the path to the value at fault, with operations counted from 0: after a good cut,
  // the empty qr is in the second operation, hence operations[1].qr. Where it is empty here, only
  // the status and the presence of an error are checked.
  const struct {
    std::string body, type;
    int status;
    std::string field;
  } cases[] = {
      {"{\"operations\": [", "application/json", 400, ""},
      {"", "application/json", 400, ""},
      {R"({"operations": [{"text": "a", "align": "middle"}]})", "application/json", 400, "operations[0].align"},
      {R"({"operations": [{"cut": true}, {"qr": ""}]})", "application/json", 400, "operations[1].qr"},
      {R"({"operations": [{"cut": true}], "expires": "soon"})", "application/json", 400, "expires"},
      {R"({"operations": [{"cut": true}], "operations": []})", "application/json", 400, ""},
      {"", "application/octet-stream", 400, ""},
  };
  for (const auto& c : cases) {
    auto r = http.Post("/v1/printers/counter/jobs", c.body, c.type);
    ASSERT_TRUE(r) << c.body.substr(0, 60);
    EXPECT_EQ(r->status, c.status) << c.body.substr(0, 60) << ": " << r->body;
    const Json j = body(r);
    EXPECT_TRUE(j.contains("error")) << r->body;
    if (!c.field.empty()) {
      EXPECT_EQ(j["field"], c.field) << c.body;
    }
  }
  // A body declared larger than a document is answered before it is sent.
  const int fd = tavrotest::connectTo(shop.ip, kPort);
  // A plain socket is used because an HTTP client would send the whole body it declares. Here the
  // declared length is one byte above the limit and a single brace follows, so an answer can only
  // rest on the header.
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(tavrotest::sendAll(fd, "POST /v1/printers/counter/jobs HTTP/1.1\r\nHost: " + shop.ip +
                                         ":9190\r\nContent-Type: application/json\r\nContent-Length: " +
                                         std::to_string(kMaxDocumentBytes + 1) + "\r\n\r\n{"));
  // Twelve characters reach to the end of the status code: HTTP/1.1 is 8, the space 1 and the code
  // 3.
  const std::string answer = tavrotest::replies(fd, 12, 3000);
  ::close(fd);
  EXPECT_EQ(answer, "HTTP/1.1 413");
  // Nothing refused entered the journal.
  EXPECT_TRUE(allJobs(shop.service->journal()).empty());
  // A journal that cannot record the job (a full disk; a trigger on the file stands in for it) is the service's
  // fault, not the request's: 503, and nothing recorded.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(shop.config.journal.c_str(), &db), SQLITE_OK);
  const auto sql = [&](const char* text) { EXPECT_EQ(sqlite3_exec(db, text, nullptr, nullptr, nullptr), SQLITE_OK); };
  // The trigger is stored in the database file, so it also acts on the service's own connection.
  // RAISE(ABORT) undoes the insert and hands its text on as the error, part of which the answer
  // must carry.
  sql("CREATE TRIGGER refuse BEFORE INSERT ON jobs BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
  auto full = http.Post("/v1/printers/counter/jobs", kDoc, "application/json");
  // Dropped before the answer is looked at, so that a failing check cannot leave it behind and the
  // raw job below can be recorded.
  sql("DROP TRIGGER refuse");
  sqlite3_close(db);
  ASSERT_TRUE(full);
  EXPECT_EQ(full->status, 503) << full->body;
  EXPECT_NE(body(full).value("error", "").find("disk is full"), std::string::npos) << full->body;
  EXPECT_TRUE(allJobs(shop.service->journal()).empty());
  // Raw bytes are a job of their own.
  auto raw = http.Post("/v1/printers/counter/jobs", "\x1b@raw\n", "application/octet-stream");
  ASSERT_TRUE(raw);
  // The bytes are no JSON, yet they are accepted under this content type; an empty body of the
  // same type is refused in the table above.
  EXPECT_EQ(raw->status, 201) << raw->body;
}

TEST(Api, EventsTellJobStatesAndPrinterStates) {
  SimProcess sim(simArgs("127.0.96.5"));
  ASSERT_TRUE(sim.waitReady()) << sim.log();
  Shop shop("127.0.96.5");
  // With the printer ready before the stream is opened, the job can run straight through its
  // states, and the offline event looked for later comes from stopping the simulator.
  ASSERT_TRUE(waitFor([&] { return body(shop.http().Get("/v1/printers"))["printers"][0]["state"] == "ready"; }));
  // The mutex guards seen, which the reader thread appends to while this thread searches it.
  std::mutex mutex;
  std::string seen;
  std::atomic<bool> done{false};
  std::thread reader([&] {
    auto c = shop.http();
    // Get blocks for as long as the stream lasts, hence the thread. The callback runs only when
    // data arrives, so setting done does not by itself end a quiet stream; stopping the server
    // does.
    c.Get("/v1/events", [&](const char* data, size_t n) {
      std::lock_guard lock(mutex);
      seen.append(data, n);
      return !done.load();
    });
  });
  ASSERT_TRUE(waitFor([&] {
    std::lock_guard lock(mutex);
    return seen.find("event: printer") != std::string::npos;
  })) << "the stream begins with each printer's state";
  const int64_t id = body(shop.http().Post("/v1/printers/counter/jobs", kDoc, "application/json"))["id"].get<int64_t>();
  const std::string tag = "\"id\":" + std::to_string(id);
  auto states = [&] {
    std::lock_guard lock(mutex);
    std::vector<std::string> list;
    for (size_t at = seen.find("event: job\ndata: "); at != std::string::npos;
         at = seen.find("event: job\ndata: ", at + 1)) {
      // The marker is 17 characters long: 10 for the event line, 1 for the line break and 6 for
      // the data prefix. The job's JSON runs from there to the end of the line.
      const size_t start = at + 17, end = seen.find('\n', start);
      const Json j = Json::parse(seen.substr(start, end - start), nullptr, false);
      if (j.value("id", 0) == id) list.push_back(j["state"]);
    }
    return list;
  };
  // The whole list is compared, so a state that is skipped, repeated or out of order fails the
  // test. Polling the job could miss the short ones.
  const std::vector<std::string> life = {"queued", "sending", "awaiting", "printed"};
  EXPECT_TRUE(waitFor([&] { return states() == life; })) << ::testing::PrintToString(states());
  // The printer going away is told too.
  sim.stop();
  EXPECT_TRUE(waitFor([&] {
    std::lock_guard lock(mutex);
    return seen.find("\"state\":\"offline\"") != std::string::npos;
  })) << seen;
  done = true;
  shop.server->stop();  // ends the stream at once
  // The reader uses seen, mutex and done by reference, so it must have ended before they go out of
  // scope.
  reader.join();
}

// An event stream from `source` (a loopback address of this machine); its socket and the status of its answer.
std::pair<int, int> openStream(const std::string& source, const std::string& ip) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in from{}, to{};
  from.sin_family = to.sin_family = AF_INET;
  ::inet_pton(AF_INET, source.c_str(), &from.sin_addr);
  ::inet_pton(AF_INET, ip.c_str(), &to.sin_addr);
  to.sin_port = htons(kPort);
  // Binding before connecting makes the server see the chosen source as the client's address; the
  // port is left at 0, so the system picks one. A failure gives status 0, which the caller counts
  // neither as open nor as refused. The socket is returned in either case and is the caller's to
  // close.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
      ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 ||
      !tavrotest::sendAll(fd, "GET /v1/events HTTP/1.1\r\nHost: " + ip + ":" + std::to_string(kPort) + "\r\n\r\n"))
    return {fd, 0};
  const std::string head = tavrotest::replies(fd, 12, 2000);  // "HTTP/1.1 200"
  // The code starts at offset 9, after the protocol and a space, so atoi reads 200 from "HTTP/1.1
  // 200". A shorter reply gives 0.
  return {fd, head.size() == 12 ? std::atoi(head.c_str() + 9) : 0};
}

// Subscribers from many addresses, each up to its bound, never take every connection: jobs and states are still
// answered while they all listen.
TEST(Api, ManyEventStreamsLeaveRoomForTheOtherCalls) {
  const std::string ip = "127.0.96.30";
  Shop shop(ip);
  std::vector<int> fds;
  int open = 0, refused = 0;
  // Four addresses with 16 attempts each make 64. The sockets are kept open until the end of the
  // test, so the accepted streams go on holding their connections during the calls below.
  for (int source = 31; source <= 34; ++source)
    for (int n = 0; n < 16; ++n) {
      const auto [fd, status] = openStream("127.0.96." + std::to_string(source), ip);
      fds.push_back(fd);
      open += status == 200;
      refused += status == 503;
    }
  // No exact numbers are fixed, only that some streams are accepted and some are refused, so the
  // server's bounds can change without breaking this test.
  EXPECT_GT(open, 0);
  EXPECT_GT(refused, 0) << "every connection the server takes is an event stream";
  auto printers = shop.http().Get("/v1/printers");
  EXPECT_EQ(printers ? printers->status : 0, 200);
  // Nothing listens on this shop's printer port, but the answer is still 201: the job has to be
  // recorded for that, not printed.
  auto posted = shop.http().Post("/v1/printers/counter/jobs", kDoc, "application/json");
  EXPECT_EQ(posted ? posted->status : 0, 201);
  for (const int fd : fds) ::close(fd);
}

// Origins: the allowed one gets CORS and its preflights; an unknown one is refused with a pairing code until
// `tavropos serve --approve CODE` approves it; a Host not this server's is refused.
TEST(Api, OriginsArePairedOnceAndHostsChecked) {
  SimProcess sim(simArgs("127.0.96.6"));
  ASSERT_TRUE(sim.waitReady()) << sim.log();
  const std::string allowed = "http://127.0.96.2:8080", unknown = "http://127.0.96.7:8080";
  Shop shop("127.0.96.6", [&](Config& c) { c.origins[allowed] = {3}; });
  auto http = shop.http();

  // Sends what a browser asks before a page of another origin may post JSON with an idempotency
  // key, including the question whether a public page may reach a private address.
  auto preflight = [&](const std::string& origin) {
    return http.Options("/v1/printers/counter/jobs",
                        {{"Origin", origin},
                         {"Access-Control-Request-Method", "POST"},
                         {"Access-Control-Request-Headers", "content-type,idempotency-key"},
                         {"Access-Control-Request-Private-Network", "true"}});
  };
  auto ok = preflight(allowed);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 204);
  EXPECT_TRUE(hasHeader(ok, "Access-Control-Allow-Origin", allowed));
  EXPECT_TRUE(hasHeader(ok, "Access-Control-Allow-Private-Network", "true"));
  EXPECT_NE(ok->get_header_value("Access-Control-Allow-Headers").find("Idempotency-Key"), std::string::npos);
  auto posted = http.Post("/v1/printers/counter/jobs", {{"Origin", allowed}}, kDoc, "application/json");
  ASSERT_TRUE(posted);
  EXPECT_EQ(posted->status, 201) << posted->body;
  EXPECT_TRUE(hasHeader(posted, "Access-Control-Allow-Origin", allowed));

  auto no = preflight(unknown);
  ASSERT_TRUE(no);
  EXPECT_EQ(no->status, 403);
  // Without this header a browser keeps the answer from the page, and a failed preflight keeps it
  // from sending the post at all.
  EXPECT_FALSE(no->has_header("Access-Control-Allow-Origin"));
  EXPECT_FALSE(no->has_header("Access-Control-Allow-Private-Network"));
  // A client that is no browser sends no preflight, so the post must be refused by itself. Its
  // answer also carries the code that the operator needs.
  auto refused = http.Post("/v1/printers/counter/jobs", {{"Origin", unknown}}, kDoc, "application/json");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 403);
  const std::string code = body(refused)["pairing"].get<std::string>();
  // Eight characters and a dash, the length of the ZZZZ-ZZZZ tried below.
  EXPECT_EQ(code.size(), 9u) << code;
  EXPECT_EQ(body(refused)["field"], "Origin");
  // The same code while it waits; another origin gets another.
  EXPECT_EQ(body(http.Post("/v1/pairing", {{"Origin", unknown}}, "", "text/plain"))["pairing"], code);
  EXPECT_NE(body(http.Post("/v1/pairing", {{"Origin", "http://127.0.96.8:8080"}}, "", "text/plain"))["pairing"], code);
  // The one job is the allowed origin's.
  EXPECT_EQ(allJobs(shop.service->journal()).size(), 1u) << "a refused origin's job is not recorded";

  // The operator approves: a wrong code changes nothing, the right one approves that origin once.
  const std::string config = shop.configFile();
  {
    ServeProcess wrongCode({"--config", config, "--approve", "ZZZZ-ZZZZ"});
    // A signal of 0 means that nothing is sent and the command ends by itself. Its status is 2 for
    // a refusal and 0 for an approval.
    EXPECT_EQ(wrongCode.stop(0), 2) << wrongCode.output();
  }
  ServeProcess approve({"--config", config, "--approve", code});
  EXPECT_EQ(approve.stop(0), 0) << approve.output();
  EXPECT_NE(approve.output().find(unknown), std::string::npos) << approve.output();
  ServeProcess twice({"--config", config, "--approve", code});
  EXPECT_EQ(twice.stop(0), 2) << "a code approves once: " << twice.output();
  // The server has run on all the while, so an approval made by another process must reach it
  // without a restart.
  ok = preflight(unknown);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 204);
  posted = http.Post("/v1/printers/counter/jobs", {{"Origin", unknown}}, kDoc, "application/json");
  ASSERT_TRUE(posted);
  EXPECT_EQ(posted->status, 201) << posted->body;
  EXPECT_TRUE(hasHeader(posted, "Access-Control-Allow-Origin", unknown));
  ASSERT_TRUE(shop.waitState(body(posted)["id"].get<int64_t>(), "printed"));

  // DNS rebinding: a name that is not this server's address is refused, whatever the path.
  const struct {
    std::string host;
    int status;
  } hosts[] = {{"127.0.96.6:9190", 200}, {"localhost:9190", 200}, {"printer.attacker.example:9190", 403},
               {"127.0.96.6:80", 403},   {"127.0.0.1:9190", 403}, {"127.0.96.6\xff:9190", 403}};
  for (const auto& h : hosts) {
    auto r = http.Get("/v1/printers", {{"Host", h.host}});
    ASSERT_TRUE(r) << h.host;
    EXPECT_EQ(r->status, h.status) << h.host << ": " << r->body;
  }
  // The refusal must hold for a call that would record a job as well as for the reading call in
  // the table.
  auto rebound =
      http.Post("/v1/printers/counter/jobs", {{"Host", "printer.attacker.example:9190"}}, kDoc, "application/json");
  EXPECT_EQ(rebound ? rebound->status : 0, 403);
  // An origin that is no UTF-8 is refused as any unknown one, its bytes shown replaced.
  auto garbled =
      http.Post("/v1/printers/counter/jobs", {{"Origin", "http://\xc0\xaf.example"}}, kDoc, "application/json");
  ASSERT_TRUE(garbled);
  EXPECT_EQ(garbled->status, 403);
  // Bytes that are no UTF-8 cannot stand in JSON text, so being able to read the field also shows
  // that the answer was still well formed.
  EXPECT_EQ(body(garbled)["field"], "Origin") << garbled->body;
}

TEST(Api, BeyondLoopbackEveryCallNeedsItsTerminalsToken) {
  SimProcess sim(simArgs("127.0.96.9"));
  ASSERT_TRUE(sim.waitReady()) << sim.log();
  // Served on loopback for the test, configured as beyond it.
  Shop shop("127.0.96.9", [](Config& c) {
    c.listenLoopback = false;
    c.tokens = {{"till", "k3Jd9-till-token"}, {"bar", "Zq0-bar"}};
  });
  auto http = shop.http();
  // The token must match to the last character: one missing or one added is refused, and so is the
  // right token under Basic or a lower-case bearer.
  const struct {
    std::string authorization;
    int status;
  } cases[] = {
      {"", 401},
      {"Bearer ", 401},
      {"Bearer k3Jd9-till-toke", 401},
      {"Bearer k3Jd9-till-tokenX", 401},
      {"Basic k3Jd9-till-token", 401},
      {"bearer k3Jd9-till-token", 401},
      {"Bearer k3Jd9-till-token", 201},
      {"Bearer Zq0-bar", 201},
  };
  for (const auto& c : cases) {
    httplib::Headers h;
    // The empty case sends no header at all, unlike the next one, which sends the scheme without a
    // token.
    if (!c.authorization.empty()) h.emplace("Authorization", c.authorization);
    auto r = http.Post("/v1/printers/counter/jobs", h, kDoc, "application/json");
    ASSERT_TRUE(r) << c.authorization;
    EXPECT_EQ(r->status, c.status) << "\"" << c.authorization << "\": " << r->body;
    if (c.status == 401) {
      EXPECT_EQ(body(r)["field"], "Authorization");
    }
    r = http.Get("/v1/printers", h);
    // Reading needs the token just as posting does; only the success code differs, 200 here for
    // 201 there.
    EXPECT_EQ(r ? r->status : 0, c.status == 201 ? 200 : 401) << c.authorization;
  }
  // The token names the client: each terminal its own line in the queue.
  std::set<std::string> clients;
  for (const Job& j : allJobs(shop.service->journal())) clients.insert(j.client);
  // Two posts were accepted, one for each token. The client is called by the name configured for
  // the token, so the token itself does not show up in the queue.
  EXPECT_EQ(clients, (std::set<std::string>{"terminal:bar", "terminal:till"}));
}

// A code waits 10 minutes for its operator, approves its own origin once, and at most 32 wait at once.
TEST(Pairing, CodesWaitTenMinutesAndAtMost32AtOnce) {
  Scratch dir;
  std::string error;
  auto pairing = Pairing::open(dir.path("jobs.db.origins"), error);
  ASSERT_TRUE(pairing) << error;
  // The time is an argument in milliseconds, so the test can let a code expire without waiting.
  // The moment t0 + kPairingLifeMs itself is already too late.
  const int64_t t0 = 1'000'000;
  const auto late = pairing->codeFor("http://late.example", t0);
  ASSERT_TRUE(late);
  EXPECT_FALSE(pairing->approve(*late, t0 + kPairingLifeMs, error)) << "approved after its time";
  const auto fresh = pairing->codeFor("http://late.example", t0 + kPairingLifeMs);
  ASSERT_TRUE(fresh);
  EXPECT_NE(*fresh, *late) << "a code past its time is not given again";
  std::set<std::string> codes{*fresh};
  // Counts from 1 because fresh already holds a place. The expired code must hold none, or the
  // last request of this loop would be refused.
  for (int i = 1; i < kMaxPendingCodes; ++i) {
    const auto c = pairing->codeFor("http://till-" + std::to_string(i) + ".example", t0 + kPairingLifeMs);
    ASSERT_TRUE(c) << i;
    codes.insert(*c);
  }
  EXPECT_EQ(codes.size(), static_cast<size_t>(kMaxPendingCodes)) << "each origin its own code";
  EXPECT_FALSE(pairing->codeFor("http://one-too-many.example", t0 + kPairingLifeMs));
  // Approved in another spelling of the same code; the origin it named, and no other.
  std::string lower = *fresh;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // A code such as ABCD-EFGH is entered here as abcdefgh: neither case nor the dash may matter.
  lower.erase(lower.find('-'), 1);
  EXPECT_EQ(pairing->approve(lower, t0 + kPairingLifeMs + 1, error), "http://late.example") << error;
  EXPECT_TRUE(pairing->approved("http://late.example"));
  EXPECT_FALSE(pairing->approved("http://till-1.example"));
  EXPECT_FALSE(pairing->approve("not-a-code", t0, error));
}

// The OpenAPI file and the server's routes name the same operations: each documented one is routed, and each
// route (the preflights aside) is documented.
TEST(Api, TheOpenApiFileListsTheServersRoutes) {
  std::ifstream file(TAVROPOS_OPENAPI);
  const Json openapi = Json::parse(file, nullptr, false);
  ASSERT_TRUE(openapi.is_object() && openapi.contains("paths")) << TAVROPOS_OPENAPI;
  Shop shop("127.0.96.11");
  // The router must stay alive and unchanged to the end of the test, because documented holds
  // pointers to its routes and they are compared by address.
  const tavropos::http::Router router = shop.api->routes();
  std::set<const tavropos::http::Route*> documented;
  for (const auto& [path, operations] : openapi["paths"].items()) {
    // A sample of the path: {name} a printer, {id} a job.
    std::string sample = std::regex_replace(path, std::regex("\\{name\\}"), "counter");
    sample = std::regex_replace(sample, std::regex("\\{id\\}"), "12");
    for (const auto& [method, operation] : operations.items()) {
      std::string upper = method;
      // The OpenAPI file writes methods in lower case and the router knows them in upper case, so
      // get is looked up as GET.
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      const tavropos::http::Route* route = nullptr;
      std::vector<std::string> captures;
      std::string allowed;
      EXPECT_EQ(router.find(upper, sample, route, captures, allowed), tavropos::http::Router::Found::Route)
          << upper << " " << path << " is documented but not served";
      if (route) documented.insert(route);
      EXPECT_TRUE(operation.contains("responses")) << upper << " " << path;
    }
  }
  size_t served = 0;
  for (const auto& route : router.all()) {
    if (route.method == "OPTIONS") continue;
    ++served;
    EXPECT_TRUE(documented.count(&route)) << route.method << " route " << served << " is served but not documented";
  }
  // The set holds a route once even if several documented paths lead to it, so its size can be
  // compared with the number of routes served.
  EXPECT_EQ(documented.size(), served);
}

TEST(Api, TheServiceRunsUntilItsStopSignal) {
  SimProcess sim(simArgs("127.0.96.10"));
  ASSERT_TRUE(sim.waitReady()) << sim.log();
  Scratch dir;
  const std::string config = dir.path("serve.json"), journal = dir.path("jobs.db");
  // The printer's model is left out, so this also checks that a configuration is accepted without
  // one.
  std::ofstream(config) << Json{{"listen", "127.0.96.10:9190"},
                                {"journal", journal},
                                {"printers", {{"counter", {{"target", "127.0.96.10:9100"}}}}}}
                               .dump();
  {
    ServeProcess serve({"--config", config});
    // The client must not connect before the port is open, so the test waits for the line that
    // announces it.
    ASSERT_TRUE(serve.waitFor("listening on http://127.0.96.10:9190/v1/")) << serve.output();
    httplib::Client c("127.0.96.10", kPort);
    auto r = c.Post("/v1/printers/counter/jobs", kDoc, "application/json");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 201) << r->body;
    // The receipt is awaited before the signal is sent, so the stop does not race with the
    // printing.
    ASSERT_TRUE(sim.waitReceipt(1)) << sim.log();
    auto js = c.Get("/v1/client.js");
    ASSERT_TRUE(js);
    EXPECT_EQ(js->status, 200);
    EXPECT_NE(js->body.find("export const tavropos"), std::string::npos);
    const auto began = std::chrono::steady_clock::now();
    // Status 0 shows that the process caught the signal and ended in its own way; killed by it,
    // the status would be 143.
    EXPECT_EQ(serve.stop(SIGTERM), 0) << serve.output();
    EXPECT_LT(std::chrono::steady_clock::now() - began, 5s);
  }
  {
    // Starts again on the same journal and port, which works only if the first run has given up
    // both.
    ServeProcess serve({"--config", config});
    ASSERT_TRUE(serve.waitFor("listening on")) << serve.output();
    EXPECT_EQ(serve.stop(SIGINT), 0) << serve.output();
  }
  // A configuration or command line refused: status 2, the field named.
  std::ofstream(config)
      << R"({"journal": "x.db", "printers": {"counter": {"target": "127.0.96.10:9100", "model": 9}}})";
  ServeProcess bad({"--config", config});
  // The process must end without a signal, since a refused configuration is not served. The
  // message names the value by its path in the file.
  EXPECT_EQ(bad.stop(0), 2);
  EXPECT_NE(bad.output().find("printers.counter.model"), std::string::npos) << bad.output();
  ServeProcess none({"--approve", "ABCD-EFGH"});
  EXPECT_EQ(none.stop(0), 2) << none.output();
}

}  // namespace
