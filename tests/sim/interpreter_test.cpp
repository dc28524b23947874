// SPDX-License-Identifier: MIT
// Byte input to paper model and replies, table by table, including chunked, malformed and random input.
#include "core/Interpreter.h"

#include <gtest/gtest.h>

#include <random>

#include "core/CodeTables.h"
#include "core/Realtime.h"
#include "sample_receipt.h"
#include "support/Bytes.h"
#include "support/SimProcess.h"

using namespace tavrosim;
using tavrotest::B;

namespace {

// The left operand is taken by value, so the sum is built in that copy and neither original
// changes. The image tests use it to write expected dots as joined runs, such as 84 zeros followed
// by 12 ones.
std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::string kReset = B({0x1B, '@'});

// Test bench around one interpreter: it holds the printer state, collects what the events deliver
// and reads the open receipt on request. The callbacks capture this, so a Printer must stay where
// it was built; moving one would leave them pointing at the old object. The interpreter is
// declared last and is therefore destroyed first, while the state and the lists it reports into
// still exist.
struct Printer {
  PrinterState state;
  std::vector<Receipt> receipts;
  std::string replies;
  std::vector<std::string> signals;  // drawer pulses and beeps as the events report them
  std::unique_ptr<Interpreter> in;

  // The events are wired before the interpreter is built, because they are moved into it. The
  // state is handed over by reference: tests change it after construction and expect the next
  // replies to follow.
  explicit Printer(PrinterSettings s = {}) {
    Interpreter::Events ev;
    ev.pulse = [this](const std::string& t) { signals.push_back("pulse " + t); };
    ev.beep = [this](const std::string& t) { signals.push_back("beep " + t); };
    // Replies are appended by length, since many status bytes are zero and would end a C string.
    ev.reply = [this](const uint8_t* p, size_t n) { replies.append(reinterpret_cast<const char*>(p), n); };
    ev.receipt = [this](Receipt&& r) { receipts.push_back(std::move(r)); };
    in = std::make_unique<Interpreter>(state, std::move(s), std::move(ev));
  }
  // Some callers pass a view of a loop variable, so the interpreter must have used or copied the
  // bytes by the time this returns. A test that needs zero bytes has to build them with B or
  // std::string, because a plain literal ends at its first NUL when converted.
  Printer& feed(std::string_view b) {
    in->feed(b);
    return *this;
  }
  // Everything printed so far, the open receipt included.
  std::string text() const {
    std::string s;
    for (const auto& r : receipts) s += transcript(r);
    return s + transcript(in->openReceipt());
  }
  // After a cut this is the new, still empty receipt, so a test that cuts must look in receipts
  // for what was printed before.
  const std::vector<Element>& open() const { return in->openReceipt().elements; }
  // Collects the open receipt's elements of one type, in printing order. They are copied out, so
  // the result stays valid when more bytes are fed. Finished receipts are not searched.
  template <class T>
  std::vector<T> all() const {
    std::vector<T> out;
    for (const auto& e : open())
      if (auto* t = std::get_if<T>(&e)) out.push_back(*t);
    return out;
  }
};

std::string utf8(const std::u32string& chars) {
  std::string s;
  for (char32_t c : chars) appendUtf8(s, c);
  return s;
}

// Everything a receipt holds, geometry and styles included, as text: equal dumps mean equal paper.
std::string dump(const std::vector<Receipt>& rs) {
  // Used to compare the same stream fed in different pieces. Notes are written out with their
  // text, so a diagnostic raised at another byte offset makes two dumps differ just as a moved dot
  // does.
  std::string s;
  for (const auto& r : rs) {
    s += "receipt cut=" + std::to_string(r.cut) + "\n";
    for (const auto& e : r.elements) {
      if (auto* t = std::get_if<TextLine>(&e)) {
        // The line's own geometry comes first, then each run with its x position and style digits.
        // Two lines with the same characters but another font, size or column therefore give
        // different text.
        s += "line j" + std::to_string(int(t->place.justify)) + " u" + std::to_string(t->upsideDown) + " w" +
             std::to_string(t->width) + " h" + std::to_string(t->height) + ":";
        for (const auto& run : t->runs)
          s += " @" + std::to_string(run.x) + "[" + std::to_string(int(run.style.font)) +
               std::to_string(run.style.emphasis) + std::to_string(run.style.underline) +
               std::to_string(run.style.widthMul) + std::to_string(run.style.heightMul) +
               std::to_string(run.style.reverse) + std::to_string(run.style.codeTable) + "]" + utf8(run.chars);
      } else if (auto* f = std::get_if<Feed>(&e)) {
        s += "feed " + std::to_string(f->dots);
      } else if (auto* y = std::get_if<Symbol>(&e)) {
        s += std::string("symbol ") + symbologyName(y->type) + " " + printable(y->data) + " m" +
             std::to_string(y->moduleWidth) + " h" + std::to_string(y->barHeight) + " s" +
             std::to_string(y->moduleSize) + " e" + std::to_string(y->ecLevel);
      } else if (auto* l = std::get_if<Logo>(&e)) {
        s += "logo " + std::to_string(l->number);
      } else if (auto* r = std::get_if<Raster>(&e)) {
        s += "raster " + std::to_string(r->width) + "x" + std::to_string(r->height) + " ";
        // The ink holds one byte per dot, 0 or 1, so every dot becomes one digit.
        for (uint8_t dot : r->ink) s += static_cast<char>('0' + dot);
      } else if (auto* n = std::get_if<Note>(&e)) {
        s += "note " + n->text;
      }
      s += "\n";
    }
  }
  return s;
}

std::string fixture() { return samplereceipt::wire(); }

}  // namespace

TEST(Interpreter, PrintsATextFrameWithItsLayout) {
  Printer p;
  // The modes in order: reset, centred, spacing 0x35 = 53 dots, table 0x10 = 16, emphasis on, font
  // B. All are sent before the first character because the line and its run take the modes in
  // force when they are made.
  p.feed(B({0x1B, 0x40, 0x1B, 0x61, 1, 0x1B, 0x33, 0x35, 0x1B, 0x74, 0x10, 0x1B, 0x45, 1, 0x1B, 0x4D, 1}) + "ABC\n");
  auto lines = p.all<TextLine>();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].place.justify, Justify::Centre);
  EXPECT_EQ(lines[0].height, 53);  // spacing above the 17-dot cell
  // Three font B cells of 9 dots each.
  EXPECT_EQ(lines[0].width, 27);
  ASSERT_EQ(lines[0].runs.size(), 1u);
  EXPECT_EQ(lines[0].runs[0].style.font, Font::B);
  EXPECT_TRUE(lines[0].runs[0].style.emphasis);
  EXPECT_EQ(lines[0].runs[0].style.codeTable, 16);
  EXPECT_EQ(p.text(), "ABC\n");
}

// The expected value is a whole TextStyle, so a command that sets the right mode but disturbs
// another one fails as well.
struct StyleCase {
  const char* name;
  std::string bytes;
  TextStyle expected;
};

TEST(Interpreter, StyleCommandsSetTheirModes) {
  // Starts from the default style and applies one change, so each case states just what its
  // command alters.
  auto style = [](auto f) {
    TextStyle s;
    f(s);
    return s;
  };
  // ESC ! is a bit mask: 0x30 is 0x10 (double height) plus 0x20 (double width). GS ! has the width
  // in the high nibble and the height in the low one, each less one: 0x21 gives width 3 and height
  // 2, while 0x88 would mean 9 and 9 and changes nothing. A parameter may also be sent as a digit
  // character, so 49 ('1') counts as 1. The last case turns on several modes, 0xB9 being 0x80 +
  // 0x20 + 0x10 + 0x08 + 0x01, and expects ESC @ to clear them.
  const StyleCase cases[] = {
      {"ESC ! 01", B({0x1B, '!', 0x01}), style([](TextStyle& s) { s.font = Font::B; })},
      {"ESC ! 08", B({0x1B, '!', 0x08}), style([](TextStyle& s) { s.emphasis = true; })},
      {"ESC ! 10", B({0x1B, '!', 0x10}), style([](TextStyle& s) { s.heightMul = 2; })},
      {"ESC ! 30", B({0x1B, '!', 0x30}), style([](TextStyle& s) { s.heightMul = s.widthMul = 2; })},
      {"ESC ! 80", B({0x1B, '!', 0x80}), style([](TextStyle& s) { s.underline = 1; })},
      {"GS ! 21", B({0x1D, '!', 0x21}), style([](TextStyle& s) { s.widthMul = 3, s.heightMul = 2; })},
      {"ESC - 2", B({0x1B, '-', 2}), style([](TextStyle& s) { s.underline = 2; })},
      {"ESC - 49", B({0x1B, '-', 49}), style([](TextStyle& s) { s.underline = 1; })},
      {"GS B 1", B({0x1D, 'B', 1}), style([](TextStyle& s) { s.reverse = true; })},
      {"ESC E 1", B({0x1B, 'E', 1}), style([](TextStyle& s) { s.emphasis = true; })},
      {"ESC M 49", B({0x1B, 'M', 49}), style([](TextStyle& s) { s.font = Font::B; })},
      {"ESC t 16", B({0x1B, 't', 16}), style([](TextStyle& s) { s.codeTable = 16; })},
      {"ESC t 99 (not installed)", B({0x1B, 't', 99}), TextStyle{}},
      {"GS ! 88 (too big)", B({0x1D, '!', 0x88}), TextStyle{}},
      {"ESC @ after styles", B({0x1B, '!', 0xB9, 0x1D, 'B', 1, 0x1B, '@'}), TextStyle{}},
  };
  for (const auto& c : cases) {
    // A new printer for each case, since modes stay in force and would otherwise leak into the
    // next one.
    Printer p;
    p.feed(c.bytes + "x\n");
    auto lines = p.all<TextLine>();
    ASSERT_EQ(lines.size(), 1u) << c.name;
    // at(0) throws when the line has no run, which fails the test instead of reading past the end.
    EXPECT_EQ(lines[0].runs.at(0).style, c.expected) << c.name;
  }
}

TEST(Interpreter, LineModesJustificationUpsideDownAndSpacing) {
  Printer p;
  // The justification, upside-down and spacing commands stand at the start of each line, before
  // its text. The third line sends ESC a 7, which is refused, so it must keep the centring chosen
  // for the second.
  p.feed(B({0x1B, 'a', 2, 0x1B, '{', 1, 0x1B, '3', 10}) + "R\n" + B({0x1B, 'a', 49, 0x1B, '{', 0, 0x1B, '2'}) + "C\n" +
         B({0x1B, 'a', 7}) + "still centred\n");
  auto lines = p.all<TextLine>();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].place.justify, Justify::Right);
  EXPECT_TRUE(lines[0].upsideDown);
  EXPECT_EQ(lines[0].height, 24);  // the cell is taller than 10 dots of spacing
  EXPECT_EQ(lines[1].place.justify, Justify::Centre);
  EXPECT_FALSE(lines[1].upsideDown);
  // ESC 2 brings back the default spacing of 30 dots, which is more than the 24-dot cell and so
  // sets the height.
  EXPECT_EQ(lines[1].height, 30);
  EXPECT_EQ(lines[2].place.justify, Justify::Centre);
  EXPECT_NE(p.text().find("ESC a 07: no such justification"), std::string::npos);
}

