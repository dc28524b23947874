// SPDX-License-Identifier: MIT
// What hostile or careless web clients cannot do to the virtual printer (127.0.165.x, ports 9100 and 9180):
// hold up its stop, grow its memory with chunked bodies, header floods or receipt files, starve the control
// API with slow requests, embed its receipts in another site; and the HTTP details: 405 for a wrong method on
// a real path, a second Host or Origin refused, the API on [::1].
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "support/ApiPrinter.h"
#include "support/SimProcess.h"
#include "support/Sockets.h"

using nlohmann::json;
using tavrotest::connectTo;
using tavrotest::replies;
using tavrotest::sendAll;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr long kMiB = 1024;  // in the kB of /proc/PID/status

struct Printer : tavrotest::ApiPrinter {
  explicit Printer(const std::string& address, std::vector<std::string> extra = {})
      : ApiPrinter(address, std::move(extra)) {
    api.set_connection_timeout(2);
    api.set_read_timeout(3);
  }
  std::string host() const { return ip + ":9180"; }
  // One whole request on a connection of its own, which it asks to close; the answer until the server closes
  // or 2 s of quiet.
  std::string exchange(std::string request) {
    request.insert(request.find("\r\n") + 2, "Connection: close\r\n");
    const int fd = connectTo(ip, 9180);
    sendAll(fd, request);
    std::string r = replies(fd, 1 << 20, 2000);
    ::close(fd);
    return r;
  }
  long rssKb() const { return sim.procStatusKb("VmRSS"); }
  long peakKb() const { return sim.procStatusKb("VmHWM"); }
};

std::string statusLine(const std::string& answer) { return answer.substr(0, answer.find("\r\n")); }

// Writes `s` while the peer takes it; false once the peer has closed or refused (as a bounded server does).
bool trySend(int fd, const std::string& s) { return sendAll(fd, s); }

}  // namespace

// The stop ends within its 2 s whatever web clients hold: an idle connection, a half-sent request, clients
// dripping a byte every 300 ms, an open event stream.
TEST(WebBounds, StopIsBoundedWhateverWebClientsDo) {
  Printer p("127.0.165.1");
  ASSERT_TRUE(p.sim.waitReady()) << p.sim.log();
  std::vector<int> held = {connectTo(p.ip, 9180), connectTo(p.ip, 9180), connectTo(p.ip, 9180)};
  sendAll(held[1], "GET /api/state HTTP/1.1\r\nHost: ");
  sendAll(held[2], "GET /api/events HTTP/1.1\r\nHost: " + p.host() + "\r\n\r\n");
  std::atomic<bool> done{false};
  std::vector<std::thread> drips;
  for (int i = 0; i < 5; ++i)
    drips.emplace_back([&] {
      const int fd = connectTo(p.ip, 9180);
      const std::string line = "PUT /api/state HTTP/1.1\r\nHost: " + p.host() + "\r\nX-Slow: ";
      for (size_t k = 0; !done; ++k) {
        if (!sendAll(fd, std::string(1, k < line.size() ? line[k] : 'a'))) break;
        std::this_thread::sleep_for(300ms);
      }
      ::close(fd);
    });
  std::this_thread::sleep_for(700ms);
  const auto t0 = Clock::now();
  const int status = p.sim.stop(10s);
  const auto took = Clock::now() - t0;
  done = true;
  for (auto& t : drips) t.join();
  for (int fd : held) ::close(fd);
  EXPECT_EQ(status, 0);
  EXPECT_LT(took, 2500ms) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
}

// A body past 16 KiB is refused whether its length is declared or it comes chunked, and never buffered past
// the bound: nothing is applied, a flood that goes on is cut off, and eight floods of 32 MiB at once leave the
// printer's memory where it was.
TEST(WebBounds, ChunkedBodiesAreBounded) {
  Printer p("127.0.165.2");
  ASSERT_TRUE(p.sim.waitReady()) << p.sim.log();
  const std::string head = "PUT /api/state HTTP/1.1\r\nHost: " + p.host() + "\r\nTransfer-Encoding: chunked\r\n";
  auto chunked = [](const std::string& body) {
    std::string out;
    for (size_t at = 0; at < body.size(); at += 8192) {
      const std::string piece = body.substr(at, 8192);
      char size[32];
      std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
      out += size + piece + "\r\n";
    }
    return out + "0\r\n\r\n";
  };
  // Whole chunked bodies of 200 KiB that are valid changes, JSON- and form-typed.
  const std::string body = "{\"paper\":\"out\"" + std::string(200 << 10, ' ') + "}";
  for (const char* type : {"application/json", "application/x-www-form-urlencoded"}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(statusLine(p.exchange(head + "Content-Type: " + type + "\r\n\r\n" + chunked(body))).substr(0, 12),
              "HTTP/1.1 413");
    EXPECT_EQ(json::parse(p.api.Get("/api/state")->body)["paper"], "ok") << "the refused body was applied";
  }
  const long before = p.rssKb();
  std::vector<std::thread> floods;
  std::atomic<int> cutOff{0};
  for (int i = 0; i < 8; ++i)
    floods.emplace_back([&] {
      const int fd = connectTo(p.ip, 9180);
      bool open = trySend(fd, head + "\r\n");
      const std::string piece = "10000\r\n" + std::string(64 * 1024, ' ') + "\r\n";
      int k = 0;
      for (; open && k < 512; ++k) open = trySend(fd, piece);
      if (!open) ++cutOff;
      ::close(fd);
    });
  for (auto& t : floods) t.join();
  EXPECT_EQ(cutOff, 8) << "a 32 MiB body was read to its end";
  EXPECT_EQ(json::parse(p.api.Get("/api/state")->body)["paper"], "ok");
  EXPECT_LT(p.peakKb() - before, 64 * kMiB) << "peak " << p.peakKb() << " kB, before " << before << " kB";
  EXPECT_EQ(p.sim.stop(), 0);
}

