// SPDX-License-Identifier: MIT
// The interpreter's side of a printer that holds while not ready: what is held keeps its order when printing
// resumes (a cut and a process ID among it), a clear drops it, a power cycle drops it and the modes; GS ( H
// is answered with its bytes, and refused when malformed; and the one parser of faults.
#include <gtest/gtest.h>

#include "core/Interpreter.h"
#include "core/Transcript.h"
#include "io/Faults.h"
#include "support/Bytes.h"

using namespace tavrosim;
using tavrotest::B;
using namespace std::string_literals;

namespace {

struct Holding {
  PrinterState state;
  std::vector<std::string> receipts;  // transcripts, unfinished ones marked
  std::string replies;
  std::unique_ptr<Interpreter> in;
  Holding() {
    PrinterSettings s;
    s.holdWhileNotReady = true;
    Interpreter::Events ev;
    ev.reply = [this](const uint8_t* p, size_t n) { replies.append(reinterpret_cast<const char*>(p), n); };
    ev.receipt = [this](Receipt&& r) {
      receipts.push_back(transcript(r) + (r.unfinished.empty() ? "" : "(unfinished: " + r.unfinished + ")"));
    };
    in = std::make_unique<Interpreter>(state, std::move(s), std::move(ev));
  }
  void feed(const std::string& bytes) { in->feed(bytes); }
};

const std::string kCut = B({0x1D, 'V', 0});
std::string processId(const std::string& id) { return B({0x1D, '(', 'H', 6, 0, 0x30, 0x30}) + id; }

}  // namespace

TEST(Holding, WhatIsHeldPrintsInOrderOnceReady) {
  Holding h;
  h.feed("one\n");
  h.state.paperOut = true;
  h.feed("two\n" + kCut + "three\n" + processId("P001") + "four\n");
  EXPECT_TRUE(h.in->holding());
  EXPECT_EQ(h.replies, "");  // the ID waits for what came before it to print
  h.in->interrupt(h.state.stopCause());
  ASSERT_EQ(h.receipts.size(), 1u);
  EXPECT_EQ(h.receipts[0], "one\n(unfinished: paper out)");
  h.state.paperOut = false;
  h.feed("five\n");  // ready again, but what is held still comes first
  h.in->resume();
  h.feed(kCut);
  EXPECT_FALSE(h.in->holding());
  ASSERT_EQ(h.receipts.size(), 3u);
  EXPECT_EQ(h.receipts[1], "two\n[cut full]\n");
  EXPECT_EQ(h.receipts[2], "three\n[process-id] process ID \"P001\" reached\nfour\nfive\n[cut full]\n");
  EXPECT_EQ(h.replies, "\x37\x22P001\x00"s);
}

TEST(Holding, AClearDropsWhatIsHeldAndAPowerCycleTheModesToo) {
  Holding h;
  h.state.offline = true;
  h.feed(B({0x1B, 'E', 1}) + "held\n" + processId("P002") + "half a li");
  EXPECT_EQ(h.in->clearBuffers(h.in->jobOffset()), 3u);  // the line, the ID and the open line
  h.state.offline = false;
  h.in->resume();
  h.feed("kept\n");
  // A clear keeps the modes (the line is still emphasized).
  ASSERT_FALSE(h.in->openReceipt().empty());
  const auto* kept = std::get_if<TextLine>(&h.in->openReceipt().elements.back());
  ASSERT_NE(kept, nullptr);
  EXPECT_TRUE(kept->runs.at(0).style.emphasis);
  h.feed(kCut);
  ASSERT_EQ(h.receipts.size(), 1u);
  EXPECT_EQ(h.receipts[0], "kept\n[cut full]\n");
  EXPECT_EQ(h.replies, "");

  h.feed("printed\n");
  h.state.paperOut = true;
  h.feed("lost\n");
  EXPECT_EQ(h.in->powerOff(), 1u);
  ASSERT_EQ(h.receipts.size(), 2u);
  EXPECT_EQ(h.receipts[1], "printed\n(unfinished: power off)");
  h.state.paperOut = false;
  h.in->resume();
  h.feed("after\n");
  // A power cycle does not: the line is not emphasized any more.
  const auto* after = std::get_if<TextLine>(&h.in->openReceipt().elements.back());
  ASSERT_NE(after, nullptr);
  EXPECT_FALSE(after->runs.at(0).style.emphasis);
  h.feed(kCut);
  ASSERT_EQ(h.receipts.size(), 3u);
  EXPECT_EQ(h.receipts[2], "after\n[cut full]\n");
}

