// SPDX-License-Identifier: MIT
// What the ESC/POS client programs of point-of-sale developers send, on small fixtures written for this
// printer: their layout commands, graphics, character tables, status handshakes and printer detection,
// checked on the paper (transcript and picture) and on the replies, through the running program.
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "core/Interpreter.h"
#include "render/Image.h"
#include "support/Decoders.h"
#include "support/Ink.h"
#include "support/SimProcess.h"
#include "vectors.h"

using tavrotest::Box;
using tavrotest::inkBox;
using tavrotest::SimProcess;
using namespace std::chrono_literals;
using namespace std::string_literals;

namespace {

// Bytes from spaced hex ("1B 24 00 01"), so fixtures read like a capture.
std::string H(std::string_view hex) {
  std::string out;
  std::istringstream in{std::string(hex)};
  std::string tok;
  while (in >> tok) out += static_cast<char>(std::stoi(tok, nullptr, 16));
  return out;
}
std::string le16(int v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
// ESC $ (absolute position) and ESC \ (relative position), in dots.
std::string at(int dots) { return "\x1b$" + le16(dots); }
std::string move(int dots) { return "\x1b\\" + le16(dots); }

const std::string kCut = "\x1dV\x00"s;

class Connection {
 public:
  explicit Connection(const std::string& ip) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(9100);
    ::inet_pton(AF_INET, ip.c_str(), &a.sin_addr);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~Connection() { close(); }
  bool ok() const { return fd_ >= 0; }
  void send(const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
      ssize_t n = ::write(fd_, s.data() + done, s.size() - done);
      ASSERT_GT(n, 0) << std::strerror(errno);
      done += static_cast<size_t>(n);
    }
  }
  // Reply bytes until `want` have come or nothing more arrives for `ms`.
  std::string read(size_t want, int ms = 3000) {
    std::string out;
    while (out.size() < want) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, ms) <= 0) break;
      char buf[256];
      ssize_t n = ::read(fd_, buf, std::min(sizeof buf, want - out.size()));
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
    return out;
  }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

std::string hex(const std::string& s) {
  std::vector<uint8_t> v(s.begin(), s.end());
  return wirevectors::hex(v);
}

// Runs one job (one connection) against a fresh printer and returns the transcripts of the receipts it made.
struct Job {
  std::vector<std::string> receipts;
  std::vector<tavrosim::Image> pictures;
  std::string replies;
};
Job runJob(const std::string& ip, const std::string& job, std::vector<std::string> options = {}, int receipts = 1) {
  options.insert(options.end(), {"--listen", ip + ":9100", "--no-serial"});
  SimProcess sim(options);
  Job out;
  EXPECT_TRUE(sim.waitReady()) << sim.log();
  {
    Connection c(ip);
    EXPECT_TRUE(c.ok());
    c.send(job);
    c.close();
  }
  EXPECT_TRUE(sim.waitReceipt(receipts)) << sim.log();
  EXPECT_EQ(sim.stop(), 0);
  for (int n = 1; n <= sim.receiptCount(); ++n) {
    out.receipts.push_back(sim.transcript(n));
    tavrosim::Image img;
    std::string err;
    EXPECT_TRUE(tavrosim::readPng(sim.receiptPath(n, "png"), img, err)) << err;
    out.pictures.push_back(std::move(img));
  }
  return out;
}

bool hasDiagnostic(const std::string& transcript) { return transcript.find("[diagnostic]") != std::string::npos; }

// Graphics data stored in the print buffer (function 112), in the GS ( L or GS 8 L form, and printed (function 50).
std::string storeGraphics(const std::vector<std::vector<bool>>& dots, int sx, int sy, bool longForm) {
  const int h = static_cast<int>(dots.size()), w = static_cast<int>(dots[0].size());
  std::string data;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; x += 8) {
      uint8_t b = 0;
      for (int i = 0; i < 8; ++i)
        if (x + i < w && dots[y][x + i]) b |= 0x80 >> i;
      data += static_cast<char>(b);
    }
  std::string params = "\x30\x70\x30"s + char(sx) + char(sy) + "\x31" + le16(w) + le16(h) + data;
  const size_t p = params.size();
  std::string head =
      longForm ? "\x1d\x38L"s + char(p & 0xFF) + char((p >> 8) & 0xFF) + char((p >> 16) & 0xFF) + char((p >> 24) & 0xFF)
               : "\x1d(L"s + le16(static_cast<int>(p));
  return head + params;
}
const std::string kPrintGraphics = H("1D 28 4C 02 00 30 32");

}  // namespace