// Request lines and headers fit in the connection's memory: too many, or too long, are refused (431 or the
// connection closed), and eight floods of 22 MB of header lines at once leave the memory where it was.
TEST(WebBounds, HeadersAreBounded) {
  Printer p("127.0.165.3");
  ASSERT_TRUE(p.sim.waitReady()) << p.sim.log();
  const std::string start = "GET /api/state HTTP/1.1\r\nHost: " + p.host() + "\r\n";
  std::string many, wide, tiny;
  for (int i = 0; i < 40; ++i) wide += "X-Wide-" + std::to_string(i) + ": " + std::string(512, 'w') + "\r\n";
  for (int i = 0; i < 5000; ++i) tiny += "X: " + std::to_string(i) + "\r\n";
  const std::pair<const char*, std::string> cases[] = {
      {"one 20 KiB header", "X-Long: " + std::string(20 * 1024, 'l') + "\r\n"},
      {"40 headers of 512 bytes", wide},
      {"5000 headers", tiny},
  };
  for (const auto& [name, headers] : cases) {
    SCOPED_TRACE(name);
    const std::string answer = p.exchange(start + headers + "\r\n");
    EXPECT_NE(statusLine(answer).substr(0, 12), "HTTP/1.1 200") << statusLine(answer);
  }
  EXPECT_EQ(statusLine(p.exchange(start + "X-Fine: yes\r\n\r\n")), "HTTP/1.1 200 OK");

  const long before = p.rssKb();
  std::vector<std::thread> floods;
  for (int i = 0; i < 8; ++i)
    floods.emplace_back([&] {
      const int fd = connectTo(p.ip, 9180);
      bool open = trySend(fd, start);
      const std::string lines = [] {
        std::string s;
        while (s.size() < 64 * 1024) s += "X-Flood: " + std::string(100, 'f') + "\r\n";
        return s;
      }();
      for (size_t sent = 0; open && sent < 22'000'000; sent += lines.size()) open = trySend(fd, lines);
      ::close(fd);
    });
  for (auto& t : floods) t.join();
  EXPECT_LT(p.peakKb() - before, 64 * kMiB) << "peak " << p.peakKb() << " kB, before " << before << " kB";
  EXPECT_EQ(statusLine(p.exchange(start + "\r\n")), "HTTP/1.1 200 OK");
  EXPECT_EQ(p.sim.stop(), 0);
}

// 41 clients dripping a request line hold no part of the server: the API answers every call at once.
TEST(WebBounds, SlowClientsDoNotStarveTheApi) {
  Printer p("127.0.165.4");
  ASSERT_TRUE(p.sim.waitReady()) << p.sim.log();
  std::vector<int> slow;
  for (int i = 0; i < 41; ++i) {
    slow.push_back(connectTo(p.ip, 9180));
    sendAll(slow.back(), "G");
  }
  std::atomic<bool> done{false};
  std::thread drip([&] {
    const std::string rest = "ET /api/state HTTP/1.1\r\n";
    for (size_t k = 0; !done && k < rest.size(); ++k) {
      for (int fd : slow) sendAll(fd, std::string(1, rest[k]));
      for (int i = 0; i < 10 && !done; ++i) std::this_thread::sleep_for(50ms);
    }
  });
  int answered = 0;
  for (int i = 0; i < 50; ++i) {
    auto r = p.api.Get("/api/state");
    answered += r && r->status == 200;
  }
  done = true;
  drip.join();
  for (int fd : slow) ::close(fd);
  EXPECT_EQ(answered, 50);
  EXPECT_EQ(p.sim.stop(), 0);
}