TEST(Interpreter, WrapsAtThePaperEdge) {
  // The column count is the paper width divided by the cell width, 12 dots for font A and 9 for
  // font B, rounded down. 384 / 9 is 42.67, so 42 characters fit and the last 6 dots stay empty.
  const struct {
    int width;
    Font font;
    size_t columns;
  } cases[] = {{576, Font::A, 48}, {576, Font::B, 64}, {384, Font::A, 32}, {384, Font::B, 42}};
  for (const auto& c : cases) {
    PrinterSettings s;
    s.paperWidth = c.width;
    Printer p(s);
    const std::string row(c.columns, 'x');
    // The comparison yields 1 for font B and 0 for font A, which is the parameter ESC M takes. The
    // row fills the line exactly, so the extra y has to begin a new one.
    p.feed(B({0x1B, 'M', c.font == Font::B}) + row + "y\n");
    EXPECT_EQ(p.text(), row + "\ny\n") << c.width;
  }
  Printer wide;
  wide.feed(B({0x1D, '!', 0x10}) + std::string(25, 'w') + "\n");  // double width: 24 per line
  EXPECT_EQ(wide.text(), std::string(24, 'w') + "\nw\n");
}

TEST(Interpreter, FeedsAndCuts) {
  Printer p;
  // The first a has no line feed, so ESC d must print the pending line before it feeds. GS V 66
  // feeds and then cuts, while the GS V 1 straight after it cuts with nothing printed in between
  // and still completes a third receipt.
  p.feed("a" + B({0x1B, 'd', 2}) + B({0x1B, 'J', 40}) + "b\n" + B({0x1D, 'V', 0}) + "c\n" + B({0x1D, 'V', 66, 50}) +
         B({0x1D, 'V', 1}));
  ASSERT_EQ(p.receipts.size(), 3u);
  EXPECT_EQ(transcript(p.receipts[0]), "a\n\n\nb\n[cut full]\n");
  EXPECT_EQ(transcript(p.receipts[1]), "c\n[cut partial]\n");
  // The feed made by GS V 66 does not show in the transcript, so the element itself is checked.
  EXPECT_TRUE(std::holds_alternative<Feed>(p.receipts[1].elements[1]));
  EXPECT_EQ(transcript(p.receipts[2]), "[cut partial]\n");
  EXPECT_TRUE(p.receipts[0].cut);
  EXPECT_TRUE(p.open().empty());
}

TEST(Interpreter, DecodesTheCharacterTables) {
  Printer p;
  // The tables must really switch between lines: byte 84 is ä under table 0 and ã under table 3.
  // The text is compared as UTF-8, whatever table it came from.
  p.feed(B({0x1B, 't', 16}) + "A\xE7\xE3o \xBA\n" + B({0x1B, 't', 0}) + "\x87\x84\x82\n" + B({0x1B, 't', 3}) +
         "\x84\x94\n" + B({0x1B, 't', 19}) + "\xD5\n");
  EXPECT_EQ(p.text(), "Ação º\nçäé\nãõ\n€\n");
}

// One printer state with the reply byte expected for each of six status requests. The setter is a
// plain function pointer, which a lambda without captures converts to.
struct StatusCase {
  const char* name;
  void (*set)(PrinterState&);
  uint8_t eot1, eot2, eot4, gsr1, gsr2, escv;
};

TEST(Interpreter, AnswersStatusFromThePrinterState) {
  // The replies are built from bits on a fixed base. For DLE EOT 1 the base is 0x12, a closed
  // drawer adds 0x04 and being offline adds 0x08, so offline with the drawer closed is 0x1E and
  // with it open 0x1A. An open cover or missing paper also counts as offline there, but paper near
  // its end does not. For DLE EOT 4 near end adds 0x0C, giving 0x1E, and paper out adds 0x60 more,
  // giving 0x7E.
  const StatusCase cases[] = {
      {"online, drawer closed", [](PrinterState&) {}, 0x16, 0x12, 0x12, 0x00, 0x01, 0x00},
      {"drawer open", [](PrinterState& s) { s.drawerOpen = true; }, 0x12, 0x12, 0x12, 0x00, 0x00, 0x00},
      {"offline", [](PrinterState& s) { s.offline = true; }, 0x1E, 0x52, 0x12, 0x00, 0x01, 0x00},
      {"offline, drawer open", [](PrinterState& s) { s.offline = s.drawerOpen = true; }, 0x1A, 0x52, 0x12, 0x00, 0x00,
       0x00},
      {"cover open", [](PrinterState& s) { s.coverOpen = true; }, 0x1E, 0x16, 0x12, 0x00, 0x01, 0x00},
      {"paper near end", [](PrinterState& s) { s.paperNearEnd = true; }, 0x16, 0x12, 0x1E, 0x03, 0x01, 0x00},
      {"paper out", [](PrinterState& s) { s.paperOut = true; }, 0x1E, 0x32, 0x7E, 0x0F, 0x01, 0x04},
  };
  for (const auto& c : cases) {
    Printer p;
    // The state changes after the interpreter was built, so the replies must be worked out when
    // the request is read.
    c.set(p.state);
    // Six requests in the order of the struct's reply fields. Each gives one byte and the whole
    // string is compared, so a missing, extra or swapped reply fails.
    p.feed(B({0x10, 4, 1, 0x10, 4, 2, 0x10, 4, 4, 0x1D, 'r', 1, 0x1D, 'r', 2, 0x1B, 'v', 1}));
    EXPECT_EQ(p.replies, B({c.eot1, c.eot2, c.eot4, c.gsr1, c.gsr2, c.escv})) << c.name;
  }
}

TEST(Interpreter, EscVTakesItsParameterOnlyWhenItIsOne) {
  Printer p;
  // The first ESC v is followed by the letter o, which is no valid parameter and must print as
  // text; the second is followed by 0, which belongs to the command. Swallowing the o would leave
  // just k on the paper.
  p.feed(B({0x1B, 'v'}) + "ok\n" + B({0x1B, 'v', 0}) + "x\n");
  EXPECT_EQ(p.replies, B({0, 0}));
  EXPECT_EQ(p.text(), "ok\nx\n");
}

TEST(Interpreter, PrintsNothingWhileNotReadyButStillAnswers) {
  // The unary plus turns each lambda into a function pointer. Without it the three have different
  // types and the braced list has no common element type to loop over.
  for (auto set : {+[](PrinterState& s) { s.offline = true; }, +[](PrinterState& s) { s.coverOpen = true; },
                   +[](PrinterState& s) { s.paperOut = true; }}) {
    Printer p;
    set(p.state);
    // Text, a drawer pulse, a status request and a cut: of these the status request alone may have
    // an effect. The cut must not complete a receipt, and neither may the end of the job.
    p.feed("lost\n" + B({0x1B, 'p', 0, 60, 120, 0x10, 4, 1, 0x1D, 'V', 0}));
    p.in->endOfJob();
    EXPECT_TRUE(p.receipts.empty());
    EXPECT_FALSE(p.state.drawerOpen);
    EXPECT_EQ(p.replies.size(), 1u);
  }
}

TEST(Interpreter, DrawerPulseIsRecordedAndOpensTheDrawer) {
  Printer p;
  // The pulse times count in units of 2 ms, so 0x3C = 60 gives 120 ms and 0x78 = 120 gives 240 ms.
  // Pin parameter 0 is connector pin 2, and 49, the digit '1', is pin 5. The refused third command
  // starts at byte 10, after two commands of 5 bytes; it leaves a note on the receipt but no
  // signal.
  p.feed(B({0x1B, 'p', 0, 0x3C, 0x78, 0x1B, 'p', 49, 10, 20, 0x1B, 'p', 7, 1, 1}));
  EXPECT_EQ(p.text(),
            "[drawer] drawer pulse pin 2: on 120 ms, off 240 ms\n[drawer] drawer pulse pin 5: on 20 ms, off 40 ms\n"
            "[diagnostic] at byte 10: ESC p 07: no such drawer pin; ignored\n");
  EXPECT_TRUE(p.state.drawerOpen);
  EXPECT_EQ(p.signals, (std::vector<std::string>{"pulse drawer pulse pin 2: on 120 ms, off 240 ms",
                                                 "pulse drawer pulse pin 5: on 20 ms, off 40 ms"}));
}

// The pulse a client sends after its last cut leaves no paper: the receipt it opens has not printed, and
// the pulse is reported through the events.
TEST(Interpreter, APulseOrBeepAfterTheLastCutPrintsNothing) {
  Printer p;
  // The pulse comes after the cut and therefore lands in a new receipt. Its times are 25 × 2 = 50
  // ms and 250 × 2 = 500 ms; the ESC B duration counts in 50 ms, so 2 is 100 ms.
  p.feed("total\n" + B({0x1D, 'V', 0, 0x1B, 'p', 0, 25, 250, 0x1B, 'B', 1, 2}));
  // Ending the job closes the receipt that the pulse opened, which is why there are two. A
  // consumer has to ask printed() to tell the second from real paper.
  p.in->endOfJob();
  ASSERT_EQ(p.receipts.size(), 2u);
  EXPECT_TRUE(p.receipts[0].printed());
  EXPECT_FALSE(p.receipts[1].printed()) << transcript(p.receipts[1]);
  EXPECT_EQ(p.signals,
            (std::vector<std::string>{"pulse drawer pulse pin 2: on 50 ms, off 500 ms", "beep 1 time, 100 ms"}));
}

