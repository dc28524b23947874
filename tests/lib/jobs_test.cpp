// SPDX-License-Identifier: MIT
// Jobs (TavroPos_EndJob, TavroPos_WaitJob, TavroPos_LastPrintedJob) against scripted printers over TCP and a
// pseudo-terminal: the request's bytes, the printed answer, the printer's word that it cannot print (before the
// time-out), a torn link and what the printer says after the reopen, the printer that lost its record, the family
// without job IDs, and replies of every kind in mixed order. Addresses 127.0.146.x.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "TavroPos.h"
#include "job_ids.h"
#include "last_error.h"
#include "support/peers.h"

namespace {

using tavrotest::Bytes;

// GS a 0F, then GS ( H fn 48 and the four ID characters.
const Bytes kStatusBack = {0x1D, 0x61, 0x0F};
const Bytes kIdRequestHead = {0x1D, 0x28, 0x48, 0x06, 0x00, 0x30, 0x30};
const Bytes kReadyBlock = {0x14, 0x00, 0x00, 0x00};     // automatic status: online, drawer closed
const Bytes kPaperOutBlock = {0x1C, 0x00, 0x0C, 0x00};  // not ready, paper end sensors set
const Bytes kCoverOpenBlock = {0x3C, 0x00, 0x00, 0x00};

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes idChars(uint32_t job) { return jobids::chars(job); }
Bytes idReply(uint32_t job) { return jobids::reply(job); }
Bytes idRequest(uint32_t job) { return kIdRequestHead + idChars(job); }

// One scripted printer, on either link: the test reads what the library sent and writes the replies.
class Printer {
 public:
  virtual ~Printer() = default;
  virtual TavroPos_Printer* open(int32_t family = 0) = 0;
  virtual Bytes read(size_t n) = 0;
  virtual Bytes drain() = 0;
  virtual void write(const Bytes& b) = 0;
  // Ends the link from the printer's side, and makes ready a fresh one for the next open.
  virtual void tear() = 0;
};

class TcpPrinter : public Printer {
 public:
  explicit TcpPrinter(const std::string& address) : address_(address), listener_(address) {}
  TavroPos_Printer* open(int32_t family) override {
    TavroPos_Printer* p = TavroPos_Open(address_.c_str(), family);
    EXPECT_TRUE(listener_.accept());
    return p;
  }
  Bytes read(size_t n) override { return listener_.read(n); }
  Bytes drain() override { return listener_.drain(); }
  void write(const Bytes& b) override { listener_.write(b); }
  void tear() override { listener_.resetClient(); }

 private:
  std::string address_;
  tavrotest::Listener listener_;
};

class PtyPrinter : public Printer {
 public:
  PtyPrinter() : pty_(std::make_unique<tavrotest::Pty>()) {}
  TavroPos_Printer* open(int32_t family) override { return TavroPos_Open(pty_->path().c_str(), family); }
  Bytes read(size_t n) override { return pty_->read(n); }
  Bytes drain() override { return pty_->drain(); }
  void write(const Bytes& b) override { pty_->write(b); }
  // The cable is pulled: the line hangs up; the next open finds a new one.
  void tear() override { pty_ = std::make_unique<tavrotest::Pty>(); }