// A receipt file is sent from disk as it is read: eight readers of a 96 MiB .bin leave the memory where it was.
// No other site may embed one: the answer says same-origin, and a request another site made is refused.
TEST(WebBounds, ReceiptFilesAreStreamedAndServedToThisOriginOnly) {
  Printer p("127.0.165.5");
  ASSERT_TRUE(p.sim.waitReady()) << p.sim.log();
  const std::string bin = p.sim.outDir() + "/receipt-0001.bin";
  {
    std::ofstream f(bin, std::ios::binary);
    f << "head";
  }
  std::filesystem::resize_file(bin, 96u << 20);
  const long before = p.rssKb();
  const std::string get = "GET /receipts/0001.bin HTTP/1.1\r\nHost: " + p.host() + "\r\n\r\n";
  std::vector<int> readers;
  for (int i = 0; i < 8; ++i) {
    readers.push_back(connectTo(p.ip, 9180));
    sendAll(readers.back(), get);
  }
  for (int fd : readers) EXPECT_EQ(replies(fd, 12, 2000), "HTTP/1.1 200");
  std::this_thread::sleep_for(300ms);
  EXPECT_LT(p.peakKb() - before, 64 * kMiB) << "peak " << p.peakKb() << " kB, before " << before << " kB";
  for (int fd : readers) ::close(fd);
  auto whole = p.api.Get("/receipts/0001.bin");
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->body.size(), 96u << 20);
  EXPECT_EQ(whole->body.substr(0, 4), "head");
  EXPECT_EQ(whole->get_header_value("Cross-Origin-Resource-Policy"), "same-origin");

  const std::string own = "http://" + p.host();
  struct Case {
    httplib::Headers headers;
    int status;
  };
  const Case cases[] = {
      {{{"Sec-Fetch-Site", "cross-site"}}, 403},
      {{{"Sec-Fetch-Site", "same-site"}}, 403},
      {{{"Referer", "http://attacker.example/page.html"}}, 403},
      {{{"Referer", own + ".attacker.example/"}}, 403},
      {{{"Sec-Fetch-Site", "same-origin"}, {"Referer", own + "/"}}, 200},
      {{{"Sec-Fetch-Site", "none"}}, 200},
  };
  for (const auto& c : cases) {
    auto r = p.api.Get("/receipts/0001.bin", c.headers);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status) << c.headers.begin()->first << ": " << c.headers.begin()->second;
    if (c.status == 403) {
      EXPECT_TRUE(json::parse(r->body, nullptr, false)["field"].is_string()) << r->body;
    }
  }
  EXPECT_EQ(p.sim.stop(), 0);
}

// A wrong method on a real path is 405 with the methods it has; a second Host or Origin is refused; the page and
// the API listen on [::1] when asked to.
TEST(WebBounds, MethodsHostsAndOriginsAndIpv6) {
  Printer p("127.0.165.6");
  ASSERT_TRUE(p.sim.waitReady()) << p.sim.log();
  const std::string host = "Host: " + p.host() + "\r\n";
  struct Case {
    std::string request;
    std::string status;
    std::string allow;
  };
  const Case cases[] = {
      {"DELETE /api/state HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.1 405 Method Not Allowed", "GET, PUT"},
      {"POST /receipts/0001.png HTTP/1.1\r\n" + host + "Content-Length: 0\r\n\r\n", "HTTP/1.1 405 Method Not Allowed",
       "GET"},
      {"PUT /api/reset HTTP/1.1\r\n" + host + "Content-Length: 0\r\n\r\n", "HTTP/1.1 405 Method Not Allowed", "POST"},
      {"GET /api/nothing HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.1 404 Not Found", ""},
      {"GET /api/state HTTP/1.1\r\n" + host + "Host: attacker.example\r\n\r\n", "HTTP/1.1 400 Bad Request", ""},
      {"PUT /api/state HTTP/1.1\r\n" + host + "Origin: http://" + p.host() +
           "\r\nOrigin: http://attacker.example\r\nContent-Length: 16\r\n\r\n{\"paper\":\"out\"}",
       "HTTP/1.1 400 Bad Request", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    const std::string answer = p.exchange(c.request);
    EXPECT_EQ(statusLine(answer), c.status);
    if (!c.allow.empty()) {
      EXPECT_NE(answer.find("Allow: " + c.allow + "\r\n"), std::string::npos) << answer;
    }
  }
  EXPECT_EQ(json::parse(p.api.Get("/api/state")->body)["paper"], "ok");
  EXPECT_EQ(p.sim.stop(), 0);

  tavrotest::SimProcess six({"--no-serial", "--listen", "127.0.165.7:9100", "--web", "[::1]:9180"});
  ASSERT_TRUE(six.waitReady()) << six.log();
  EXPECT_NE(six.log().find("page and control API on http://[::1]:9180/"), std::string::npos) << six.log();
  httplib::Client api("::1", 9180);
  api.set_address_family(AF_INET6);
  auto got = api.Get("/api/state");
  ASSERT_TRUE(got) << "nothing listens on [::1]:9180";
  EXPECT_EQ(got->status, 200) << got->body;
  EXPECT_EQ(api.Get("/api/state", {{"Host", "127.0.0.1:9180"}})->status, 403);
  EXPECT_EQ(six.stop(), 0);
}