// ESC ( A, the beeper, and every other ESC ( function are read by their pL pH length, as GS ( and FS ( are.
TEST(Interpreter, EscParenFunctionsAreReadByTheirLength) {
  Printer p;
  // Durations here count in 100 ms, unlike the 50 ms of ESC B, so the 5 of the second command is
  // 500 ms. The unsupported ESC ( Y stands at byte 40: 12 bytes of text, 9 of command, 11 of text
  // and 8 of command come before it. Its length field says 2, so both bytes equal to 7 are skipped
  // and "end" prints.
  p.feed("before beep\n" + B({0x1B, '(', 'A', 4, 0, 48, 51, 1, 1}) + "after beep\n" +
         B({0x1B, '(', 'A', 3, 0, 97, 2, 5}) + B({0x1B, '(', 'Y', 2, 0, 7, 7}) + "end\n");
  EXPECT_EQ(p.text(),
            "before beep\n[beep] pattern 51, 1 time, 100 ms\nafter beep\n[beep] 2 times, 500 ms\n"
            "[diagnostic] at byte 40: ESC ( Y not supported; 2 bytes skipped\nend\n");
  EXPECT_EQ(p.in->diagnosticCount(), 1u);
  EXPECT_EQ(p.signals, (std::vector<std::string>{"beep pattern 51, 1 time, 100 ms", "beep 2 times, 500 ms"}));
}

// FS ( C function 48 selects the text encoding: m = 2 UTF-8, m = 1 back to the ESC t table. Under UTF-8 a
// malformed sequence is one replacement character and a diagnostic; a character split over reads is one.
TEST(Interpreter, FsParenCSelectsUtf8AndBackToTheCodeTable) {
  const std::string utf8 = B({0x1C, '(', 'C', 2, 0, 48, 2}), table = B({0x1C, '(', 'C', 2, 0, 48, 1});
  // The bare C3 after switching back to the table is a complete character, Ã in table 16. The
  // later C3 is followed by b, which cannot continue it: the C3 becomes a replacement and b still
  // prints. That literal is split before the b because b is a hex digit and would be read as part
  // of the escape.
  const std::string job = B({0x1B, 't', 16}) + utf8 + "PADARIA S\xC3\x83O JO\xC3\x83O\n" + "\xE2\x82\xAC 9,90\n" +
                          table + "S\xC3O\n" + utf8 + "a\xC3" + "b\xFF\n" + B({0x1C, '(', 'C', 3, 0, 60, 0, 0});
  // Fed once whole and once byte by byte. In the second pass every multi-byte character and every
  // command is split over feeds, and the text and byte offsets must come out the same.
  for (size_t chunk : {job.size(), size_t{1}}) {
    Printer p;
    for (size_t i = 0; i < job.size(); i += chunk) p.feed(std::string_view(job).substr(i, chunk));
    EXPECT_EQ(p.text(),
              "PADARIA SÃO JOÃO\n€ 9,90\nSÃO\n"
              "[diagnostic] at byte 57: malformed UTF-8 (C3); U+FFFD printed\n"
              "[diagnostic] at byte 59: malformed UTF-8 (FF); U+FFFD printed\n"
              "a\uFFFDb\uFFFD\n")
        << chunk;
    EXPECT_EQ(p.in->diagnosticCount(), 2u) << chunk;
    // Each character is one cell, however many bytes it took.
    EXPECT_EQ(p.all<TextLine>().at(0).width, 16 * 12) << chunk;
  }
}

// ---- page mode --------------------------------------------------------------------------------------------

std::string le(int v) { return B({v & 0xFF, (v >> 8) & 0xFF}); }
// ESC W with origin and size. The numbers come from B as std::string, so their zero bytes are kept
// when the parts are joined.
std::string area(int x, int y, int dx, int dy) { return "\x1bW" + le(x) + le(y) + le(dx) + le(dy); }
std::string vertical(int y) { return "\x1d$" + le(y); }
const std::string kPage = "\x1bL", kFF = "\x0c";

// The transcript is compared whole, so the page's size, direction and any diagnostic before it are
// checked along with the text.
struct PageCase {
  const char* name;
  std::string bytes;
  const char* transcript;
};

TEST(Interpreter, PageModePlacesTextInItsAreaAndPrintsItAsOnePage) {
  // In the clipped case the area starts at 500, 1600, which leaves 576 - 500 = 76 dots of width
  // and 1662 - 1600 = 62 of length; the line placed at 70 falls outside. Its diagnostic carries
  // byte 20, the offset of the FF, since items are checked when the page prints. In the columns
  // case ESC $ 240 is column 20 of 12-dot cells, so 16 spaces follow the 4 letters of Item.
  const PageCase cases[] = {
      // A vertical layout: the lines written bottom first with GS $, read top down; then standard mode again.
      {"absolute",
       kPage + area(0, 0, 576, 200) + vertical(120) + "bottom\n" + vertical(0) + "top\n" + vertical(60) + "middle\n" +
           kFF + "after\n",
       "[page 576x200 dir 0]\ntop\nmiddle\nbottom\nafter\n"},
      // Line feeds move down the area; GS \ moves by a signed amount; ESC T 1 turns the writing.
      {"direction", kPage + area(0, 0, 400, 300) + "\x1bT\x01" + "one\n" + "\x1d\\" + le(40) + "two\n" + kFF,
       "[page 400x300 dir 1]\none\ntwo\n"},
      // CAN drops the area's data; ESC S leaves page mode without printing; ESC FF prints and keeps the page.
      {"cancel", kPage + "gone\n\x18kept\n" + kFF, "[page 576x1662 dir 0]\nkept\n"},
      {"standard", kPage + "dropped\n\x1bS" + "plain\n", "plain\n"},
      {"twice", kPage + area(0, 0, 576, 60) + "copy\n\x1b\x0c" + kFF,
       "[page 576x60 dir 0]\ncopy\n[page 576x60 dir 0]\ncopy\n"},
      // The area is clipped to the paper's width and the page length; what lies beyond it is not printed.
      {"clipped", kPage + area(500, 1600, 9999, 9999) + "a\n" + vertical(70) + "b\n" + kFF,
       "[diagnostic] at byte 20: page mode: 1 item(s) beyond the print area not printed\n[page 76x62 dir 0]\na\n"},
      // Columns written at one height (GS $ back up, ESC $ across) read as one line.
      {"columns",
       kPage + area(0, 0, 576, 100) + vertical(30) + "Item\n" + vertical(30) + "\x1b$" + le(240) + "9,99\n" + kFF,
       "[page 576x100 dir 0]\nItem                9,99\n"},
      // Outside page mode GS $ and ESC FF do nothing; FF prints the pending line.
      {"ignored", vertical(50) + "x\x1b\x0c" + kFF, "x\n"},
  };
  for (const auto& c : cases) {
    Printer p;
    p.feed(c.bytes);
    EXPECT_EQ(p.text(), c.transcript) << c.name;
  }
  // The page holds the items at their positions; the paper it takes is the area's length.
  Printer p;
  p.feed(cases[0].bytes);
  const auto pages = p.all<Page>();
  ASSERT_EQ(pages.size(), 1u);
  // The items are grouped by the print area they were written in; this page set one area, so there
  // is one group.
  const auto items = pages[0].itemsByArea();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(pages[0].height(), 200);
  std::vector<int> ys;
  for (const PageItem* item : items[0]) ys.push_back(item->y);
  // The page keeps its items in the order they were written, 120, 0, 60. It is the transcript that
  // sorts them from top to bottom.
  EXPECT_EQ(ys, (std::vector<int>{120, 0, 60}));
  EXPECT_EQ(p.in->diagnosticCount(), 0u);

  // An image after ESC $ stands at that position; the line after it begins at the area's edge.
  Printer q;
  // The image is 1 byte (8 dots) wide and 2 rows tall, both rows black.
  q.feed(kPage + area(0, 0, 400, 100) + "\x1b$" + le(100) + B({0x1D, 'v', '0', 0, 1, 0, 2, 0, 0xFF, 0xFF}) + "x\n" +
         kFF);
  const auto placed = q.all<Page>().at(0).itemsByArea().at(0);
  ASSERT_EQ(placed.size(), 2u);
  const auto& raster = std::get<Raster>(placed[0]->content);
  // The image takes the position as its left edge and keeps the rest of the area: 400 - 100 = 300
  // dots.
  EXPECT_EQ(std::tuple(raster.place.left, raster.place.areaWidth), std::tuple(100, 300));
  EXPECT_EQ(std::get<TextLine>(placed[1]->content).place.left, 0);
  // The image is 2 dots tall and the next line stands directly below it.
  EXPECT_EQ(placed[1]->y, 2);
}

TEST(Interpreter, PageModeStaysBounded) {
  // GS $ writes over the same place without end: a page keeps 4096 items, or 4 MiB of them.
  std::string lines = kPage + area(0, 0, 576, 100);
  // 6000 lines against a limit of 4096 items leaves 1904 to be dropped.
  for (int i = 0; i < 6000; ++i) lines += vertical(0) + "x\n";
  // 72 bytes make a row of 576 dots and 0x03E8 is 1000 rows. At one byte of ink per dot a picture
  // takes 576000 bytes, so 4 MiB (4194304) holds seven of them, and three of the ten are dropped
  // by size long before the item limit matters.
  const std::string picture = B({0x1D, 'v', '0', 0, 72, 0, 0xE8, 0x03}) + std::string(72 * 1000, '\xFF');
  std::string pictures = kPage;
  for (int i = 0; i < 10; ++i) pictures += vertical(0) + picture;
  struct Case {
    std::string bytes;
    size_t kept;
    const char* said;
  } const cases[] = {
      {lines, kMaxPageItems, "the page is full (4096 items or 4 MiB); 1904 item(s) dropped"},
      {pictures, 7, "the page is full (4096 items or 4 MiB); 3 item(s) dropped"},
  };
  for (const auto& c : cases) {
    Printer p;
    p.feed(c.bytes + kFF);
    ASSERT_EQ(p.all<Page>().size(), 1u);
    EXPECT_EQ(p.all<Page>()[0].items, c.kept);
    // An overfull page reports once with a total, not once for every item it drops.
    ASSERT_EQ(p.in->diagnostics().size(), 1u);
    EXPECT_NE(p.in->diagnostics()[0].find(c.said), std::string::npos) << p.in->diagnostics()[0];
  }
  // CAN gives the cancelled items' room back: a page full of pictures, cancelled, takes as many again.
  std::string refilled = kPage;
  // Seven pictures fill the page's memory, CAN clears them, and seven more must then fit. If the
  // cancelled ones still counted, the second batch would be dropped and reported.
  for (int i = 0; i < 7; ++i) refilled += vertical(0) + picture;
  refilled += "\x18";
  for (int i = 0; i < 7; ++i) refilled += vertical(0) + picture;
  Printer cancelled;
  cancelled.feed(refilled + kFF);
  ASSERT_EQ(cancelled.all<Page>().size(), 1u);
  EXPECT_EQ(cancelled.all<Page>()[0].items, 7u);
  // The streamed message is evaluated only when the expectation fails, so the first diagnostic is
  // not read from an empty list. The other checks that print a first diagnostic rely on the same
  // thing.
  EXPECT_TRUE(cancelled.in->diagnostics().empty()) << cancelled.in->diagnostics()[0];
  // Printed again and again, a page shares its items: 200 copies hold the one line once.
  std::string copies = kPage + area(0, 0, 576, 1) + "x\n";
  for (int i = 0; i < 200; ++i) copies += "\x1b\x0c";
  Printer q;
  q.feed(copies + kFF);
  const auto pages = q.all<Page>();
  // 200 pages from ESC FF, which keeps the page, and one from the closing FF.
  ASSERT_EQ(pages.size(), 201u);
  // Comparing the pointers shows that the first and the last copy share one stored item and do not
  // just hold equal ones.
  EXPECT_EQ(pages[0].last.get(), pages[200].last.get());
  // A page never printed is dropped by ESC @ and by the end of the job.
  Printer r;
  // The page dropped by ESC @ goes without a word, while the one left at the end of the job is
  // reported. The offset 26 is the length of the whole stream.
  r.feed(kPage + "lost\n\x1b@" + "kept\n" + kPage + "unprinted\n");
  r.in->endOfJob();
  EXPECT_EQ(r.text(), "kept\n[diagnostic] at byte 26: job ended in page mode: the page was not printed\n");
}