// receiptline places every column, and every centred or right-aligned line, with ESC $ and ESC \ in dots
// from the left of the print area; text lands at its column, with spaces between in the transcript.
TEST(Clients, ColumnsPlacedWithAbsoluteAndRelativePositions) {
  struct Case {
    const char* what;
    std::string line;
    std::string printed;
  };
  const std::vector<Case> cases = {
      {"two columns, the second right-aligned in its cell",
       at(0) + move(0) + "\x1bt\x00"s + "Caf\x82 expresso" + at(288) + move(204) + "R$ 4,50",
       "Café expresso" + std::string(28, ' ') + "R$ 4,50"},
      {"three columns",
       at(0) + move(0) +
           "A\x87\xa3"
           "car" +
           at(192) + move(132) + "1" + at(384) + move(132) + "0,00",
       "Açúcar" + std::string(21, ' ') + "1" + std::string(15, ' ') + "0,00"},
      {"right-aligned line", at(0) + move(492) + "Direita", std::string(41, ' ') + "Direita"},
      {"centred line", at(0) + move(252) + "Centro", std::string(21, ' ') + "Centro"},
      {"relative move after text", "AB" + move(24) + "CD", "AB  CD"},
      {"absolute position beyond the line is ignored", "AB" + at(600) + "CD", "ABCD"},
      {"relative move beyond the line is ignored", "AB" + move(700) + "CD", "ABCD"},
  };
  std::string job = "\x1b@"s;
  for (const auto& c : cases) job += c.line + "\n" + kCut;
  const Job run = runJob("127.0.30.1", job, {}, static_cast<int>(cases.size()));
  ASSERT_EQ(run.receipts.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(run.receipts[i], cases[i].printed + "\n[cut full]\n") << cases[i].what;
  }
  // On the paper: the right-aligned line ends at the right edge, the centred one is centred.
  const Box right = inkBox(run.pictures[2]);
  EXPECT_GE(right.left, 492 - 1);
  EXPECT_GE(right.right, 576 - 12);
  const Box centre = inkBox(run.pictures[3]);
  EXPECT_GE(centre.left, 252 - 1);
  EXPECT_LE(centre.left, 252 + 6);
  EXPECT_LE(centre.right, 252 + 72);
}

// A double-size title placed by ESC \ and text after a left margin: positions count from the print area.
TEST(Clients, PositionsCountFromTheLeftOfThePrintArea) {
  const std::string job = "\x1b@"s + at(0) + move(144) + "\x1d!\x11" + "CAF\x90 TAVARES" + "\x1d!\x00"s + "\n" + kCut +
                          "\x1dL" + le16(48) + "\x1dW" + le16(480) + at(96) + "X\n" + kCut;
  const Job run = runJob("127.0.30.2", job, {}, 2);
  ASSERT_EQ(run.receipts.size(), 2u);
  EXPECT_FALSE(hasDiagnostic(run.receipts[0])) << run.receipts[0];
  EXPECT_NE(run.receipts[0].find("CAFÉ TAVARES"), std::string::npos) << run.receipts[0];
  const Box title = inkBox(run.pictures[0]);
  EXPECT_GE(title.left, 144 - 1);
  EXPECT_LE(title.left, 144 + 12);
  EXPECT_LE(title.right, 144 + 12 * 24);
  const Box x = inkBox(run.pictures[1]);
  EXPECT_GE(x.left, 48 + 96 - 1);
  EXPECT_LE(x.left, 48 + 96 + 6);
}

// receiptline draws logos and QR codes as graphics stored in the print buffer (GS 8 L / GS ( L function 112)
// and printed with function 50; the picture is drawn at its size and scale, and a QR drawn so decodes.
TEST(Clients, GraphicsStoredInThePrintBufferArePrinted) {
  std::vector<std::vector<bool>> block(48, std::vector<bool>(96, true));
  ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
  writer.setMargin(0);
  const std::string url = "https://example.com/r/123?total=10,50";
  const ZXing::BitMatrix qr = writer.encode(url, 0, 0);
  const int module = 6;
  std::vector<std::vector<bool>> qrDots(qr.height() * module, std::vector<bool>(qr.width() * module));
  for (int y = 0; y < qr.height() * module; ++y)
    for (int x = 0; x < qr.width() * module; ++x) qrDots[y][x] = qr.get(x / module, y / module);

  const std::string job = "\x1b@\x1b\x61\x01"s + storeGraphics(block, 1, 1, true) + kPrintGraphics + kCut +
                          storeGraphics(block, 2, 2, false) + kPrintGraphics + kCut + "\x1b\x61\x00"s +
                          storeGraphics(qrDots, 1, 1, true) + kPrintGraphics + kCut +
                          // the reference dot density (function 49) is taken without effect
                          H("1D 28 4C 04 00 30 31 32 32") + "after\n" + kCut;
  const Job run = runJob("127.0.30.3", job, {}, 4);
  ASSERT_EQ(run.receipts.size(), 4u);
  for (const auto& t : run.receipts) EXPECT_FALSE(hasDiagnostic(t)) << t;
  const Box one = inkBox(run.pictures[0]);
  EXPECT_EQ(one.right - one.left + 1, 96);
  EXPECT_EQ(one.bottom - one.top + 1, 48);
  EXPECT_EQ(one.left, (576 - 96) / 2);  // centred by ESC a 1
  const Box two = inkBox(run.pictures[1]);
  EXPECT_EQ(two.right - two.left + 1, 192);
  EXPECT_EQ(two.bottom - two.top + 1, 96);
  const auto reads = tavrotest::zxingAll(run.pictures[2]);
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_EQ(reads[0], (tavrotest::Read{"QRCode", url}));
  EXPECT_EQ(run.receipts[3], "after\n[cut full]\n");
}

