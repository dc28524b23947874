// SPDX-License-Identifier: MIT
// Jobs against the virtual printer with printing time and its faults: a job printed, paper out in the middle of
// a job (told before the time-out, printed once the paper is back, over TCP and the serial line), a link reset
// in the middle of the next job and the job the printer names after the reopen, and a power cycle that loses the
// printer's record. Addresses 127.0.147.x.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "TavroPos.h"
#include "last_error.h"
#include "support/SimProcess.h"
#include "support/peers.h"

namespace {

using namespace std::chrono_literals;

struct Sim {
  tavrotest::SimProcess sim;
  std::string target;
  // `address` empty: the serial link.
  Sim(const std::string& address, std::vector<std::string> options)
      : sim([&] {
          if (!address.empty()) options.insert(options.end(), {"--listen", address + ":9100", "--no-serial"});
          return options;
        }()),
        target(address.empty() ? sim.serialLink() : address) {}
  TavroPos_Printer* open() { return sim.waitReady() ? TavroPos_Open(target.c_str(), 0) : nullptr; }
};

// Ends a job of `lines` text lines and a cut; its ID.
uint32_t job(TavroPos_Printer* p, const std::string& name, int lines) {
  for (int i = 0; i < lines; ++i)
    EXPECT_EQ(TavroPos_ImprimeTexto(p, (name + " linha " + std::to_string(i)).c_str(), 0, 0, 0, 0), 1);
  EXPECT_EQ(TavroPos_AcionaGuilhotina(p), 1);
  uint32_t id = 0;
  EXPECT_EQ(TavroPos_EndJob(p, &id), 1) << lastError();
  return id;
}

TEST(JobsWithVirtualPrinter, PrintedOnceItsPaperCameOut) {
  // 20 mm/s: a few lines take a noticeable time, so "processed" comes well before "printed".
  Sim s("127.0.147.1", {"--speed", "20"});
  TavroPos_Printer* p = s.open();
  ASSERT_NE(p, nullptr) << s.sim.log();
  const uint32_t id = job(p, "recibo", 4);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(TavroPos_WaitJob(p, id, 10000), 1) << lastError();
  EXPECT_GE(tavrotest::millisecondsSince(start), 300) << "reported printed before its paper could come out";
  ASSERT_TRUE(s.sim.waitReceipt(1));
  EXPECT_NE(s.sim.transcript(1).find("recibo linha 3"), std::string::npos);
  TavroPos_Close(p);
}

class PaperOutMidJob : public ::testing::TestWithParam<const char*> {};

TEST_P(PaperOutMidJob, ToldBeforeTheTimeOutAndPrintedOnceThePaperIsBack) {
  Sim s(GetParam(), {"--speed", "100", "--fault", "paper-out:afterLines=3,ms=1500"});
  TavroPos_Printer* p = s.open();
  ASSERT_NE(p, nullptr) << s.sim.log();
  const uint32_t id = job(p, "papel", 8);
  const auto start = std::chrono::steady_clock::now();
  std::string words;
  EXPECT_EQ(TavroPos_WaitJob(p, id, 20000), 0);
  EXPECT_EQ(lastError(&words), TAVROPOS_E_PAPER_OUT) << words;
  EXPECT_LT(tavrotest::millisecondsSince(start), 1500) << "told only when the paper came back";
  // Still out: told again at once.
  EXPECT_EQ(TavroPos_WaitJob(p, id, 20000), 0);
  EXPECT_EQ(lastError(), TAVROPOS_E_PAPER_OUT);
  // The printer holds the rest; once the paper is back it prints on, and the same job is waited for again.
  ASSERT_TRUE(s.sim.waitForLine("paper back", 5s)) << s.sim.log();
  EXPECT_EQ(TavroPos_WaitJob(p, id, 10000), 1) << lastError();
  ASSERT_TRUE(s.sim.waitReceipt(2));
  EXPECT_NE(s.sim.transcript(2).find("papel linha 7"), std::string::npos) << s.sim.transcript(2);
  TavroPos_Close(p);
}

INSTANTIATE_TEST_SUITE_P(Links, PaperOutMidJob, ::testing::Values("127.0.147.2", ""),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                           return std::string(*i.param ? "tcp" : "serial");
                         });

TEST(JobsWithVirtualPrinter, ResetMidJobThenTheReopenNamesTheLastPrinted) {
  // The text frame of "um linha 0" is 17 + 10 + 1 bytes, the cut 3, the job's end 3 + 11: the reset strikes 10
  // bytes into the second job.
  Sim s("127.0.147.3", {"--fault", "reset:afterBytes=" + std::to_string(28 + 3 + 14 + 10)});
  TavroPos_Printer* p = s.open();
  ASSERT_NE(p, nullptr) << s.sim.log();
  const uint32_t printed = job(p, "um", 1);
  EXPECT_EQ(TavroPos_WaitJob(p, printed, 5000), 1) << lastError();
  for (int i = 0; i < 3; ++i) TavroPos_ImprimeTexto(p, "dois", 0, 0, 0, 0);
  uint32_t lost = 0;
  TavroPos_EndJob(p, &lost);
  if (lost != 0) {
    EXPECT_EQ(TavroPos_WaitJob(p, lost, 5000), 0);
    EXPECT_EQ(lastError(), TAVROPOS_E_HUNG_UP);
  }
  TavroPos_Close(p);
  p = TavroPos_Open(s.target.c_str(), 0);
  ASSERT_NE(p, nullptr);
  uint32_t last = 0;
  EXPECT_EQ(TavroPos_LastPrintedJob(p, &last), 1) << lastError();
  EXPECT_EQ(last, printed);
  TavroPos_Close(p);
}

TEST(JobsWithVirtualPrinter, PowerCycleLosesTheRecordCannotKnow) {
  Sim s("127.0.147.4", {"--speed", "100", "--fault", "power-cycle:afterLines=2,ms=300"});
  TavroPos_Printer* p = s.open();
  ASSERT_NE(p, nullptr) << s.sim.log();
  const uint32_t printed = job(p, "antes", 1);  // 1 line: printed before the power goes
  EXPECT_EQ(TavroPos_WaitJob(p, printed, 5000), 1) << lastError();
  const uint32_t cut = job(p, "durante", 6);
  EXPECT_EQ(TavroPos_WaitJob(p, cut, 5000), 0);
  // The power going tells itself either way: by the printer's last status block (offline) when the wait reads it
  // before the link resets, or by the reset itself.
  const int32_t cause = lastError();
  EXPECT_TRUE(cause == TAVROPOS_E_HUNG_UP || cause == TAVROPOS_E_OFFLINE) << cause;
  TavroPos_Close(p);
  ASSERT_TRUE(s.sim.waitForLine("power on: answering again", 5s)) << s.sim.log();
  p = TavroPos_Open(s.target.c_str(), 0);
  ASSERT_NE(p, nullptr);
  uint32_t last = 99;
  std::string words;
  EXPECT_EQ(TavroPos_LastPrintedJob(p, &last), 0);
  EXPECT_EQ(last, 0u);
  EXPECT_EQ(lastError(&words), TAVROPOS_E_CANNOT_KNOW) << words;
  TavroPos_Close(p);
}

}  // namespace