// The expected text is searched for within the output, so it can be a printed symbol or just the
// telling part of a diagnostic. The DataBar cases use the same struct.
struct BarcodeCase {
  std::string bytes;
  const char* expected;  // transcript
};

TEST(Interpreter, LinearBarcodesInBothForms) {
  // Systems 0 to 6 end their data with a NUL; those from 65 give a length byte first. For
  // 12345678901 the digits in odd places sum to 26, times 3 is 78, plus 20 for the others is 98,
  // so the check digit is 2: it is added when left out and a 3 in its place is refused. In CODE128
  // set C each value stands for two digits, so 5 prints as 05 and 100 is out of range, and a
  // doubled brace stands for one.
  const BarcodeCase cases[] = {
      {B({0x1D, 'k', 0}) + "12345678901" + B({0}), "[UPC-A] 123456789012\n"},
      {B({0x1D, 'k', 65, 12}) + "123456789012", "[UPC-A] 123456789012\n"},
      {B({0x1D, 'k', 65, 12}) + "123456789013", "wrong check digit (expected 2)"},
      {B({0x1D, 'k', 1}) + "01200000345" + B({0}), "[UPC-E] 01234505\n"},
      {B({0x1D, 'k', 66, 11}) + "12345678901", "no zero-suppressed UPC-E form"},
      {B({0x1D, 'k', 2}) + "123456789012" + B({0}), "[EAN-13] 1234567890128\n"},
      {B({0x1D, 'k', 68, 7}) + "1234567", "[EAN-8] 12345670\n"},
      {B({0x1D, 'k', 4}) + "*CODE 39*" + B({0}), "[CODE39] CODE 39\n"},
      {B({0x1D, 'k', 69, 3}) + "abc", "CODE39 takes"},
      {B({0x1D, 'k', 70, 6}) + "123456", "[ITF] 123456\n"},
      {B({0x1D, 'k', 5}) + "12345" + B({0}), "ITF needs an even number"},
      {B({0x1D, 'k', 6}) + "A1234B" + B({0}), "[CODABAR] A1234B\n"},
      {B({0x1D, 'k', 72, 5}) + "Ab-1.", "[CODE93] Ab-1.\n"},
      {B({0x1D, 'k', 73, 6}) + "{BAb12", "[CODE128] Ab12\n"},
      {B({0x1D, 'k', 73, 6, '{', 'C', 12, 34, 5, 99}), "[CODE128] 12340599\n"},
      {B({0x1D, 'k', 73, 4}) + "Ab12", "must begin with a code-set selection"},
      {B({0x1D, 'k', 73, 3, '{', 'C', 100}), "not a code set C value"},
      {B({0x1D, 'k', 73, 5}) + "{B{{x", "[CODE128] {x\n"},
      {B({0x1D, 'k', 74, 16}) + "0109501101530003", "[GS1-128] 0109501101530003\n"},
      {B({0x1D, 'k', 30}) + "1" + B({0}), "barcode system 30 not supported"},
  };
  for (const auto& c : cases) {
    Printer p;
    p.feed(c.bytes);
    EXPECT_NE(p.text().find(c.expected), std::string::npos) << printable(c.bytes) << " gave " << p.text();
  }
}

TEST(Interpreter, BarcodeSettingsTravelWithTheSymbol) {
  Printer p;
  // The leading 0 of the second block ends the first barcode's data. ESC @ then puts the barcode
  // settings back, so the second symbol shows the defaults apart from its own width request of 1.
  p.feed(B({0x1B, 'a', 1, 0x1D, 'w', 4, 0x1D, 'h', 80, 0x1D, 'H', 2, 0x1D, 'f', 1, 0x1D, 'k', 2}) + "123456789012" +
         B({0, 0x1B, '@', 0x1D, 'w', 1, 0x1D, 'k', 2}) + "123456789012" + B({0}));
  auto s = p.all<Symbol>();
  ASSERT_EQ(s.size(), 2u);
  // The first symbol still has its own settings after the reset, so they are taken over when the
  // barcode is read and not looked up later.
  EXPECT_EQ(s[0].moduleWidth, 4);
  EXPECT_EQ(s[0].barHeight, 80);
  EXPECT_EQ(s[0].hri, Hri::Below);
  EXPECT_EQ(s[0].hriFont, Font::B);
  EXPECT_EQ(s[0].place.justify, Justify::Centre);
  EXPECT_EQ(s[1].moduleWidth, 2);  // below the smallest: the smallest
  // The default height, back in force after ESC @.
  EXPECT_EQ(s[1].barHeight, 162);
  EXPECT_EQ(s[1].hri, Hri::None);
}

TEST(Interpreter, QrThroughGsParenK) {
  Printer p;
  const std::string data = "1234567890ABC";
  // The commands set the model, the module size and the error correction, then store the data and
  // print it. The store command's length of 16 is its 3 parameter bytes plus the 13 characters, so
  // it has to change with the data. Level 0x32 is the digit '2' and is kept as 2. The two NULs and
  // the line feed at the end must not add a symbol.
  p.feed(B({0x1D, '(', 'k', 4, 0, 0x31, 0x41, 0x32, 0,    0x1D, '(', 'k', 3, 0,    0x31, 0x43, 4,
            0x1D, '(', 'k', 3, 0, 0x31, 0x45, 0x32, 0x1D, '(',  'k', 16,  0, 0x31, 0x50, 0x30}) +
         data + B({0x1D, '(', 'k', 3, 0, 0x31, 0x51, 0x30, 0, 0, 0x0A}));
  auto s = p.all<Symbol>();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].type, Symbology::Qr);
  EXPECT_EQ(s[0].data, data);
  EXPECT_EQ(s[0].moduleSize, 4);
  EXPECT_EQ(s[0].ecLevel, 2);
}

struct TwoDCase {
  int type;
  int m, n, k;
  Symbology symbology;
  int a, b, c;  // QR: version, level, module; PDF417: columns, level, ratio; DataMatrix: rows, cols, module
};

TEST(Interpreter, TwoDimensionalPairGsZEscZ) {
  // GS Z picks the symbology, 0 PDF417, 1 DataMatrix, 2 QR, and ESC Z gives m, n and k their
  // meaning from that. Values out of range fall back instead of failing: QR version 0x32 (50)
  // becomes 0, module size 9 becomes 3, PDF417 level 9 becomes -1 and DataMatrix 2 by 10 becomes 0
  // by 0. The QR level may be a number, a digit or a letter, so 1, '1' and 'M' mean the same.
  const TwoDCase cases[] = {
      {2, 0x32, 'M', 4, Symbology::Qr, 0, 1, 4},     {2, 5, 'H', 8, Symbology::Qr, 5, 3, 8},
      {2, 0, 2, 3, Symbology::Qr, 0, 2, 3},          {2, 0, 0x31, 3, Symbology::Qr, 0, 1, 3},
      {2, 0, 'L', 9, Symbology::Qr, 0, 0, 3},        {0, 10, 2, 3, Symbology::Pdf417, 10, 2, 3},
      {0, 0, 9, 7, Symbology::Pdf417, 0, -1, 3},     {1, 16, 16, 4, Symbology::DataMatrix, 16, 16, 4},
      {1, 2, 10, 4, Symbology::DataMatrix, 0, 0, 4}, {1, 8, 18, 2, Symbology::DataMatrix, 8, 18, 2},
  };
  for (const auto& c : cases) {
    Printer p;
    // GS Z is sent first because it decides how ESC Z is read. The last two header bytes are the
    // data length, low byte first: 3, 0.
    p.feed(B({0x1D, 'Z', c.type, 0x1B, 'Z', c.m, c.n, c.k, 3, 0}) + "abc");
    auto s = p.all<Symbol>();
    ASSERT_EQ(s.size(), 1u) << c.type << " " << c.m;
    EXPECT_EQ(s[0].type, c.symbology);
    EXPECT_EQ(s[0].data, "abc");
    if (c.symbology == Symbology::Qr) {
      EXPECT_EQ(std::tuple(s[0].version, s[0].ecLevel, s[0].moduleSize), std::tuple(c.a, c.b, c.c)) << c.m;
    } else if (c.symbology == Symbology::Pdf417) {
      EXPECT_EQ(std::tuple(s[0].columns, s[0].ecLevel, s[0].rowRatio), std::tuple(c.a, c.b, c.c)) << c.m;
    } else {
      EXPECT_EQ(std::tuple(s[0].rows, s[0].cols, s[0].moduleSize), std::tuple(c.a, c.b, c.c)) << c.m;
    }
  }
}

TEST(Interpreter, StoredLogosAndTheSelfTest) {
  Printer p;
  // Logo 1 is printed at mode 3, doubled both ways, and number 9 has no image. The self-test then
  // follows on the same receipt and ends it with its own cut, so everything is in receipts[0].
  p.feed(B({0x1B, 'a', 1, 0x1C, 'p', 1, 3, 0x1C, 'p', 9, 0, 0x12, 'T'}));
  ASSERT_EQ(p.receipts.size(), 1u);
  const std::string t = transcript(p.receipts[0]);
  // Position 0 means that the logo comes first, with nothing before it on the paper.
  EXPECT_EQ(t.find("[logo 1 2x2]\n"), 0u);
  EXPECT_NE(t.find("no image stored under number 9"), std::string::npos);
  EXPECT_NE(t.find("*** SELF-TEST ***"), std::string::npos);
  EXPECT_NE(t.find("Paper: 576 dots (72 mm), 203 dpi"), std::string::npos);
  EXPECT_NE(t.find("State: online, cover closed, paper ok, drawer closed"), std::string::npos);
  EXPECT_NE(t.find("*** COMPLETED ***\n\n\n\n[cut partial]\n"), std::string::npos);
  // The page leaves the host's modes as they were.
  p.feed("after\n");
  EXPECT_EQ(p.all<TextLine>().at(0).place.justify, Justify::Centre);
}