 private:
  std::unique_ptr<tavrotest::Pty> pty_;
};

struct LinkCase {
  const char* name;
  int host;  // 127.0.146.host for TCP; 0 for the pseudo-terminal
};

class Jobs : public ::testing::TestWithParam<LinkCase> {
 protected:
  void SetUp() override {
    static int serial = 0;
    if (GetParam().host == 0)
      printer_ = std::make_unique<PtyPrinter>();
    else  // each test its own address, so no listener waits out another's closing connection
      printer_ = std::make_unique<TcpPrinter>("127.0.146." + std::to_string(GetParam().host + 10 * ++serial));
    p_ = printer_->open(0);
    ASSERT_NE(p_, nullptr);
  }
  void TearDown() override {
    if (p_) TavroPos_Close(p_);
  }
  // Ends a job of one text line; checks the bytes that reached the printer and gives the ID.
  uint32_t printJob(const char* line, bool firstOnLink) {
    EXPECT_EQ(TavroPos_ImprimeTexto(p_, line, 0, 0, 0, 0), 1);
    uint32_t job = 0;
    EXPECT_EQ(TavroPos_EndJob(p_, &job), 1);
    EXPECT_NE(job, 0u);
    const Bytes text = Bytes(tavrotest::kTextHeader.begin(), tavrotest::kTextHeader.end()) +
                       Bytes(line, line + std::strlen(line)) + Bytes{0x0A};
    const Bytes expected = text + (firstOnLink ? kStatusBack : Bytes{}) + idRequest(job);
    EXPECT_EQ(printer_->read(expected.size()), expected);
    return job;
  }
  std::unique_ptr<Printer> printer_;
  TavroPos_Printer* p_ = nullptr;
};

TEST_P(Jobs, PrintedWhenItsIdComesBack) {
  const uint32_t first = printJob("primeiro", true);
  const uint32_t second = printJob("segundo", false);
  EXPECT_EQ(second, first + 1);
  printer_->write(kReadyBlock);
  // Not printed yet: the bound holds.
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(TavroPos_WaitJob(p_, first, 150), 0);
  EXPECT_EQ(lastError(), TAVROPOS_E_JOB_TIMEOUT);
  EXPECT_LT(tavrotest::millisecondsSince(start), 1000);
  // A printer reports its latest ID only: the second one's proves the first printed too.
  printer_->write(idReply(second));
  EXPECT_EQ(TavroPos_WaitJob(p_, first, 2000), 1);
  EXPECT_EQ(lastError(), TAVROPOS_OK);
  EXPECT_EQ(TavroPos_WaitJob(p_, second, 0), 1);
  // A job this connection never ended.
  std::string words;
  EXPECT_EQ(TavroPos_WaitJob(p_, second + 1, 100), 0);
  EXPECT_EQ(lastError(&words), TAVROPOS_E_UNKNOWN_JOB);
  EXPECT_NE(words.find("was not ended on this connection"), std::string::npos) << words;
}

TEST_P(Jobs, PaperOutMidJobIsToldBeforeTheTimeOut) {
  const uint32_t job = printJob("linha 12 de 40", true);
  printer_->write(kReadyBlock);
  std::thread paperEnds([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    printer_->write(kPaperOutBlock);
  });
  const auto start = std::chrono::steady_clock::now();
  std::string words;
  EXPECT_EQ(TavroPos_WaitJob(p_, job, 10000), 0);
  const int64_t took = tavrotest::millisecondsSince(start);
  paperEnds.join();
  EXPECT_EQ(lastError(&words), TAVROPOS_E_PAPER_OUT);
  EXPECT_NE(words.find("the paper is out"), std::string::npos) << words;
  EXPECT_GE(took, 150);
  EXPECT_LT(took, 2000);
  // Paper back, its block not yet come: the block from the last wait is doubted and the printer asked at once; it
  // prints what it held, and the same job is waited for again, not sent again.
  std::thread asked([&] {
    EXPECT_EQ(printer_->read(3), (Bytes{0x10, 0x04, 0x02}));
    printer_->write(Bytes{0x12} + idReply(job));
  });
  EXPECT_EQ(TavroPos_WaitJob(p_, job, 2000), 1) << lastError();
  asked.join();
  EXPECT_EQ(printer_->drain(), Bytes{});
}

TEST_P(Jobs, TornLinkThenTheReopenAsksWhatPrinted) {
  const uint32_t printed = printJob("impresso", true);
  const uint32_t lost = printJob("perdido", false);
  printer_->write(kReadyBlock + idReply(printed));
  EXPECT_EQ(TavroPos_WaitJob(p_, printed, 2000), 1);
  printer_->tear();
  const auto start = std::chrono::steady_clock::now();
  std::string words;
  EXPECT_EQ(TavroPos_WaitJob(p_, lost, 10000), 0);
  EXPECT_LT(tavrotest::millisecondsSince(start), 2000);
  EXPECT_EQ(lastError(&words), TAVROPOS_E_HUNG_UP);
  EXPECT_NE(words.find("TavroPos_LastPrintedJob"), std::string::npos) << words;

  TavroPos_Close(p_);
  p_ = printer_->open(0);
  ASSERT_NE(p_, nullptr);
  // The printer answers the connection's first process ID request with the last ID printed before it, then its
  // own.
  std::thread answer([&] {
    const Bytes asked = printer_->read(kStatusBack.size() + kIdRequestHead.size() + 4);
    ASSERT_EQ(asked.size(), 14u);
    EXPECT_EQ(Bytes(asked.begin(), asked.begin() + 10), kStatusBack + kIdRequestHead);
    const Bytes fresh(asked.begin() + 10, asked.end());
    printer_->write(kReadyBlock + idReply(printed) + Bytes{0x37, 0x22} + fresh + Bytes{0x00});
  });
  uint32_t last = 0;
  EXPECT_EQ(TavroPos_LastPrintedJob(p_, &last), 1);
  answer.join();
  EXPECT_EQ(last, printed);  // so the program reprints `lost` only
  // Asked once per connection: the answer stands.
  EXPECT_EQ(TavroPos_LastPrintedJob(p_, &last), 1);
  EXPECT_EQ(last, printed);
}

TEST_P(Jobs, PowerCycleLostTheIdCannotKnow) {
  const uint32_t before = printJob("antes do corte de energia", true);
  printer_->tear();
  TavroPos_Close(p_);
  p_ = printer_->open(0);
  ASSERT_NE(p_, nullptr);
  // A reply waiting before the connection's first request (a line's leftover) is no answer to it.
  printer_->write(idReply(before));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::thread answer([&] {
    const Bytes asked = printer_->read(14);
    ASSERT_EQ(asked.size(), 14u);
    // Power-cycled: it kept no ID, so only the request's own comes back.
    printer_->write(Bytes{0x37, 0x22} + Bytes(asked.begin() + 10, asked.end()) + Bytes{0x00});
  });
  uint32_t last = 99;
  std::string words;
  EXPECT_EQ(TavroPos_LastPrintedJob(p_, &last), 0);
  answer.join();
  EXPECT_EQ(last, 0u);
  EXPECT_EQ(lastError(&words), TAVROPOS_E_CANNOT_KNOW);
  EXPECT_NE(words.find("cannot know"), std::string::npos) << words;
}

// Replies of every kind, in mixed orders and split at any byte, each taken by the call it answers.
TEST_P(Jobs, RepliesInMixedOrderNeverMix) {
  const uint32_t job = printJob("misturado", true);
  // Confirm while the job's ID is still to come: its in-order (00) and real-time (12) replies arrive around a
  // status block and the ID, split across writes.
  std::thread printerSide([&] {
    EXPECT_EQ(printer_->read(6), (Bytes{0x1D, 0x72, 0x01, 0x10, 0x04, 0x02}));
    printer_->write(Bytes{0x14, 0x00});
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    printer_->write(Bytes{0x00, 0x00, 0x12, 0x37, 0x22});
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const Bytes id = idReply(job);
    printer_->write(Bytes(id.begin() + 2, id.end()) + Bytes{0x00});
  });
  EXPECT_EQ(TavroPos_Confirm(p_, 2000), 1) << lastError();
  printerSide.join();
  EXPECT_EQ(TavroPos_WaitJob(p_, job, 0), 1) << lastError();

  // A late in-order reply of a Confirm that gave up comes after the next job's ID: it is Confirm's, not a bad
  // reply, and the ID still counts.
  EXPECT_EQ(TavroPos_Confirm(p_, 50), 0);
  EXPECT_EQ(lastError(), TAVROPOS_E_CONFIRM_TIMEOUT);
  EXPECT_EQ(printer_->read(6).size(), 6u);
  const uint32_t next = printJob("depois", false);
  printer_->write(Bytes{0x12} + idReply(next) + Bytes{0x00} + kReadyBlock);
  EXPECT_EQ(TavroPos_WaitJob(p_, next, 2000), 1) << lastError();
  EXPECT_EQ(TavroPos_Confirm(p_, 200), 0);  // nothing answers this one
  EXPECT_EQ(lastError(), TAVROPOS_E_CONFIRM_TIMEOUT);
}

TEST_P(Jobs, CoverOpenFromAStatusBlockAndABrokenFrame) {
  const uint32_t job = printJob("tampa", true);
  printer_->write(kCoverOpenBlock);
  EXPECT_EQ(TavroPos_WaitJob(p_, job, 5000), 0);
  EXPECT_EQ(lastError(), TAVROPOS_E_COVER_OPEN);
  // An ID reply whose characters break the pattern is refused, never taken as printed.
  printer_->write(kReadyBlock + Bytes{0x37, 0x22, 0x41, 0x0A, 0x41, 0x41, 0x00});
  EXPECT_EQ(TavroPos_WaitJob(p_, job, 2000), 0);
  EXPECT_EQ(lastError(), TAVROPOS_E_BAD_REPLY);
}

// A printer that sends no automatic status is asked DLE EOT 2 while the job waits.
TEST_P(Jobs, PrinterWithoutStatusBlocksIsAskedForTheCause) {
  const uint32_t job = printJob("sem bloco", true);
  std::thread printerSide([&] {
    EXPECT_EQ(printer_->read(3), (Bytes{0x10, 0x04, 0x02}));
    printer_->write(Bytes{0x32});  // DLE EOT 2: paper end stop
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(TavroPos_WaitJob(p_, job, 10000), 0);
  printerSide.join();
  EXPECT_EQ(lastError(), TAVROPOS_E_PAPER_OUT);
  EXPECT_LT(tavrotest::millisecondsSince(start), 2000);
}

// A close on another thread wakes a wait in progress: the wait says why, the close returns at once.
TEST_P(Jobs, CloseWakesTheWait) {
  const uint32_t job = printJob("fechado", true);
  printer_->write(kReadyBlock);
  int32_t waited = -1;
  int32_t why = 0;
  std::thread waiting([&] {
    waited = TavroPos_WaitJob(p_, job, 20000);
    why = lastError();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(TavroPos_Close(p_), 1);
  EXPECT_LT(tavrotest::millisecondsSince(start), 500);
  waiting.join();
  p_ = nullptr;
  EXPECT_EQ(waited, 0);
  EXPECT_EQ(why, TAVROPOS_E_CLOSED);
}

INSTANTIATE_TEST_SUITE_P(Links, Jobs, ::testing::Values(LinkCase{"tcp", 1}, LinkCase{"pty", 0}),
                         [](const ::testing::TestParamInfo<LinkCase>& i) { return std::string(i.param.name); });

// The family without job IDs: nothing is sent at the job's end; the wait proves it processed, and says so.
TEST(JobsFamily2, ProcessedNotProvenPrinted) {
  tavrotest::Listener printer("127.0.146.2");
  TavroPos_Printer* p = TavroPos_Open("127.0.146.2", TAVROPOS_FAMILY_KR4D);
  ASSERT_TRUE(printer.accept());
  uint32_t job = 0;
  std::string words;
  EXPECT_EQ(TavroPos_EndJob(p, &job), 1);
  EXPECT_EQ(lastError(&words), TAVROPOS_E_PROCESSED_NOT_PRINTED);
  EXPECT_NE(words.find("processed, not proven printed"), std::string::npos) << words;
  EXPECT_EQ(printer.drain(), Bytes{});
  std::thread answer([&] {
    EXPECT_EQ(printer.read(3), (Bytes{0x1B, 0x76, 0x01}));
    printer.write({0x00});
  });
  EXPECT_EQ(TavroPos_WaitJob(p, job, 2000), 1);
  answer.join();
  EXPECT_EQ(lastError(), TAVROPOS_E_PROCESSED_NOT_PRINTED);
  uint32_t last = 0;
  EXPECT_EQ(TavroPos_LastPrintedJob(p, &last), 0);
  EXPECT_EQ(lastError(), TAVROPOS_E_CANNOT_KNOW);
  TavroPos_Close(p);
}

TEST(JobsArguments, RefusedWithTheirReasons) {
  uint32_t job = 7;
  EXPECT_EQ(TavroPos_EndJob(nullptr, &job), 0);
  EXPECT_EQ(lastError(), TAVROPOS_E_UNKNOWN_PRINTER);
  tavrotest::Listener printer("127.0.146.3");
  TavroPos_Printer* p = TavroPos_Open("127.0.146.3", 0);
  ASSERT_TRUE(printer.accept());
  EXPECT_EQ(TavroPos_EndJob(p, nullptr), 0);
  EXPECT_EQ(lastError(), TAVROPOS_E_ARGUMENT);
  EXPECT_EQ(TavroPos_WaitJob(p, 1, -1), 0);
  EXPECT_EQ(lastError(), TAVROPOS_E_ARGUMENT);
  EXPECT_EQ(TavroPos_WaitJob(p, 1, 10), 0);
  EXPECT_EQ(lastError(), TAVROPOS_E_UNKNOWN_JOB);
  // The host continues its own numbering; a number already issued or 0 is refused.
  EXPECT_EQ(TavroPos_SetFirstJobId(0), 0);
  EXPECT_EQ(TavroPos_SetFirstJobId(500000), 1);
  EXPECT_EQ(TavroPos_EndJob(p, &job), 1);
  EXPECT_EQ(job, 500000u);
  EXPECT_EQ(TavroPos_SetFirstJobId(500000), 0);
  EXPECT_EQ(lastError(), TAVROPOS_E_ARGUMENT);
  TavroPos_Close(p);
}

}  // namespace
