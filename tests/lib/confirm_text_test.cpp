// SPDX-License-Identifier: MIT
// TavroPos_Confirm and the twins' UTF-8 text, against the virtual printer (its states, its transcript, which
// decodes each character table on its own) and against test peers that answer as told or not at all.
// Addresses 127.0.142.x.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "TavroPos.h"
#include "capture_files.h"
#include "last_error.h"
#include "support/SimProcess.h"
#include "support/peers.h"

namespace {

using tavrotest::Bytes;

struct SimPrinter {
  tavrotest::SimProcess sim;
  TavroPos_Printer* printer = nullptr;
  SimPrinter(const std::string& address, std::vector<std::string> state, int32_t family = 0)
      : sim([&] {
          state.insert(state.end(), {"--listen", address + ":9100", "--no-serial"});
          return state;
        }()) {
    if (!sim.waitReady()) return;
    printer = TavroPos_Open(address.c_str(), family);
  }
  ~SimPrinter() {
    if (printer) TavroPos_Close(printer);
  }
};

struct StateCase {
  int host;            // 127.0.142.host
  const char* option;  // the virtual printer's state at start ("" for ready)
  int32_t family;
  int32_t result;
  int32_t code;
  const char* words;
};

const StateCase kStateCases[] = {
    {10, "", 0, 1, TAVROPOS_OK, ""},
    {11, "", 3, 1, TAVROPOS_OK, ""},
    {12, "", 2, 1, TAVROPOS_OK, ""},
    {13, "--offline", 0, 0, TAVROPOS_E_OFFLINE, "not confirmed: the printer is offline"},
    {14, "--paper-out", 1, 0, TAVROPOS_E_PAPER_OUT, "not confirmed: the paper is out"},
    {15, "--cover-open", 0, 0, TAVROPOS_E_COVER_OPEN, "not confirmed: the cover is open"},
    {16, "--paper-out", 2, 0, TAVROPOS_E_PAPER_OUT, "not confirmed: paper near its end or out"},
    {17, "", 7, 0, TAVROPOS_E_NO_STATUS_REQUEST, "family code 7 has no status request; nothing was asked"},
};
class ConfirmWithVirtualPrinter : public ::testing::TestWithParam<StateCase> {};

TEST_P(ConfirmWithVirtualPrinter, SaysWhatThePrinterSays) {
  const StateCase& c = GetParam();
  std::vector<std::string> options;
  if (*c.option) options.push_back(c.option);
  SimPrinter p("127.0.142." + std::to_string(c.host), options, c.family);
  ASSERT_NE(p.printer, nullptr) << p.sim.log();
  ASSERT_EQ(TavroPos_ImprimeTexto(p.printer, "antes da confirmação", 0, 0, 0, 0), 1);
  std::string words;
  EXPECT_EQ(TavroPos_Confirm(p.printer, 1000), c.result);
  EXPECT_EQ(lastError(&words), c.code);
  EXPECT_EQ(words, c.words);
}

INSTANTIATE_TEST_SUITE_P(States, ConfirmWithVirtualPrinter, ::testing::ValuesIn(kStateCases));

// A printer that never answers: the bound holds within 50 ms, and its late reply is not taken for a later one.
TEST(Confirm, PrinterThatNeverAnswers) {
  tavrotest::Listener printer("127.0.142.1");
  TavroPos_Printer* p = TavroPos_Open("127.0.142.1", 0);
  ASSERT_TRUE(printer.accept());
  for (int timeout : {0, 30, 300}) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(TavroPos_Confirm(p, timeout), 0);
    const int64_t took = tavrotest::millisecondsSince(start);
    EXPECT_GE(took, timeout);
    EXPECT_LT(took, timeout + 50);
    std::string words;
    EXPECT_EQ(lastError(&words), TAVROPOS_E_CONFIRM_TIMEOUT);
    EXPECT_EQ(words, "no confirmation within " + std::to_string(timeout) + " ms");
    EXPECT_EQ(printer.read(6), (Bytes{0x1D, 0x72, 0x01, 0x10, 0x04, 0x02}));
  }
  // Only the real-time reply comes (the printer stopped processing): the cause is in the words.
  std::thread answer([&] {
    if (printer.read(6).size() == 6) printer.write({0x16});  // DLE EOT 2: cover open
  });
  EXPECT_EQ(TavroPos_Confirm(p, 200), 0);
  answer.join();
  std::string words;
  EXPECT_EQ(lastError(&words), TAVROPOS_E_CONFIRM_TIMEOUT);
  EXPECT_EQ(words, "no confirmation within 200 ms (the cover is open)");
  // Real-time replies missing for longer than the status bound are lost, not late.
  std::this_thread::sleep_for(std::chrono::milliseconds(2000));
  // The in-order reply owed comes late: the next exchange does not take it for its own.
  printer.write({0x0F});
  std::thread answerStatus([&] {
    if (printer.read(3).size() == 3) printer.write({0x16});
  });
  EXPECT_EQ(_Le_Status(), TAVROPOS_STATUS_NONE) << "no flat connection is open";
  EXPECT_EQ(TavroPos_Le_Status(p), TAVROPOS_STATUS_ONLINE);
  answerStatus.join();
  EXPECT_EQ(TavroPos_Close(p), 1);
}