// The character tables clients select for accented text, rules and the euro sign; the transcript is UTF-8.
TEST(Clients, CharacterTablesForRulesAccentsAndEuro) {
  struct Case {
    int table;
    std::string bytes;
    std::string printed;
  };
  const std::vector<Case> cases = {
      {0, H("C4 C4 C4 20 DA BF C0 D9 20 87 82"), "─── ┌┐└┘ çé"},
      {1, H("95 95 95 20 9C 95 91 95 9D 20 9E 90 9F 20 96 20 B1 B2"), "─── ╭─┬─╮ ╰┴╯ │ ｱｲ"},
      {2, H("C6 20 E4 20 87 20 D5"), "ã õ ç ı"},
      {3, H("84 20 94 20 87 20 80 20 C4"), "ã õ ç Ç ─"},
      {4, H("87 8E 20 84"), "çÀ Â"},
      {5, H("9B 9D 86 20 AF"), "øØå ¤"},
      {13, H("D5 20 31 32 2C 33 34 20 87 20 C6 20 E4 20 82 20 C4 C4"), "€ 12,34 ç ã õ é ──"},
      {16, H("80 20 E7 20 E3 20 F5 20 97"), "€ ç ã õ —"},
      {17, H("8F E0 A8 A2 A5 E2"), "Привет"},
      {18, H("9D A2 64 AB"), "Łódź"},
      {19, H("D5 20 C6 20 E4 20 C4 C4"), "€ ã õ ──"},
  };
  std::string job = "\x1b@"s;
  for (const auto& c : cases) job += "\x1bt"s + char(c.table) + c.bytes + "\n";
  // receipt-printer-encoder switches tables within a line, character by character.
  job += "P\x1bt\x02\xC6o \x1bt\x10\x97 \x1bt\x13\xD5 \x1bt\x00\xC4\n"s + kCut;
  const Job run = runJob("127.0.30.4", job);
  ASSERT_EQ(run.receipts.size(), 1u);
  std::string want;
  for (const auto& c : cases) want += c.printed + "\n";
  EXPECT_EQ(run.receipts[0], want + "Pão — € ─\n[cut full]\n");
}