struct MalformedCase {
  const char* name;
  std::string bytes;
  const char* diagnostic;
};

TEST(Interpreter, MalformedCommandsAreSkippedByTheirRule) {
  // Each case pairs a faulty command with a piece of its diagnostic. The long ones carry every
  // byte that they announce, 65535 for the symbols and 72 × 16384 = 1179648 for the raster,
  // because a refused command still has to be read to its end.
  const MalformedCase cases[] = {
      {"unknown ESC", B({0x1B, 0x99}), "unknown command ESC 99 (1B 99), 2 bytes skipped"},
      {"unknown GS", B({0x1D, 'X'}), "unknown command GS X"},
      {"stray control", B({0x07}), "control byte 07 ignored"},
      {"function A without NUL", B({0x1D, 'k', 2}) + "123" + B({0x0A}), "not terminated by NUL"},
      {"function A too long", B({0x1D, 'k', 4}) + std::string(300, 'A'), "not terminated by NUL within 255 bytes"},
      {"GS ( k too long", B({0x1D, '(', 'k', 0xFF, 0xFF}) + std::string(65535, 'q'), "exceed the symbol storage"},
      {"GS ( k short", B({0x1D, '(', 'k', 1, 0, 0x31}), "1 parameter bytes, at least 2 needed"},
      {"GS ( k wrong length", B({0x1D, '(', 'k', 5, 0, 0x31, 0x43, 4, 4, 4}), "5 parameter bytes, 3 expected"},
      {"QR print without data", B({0x1D, '(', 'k', 3, 0, 0x31, 0x51, 0x30}), "no QR data stored"},
      {"QR module 0", B({0x1D, '(', 'k', 3, 0, 0x31, 0x43, 0}), "module size outside 1-16"},
      {"ESC Z too long", B({0x1D, 'Z', 2, 0x1B, 'Z', 0, 'L', 3, 0xFF, 0xFF}) + std::string(65535, 'z'),
       "exceed the symbol capacity"},
      {"ESC Z empty", B({0x1B, 'Z', 0, 'L', 3, 0, 0}), "ESC Z: no data"},
      {"GS ( other", B({0x1D, '(', 'E', 4, 0, 1, 2, 3, 4}), "not supported; 4 bytes skipped"},
      {"column bit image of mode 2", B({0x1B, '*', 2, 2, 0, 1, 2}), "bit image of 2 bytes not drawn"},
      {"raster of mode 5", B({0x1D, 'v', '0', 5, 2, 0, 3, 0, 1, 2, 3, 4, 5, 6}), "bit image of 6 bytes not drawn"},
      // Too big even when clipped to the paper: 576 dots × 16384 rows.
      {"raster too big", B({0x1D, 'v', '0', 0, 72, 0, 0, 0x40}) + std::string(72 * 16384, '\0'),
       "bit image of 1179648 bytes not drawn"},
      {"GS V bad", B({0x1D, 'V', 7}), "no such cut"},
      {"DLE EOT 9", B({0x10, 4, 9}), "no such real-time status"},
  };
  for (const auto& c : cases) {
    Printer p;
    // The text after the command shows that the skip stopped in the right place: one that ran on
    // would take the ok with it.
    p.feed(c.bytes + "ok\n");
    const std::string t = p.text();
    EXPECT_NE(t.find(c.diagnostic), std::string::npos) << c.name << ": " << t;
    EXPECT_NE(t.find("ok\n"), std::string::npos) << c.name << ": what follows must still print";
    // A refused command must not leave a symbol behind, even a partial one.
    EXPECT_TRUE(p.all<Symbol>().empty()) << c.name;
  }
}

TEST(Interpreter, TruncatedCommandsAtTheEndOfAJob) {
  // The commands stop at different points: after the introducer, inside the parameters, inside
  // counted data and before the closing NUL.
  const std::string cases[] = {B({0x1B}), B({0x1D, '(', 'k', 20, 0, 0x31}), B({0x1B, 'Z', 0, 0}),
                               B({0x1D, 'k', 73, 9, '{'}), B({0x1D, 'k', 2, '1'})};
  for (const auto& c : cases) {
    Printer p;
    p.feed("before\n" + c);
    // The end of the job has to do two things here: drop the half-read command and close the
    // receipt that holds the text before it, without a cut.
    p.in->endOfJob();
    ASSERT_EQ(p.receipts.size(), 1u) << printable(c);
    EXPECT_FALSE(p.receipts[0].cut);
    EXPECT_NE(transcript(p.receipts[0]).find("truncated command dropped"), std::string::npos) << printable(c);
    // The next job starts clean.
    p.feed("next\n");
    EXPECT_EQ(transcript(p.in->openReceipt()), "next\n") << printable(c);
  }
  Printer p;
  // The offset in the message is 12, the length of the text, since the problem is noticed after
  // the last byte.
  p.feed("no line feed");
  p.in->endOfJob();
  ASSERT_EQ(p.receipts.size(), 1u);
  EXPECT_EQ(transcript(p.receipts[0]),
            "no line feed\n[diagnostic] at byte 12: job ended with an unterminated line; printed\n");
}

TEST(Interpreter, TheSampleReceiptInOneReceipt) {
  Printer p;
  p.feed(fixture());
  ASSERT_EQ(p.receipts.size(), 1u);
  // The sample ends with a cut, so nothing may be left on the next receipt.
  EXPECT_TRUE(p.open().empty());
  EXPECT_TRUE(p.in->diagnostics().empty()) << p.in->diagnostics().front();
  const std::string t = transcript(p.receipts[0]);
  EXPECT_NE(t.find("CNPJ: 36.512.947/0001-58 Inscrição Estadual: 2870314950\n"), std::string::npos);
  EXPECT_NE(t.find("PROCON: AV. DOS IPES ROXOS, N° 170\n"), std::string::npos);
  // The leading line feed in the search text ties the symbol to the start of a line of its own.
  EXPECT_NE(t.find("\n[CODE128] 43160736512947000158650300000223351000223359\n"), std::string::npos);
  EXPECT_NE(t.find("\n[QR] https://www.sefaz.rs.gov.br/NFCE/NFCE-COM.aspx?chNFe="), std::string::npos);
}

TEST(Interpreter, OneByteAtATimeGivesTheSamePaper) {
  // Strings together many kinds of command, with lengths of one, two and four bytes, data ended by
  // NUL, column and raster images, stored symbols and modes that stay on, so that byte-wise
  // feeding splits each kind at every possible place.
  const std::string bytes =
      fixture() + B({0x1D, 'Z', 0, 0x1B, 'Z', 3, 1, 2, 4, 0}) + "pdf!" + B({0x1B, '!', 0x30, 0x1D, 'B', 1}) + "big\n" +
      B({0x1D, 'v', '0', 1, 1, 0, 2, 0, 0xA5, 0x0F}) +
      B({0x1B, '3', 24, 0x1B, '*', 33, 2, 0, 1, 2, 3, 4, 5, 6, 0x0A, 0x1B, '*', 33, 2, 0, 9, 8, 7, 6, 5, 4, 0x0A}) +
      B({0x12, 'T'}) + B({0x1B, '$', 0x20, 0x01}) + "placed" + B({0x1B, '\\', 0xE8, 0xFF}) + "x" +
      B({0x1B, 'D', 3, 9, 0}) + "a\tb\n" + B({0x1B, 'B', 2, 2, 0x1D, 'k', 75, 13}) + "0123456789012" +
      B({0x1D, '8', 'L', 14, 0, 0, 0, 0x30, 0x70, 0x30, 1, 1, 0x31, 16, 0, 2, 0, 0x10, 0x04, 0x01, 0xFF}) +
      B({0x1D, '(', 'L', 2, 0, 0x30, 0x32, 0x1D, '(', 'k', 6, 0, 0x32, 0x50, 0x30, 'M', 'a', 'x'}) +
      B({0x1D, '(', 'k', 3, 0, 0x32, 0x51, 0x30, 0x1D, 'V', 0});
  Printer whole;
  whole.feed(bytes);
  Printer bytewise;
  for (char c : bytes) bytewise.feed(std::string_view(&c, 1));
  Printer chunks;
  // The seed is fixed and the sizes come from the raw generator with a remainder, not from a
  // distribution, so the same pieces are cut with every standard library.
  std::mt19937 rng(7);
  for (size_t i = 0; i < bytes.size();) {
    // Pieces of 1 to 97 bytes, the last one shortened to what is left.
    const size_t n = std::min<size_t>(bytes.size() - i, rng() % 97 + 1);
    chunks.feed(std::string_view(bytes).substr(i, n));
    i += n;
  }
  // The sample, the self-test and the closing GS V 0 each end one receipt. That last cut matters:
  // the dumps cover finished receipts, so anything still open would go uncompared.
  ASSERT_EQ(whole.receipts.size(), 3u);
  EXPECT_TRUE(whole.in->diagnostics().empty()) << whole.in->diagnostics().front();
  EXPECT_EQ(dump(bytewise.receipts), dump(whole.receipts));
  EXPECT_EQ(dump(chunks.receipts), dump(whole.receipts));
}

TEST(Interpreter, FixedSeedRandomStreamStaysBounded) {
  // Random bytes, weighted towards command introducers and length fields, in random chunks; the
  // whole stream in one piece must give the same paper. Run under AddressSanitizer by the asan preset.
  std::mt19937 rng(20240611);
  std::string bytes;
  // One byte in four is drawn from this list. With uniform bytes, commands with a valid header
  // would be rare and most of the parser would stay idle.
  static constexpr uint8_t kHot[] = {0x1B, 0x1D, 0x1C, 0x10, 0x12, 0x0A, 0x00, 0xFF, '(', 'k', 'Z', 'v', 'V'};
  for (int i = 0; i < 1 << 20; ++i)
    bytes += static_cast<char>(rng() % 4 == 0 ? kHot[rng() % sizeof kHot] : rng() % 256);
  PrinterSettings s;
  Printer whole(s);
  whole.feed(bytes);
  // Closes the last receipt so that the tail of the stream is in the dump; the run in pieces does
  // the same before the comparison.
  whole.in->endOfJob();
  Printer chunks(s);
  for (size_t i = 0; i < bytes.size();) {
    const size_t n = std::min<size_t>(bytes.size() - i, rng() % 4096 + 1);
    chunks.feed(std::string_view(bytes).substr(i, n));
    i += n;
  }
  chunks.in->endOfJob();
  EXPECT_EQ(dump(chunks.receipts), dump(whole.receipts));
  // The stored diagnostics are limited while their count goes on, so a long run of bad input
  // cannot use up memory.
  EXPECT_LE(whole.in->diagnostics().size(), kMaxDiagnostics);
  EXPECT_GT(whole.in->diagnosticCount(), 0u);
  EXPECT_EQ(whole.in->bytesSeen(), bytes.size());
}