// Each reply counts for the request that asked for it: a confirmation that gave up still owes its two replies
// (in order and real-time), and a later call never takes them for its own. The virtual printer holds every
// status reply back 1500 ms.
TEST(Confirm, LateRepliesAreTheirRequestsOwn) {
  SimPrinter p("127.0.142.20", {"--fault", "late-status:ms=1500,repeat"});
  ASSERT_NE(p.printer, nullptr) << p.sim.log();
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(TavroPos_Confirm(p.printer, 1000), 0) << "took a late reply for its own";
    EXPECT_GE(tavrotest::millisecondsSince(start), 1000);
    EXPECT_EQ(lastError(), TAVROPOS_E_CONFIRM_TIMEOUT);
  }
  // The status request waits behind the late replies; whatever it returns is its own reply or none.
  const int32_t status = TavroPos_Le_Status(p.printer);
  std::string words;
  const int32_t code = lastError(&words);
  EXPECT_TRUE(status == TAVROPOS_STATUS_ONLINE || (status == TAVROPOS_STATUS_NONE && code == TAVROPOS_E_NO_REPLY))
      << status << ": " << words;
}

// The same against a peer that answers every request 1500 ms late, in order: the second confirmation does not
// take the first one's replies, and the status request after them reads its own.
TEST(Confirm, PeerAnsweringLateIsNeverConfirmedByAnEarlierReply) {
  tavrotest::Listener printer("127.0.142.3");
  TavroPos_Printer* p = TavroPos_Open("127.0.142.3", 0);
  ASSERT_TRUE(printer.accept());
  std::thread late([&] {
    for (int i = 0; i < 2; ++i) {
      if (printer.read(6).size() != 6) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      printer.write({0x12, 0x00});  // DLE EOT 2 and GS r 1: ready
    }
    if (printer.read(3).size() == 3) printer.write({0x16});  // DLE EOT 1: online
  });
  EXPECT_EQ(TavroPos_Confirm(p, 1000), 0);
  EXPECT_EQ(TavroPos_Confirm(p, 1000), 0) << "the first confirmation's reply was taken for the second's";
  EXPECT_EQ(TavroPos_Le_Status(p), TAVROPOS_STATUS_ONLINE);
  late.join();
  EXPECT_EQ(TavroPos_Close(p), 1);
}