// receiptio's handshake: GS a turns automatic status on, the 4-byte status comes at once and again when
// the state changes; the job is printed after it and the GS r reply at its end says it is done.
TEST(Clients, AutomaticStatusBackAndTheReceiptioHandshake) {
  SimProcess sim({"--listen", "127.0.30.5:9100", "--no-serial"});
  ASSERT_TRUE(sim.waitReady()) << sim.log();
  Connection c("127.0.30.5");
  ASSERT_TRUE(c.ok());
  c.send(H("10 04 02"));
  EXPECT_EQ(hex(c.read(1)), "12");  // DLE EOT 2: no offline cause
  c.send(H("1B 40 1D 61 FF"));
  const std::string asb = c.read(4);
  ASSERT_EQ(asb.size(), 4u) << "no automatic status after GS a";
  const auto b = [&](int i) { return static_cast<uint8_t>(asb[i]); };
  EXPECT_EQ(b(0) & 0x93, 0x10) << hex(asb);
  EXPECT_EQ(b(1) & 0x90, 0) << hex(asb);
  EXPECT_EQ(b(2) & 0x90, 0) << hex(asb);
  EXPECT_EQ(b(3) & 0x90, 0) << hex(asb);
  EXPECT_EQ(b(0) & 0x28, 0) << "online, cover closed: " << hex(asb);
  EXPECT_EQ(b(1) & 0x2C, 0) << "no error: " << hex(asb);
  EXPECT_EQ(b(2) & 0x0F, 0) << "paper present: " << hex(asb);
  // The drawer bit means what it means in DLE EOT 1.
  c.send(H("10 04 01"));
  const std::string eot1 = c.read(1);
  ASSERT_EQ(eot1.size(), 1u);
  EXPECT_EQ(b(0) & 0x04, static_cast<uint8_t>(eot1[0]) & 0x04) << hex(asb) << " / " << hex(eot1);

  // A drawer pulse opens the drawer: a new automatic status says so.
  c.send("\x1bp\x00\x19\xfa"s);
  const std::string changed = c.read(4);
  ASSERT_EQ(changed.size(), 4u) << "no automatic status after the drawer opened";
  EXPECT_NE(static_cast<uint8_t>(changed[0]) & 0x04, b(0) & 0x04) << hex(asb) << " -> " << hex(changed);

  // The receipt (its ESC @ GS a 0 left out, so the status stays on), ended by GS r 1.
  c.send(H("1B 4D 30 1B 33 00") + at(0) + move(0) + "TOTAL" + at(288) + move(192) + "R$ 10,50\n" + H("1D 56 42 00") +
         H("1D 72 31"));
  const std::string done = c.read(1);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(static_cast<uint8_t>(done[0]) & 0x90, 0) << hex(done);
  c.close();
  ASSERT_TRUE(sim.waitReceipt(1)) << sim.log();
  const std::string t = sim.transcript(1);
  EXPECT_EQ(t.rfind("[drawer] ", 0), 0u) << t;  // the pulse is part of this job
  EXPECT_EQ(t.substr(t.find('\n') + 1), "TOTAL" + std::string(35, ' ') + "R$ 10,50\n[cut partial]\n");
  EXPECT_EQ(sim.stop(), 0);
  EXPECT_EQ(sim.receiptCount(), 1);
}

// The automatic status and DLE EOT 2 carry the state the printer starts in, consistently with DLE EOT 1.
TEST(Clients, OfflineStateGivesItsCause) {
  struct Case {
    const char* option;
    uint8_t eot1, eot2;
    uint8_t asb0Mask, asb0, asb2Mask, asb2;  // bits of the automatic status's bytes 1 and 3 that must match
  };
  const std::vector<Case> cases = {
      {nullptr, 0x16, 0x12, 0x28, 0x00, 0x0F, 0x00},
      {"--offline", 0x1E, 0x52, 0x28, 0x08, 0x0F, 0x00},
      {"--cover-open", 0x1E, 0x16, 0x28, 0x28, 0x0F, 0x00},
      {"--paper-out", 0x1E, 0x32, 0x08, 0x08, 0x0C, 0x0C},
      {"--paper-near-end", 0x16, 0x12, 0x28, 0x00, 0x0F, 0x03},
  };
  int n = 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option ? c.option : "online");
    const std::string ip = "127.0.30." + std::to_string(n++);
    std::vector<std::string> opts = {"--listen", ip + ":9100", "--no-serial"};
    if (c.option) opts.push_back(c.option);
    SimProcess sim(opts);
    ASSERT_TRUE(sim.waitReady()) << sim.log();
    Connection conn(ip);
    ASSERT_TRUE(conn.ok());
    conn.send(H("10 04 01"));
    EXPECT_EQ(hex(conn.read(1)), hex(std::string(1, char(c.eot1))));
    conn.send(H("10 04 02"));
    EXPECT_EQ(hex(conn.read(1)), hex(std::string(1, char(c.eot2))));
    conn.send(H("1D 61 02"));
    const std::string asb = conn.read(4);
    ASSERT_EQ(asb.size(), 4u);
    EXPECT_EQ(static_cast<uint8_t>(asb[0]) & c.asb0Mask, c.asb0) << hex(asb);
    EXPECT_EQ(static_cast<uint8_t>(asb[2]) & c.asb2Mask, c.asb2) << hex(asb);
    conn.close();
    EXPECT_EQ(sim.stop(), 0);
  }
}