TEST(Interpreter, AVeryLongReceiptIsSplitAtTheRollLimit) {
  Printer p;
  std::string lines;
  // At the default 30 dots a line this is ten lines more than the limit holds, enough for one
  // split. The lines left over stay on the open receipt.
  for (int i = 0; i < kMaxReceiptDots / 30 + 10; ++i) lines += "x\n";
  p.feed(lines);
  ASSERT_EQ(p.receipts.size(), 1u);
  EXPECT_FALSE(p.receipts[0].cut);
  EXPECT_NE(transcript(p.receipts[0]).find("roll limit"), std::string::npos);
}

TEST(Interpreter, RasterBitImages) {
  Printer p;
  // Mode 3 doubles both directions, and the size is 2 bytes by 2 rows. The highest bit is the
  // leftmost dot: 80 01 blackens dots 0 and 15, FF 00 the first eight.
  p.feed(B({0x1B, 'a', 2, 0x1D, 'v', '0', 3, 2, 0, 2, 0, 0x80, 0x01, 0xFF, 0x00}));
  auto r = p.all<Raster>();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].width, 16);
  EXPECT_EQ(r[0].height, 2);
  EXPECT_EQ(r[0].scaleX, 2);
  EXPECT_EQ(r[0].scaleY, 2);
  EXPECT_EQ(r[0].place.justify, Justify::Right);
  const std::vector<uint8_t> dots = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1,
                                     1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0};
  // The ink stays at the size that was sent and the scale is kept beside it; the 32x4 in the
  // transcript is the size on paper.
  EXPECT_EQ(r[0].ink, dots);
  EXPECT_EQ(p.text(), "[image 32x4]\n");
}

TEST(Interpreter, ColumnImageBandsJoinIntoOnePicture) {
  Printer p;
  // Two 24-dot bands at 24 dots of spacing: one 2 × 48 picture. Then a narrower band at the default 30 dots.
  p.feed(B({0x1B, '3',  24,   0x1B, '*', 33, 2, 0,    0x80, 0,   0,    0,   0, 1, 0x0A, 0x1B, '*',  33,  2,
            0,    0xFF, 0xFF, 0xFF, 0,   0,  0, 0x0A, 0x1B, '2', 0x1B, '*', 0, 2, 0,    0x01, 0x01, 0x0A}) +
         "text\n");
  auto r = p.all<Raster>();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].width, 2);
  EXPECT_EQ(r[0].height, 48);
  EXPECT_EQ(r[0].ink[0], 1);           // column 0, top dot
  // The ink is stored row by row, so a dot is found at row × width + column.
  EXPECT_EQ(r[0].ink[23 * 2 + 1], 1);  // column 1, dot 23
  EXPECT_EQ(r[0].ink[24 * 2 + 0], 1);  // second band, column 0 all black
  EXPECT_EQ(r[0].ink[47 * 2 + 1], 0);
  EXPECT_EQ(r[1].width, 4);    // single density: each column two dots wide
  EXPECT_EQ(r[1].height, 24);  // 8-dot mode: each bit three dots tall
  // Both columns send bit 0, the lowest of eight, which covers rows 21 to 23. The 21 rows above it
  // give 21 × 4 = 84 empty dots, and the last 3 × 4 = 12 are black.
  EXPECT_EQ(r[1].ink, (std::vector<uint8_t>(84, 0) + std::vector<uint8_t>(12, 1)));
  EXPECT_EQ(p.text(), "[image 2x48]\n[image 4x24]\ntext\n");
  // The band at 30 dots of spacing leaves 6 dots of paper before the text.
  EXPECT_EQ(p.all<Feed>().at(0).dots, 6);
}

// The 8-dot modes print at a third of the 24-dot modes' vertical density: a 40-column band of m = 1 is 40 x 24
// dots, each bit three dots tall; m = 0 doubles the columns too (80 x 24). 24-dot bands stay as sent.
TEST(Interpreter, EightDotColumnImagesAreThreeDotsPerBit) {
  struct Case {
    int m;
    const char* transcript;
    int width;
  };
  for (const Case c : {Case{1, "[image 40x24]\n", 40}, Case{0, "[image 80x24]\n", 80}}) {
    std::string band = B({0x1B, '*', c.m, 40, 0});
    // Even columns are blank and odd ones have the top and bottom bits set, so a bit tripled
    // wrongly or a column doubled wrongly moves ink onto a dot that is checked.
    for (int i = 0; i < 40; ++i) band += static_cast<char>(i % 2 ? 0x81 : 0x00);
    Printer p;
    p.feed(band + "\n");
    EXPECT_EQ(p.text(), c.transcript) << c.m;
    const auto r = p.all<Raster>().at(0);
    ASSERT_EQ(r.width, c.width);
    const int col = c.width / 40;  // the first dot of column 1 (bits 7 and 0 set)
    // Bit 7 covers rows 0 to 2 and bit 0 rows 21 to 23. Rows 3 and 20, next to them, must be
    // empty, which fixes the height of a bit at exactly three dots.
    for (int y : {0, 1, 2, 21, 22, 23}) EXPECT_EQ(r.ink[static_cast<size_t>(y * r.width + col)], 1) << c.m << " " << y;
    for (int y : {3, 20}) EXPECT_EQ(r.ink[static_cast<size_t>(y * r.width + col)], 0) << c.m << " " << y;
  }
  Printer p;
  p.feed(B({0x1B, '*', 33, 1, 0, 0xFF, 0, 0xFF}) + "\n");
  EXPECT_EQ(p.text(), "[image 1x24]\n");
}

// ---- positions, tables, graphics, status: the commands clients send ------------------------------------

struct PositionCase {
  const char* name;
  std::string bytes;
  const char* transcript;
};

TEST(Interpreter, PositionsPlaceTextAtItsColumnWithinTheLine) {
  const PositionCase cases[] = {
      // A receiptline row: ESC $ 0, ESC \ +0, text; ESC $ 288, ESC \ +204 (dot 492, column 41), text.
      {"absolute then relative",
       B({0x1B, '$', 0, 0, 0x1B, '\\', 0, 0, 0x1B, 't', 0}) + "Caf\x82 expresso" +
           B({0x1B, '$', 0x20, 0x01, 0x1B, '\\', 0xCC, 0}) + "R$ 4,50\n",
       "Café expresso                            R$ 4,50\n"},
      {"relative from the text's end", "AB" + B({0x1B, '\\', 24, 0}) + "CD\n", "AB  CD\n"},
      {"beyond the line: ignored", "AB" + B({0x1B, '$', 0x58, 0x02}) + "CD" + B({0x1B, '\\', 0xBC, 0x02}) + "EF\n",
       "ABCDEF\n"},
      {"back over earlier text", "ABCD" + B({0x1B, '\\', 0xE8, 0xFF}) + "x\n", "ABxD\n"},
      {"before the line's start: ignored", "AB" + B({0x1B, '\\', 0x00, 0xFF}) + "C\n", "ABC\n"},
      {"double-size text counts in font A cells", B({0x1B, '\\', 0x90, 0, 0x1D, '!', 0x11}) + "Hi\n",
       "            Hi\n"},
      {"tab stops set by ESC D", B({0x1B, 'D', 4, 10, 0}) + "a\tb\tc\td\n", "a   b     cd\n"},
      {"ESC D NUL: HT does nothing", B({0x1B, 'D', 0}) + "a\tb\n", "ab\n"},
  };
  for (const auto& c : cases) {
    Printer p;
    p.feed(c.bytes);
    EXPECT_EQ(p.text(), c.transcript) << c.name;
    // Positions out of range are dropped silently, so even those cases must leave no diagnostic.
    EXPECT_TRUE(p.in->diagnostics().empty()) << c.name << ": " << p.in->diagnostics().front();
  }
  // On paper the runs stand at their dots, measured from the print area (GS L 48).
  Printer p;
  // The second position is 0x01EC = 492. Run positions count from the left margin, so the margin
  // of 48 shows in place.left and is not added to x.
  p.feed(B({0x1D, 'L', 48, 0, 0x1B, '$', 96, 0}) + "x" + B({0x1B, '$', 0xEC, 0x01}) + "y\n");
  auto lines = p.all<TextLine>();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].place.left, 48);
  ASSERT_EQ(lines[0].runs.size(), 2u);
  EXPECT_EQ(lines[0].runs[0].x, 96);
  EXPECT_EQ(lines[0].runs[1].x, 492);
  // The width reaches the end of the last cell, 492 + 12, gap included.
  EXPECT_EQ(lines[0].width, 504);
}

TEST(Interpreter, EveryCharacterTableAClientSelects) {
  // Bytes are chosen that tell similar tables apart: D5 is ı in table 2 but € in tables 13 and 19.
  const struct {
    uint8_t table;
    std::string bytes;
    const char* text;
  } cases[] = {
      {0, "\xC4\xC4\xC4 \xDA\xBF\xC0\xD9 \x87\x82", "─── ┌┐└┘ çé"},
      {1, "\x95\x95\x95 \x9C\x95\x91\x95\x9D \x9E\x90\x9F \x96 \xB1\xB2", "─── ╭─┬─╮ ╰┴╯ │ ｱｲ"},
      {2, "\xC6 \xE4 \x87 \xD5", "ã õ ç ı"},
      {3, "\x84 \x94 \x87 \x80 \xC4", "ã õ ç Ç ─"},
      {4, "\x85 \x8F \x98", "à § ¤"},
      {5, "\x9B \x9D \xAF", "ø Ø ¤"},
      {13, "\xD5 12,34 \x87 \xC6 \xE4 \x82 \xC4\xC4", "€ 12,34 ç ã õ é ──"},
      {16, "\x80 \xE7 \xE3 \xF5 \x97", "€ ç ã õ —"},
      {17, "\x8F\xE0\xA8\xA2\xA5\xE2", "Привет"},
      {18, "\xA5 \x9F \xA9", "ą č ę"},
      {19, "\xD5 \xC6 \xE4 \xC4\xC4", "€ ã õ ──"},
      {46, "\xCF\xF0\xE8", "При"},
  };
  for (const auto& c : cases) {
    Printer p;
    p.feed(B({0x1B, 't', c.table}) + c.bytes + "\n");
    EXPECT_EQ(p.text(), std::string(c.text) + "\n") << "table " << int(c.table);
  }
  // The self-test page lists what the table list has, not a restatement of it.
  Printer p;
  p.feed(B({0x12, 'T'}));
  const std::string t = p.text();
  EXPECT_NE(t.find("Code tables: 0 PC437, 1 Katakana, 2 PC850"), std::string::npos) << t;
  EXPECT_NE(t.find("19 PC858"), std::string::npos);
}