// Bytes that are no reply to the requests are refused, never taken for a confirmation: fixed bits that fit no
// reply, an echo of the request, an in-order reply with a second one nobody asked for behind it.
TEST(Confirm, ByteThatIsNoReplyIsRefused) {
  tavrotest::Listener printer("127.0.142.4");
  struct Case {
    int32_t family;
    Bytes replies;
    const char* words;
  };
  const Case cases[] = {
      {0, {0x1D, 0x72, 0x01, 0x10, 0x04, 0x02}, "reply byte 1D decodes to nothing"},  // an echo
      {0, {0x00, 0x00}, "reply byte 00 answers no request that was asked; nothing is taken from it"},
      {0, {0x01}, ""},  // in order, nothing wrong: confirmed
      {2, {0x00, 0x00}, "reply byte 00 answers no request that was asked; nothing is taken from it"},
      {2, {0x12}, "reply byte 12 answers no request that was asked; nothing is taken from it"},
      {0, {0xFF}, "reply byte FF decodes to nothing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(tavrotest::hex(c.replies));
    TavroPos_Printer* p = TavroPos_Open("127.0.142.4", c.family);
    ASSERT_TRUE(printer.accept());
    std::thread answer([&] {
      if (printer.read(c.family == 2 ? 3 : 6).size() > 0) printer.write(c.replies);
    });
    const int32_t result = TavroPos_Confirm(p, 1000);
    answer.join();
    std::string words;
    const int32_t code = lastError(&words);
    if (*c.words) {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(code, TAVROPOS_E_BAD_REPLY);
      EXPECT_EQ(words, c.words);
    } else {
      EXPECT_EQ(result, 1) << words;
    }
    EXPECT_EQ(TavroPos_Close(p), 1);
    printer.closeClient();
  }
}

// A device that cannot answer gets the reason the header lists for it: a capture file never replies.
TEST(Confirm, DeviceThatCannotAnswer) {
  const CaptureFiles file(1, "tavropos-confirm");
  TavroPos_Printer* p = TavroPos_Open(file.targets[0].c_str(), 0);
  ASSERT_NE(p, nullptr);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(TavroPos_Confirm(p, 1000), 0);
  EXPECT_LT(tavrotest::millisecondsSince(start), 500) << "waited for a reply that cannot come";
  std::string words;
  EXPECT_EQ(lastError(&words), TAVROPOS_E_NO_REPLY);
  EXPECT_EQ(words, "no status reply: a capture file does not answer");
  EXPECT_EQ(TavroPos_Close(p), 1);
}

// Replies in one segment or apart, in order; the real-time one first.
TEST(Confirm, RepliesAsTheyCome) {
  tavrotest::Listener printer("127.0.142.2");
  TavroPos_Printer* p = TavroPos_Open("127.0.142.2", 1);
  ASSERT_TRUE(printer.accept());
  struct Case {
    Bytes replies;
    int32_t result;
    int32_t code;
  };
  const Case cases[] = {{{0x12, 0x00}, 1, TAVROPOS_OK},
                        {{0x12, 0x03}, 1, TAVROPOS_OK},  // paper near its end: still printing
                        {{0x12, 0x0F}, 0, TAVROPOS_E_PAPER_OUT},
                        {{0x32, 0x0F}, 0, TAVROPOS_E_PAPER_OUT},
                        {{0x52, 0x00}, 0, TAVROPOS_E_OFFLINE},
                        {{0x16, 0x00}, 0, TAVROPOS_E_COVER_OPEN},
                        {{0x00}, 1, TAVROPOS_OK}};  // no real-time answer at all
  for (const auto& c : cases) {
    SCOPED_TRACE(tavrotest::hex(c.replies));
    std::thread answer([&] {
      if (printer.read(6).size() == 6) printer.write(c.replies);
    });
    EXPECT_EQ(TavroPos_Confirm(p, 1000), c.result);
    EXPECT_EQ(lastError(), c.code);
    answer.join();
  }
  EXPECT_EQ(TavroPos_Close(p), 1);
}

TEST(Confirm, TornLinkAndClosedPrinter) {
  tavrotest::Listener printer("127.0.142.3");
  TavroPos_Printer* p = TavroPos_Open("127.0.142.3", 0);
  ASSERT_TRUE(printer.accept());
  printer.closeClient();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(TavroPos_Confirm(p, 500), 0);
  EXPECT_EQ(lastError(), TAVROPOS_E_HUNG_UP);
  EXPECT_EQ(TavroPos_Confirm(p, 500), 0);
  EXPECT_EQ(lastError(), TAVROPOS_E_LINK_TORN);
  EXPECT_EQ(TavroPos_Confirm(p, -1), 0);
  EXPECT_EQ(lastError(), TAVROPOS_E_ARGUMENT);
  EXPECT_EQ(TavroPos_Close(p), 1);
}

// UTF-8 text through the twins: the virtual printer's transcript shows it exactly.
TEST(Utf8Text, TranscriptShowsTheText) {
  SimPrinter p("127.0.142.4", {});
  ASSERT_NE(p.printer, nullptr) << p.sim.log();
  struct Case {
    const char* text;
    int32_t code;
    const char* shown;  // nullptr: as given
  };
  const Case cases[] = {
      {"Pão de queijo — coração", TAVROPOS_OK, nullptr},
      {"Καλημέρα κόσμε", TAVROPOS_OK, nullptr},
      {"Съешь же ещё этих мягких булок", TAVROPOS_OK, nullptr},
      {"Işık ğüşöç İstanbul", TAVROPOS_OK, nullptr},
      {"€5 Ελλάδα, Россия, Türkiye, Łódź", TAVROPOS_OK, nullptr},
      {"snow ☃ and 日本", TAVROPOS_E_NOT_PRINTABLE, "snow ? and ??"},
      {"\xEF\xBB\xBF"
       "cre\u0300me na\u0303o\u200B!",
       TAVROPOS_OK, "crème não!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TavroPos_ImprimeTextoLF(p.printer, c.text, 0, 0, 0, 0, 0), 1);
    std::string words;
    EXPECT_EQ(lastError(&words), c.code);
    if (c.code == TAVROPOS_E_NOT_PRINTABLE) {
      EXPECT_EQ(words, "3 characters not printable (first U+2603)");
    }
  }
  // Malformed, or holding commands (a cut, a table switch, a drawer pulse): refused, nothing sent.
  const char* malformed[] = {"caf\xC3",     "\xC3\x28",     "a\xE2\x82",           "\xF0\x9F\x98",
                             "\xC0\xAF",    "\xED\xA0\x80", "caf Name: \x1DV\x01", "\x1Bt/caf\xC3\xA9",
                             "caf\x1Bp\x00"};
  for (const char* m : malformed) {
    EXPECT_EQ(TavroPos_ImprimeTexto(p.printer, m, 0, 0, 0, 0), 0);
    EXPECT_EQ(lastError(), TAVROPOS_E_MALFORMED_TEXT);
  }
  std::string words;
  EXPECT_EQ(TavroPos_ImprimeTextoLF(p.printer, "Name: \x1DV\x01 Alice", 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(lastError(&words), TAVROPOS_E_MALFORMED_TEXT);
  EXPECT_EQ(words,
            "refused: texto holds control byte 1D at byte 6; text takes no commands (send commands with "
            "TavroPos_Write); nothing was sent");
  ASSERT_EQ(TavroPos_AcionaGuilhotina(p.printer), 1);
  ASSERT_TRUE(p.sim.waitReceipt(1));
  std::string want;
  for (const auto& c : cases) want += std::string(c.shown ? c.shown : c.text) + "\n";
  const std::string transcript = p.sim.transcript(1);
  EXPECT_EQ(transcript.substr(0, want.size()), want) << transcript;
  EXPECT_EQ(transcript.find("caf"), std::string::npos);
}

// A text longer, in the printer's bytes, than its export takes is refused in the flat export's own words, with
// the converted length and the export's limit, whether it fits the conversion's buffer or not.
TEST(Utf8Text, OverLongTextIsRefusedInTheFlatExportsWords) {
  const CaptureFiles file(1, "tavropos-overlong");
  TavroPos_Printer* p = TavroPos_Open(file.targets[0].c_str(), 0);
  ASSERT_NE(p, nullptr);
  for (const size_t letters : {size_t{8180}, size_t{9000}}) {
    std::string text;
    for (size_t i = 0; i < letters; ++i) text += "\u00E9";  // é: two bytes of UTF-8, one of Windows-1252
    std::string words;
    EXPECT_EQ(TavroPos_ImprimeTexto(p, text.c_str(), 0, 0, 0, 0), 0);
    EXPECT_EQ(lastError(&words), TAVROPOS_E_ARGUMENT);
    EXPECT_EQ(words,
              "refused: texto of " + std::to_string(letters) + " bytes is longer than the 8174 this frame holds");
    const std::string flat(letters, 'e');
    EXPECT_EQ(_ImprimeTexto(flat.c_str(), 0, 0, 0, 0), 0);
    EXPECT_EQ(lastError(&words), TAVROPOS_E_ARGUMENT);
    EXPECT_EQ(words,
              "refused: texto of " + std::to_string(letters) + " bytes is longer than the 8174 this frame holds");
  }
  EXPECT_EQ(TavroPos_Close(p), 1);
}

TEST(Utf8Text, FromUtf8ForTheFlatExports) {
  char text[64];
  EXPECT_EQ(TavroPos_FromUtf8("Pão", text, sizeof text), 3);
  EXPECT_STREQ(text, "P\xE3o");
  EXPECT_EQ(lastError(), TAVROPOS_OK);
  EXPECT_EQ(TavroPos_FromUtf8("Pão", text, 3), -1);
  EXPECT_EQ(lastError(), TAVROPOS_E_ARGUMENT);
  EXPECT_EQ(TavroPos_FromUtf8("\xC3", text, sizeof text), -1);
  EXPECT_EQ(lastError(), TAVROPOS_E_MALFORMED_TEXT);
  EXPECT_GT(TavroPos_FromUtf8("α☃", text, sizeof text), 0);
  EXPECT_EQ(lastError(), TAVROPOS_E_NOT_PRINTABLE);
  EXPECT_EQ(TavroPos_FromUtf8(nullptr, text, sizeof text), -1);
  EXPECT_EQ(lastError(), TAVROPOS_E_ARGUMENT);
  // A conversion sends nothing, and its words do not say it did; a control byte is refused as in the twins.
  std::string words;
  EXPECT_EQ(TavroPos_FromUtf8("ok\xC3", text, sizeof text), -1);
  EXPECT_EQ(lastError(&words), TAVROPOS_E_MALFORMED_TEXT);
  EXPECT_EQ(words, "refused: utf8 is not well-formed UTF-8 (at byte 2)");
  EXPECT_EQ(TavroPos_FromUtf8("a\x1B@", text, sizeof text), -1);
  EXPECT_EQ(lastError(&words), TAVROPOS_E_MALFORMED_TEXT);
  EXPECT_EQ(words,
            "refused: utf8 holds control byte 1B at byte 1; text takes no commands (send commands with "
            "TavroPos_Write)");
  // The same buffer for input and output, or overlapping ones: refused, the input untouched.
  std::strcpy(text, "Pão");
  EXPECT_EQ(TavroPos_FromUtf8(text, text, sizeof text), -1);
  EXPECT_EQ(lastError(&words), TAVROPOS_E_ARGUMENT);
  EXPECT_EQ(words, "refused: text and utf8 overlap; the conversion needs a buffer of its own");
  EXPECT_EQ(TavroPos_FromUtf8(text + 2, text, 3), -1);
  EXPECT_EQ(TavroPos_FromUtf8(text, text + 3, 8), -1);
  EXPECT_STREQ(text, "Pão");
  EXPECT_EQ(TavroPos_FromUtf8(text, text + 5, 8), 3) << "the buffers only touch";
}

}  // namespace