// Real-time requests are answered as they arrive, ahead of the print job queued before them on the same
// connection; GS r, a print-buffer command, is answered when the printer gets to it.
TEST(Clients, RealTimeStatusAnsweredWhileALongJobIsQueued) {
  SimProcess sim({"--listen", "127.0.30.6:9100", "--no-serial"});
  ASSERT_TRUE(sim.waitReady()) << sim.log();
  const int receipts = 300;
  std::string one = "\x1b\x61\x01\x1d!\x11"s + "CAF\x90 TAVARES\n" + "\x1d!\x00\x1b\x61\x00"s;
  for (int i = 0; i < 30; ++i) one += at(0) + move(0) + "Item " + std::to_string(i) + at(384) + move(120) + "9,99\n";
  one += H("1D 28 6B 04 00 31 41 32 00 1D 28 6B 03 00 31 43 06") + "\x1d(k" + le16(3 + 40) + "\x31\x50\x30" +
         std::string(40, 'Q') + H("1D 28 6B 03 00 31 51 30") + kCut;
  std::string job = "\x1b@"s;
  for (int i = 0; i < receipts; ++i) job += one;
  ASSERT_LT(job.size(), 1u << 20);  // within what a reader holds ahead
  Connection c("127.0.30.6");
  ASSERT_TRUE(c.ok());
  c.send(job + H("1D 72 31") + H("10 04 01"));
  const std::string first = c.read(1, 20000);
  const int writtenWhenAnswered = sim.receiptCount();
  EXPECT_EQ(hex(first), "16") << "the real-time reply comes first";
  EXPECT_LT(writtenWhenAnswered, receipts) << "DLE EOT waited for the job";
  EXPECT_EQ(hex(c.read(1, 60000)), "00");  // GS r 1, after the job
  c.close();
  EXPECT_TRUE(sim.waitReceipt(receipts, 60s)) << sim.log();
  EXPECT_EQ(sim.stop(), 0);
}

// DLE DC4 1 opens the drawer as it arrives, however long the job before it: a DLE EOT 1 right after it
// already reports the drawer open, long before the job is printed.
TEST(Clients, RealTimeDrawerPulseActsOnArrival) {
  SimProcess sim({"--listen", "127.0.30.22:9100", "--no-serial"});
  ASSERT_TRUE(sim.waitReady()) << sim.log();
  std::string job = "\x1b@"s;
  for (int i = 0; i < 300; ++i) job += "Item " + std::to_string(i) + std::string(40, '.') + "9,99\n" + kCut;
  Connection c("127.0.30.22");
  ASSERT_TRUE(c.ok());
  c.send(job + H("10 14 01 00 02") + H("10 04 01"));
  EXPECT_EQ(hex(c.read(1, 20000)), "12");  // drawer open (pin 3 low)
  EXPECT_LT(sim.receiptCount(), 300) << "the pulse waited for the job";
  c.close();
  EXPECT_TRUE(sim.waitReceipt(300, 60s)) << sim.log();
  EXPECT_EQ(sim.stop(), 0);
  EXPECT_EQ(sim.transcript(300).find("[diagnostic]"), std::string::npos) << sim.transcript(300);
}

// ESC v without its parameter byte is answered at once; the 00/01 byte some hosts send after it is taken silently.
TEST(Clients, BareEscVIsAnsweredAtOnce) {
  SimProcess sim({"--listen", "127.0.30.7:9100", "--no-serial"});
  ASSERT_TRUE(sim.waitReady()) << sim.log();
  Connection c("127.0.30.7");
  ASSERT_TRUE(c.ok());
  c.send("\x1bv"s);
  EXPECT_EQ(hex(c.read(1)), "00");
  c.send("\x00"s + "first\n" + "\x1bv\x01"s);
  EXPECT_EQ(hex(c.read(1)), "00");
  c.send("second\n" + kCut);
  EXPECT_EQ(c.read(1, 300), "") << "one reply per ESC v";
  c.close();
  ASSERT_TRUE(sim.waitReceipt(1)) << sim.log();
  EXPECT_EQ(sim.transcript(1), "first\nsecond\n[cut full]\n");
  EXPECT_EQ(sim.stop(), 0);
}

// The buzzer (ESC B n t), as node-thermal-printer and escpos send it, is recorded, not reported as unknown.
TEST(Clients, BuzzerIsRecordedAsBeep) {
  const Job run = runJob("127.0.30.8", "\x1b@"s + "a\n" + H("1B 42 01 01") + "b\n" + H("1B 42 02 03") + kCut);
  ASSERT_EQ(run.receipts.size(), 1u);
  const std::string& t = run.receipts[0];
  EXPECT_FALSE(hasDiagnostic(t)) << t;
  std::istringstream lines(t);
  std::vector<std::string> got;
  for (std::string l; std::getline(lines, l);) got.push_back(l.rfind("[beep]", 0) == 0 ? "[beep]" : l);
  EXPECT_EQ(got, (std::vector<std::string>{"a", "[beep]", "b", "[beep]", "[cut full]"})) << t;
}