TEST(Interpreter, StatusAtOnceAutomaticStatusAndTheReadersShare) {
  Printer bare;
  // ESC v has an optional parameter, and a client may wait for the answer before it sends more, so
  // the reply cannot wait for the next byte.
  bare.feed(B({0x1B, 'v'}));  // answered before any further byte arrives
  EXPECT_EQ(bare.replies, B({0x00}));
  // The 00 still belongs to the ESC v that was already answered: it must give neither a second
  // reply nor any text.
  bare.feed(B({0x00}) + "x\n");  // the parameter byte that follows is taken silently
  EXPECT_EQ(bare.replies, B({0x00}));
  EXPECT_EQ(bare.text(), "x\n");

  Printer asb;
  // Turning automatic status on sends its four-byte block at once; turning it off with 0 sends
  // nothing.
  asb.feed(B({0x1B, '@', 0x1D, 'a', 0xFF, 0x1D, 'a', 0}));
  EXPECT_EQ(asb.replies, B({0x14, 0, 0, 0}));

  // With the endpoint reader answering real-time requests, the interpreter answers only the others.
  PrinterSettings s;
  s.realtimeAnsweredByReader = true;
  Printer shared(s);
  // DLE EOT, GS a and DLE ENQ are left to the reader. GS r 1 and ESC v 1 are not real-time
  // requests and are still answered here, one zero byte each.
  shared.feed(B({0x10, 4, 1, 0x1D, 'a', 0xFF, 0x10, 5, 2, 0x1D, 'r', 1, 0x1B, 'v', 1}));
  EXPECT_EQ(shared.replies, B({0x00, 0x00}));
  EXPECT_TRUE(shared.in->diagnostics().empty());
}

TEST(Interpreter, BuzzerAndJobsThatPrintNothing) {
  Printer p;
  // ESC B takes a count and a duration in units of 50 ms, so 2, 3 is two beeps of 150 ms. A count
  // of 0 leaves no note.
  p.feed(B({0x1B, 'B', 1, 1}) + "x\n" + B({0x1B, 'B', 2, 3, 0x1B, 'B', 0, 9}));
  EXPECT_EQ(p.text(), "[beep] 1 time, 50 ms\nx\n[beep] 2 times, 150 ms\n");
  EXPECT_TRUE(p.in->openReceipt().printed());

  const std::string nothing[] = {
      B({0x10, 4, 2, 0x1B, 6, 1, 0x1B, '@', 0x1D, 'I', 66, 0x1D, 'a', 0xFF}),  // a client's printer detection
      B({0x1B, '@', 0x1B, 't', 16}) + "\n\r\n",                                // modes and blank paper
      B({0x1B, 0x99}),                                                         // only a diagnostic
  };
  for (const auto& bytes : nothing) {
    Printer q;
    q.feed(bytes);
    q.in->endOfJob();
    // Whether such a job yields an empty receipt or none is left open; what counts is that none of
    // them reports itself as printed.
    for (const auto& r : q.receipts) EXPECT_FALSE(r.printed()) << printable(bytes);
  }
  Printer cut;
  // A cut with nothing before it does count as printed, since it acts on the paper.
  cut.feed(B({0x1D, 'V', 0}));
  ASSERT_EQ(cut.receipts.size(), 1u);
  EXPECT_TRUE(cut.receipts[0].printed());
}

// What came while the printer was not ready prints nothing, and no buffer keeps it for what comes once it is
// ready: not the line, not an image band, not a page.
TEST(Interpreter, WhatCameWhileNotReadyIsNotKeptForLater) {
  const std::string band = B({0x1B, '*', 33, 1, 0, 0xFF, 0xFF, 0xFF});
  struct Case {
    const char* name;
    std::string notReady, ready, transcript;
  } cases[] = {
      {"line", "Half a line, ", "Printed\n", "Printed\n"},
      {"band", band, "\nPrinted\n", "\nPrinted\n"},  // the line feed without a band: a blank line
      {"page", kPage + "gone\n" + B({0x1D, 'v', '0', 0, 1, 0, 1, 0, 0x80}), "kept\n" + kFF,
       "[page 576x1662 dir 0]\nkept\n"},  // text and a raster image
  };
  for (const auto& c : cases) {
    Printer p;
    // This marks the bytes by how they arrived, apart from the printer state, which stays ready
    // throughout the test.
    p.in->setArrivedNotReady(true);
    p.feed(c.notReady);
    p.in->setArrivedNotReady(false);
    p.feed(c.ready);
    EXPECT_EQ(p.text(), c.transcript) << c.name;
  }
}

// GS ( L / GS 8 L: m fn params, then rows.
std::string graphics(bool eightL, std::initializer_list<int> params, const std::string& rows = {}) {
  // The length field covers the function bytes and the rows together, so the body is built before
  // the header.
  std::string body = B(params) + rows;
  const size_t n = body.size();
  // GS 8 L has a four-byte length, low byte first, with the top byte fixed at 0 here, so a body
  // must stay below 16 MiB. The shorter form below has two bytes and takes less than 64 KiB.
  if (eightL) return B({0x1D, '8', 'L', int(n & 255), int(n >> 8 & 255), int(n >> 16 & 255), 0}) + body;
  return B({0x1D, '(', 'L', int(n & 255), int(n >> 8)}) + body;
}

TEST(Interpreter, GraphicsInThePrintBufferAndNvMemory) {
  // A 12 × 2 picture: row 0 all black, row 1 only its last dot.
  const std::string rows = B({0xFF, 0xF0, 0x00, 0x10});
  Printer p;
  // Function 0x70 stores a picture and 0x32 prints it. The second one is stored with scale 2 by 2
  // and then printed twice, and the repeat has to find the buffer empty.
  p.feed(B({0x1B, 'a', 1}) + graphics(true, {0x30, 0x70, 0x30, 1, 1, 0x31, 12, 0, 2, 0}, rows) +
         graphics(false, {0x30, 0x32}) + graphics(false, {0x30, 0x31, 0x32, 0x32}) +
         graphics(false, {0x30, 0x70, 0x30, 2, 2, 0x31, 12, 0, 2, 0}, rows) + graphics(false, {0x30, 0x32}) +
         graphics(false, {0x30, 0x32}));
  auto r = p.all<Raster>();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(std::tuple(r[0].width, r[0].height, r[0].scaleX, r[0].scaleY), std::tuple(12, 2, 1, 1));
  EXPECT_EQ(r[0].place.justify, Justify::Centre);
  EXPECT_EQ(r[0].ink, (std::vector<uint8_t>(12, 1) + std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(std::tuple(r[1].scaleX, r[1].scaleY), std::tuple(2, 2));
  // Printing clears the buffer: the third print has nothing to print.
  EXPECT_EQ(p.in->diagnosticCount(), 1u);
  EXPECT_NE(p.text().find("no graphics in the print buffer"), std::string::npos);

  // NV graphics: define under "A1", print it twice as wide, delete it; key "01" reaches logo 1.
  auto nv = std::make_shared<NvGraphics>();
  PrinterSettings s;
  s.nvGraphics = nv;
  Printer q(s);
  // In order: define A1, print it, print key 01, delete A1, try to print it again, then ask for
  // the two sizes. The second print of A1 must fail with its key in hex, 41 31.
  q.feed(graphics(false, {0x30, 0x43, 0x30, 'A', '1', 1, 12, 0, 2, 0, 0x31}, rows) +
         graphics(false, {0x30, 0x45, 'A', '1', 2, 1}) + graphics(false, {0x30, 0x45, '0', '1', 1, 1}) +
         graphics(false, {0x30, 0x42, 'A', '1'}) + graphics(false, {0x30, 0x45, 'A', '1', 1, 1}) +
         graphics(false, {0x30, 0x30}) + graphics(false, {0x30, 0x33}));
  auto printed = q.all<Raster>();
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_EQ(std::tuple(printed[0].width, printed[0].scaleX), std::tuple(12, 2));
  EXPECT_EQ(q.all<Logo>().size(), 1u);
  EXPECT_NE(q.text().find("no NV graphics under key code 41 31"), std::string::npos);
  // Both replies carry the same number because the one picture defined has been deleted before
  // they are asked for. The closing NUL is added as a string of length 1, since it would be lost
  // in a literal.
  EXPECT_EQ(q.replies, "\x37\x30" + std::to_string(NvGraphics::kCapacity) + std::string(1, '\0') + "\x37\x31" +
                           std::to_string(NvGraphics::kCapacity) + std::string(1, '\0'));
  EXPECT_TRUE(nv->keys().empty());
}

// GS ( L function 64 ("KC") sends the key codes of the NV graphics defined: 37 72, status 40 (no further
// block), the key code pairs in order, NUL; none defined: 37 72 40 00. Other d1 d2 are refused.
TEST(Interpreter, GraphicsKeyCodeListIsSent) {
  const std::string rows = B({0xFF, 0xF0, 0x00, 0x10});
  const std::string list = graphics(false, {0x30, 0x40, 'K', 'C'});
  Printer p;
  // The list is asked for before anything is defined and again after Z9 and A1, in that order. The
  // reply has A1 first, so the keys are sent sorted and not as they were defined. The request with
  // XY gets a diagnostic and no reply.
  p.feed(list + graphics(false, {0x30, 0x43, 0x30, 'Z', '9', 1, 12, 0, 2, 0, 0x31}, rows) +
         graphics(false, {0x30, 0x43, 0x30, 'A', '1', 1, 12, 0, 2, 0, 0x31}, rows) + list +
         graphics(false, {0x30, 0x40, 'X', 'Y'}));
  EXPECT_EQ(p.replies, B({0x37, 0x72, 0x40, 0}) + B({0x37, 0x72, 0x40, 'A', '1', 'Z', '9', 0}));
  EXPECT_EQ(p.in->diagnosticCount(), 1u);
  EXPECT_NE(p.text().find("function 64: d1 d2 must be \"KC\""), std::string::npos) << p.text();
}

TEST(Interpreter, ImagesAreClippedToThePaperAsTheyAreRead) {
  // The hostile band stream: 65535 single-density columns, far wider than the paper, many times over.
  const std::string band = B({0x1B, '*', 0, 0xFF, 0xFF}) + std::string(65535, '\xFF') + "\n";
  Printer p;
  for (int i = 0; i < 40; ++i) p.feed(band);
  p.feed("ok\n");
  size_t dots = 0;
  for (const auto& r : p.all<Raster>()) {
    EXPECT_EQ(r.width, 576);
    dots += r.ink.size();
  }
  // The total of stored dots is compared, so the check does not depend on how many bands were
  // joined into one picture.
  EXPECT_EQ(dots, 40u * 576 * 24);  // 8-dot bands: each bit three dots tall
  EXPECT_NE(p.text().find("ok\n"), std::string::npos);
  EXPECT_TRUE(p.in->diagnostics().empty());

  // A raster 8000 dots wide keeps its first 576 of each row; double width keeps 288.
  std::string rows;
  for (int y = 0; y < 3; ++y) rows += std::string(999, '\0') + "\x80";
  for (int mode : {0, 1}) {
    Printer q;
    // 0x03E8 is 1000 bytes, or 8000 dots, in each of 3 rows. The pattern AA alternates black and
    // white, so the first two dots show that the left end of the row was kept. In mode 1 the 288
    // dots are printed twice as wide, which makes both transcripts equal.
    q.feed(B({0x1D, 'v', '0', mode, 0xE8, 0x03, 3, 0}) + std::string(1000 * 3, '\xAA') + "ok\n");
    auto r = q.all<Raster>();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].width, mode ? 288 : 576);
    EXPECT_EQ(r[0].ink.size(), size_t(r[0].width) * 3);
    EXPECT_EQ(r[0].ink[0], 1);
    EXPECT_EQ(r[0].ink[1], 0);
    EXPECT_EQ(q.text(), std::string("[image 576x3]\nok\n"));
  }
}