TEST(ProcessIdRequest, AnsweredWithItsBytesOrRefused) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string reply;
  };
  const Case cases[] = {
      {"printable ID", processId("A1~ "),
       "\x37\x22"
       "A1~ \x00"s},
      {"byte below 20",
       processId("A\x1f"
                 "BC"),
       ""},
      {"byte above 7E",
       processId("A\x7f"
                 "BC"),
       ""},
      {"other function", B({0x1D, '(', 'H', 6, 0, 0x31, 0x30}) + "ABCD", ""},
      {"short", B({0x1D, '(', 'H', 5, 0, 0x30, 0x30}) + "ABC", ""},
  };
  for (const Case& c : cases) {
    Holding h;
    h.feed(c.bytes + "x\n");
    EXPECT_EQ(h.replies, c.reply) << c.name;
    h.in->endOfJob();
    ASSERT_EQ(h.receipts.size(), 1u) << c.name;
    EXPECT_EQ(h.receipts[0].find("[diagnostic]") != std::string::npos, c.reply.empty()) << c.name << h.receipts[0];
  }
}

// --fault's short form and the control API's JSON are read by one parser: the same faults, the same refusals
// naming the same field.
TEST(FaultParser, ShortFormAndFieldsAgree) {
  struct Case {
    const char* text;
    const char* error;  // "" when accepted
    const char* described;
  };
  const Case cases[] = {
      {"stall:afterBytes=100,ms=2000", "", "stall after 100 bytes for 2000 ms"},
      {"hang-up:repeat", "", "hang-up after 0 bytes, repeated"},
      {"paper-out:afterLines=12,ms=500", "", "paper-out after 12 lines for 500 ms"},
      {"power-cycle:afterBytes=5000,ms=3000", "", "power-cycle after 5000 bytes, off for 3000 ms"},
      {"power-cycle:afterLines=3", "power-cycle needs ms", ""},
      {"late-status:afterBytes=1", "late-status needs ms", ""},
      {"paper-jam", "fault is stall, hang-up, reset, late-status, paper-out, cover-open or power-cycle", ""},
      {"reset:ms=5", "ms does not apply to reset", ""},
      {"cover-open:afterLines=2", "afterLines does not apply to cover-open", ""},
      {"stall:afterBytes=-1", "afterBytes is a whole number from 0 to 1099511627776", ""},
      {"stall:ms=0", "ms is a whole number from 1 to 3600000", ""},
      {"stall:repeat=maybe", "repeat is true or false", ""},
      {"stall:colour=red", "unknown field \"colour\"", ""},
  };
  for (const Case& c : cases) {
    Fault f;
    std::string error;
    const bool ok = parseFault(c.text, f, error);
    EXPECT_EQ(ok, std::string(c.error).empty()) << c.text << ": " << error;
    EXPECT_EQ(error, c.error) << c.text;
    if (ok) {
      EXPECT_EQ(describe(f), c.described) << c.text;
    }
  }
  // The same refusals through typed fields, as JSON gives them.
  Fault f;
  FaultError e;
  FaultValue yes;
  yes.type = FaultValue::Type::Boolean;
  yes.boolean = true;
  FaultValue text;
  text.type = FaultValue::Type::Other;
  FaultValue number;
  number.type = FaultValue::Type::Number;
  number.number = 7;
  EXPECT_TRUE(parseFault("reset", {{"afterBytes", number}, {"repeat", yes}}, f, e)) << e.message;
  EXPECT_EQ(describe(f), "reset after 7 bytes, repeated");
  EXPECT_FALSE(parseFault("reset", {{"afterBytes", text}}, f, e));
  EXPECT_EQ(e.field, "afterBytes");
  EXPECT_FALSE(parseFault("stall", {{"repeat", number}}, f, e));
  EXPECT_EQ(e.field, "repeat");
}