// Printer detection and status-only jobs leave no receipt; neither does paper that only moved after the
// last cut (the LF CR encoders end every job with). The next real job is receipt 1.
TEST(Clients, JobsThatPrintNothingWriteNoReceipt) {
  SimProcess sim({"--listen", "127.0.30.9:9100", "--no-serial"});
  ASSERT_TRUE(sim.waitReady()) << sim.log();
  {
    Connection c("127.0.30.9");  // receiptio's detection
    ASSERT_TRUE(c.ok());
    c.send(H("10 04 02 1B 06 01 1B 40"));
    EXPECT_EQ(hex(c.read(1)), "12");
    c.send(H("1D 49 42 1D 49 43"));
    const std::string names = c.read(64, 500);
    EXPECT_EQ(std::count(names.begin(), names.end(), '\0'), 2) << hex(names);
    EXPECT_EQ(names[0], '_');
    c.send(H("1B 40 1D 61 FF"));
    EXPECT_EQ(c.read(4).size(), 4u);
    c.send(std::string(8192, '\0') + H("1B 40 1D 61 FF"));  // its retry, when no status came
  }
  {
    Connection c("127.0.30.9");  // a status query and a drawer query
    ASSERT_TRUE(c.ok());
    c.send(H("10 04 01 1B 06 01 1B 40 10 04 04 1D 72 01 1D 72 02"));
    EXPECT_EQ(c.read(4).size(), 4u);
  }
  { Connection c("127.0.30.9"); }  // connect and close, as a "is it there" check
  {
    Connection c("127.0.30.9");  // an encoder's job: cut, then LF CR
    ASSERT_TRUE(c.ok());
    c.send("\x1b@\x1c.\x1bM\x00"s + "real\n\r" + kCut + "\n\r");
  }
  ASSERT_TRUE(sim.waitReceipt(1)) << sim.log();
  EXPECT_EQ(sim.transcript(1), "real\n[cut full]\n");
  EXPECT_EQ(sim.stop(), 0);
  EXPECT_EQ(sim.receiptCount(), 1);
}

// Every client ends its job with a drawer pulse after the last cut: it opens the drawer and shows in the
// log, and leaves no second, blank receipt.
TEST(Clients, ADrawerPulseAfterTheLastCutWritesNoBlankReceipt) {
  SimProcess sim({"--listen", "127.0.30.20:9100", "--no-serial"});
  ASSERT_TRUE(sim.waitReady()) << sim.log();
  {
    Connection c("127.0.30.20");
    ASSERT_TRUE(c.ok());
    c.send("\x1b@total\n"s + kCut + H("1B 70 00 19 FA 0A 0D"));
  }
  ASSERT_TRUE(sim.waitReceipt(1)) << sim.log();
  EXPECT_TRUE(sim.waitForLine("drawer pulse pin 2: on 50 ms, off 500 ms", 5s)) << sim.log();
  {
    Connection c("127.0.30.20");
    ASSERT_TRUE(c.ok());
    c.send(H("10 04 01"));
    EXPECT_EQ(hex(c.read(1)), "12");  // the pulse opened the drawer: pin 3 low
  }
  EXPECT_EQ(sim.stop(), 0);
  EXPECT_EQ(sim.receiptCount(), 1) << sim.log();
  EXPECT_EQ(sim.transcript(1), "total\n[cut full]\n");
}

// A label-style layout in page mode: an area of 576 × 240 dots, the address written from the bottom up
// with GS $, printed by FF, then a standard-mode line and the cut. One receipt, no diagnostic, the text
// inside the area on the picture.
TEST(Clients, PageModeLayoutPrintsItsAreaAsOnePage) {
  const std::string job = H("1B 40 1B 4C 1B 57 00 00 00 00 40 02 F0 00 1B 54 00") + H("1D 24 A0 00") +
                          "CEP 01000-000\n" + H("1D 24 40 00") + "RUA DAS FLORES 12\n" + H("1D 24 00 00") +
                          "PARA: ANA LIMA\n" + H("0C") + "fim\n" + kCut;
  const Job run = runJob("127.0.30.21", job);
  ASSERT_EQ(run.receipts.size(), 1u);
  EXPECT_EQ(run.receipts[0],
            "[page 576x240 dir 0]\nPARA: ANA LIMA\nRUA DAS FLORES 12\nCEP 01000-000\nfim\n[cut full]\n");
  const Box b = inkBox(run.pictures[0]);
  EXPECT_LT(b.top, 16 + 24);      // the first line at the area's top (below the picture's margin)
  EXPECT_GT(b.bottom, 16 + 240);  // "fim" below the page
  EXPECT_LT(b.bottom, 16 + 240 + 30);
}