TEST(Interpreter, HugeCharactersAreCutAtTheReceiptBound) {
  // 8 × 8 characters, 192 dots a line: a receipt ends at the roll limit and the next one begins.
  Printer p;
  std::string lines = B({0x1D, '!', 0x77});
  // 1100 lines of 8 × 24 = 192 dots are 211200 dots, enough to pass the limit twice and leave a
  // rest on the open receipt.
  for (int i = 0; i < 1100; ++i) lines += "W\n";
  p.feed(lines);
  ASSERT_EQ(p.receipts.size(), 2u);
  for (const auto& r : p.receipts) EXPECT_NE(transcript(r).find("roll limit"), std::string::npos);
}

TEST(Interpreter, DataBarMaxiCodeAndTruncatedPdf417) {
  // 13 digits get their check digit added, 8 for 0123456789012, and 16 digits are accepted with
  // the leading 01 taken off. In the expanded form {1 is a separator: the one at the start
  // vanishes and the later one shows as an escaped 1D, hence the doubled backslash in the expected
  // text. The MaxiCode length of 6 is 3 parameter bytes plus 3 of data.
  const BarcodeCase cases[] = {
      {B({0x1D, 'k', 75, 13}) + "0123456789012", "[GS1 DataBar] 01234567890128\n"},
      {B({0x1D, 'k', 75, 16}) + "0101234567890128", "[GS1 DataBar] 01234567890128\n"},
      {B({0x1D, 'k', 75, 14}) + "01234567890127", "wrong check digit (expected 8)"},
      {B({0x1D, 'k', 76, 13}) + "0123456789012", "[GS1 DataBar Truncated] 01234567890128\n"},
      {B({0x1D, 'k', 77, 13}) + "2123456789012", "beginning with 0 or 1"},
      {B({0x1D, 'k', 78, 24}) + "{10109501101530003{110AB", "[GS1 DataBar Expanded] 0109501101530003\\x1D10AB\n"},
      {B({0x1D, '(', 'k', 3, 0, 0x32, 0x41, 52, 0x1D, '(', 'k', 6, 0, 0x32, 0x50, 0x30}) + "123" +
           B({0x1D, '(', 'k', 3, 0, 0x32, 0x51, 0x30}),
       "[MaxiCode] 123\n"},
      {B({0x1D, '(', 'k', 3, 0, 0x32, 0x51, 0x30}), "no MaxiCode data stored"},
  };
  for (const auto& c : cases) {
    Printer p;
    p.feed(c.bytes);
    EXPECT_NE(p.text().find(c.expected), std::string::npos) << printable(c.bytes) << " gave " << p.text();
  }
  Printer pdf;
  // Function 0x46 selects the truncated form before the data is stored and printed. The store
  // length of 7 is 3 parameter bytes plus the 4 letters.
  pdf.feed(B({0x1D, '(', 'k', 3, 0, 0x30, 0x46, 1, 0x1D, '(', 'k', 7, 0, 0x30, 0x50, 0x30}) + "Test" +
           B({0x1D, '(', 'k', 3, 0, 0x30, 0x51, 0x30}));
  auto s = pdf.all<Symbol>();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_TRUE(s[0].truncated);
  EXPECT_EQ(s[0].data, "Test");
}

TEST(Interpreter, TheRealtimeScannerAndTheInterpreterAgreeOnEveryRequest) {
  // A stream of every command in the table with random parameters and data full of 10 04 n, between
  // text and real-time requests: the replies the interpreter leaves to the reader are exactly those for
  // the requests the scanner finds.
  std::mt19937 rng(99);
  static constexpr uint8_t kParams[] = {0,    1,    2,    3,    4,    0x10, 0x30, 0x31,
                                        0x32, 0x41, 0x43, 0x45, 0x50, 0x51, 0x70, 0xFF};
  static constexpr uint8_t kData[] = {0x10, 0x04, 0x01, 0x02, 0x1D, 'a', 0x00, 'x'};
  const auto table = commandTable();
  std::string bytes;
  while (bytes.size() < 1 << 19) {
    // Out of ten draws two give text and two a DLE EOT with a parameter from 0 to 5, valid or not;
    // the other six build a command from the table.
    const int pick = static_cast<int>(rng() % 10);
    if (pick < 2) {
      bytes += "text " + std::to_string(rng()) + "\n";
      continue;
    }
    if (pick < 4) {
      bytes += B({0x10, 4, static_cast<int>(rng() % 6)});
      continue;
    }
    const CommandEntry& c = table[rng() % table.size()];
    std::string h = {static_cast<char>(c.intro), static_cast<char>(c.code)};
    // A negative sub means that the command has no second code byte.
    if (c.sub >= 0) h += static_cast<char>(c.sub);
    Span span;
    // Parameters are added one at a time until the length rule can tell how much data follows. The
    // test takes its lengths from the same table rules and so covers a new entry without being
    // changed.
    while ((span = measure(c.length, reinterpret_cast<const uint8_t*>(h.data()), h.size())).kind == Span::Kind::More)
      h += static_cast<char>(kParams[rng() % sizeof kParams]);
    // Random length fields can announce up to very large amounts. Such a command is dropped before
    // any of it is written, so the stream has room for many short ones.
    if (span.kind == Span::Kind::Counted && span.data > 4000) continue;
    std::string data;
    const size_t n = span.kind == Span::Kind::Counted ? span.data : span.kind == Span::Kind::UntilNul ? rng() % 12 : 0;
    // The data often contains 10 04 01 and 1D 61, which look like requests but are not. A scanner
    // that lost track of command lengths would count them and the totals would part.
    for (size_t i = 0; i < n; ++i) data += static_cast<char>(kData[rng() % sizeof kData]);
    // Half of the commands that end with NUL are left open on purpose, so both sides must also
    // agree on where an unterminated one stops.
    if (span.kind == Span::Kind::UntilNul && rng() % 2) data += '\0';
    bytes += h + data;
  }
  PrinterSettings byReader;
  byReader.realtimeAnsweredByReader = true;
  Printer alone, shared(byReader);
  alone.feed(bytes);
  shared.feed(bytes);
  RealtimeScanner scanner;
  PrinterState state;
  size_t expected = 0, requests = 0;
  // Slices of 1000 bytes cut through commands and requests, so the scanner has to carry its
  // position from one call to the next.
  for (size_t i = 0; i < bytes.size(); i += 1000)
    scanner.feed(reinterpret_cast<const uint8_t*>(bytes.data()) + i, std::min<size_t>(1000, bytes.size() - i),
                 [&](const RealtimeRequest& r) {
                   ++requests;
                   // Adds up the bytes that the reader would send: the length of each status
                   // reply, and four for each GS a that turns automatic status on.
                   if (r.kind == RealtimeRequest::Kind::Status || r.kind == RealtimeRequest::Kind::StatusBlock)
                     expected += realtimeReply(r, state).size();
                   if (r.kind == RealtimeRequest::Kind::AutomaticStatus && r.n) expected += 4;
                 });
  // Makes sure that the stream held plenty of requests, since the comparison below would also hold
  // with none.
  EXPECT_GT(requests, 1000u);
  // The two interpreters differ just in who answers real-time requests, so the difference in reply
  // length is the part left to the reader.
  EXPECT_EQ(alone.replies.size() - shared.replies.size(), expected);
  // The same stream in random pieces gives the same paper.
  Printer pieces;
  for (size_t i = 0; i < bytes.size();) {
    const size_t n = std::min<size_t>(bytes.size() - i, rng() % 300 + 1);
    pieces.feed(std::string_view(bytes).substr(i, n));
    i += n;
  }
  EXPECT_EQ(dump(pieces.receipts), dump(alone.receipts));
  EXPECT_EQ(pieces.replies, alone.replies);
}

TEST(Interpreter, FloodsOfEmptyItemsKeepEachReceiptBounded) {
  // Zero-height lines (ESC 3 0, as receiptline sets it), zero feeds and notes all count towards the bound.
  Printer lines;
  // With zero spacing an empty line takes no paper, so a limit on dots alone would let the receipt
  // grow without end.
  lines.feed(B({0x1B, '3', 0}) + std::string(250000, '\n'));
  ASSERT_GE(lines.receipts.size(), 2u);
  for (const auto& r : lines.receipts) EXPECT_LE(r.elements.size(), size_t(kMaxReceiptDots) + 2);

  Printer notes;
  // 200000 stray control bytes give a diagnostic each, then a beep adds one more note and the cut
  // closes the receipt.
  notes.feed(std::string(200000, '\x07') + B({0x1B, 'B', 1, 1, 0x1D, 'V', 0}));
  ASSERT_EQ(notes.receipts.size(), 1u);
  const auto& r = notes.receipts[0];
  EXPECT_EQ(r.elements.size(), kMaxDiagnostics + 2);
  // 200001 notes less the 199001 reported here leaves 1000 that were kept. The beep is among those
  // not kept, and the cut is still recorded after them.
  EXPECT_NE(transcript(r).find("199001 further notes (diagnostics, pulses, beeps) not kept\n[cut full]\n"),
            std::string::npos);
  // The counter goes on past the limit and tells how many there really were; the beep is not a
  // diagnostic and is not in it.
  EXPECT_EQ(notes.in->diagnosticCount(), 200000u);
}