// The job header and per-line resets receiptline sends (Kanji font and mode commands included) and the
// probe receiptio sends before each job change nothing and are not reported as faults.
TEST(Clients, ReceiptlineJobHeaderAndReceiptioProbeGiveNoDiagnostic) {
  const std::string job =
      H("10 04 02 1B 06 01 1B 40") +
      H("1B 40 1D 61 00 1B 4D 30 1C 28 41 02 00 30 00 1B 20 00 1C 53 00 00 1B 33 00 1B 7B 00 1C 2E") +
      H("1B 2D 30 1C 2D 30 1B 45 30 1D 42 30 1D 21 00 1D 4C 00 00 1D 57 40 02 1B 61 00") + at(0) + move(0) +
      "\x1bt\x00"s + "linha\n" + H("1C 43 30 1C 2E 1B 74 01 95 95 95 95 0A") + H("1D 56 42 00 1D 72 31");
  const Job run = runJob("127.0.30.15", job);
  ASSERT_EQ(run.receipts.size(), 1u);
  EXPECT_EQ(run.receipts[0], "linha\n────\n[cut partial]\n");
}

// Diagnostics count bytes from the start of their own job, as the client's capture does.
TEST(Clients, DiagnosticOffsetsCountFromTheStartOfEachJob) {
  SimProcess sim({"--listen", "127.0.30.16:9100", "--no-serial"});
  ASSERT_TRUE(sim.waitReady()) << sim.log();
  for (int i = 0; i < 2; ++i) {
    Connection c("127.0.30.16");
    ASSERT_TRUE(c.ok());
    c.send("ab\x1b\x99x\n"s + kCut);
    c.close();
    ASSERT_TRUE(sim.waitReceipt(i + 1)) << sim.log();
  }
  for (int n = 1; n <= 2; ++n) EXPECT_NE(sim.transcript(n).find("at byte 2:"), std::string::npos) << sim.transcript(n);
  EXPECT_EQ(sim.stop(), 0);
}

// escpos (node) sends its QR codes as GS Z 2 + ESC Z with the error level as a letter ('M').
TEST(Clients, QrBySymbolSelectionWithTheLevelAsALetter) {
  const std::string url = "https://example.com/r/123";
  const Job run = runJob(
      "127.0.30.18", "\x1b@"s + H("1D 5A 02 1B 5A 02 4D 06") + le16(static_cast<int>(url.size())) + url + "\n" + kCut);
  ASSERT_EQ(run.receipts.size(), 1u);
  EXPECT_FALSE(hasDiagnostic(run.receipts[0])) << run.receipts[0];
  EXPECT_EQ(tavrotest::zxingAll(run.pictures[0]), (std::vector<tavrotest::Read>{{"QRCode", url}}));
}

// One symbol of one format read from the whole picture (the band reader would cut a MaxiCode's rows apart).
static std::string readOne(const tavrosim::Image& img, ZXing::BarcodeFormat format) {
  ZXing::DecodeHints hints;
  hints.setFormats(format);
  hints.setTryHarder(true);
  const auto r =
      ZXing::ReadBarcode(ZXing::ImageView(img.pixels.data(), img.width, img.height, ZXing::ImageFormat::Lum), hints);
  return r.isValid() ? r.text() : "(not read)";
}

// The symbols the encoders offer beyond the library's: GS1 DataBar (GS k 75), MaxiCode (GS ( k cn 50)
// and the truncated PDF417 option (function 70), which leaves out the right-hand columns.
TEST(Clients, DataBarMaxiCodeAndTruncatedPdf417) {
  const auto pdf417 = [](int truncated) {
    return H("1D 28 6B 03 00 30 46") + char(truncated) + "\x1d(k" + le16(3 + 16) + "\x30\x50\x30" + "PDF417 Teste 123" +
           H("1D 28 6B 03 00 30 51 30") + kCut;
  };
  // DataBar as printers take it (13 digits) and as receipt-printer-encoder passes a user's "01" + GTIN-14.
  const std::string job = "\x1b@"s + H("1D 6B 4B 0D") + "0123456789012" + "\n" + kCut + H("1D 6B 4B 10") +
                          "0101234567890128" + "\n" + kCut + H("1D 28 6B 03 00 32 41 34") + "\x1d(k" + le16(3 + 12) +
                          "\x32\x50\x30" + "MaxiCode 123" + H("1D 28 6B 03 00 32 51 30") + kCut + pdf417(0) + pdf417(1);
  const Job run = runJob("127.0.30.17", job, {}, 5);
  ASSERT_EQ(run.receipts.size(), 5u);
  for (const auto& t : run.receipts) EXPECT_FALSE(hasDiagnostic(t)) << t;
  EXPECT_NE(run.receipts[0].find("0123456789012"), std::string::npos) << run.receipts[0];
  const auto bar = tavrotest::zxingAll(run.pictures[0]);
  ASSERT_EQ(bar.size(), 1u);
  EXPECT_EQ(bar[0].format, "DataBar");
  EXPECT_NE(bar[0].text.find("01234567890128"), std::string::npos) << bar[0].text;  // with its check digit
  EXPECT_EQ(tavrotest::zxingAll(run.pictures[1]), bar) << run.receipts[1];          // the same symbol
  EXPECT_NE(run.receipts[2].find("] MaxiCode 123"), std::string::npos) << run.receipts[2];
  EXPECT_EQ(readOne(run.pictures[2], ZXing::BarcodeFormat::MaxiCode), "MaxiCode 123");
  for (int i : {3, 4}) {
    EXPECT_NE(run.receipts[i].find("] PDF417 Teste 123"), std::string::npos) << run.receipts[i];
    EXPECT_EQ(readOne(run.pictures[i], ZXing::BarcodeFormat::PDF417), "PDF417 Teste 123");
  }
  const Box standard = inkBox(run.pictures[3]), truncated = inkBox(run.pictures[4]);
  EXPECT_LT(truncated.right - truncated.left, standard.right - standard.left) << "the truncated symbol is narrower";
}

// Every frame the library puts on the wire is a command stream this printer knows: no diagnostic. The
// exceptions are calls whose own data no printer can print (raw bytes, an empty or malformed symbol),
// which the library passes on as given: there the printer must name that fault, and only that.
TEST(Clients, EveryLibraryWireFrameInterpretsWithoutDiagnostic) {
  const std::map<std::string, std::string> callersFault = {
      {R"(_ComandoTx "27,0,105")", "ESC 0A"},
      {R"(_ComandoTx "283")", "ESC 0A"},
      {R"(_ComandoTx "1,"*97)", "control byte 01"},
      {R"(_ComandoTx "1,"*97+"0,1,1")", "control byte 01"},
      {R"(_ImprimeLogoNV 1 258 -1)", "FS p"},
      {R"(_ImprimeCodigoBarras 0 0 0 0 0 "")", "UPC-A"},
      {R"(_ImprimeCodigoBarras 0 8 0 1 0 "{Sx")", "code set A"},
      {R"(_ImprimeCodigoBarras_C 0 9 2 3 3 "")", "no data"},
      {R"(_ImprimeCodigoBarras_C 0 8 0 0 0 "ABC")", "code-set selection"},
      {R"(_ImprimeCodigoBarras_C 0 0 0 1 0 "1"*81)", "UPC-A"},
      {R"(_ImprimeCode128C ",123,,-1,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31," 2 0)",
       "unknown escape"},
      {R"(_ImprimeQRCODE_M1 0 1 1 3 "")", "no QR data"},
      {R"(_ImprimeQRCODE_M2 0 3 1 3 "")", "no data"},
      {R"(_ImprimePDF417_M2 0 30 6 8 "")", "no data"},
      {R"(_ImprimeDataMatrix_M2 0 0 0 1 "")", "no data"},
  };
  // The call as written in wire.txt, to find it in the table above.
  std::vector<std::string> source;
  {
    std::ifstream f(TAVROPOS_VECTORS_FILE);
    for (std::string l; std::getline(f, l);) source.push_back(l);
  }
  const auto callOf = [&](int line) {
    std::string head = source.at(static_cast<size_t>(line - 1));
    head = head.substr(0, head.find("=>"));
    return head.substr(0, head.find_last_not_of(' ') + 1);
  };

  const auto vectors = wirevectors::load(TAVROPOS_VECTORS_FILE);
  ASSERT_FALSE(vectors.empty());
  int frames = 0;
  std::set<std::string> faultsSeen;
  for (const auto& v : vectors) {
    if (v.result == 0) continue;  // refused by the library: nothing sent
    const std::string call = callOf(v.line);
    const auto fault = callersFault.find(call);
    for (const auto& f : v.frames) {
      tavrosim::PrinterState state;
      tavrosim::Interpreter::Events ev;
      ev.reply = [](const uint8_t*, size_t) {};
      ev.receipt = [](tavrosim::Receipt&&) {};
      tavrosim::Interpreter in(state, tavrosim::PrinterSettings{}, ev);
      in.feed(f.data(), f.size());
      in.endOfJob();
      ++frames;
      std::string all;
      for (const auto& d : in.diagnostics()) all += "\n  " + d;
      if (fault == callersFault.end()) {
        EXPECT_EQ(in.diagnosticCount(), 0u)
            << "wire.txt line " << v.line << " " << call << all << "\n  " << wirevectors::hex(f, 80);
      } else {
        faultsSeen.insert(call);
        EXPECT_GE(in.diagnosticCount(), 1u) << "wire.txt line " << v.line << " " << call;
        for (const auto& d : in.diagnostics())
          EXPECT_NE(d.find(fault->second), std::string::npos) << "wire.txt line " << v.line << " " << call << all;
      }
    }
  }
  EXPECT_GT(frames, 50);
  EXPECT_EQ(faultsSeen.size(), callersFault.size()) << "a listed call is no longer in wire.txt";
}
