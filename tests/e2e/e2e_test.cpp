// SPDX-License-Identifier: MIT
// Every print export through the real library to tavropos-sim over TCP and over the pseudo-terminal:
// the transcript must be what was printed, every symbol in the PNG must decode to its data, and status
// must round-trip for every printer state.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>

#include "TavroPos.h"
#include "core/Interpreter.h"
#include "render/Image.h"
#include "support/Decoders.h"
#include "support/SampleReceipt.h"
#include "support/SimProcess.h"

using tavrotest::Read;
using tavrotest::SimProcess;

namespace {

// Calls the library's exported functions against a simulated printer running as its own process,
// then compares what reached the paper. A test starts a Printer, opens one transport, makes its
// calls, closes, and waits for the receipt before reading its transcript and picture. The exports
// take no connection handle, so the tests keep one connection open at a time and close it before
// opening the next. printCases() is the shared table of calls and expected results; PrintExport
// runs it over both transports, while the later tests cover self-test, status and the sample
// receipt.
const std::string& kKey = samplereceipt::kKey;
// The key as comma-separated digit pairs, the form the Code128 C exports take; kKey holds the same
// digits run together.
const std::string& kKeyList = samplereceipt::kKeyList;
const std::string& kQr = samplereceipt::kQr;

enum class Via { Tcp, Serial };
// Used in failure messages and in generated test names, so the texts must stay plain letters.
const char* name(Via v) { return v == Via::Tcp ? "tcp" : "serial"; }

// One virtual printer for one test, on its own loopback address.
struct Printer {
  // Must stay declared before sim: members are initialised in declaration order, and sim's
  // start-up options are built from ip.
  std::string ip;
  SimProcess sim;
  Printer(std::string address, std::vector<std::string> extra = {})
      : ip(std::move(address)), sim([&] {
          extra.push_back("--listen");
          extra.push_back(ip + ":9100");
          return extra;
        }()) {}
  // Waits for the simulator first, because connecting before it listens would fail. The result is
  // true when the export returns 1.
  bool open(Via via, int family) {
    if (!sim.waitReady()) return false;
    return via == Via::Tcp ? _AbreSocket(ip.c_str(), family) == 1
                           : _AbrePortaSerial(sim.serialLink().c_str(), family) == 1;
  }
  // Must be given the same transport as open(), since each has its own closing export.
  void close(Via via) {
    if (via == Via::Tcp)
      _FechaSocket();
    else
      _FechaPortaSerial();
  }
};

// EXPECT is used because ASSERT cannot appear in a function that returns a value. After a failed
// read the function still goes on, so look at the read error before the symbol mismatch.
std::vector<Read> symbolsOf(const std::string& png) {
  tavrosim::Image img;
  std::string err;
  EXPECT_TRUE(tavrosim::readPng(png, img, err)) << err;
  return tavrotest::zxingAll(img);
}

struct PrintCase {
  const char* name;
  std::function<void()> print;
  std::string transcript;         // the whole receipt's text
  std::vector<Read> zxing;        // every symbol on the paper, in order
  std::vector<std::string> zbar;  // what zbar reads (it does not read PDF417 and DataMatrix)
};

std::vector<PrintCase> printCases() {
  std::vector<PrintCase> c;
  // Text goes in as Windows-1252 bytes and the transcript comes back as UTF-8, so this case also
  // covers the character conversion.
  c.push_back({"ImprimeTexto",
               [] { _ImprimeTexto("A\xE7\xE3o \xE0 vista: R$ 10,00", 1, 1, 3, 1); },
               "Ação à vista: R$ 10,00\n",
               {},
               {}});
  // Three line feeds are expected: one ends the text and the last argument asks for two more.
  c.push_back(
      {"ImprimeTextoLF", [] { _ImprimeTextoLF("Linha e avan\xE7o", 0, 0, 0, 0, 2); }, "Linha e avanço\n\n\n", {}, {}});
  c.push_back({"ImprimeTextoInvertido", [] { _ImprimeTextoInvertido("Invertido", 2, 0, 6); }, "Invertido\n", {}, {}});
  c.push_back({"ImprimeTexto180",
               [] {
                 // The literal is split after \xE7 because the next letter, a, is a hex digit and
                 // would be read as part of the escape.
                 _ImprimeTexto180(
                     "De ponta-cabe\xE7"
                     "a\nduas linhas",
                     0, 1, 2, 1);
               },
               "De ponta-cabeça\nduas linhas\n",
               {},
               {}});
  c.push_back({"ImprimeTxFormatado",
               [] {
                 for (int f = 1; f <= 6; ++f) _ImprimeTxFormatado(("Formato " + std::to_string(f)).c_str(), 1, 4, f);
               },
               "Formato 1\nFormato 2\nFormato 3\nFormato 4\nFormato 5\nFormato 6\n",
               {},
               {}});
  struct Linear {
    int tipo;
    const char* data;
    const char* sim;
    const char* zxingFormat;
    const char* zxingText;
    const char* zbar;
  };
  // Data and result differ where the symbology adds a check digit: 12345678901 is read back as
  // 123456789012. UPC-E is also shortened: 01200000345 has check digit 5 and loses its run of
  // zeros, giving 01234505.
  const Linear linear[] = {
      {0, "12345678901", "UPC-A", "UPC-A", "123456789012", "UPC-A:123456789012"},
      {1, "01200000345", "UPC-E", "UPC-E", "01234505", "UPC-E:01234505"},
      {2, "123456789012", "EAN-13", "EAN-13", "1234567890128", "EAN-13:1234567890128"},
      {3, "1234567", "EAN-8", "EAN-8", "12345670", "EAN-8:12345670"},
      {4, "TAVRO 39", "CODE39", "Code39", "TAVRO 39", "CODE-39:TAVRO 39"},
      {5, "1234567890", "ITF", "ITF", "1234567890", "I2/5:1234567890"},
      {6, "A40156B", "CODABAR", "Codabar", "A40156B", "Codabar:A40156B"},
      {7, "CODE-93", "CODE93", "Code93", "CODE-93", "CODE-93:CODE-93"},
      {8, "Tavro-128", "CODE128", "Code128", "Tavro-128", "CODE-128:Tavro-128"},
      {9, "0109501101530003", "GS1-128", "Code128", "0109501101530003", "CODE-128:0109501101530003"},
  };
  for (const auto& l : linear) {
    const std::string content = l.zxingText;
    for (bool functionB : {false, true}) {
      // The library sends systems 7 to 9 in the length-prefixed form from either export (the panel passes
      // them to _ImprimeCodigoBarras), and puts "{B" in front of CODE128 data that selects no code set.
      PrintCase p;
      p.name = functionB ? "ImprimeCodigoBarras_C" : "ImprimeCodigoBarras";
      const std::string data = l.tipo == 8 && functionB ? std::string("{B") + l.data : l.data;
      const int tipo = l.tipo;
      // Captures by value because the call runs after printCases() has returned; references to
      // these locals would dangle.
      p.print = [=] { (functionB ? _ImprimeCodigoBarras_C : _ImprimeCodigoBarras)(1, tipo, 1, 2, 2, data.c_str()); };
      p.transcript = std::string("[") + l.sim + "] " + content + "\n\n";
      p.zxing = {{l.zxingFormat, l.zxingText}};
      p.zbar = {l.zbar};
      c.push_back(p);
    }
  }
  c.push_back({"ImprimeCode128C",
               [] {
                 // The export takes a writable buffer, so it gets a private copy and the shared
                 // sample text stays intact.
                 std::string list = kKeyList;
                 _ImprimeCode128C(list.data(), 1, 1);
               },
               "[CODE128] " + kKey + "\n\n",
               {{"Code128", kKey}},
               {"CODE-128:" + kKey}});
  // Here the key comes out as two symbols, the first 22 digits and the rest, where ImprimeCode128C
  // prints a single one.
  c.push_back({"ImprimeCode128_C",
               [] {
                 std::string list = kKeyList;
                 _ImprimeCode128_C(list.data(), 1, 2, 3);
               },
               "[CODE128] " + kKey.substr(0, 22) + "\n\n[CODE128] " + kKey.substr(22) + "\n\n",
               {{"Code128", kKey.substr(0, 22)}, {"Code128", kKey.substr(22)}},
               {"CODE-128:" + kKey.substr(0, 22), "CODE-128:" + kKey.substr(22)}});
  c.push_back({"ImprimeQRCODE_M1",
               [] { _ImprimeQRCODE_M1(1, 2, 4, 0, kQr.c_str()); },
               "[QR] " + kQr + "\n\n",
               {{"QRCode", kQr}},
               {"QR-Code:" + kQr}});
  c.push_back({"ImprimeQRCODE_M2",
               [] { _ImprimeQRCODE_M2(1, 2, 4, 1, "1234567890ABC"); },
               "[QR] 1234567890ABC\n",
               {{"QRCode", "1234567890ABC"}},
               {"QR-Code:1234567890ABC"}});
  c.push_back({"ImprimePDF417_M2",
               [] { _ImprimePDF417_M2(1, 10, 3, 2, "1234567890ABC"); },
               "[PDF417] 1234567890ABC\n",
               {{"PDF417", "1234567890ABC"}},
               {}});
  c.push_back({"ImprimeDataMatrix_M2",
               [] { _ImprimeDataMatrix_M2(1, 0, 0, 4, "1234567890ABC"); },
               "[DataMatrix] 1234567890ABC\n",
               {{"DataMatrix", "1234567890ABC"}},
               {}});
  c.push_back({"ImprimeLogoNV", [] { _ImprimeLogoNV(1, 1, 3); }, "[logo 1 2x2]\n", {}, {}});
  c.push_back({"Abre_Gaveta", [] { _Abre_Gaveta(); }, "[drawer] drawer pulse pin 2: on 120 ms, off 240 ms\n", {}, {}});
  // 27,97,1 is ESC a 1, which centres the line; the other values are the ASCII codes of TEXTO.
  c.push_back({"ComandoTx",
               [] {
                 std::string list = "27,97,1,84,69,88,84,79";
                 _ComandoTx(list.data());
               },
               "TEXTO\n",
               {},
               {}});
  return c;
}

struct PrintParam {
  Via via;
  size_t index;
};
// GoogleTest finds this by argument type and uses it to describe a parameter; otherwise it would
// dump the raw bytes.
void PrintTo(const PrintParam& p, std::ostream* os) { *os << name(p.via) << " case " << p.index; }

// zbar reports symbols in its own order, not the paper's.
std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

class PrintExport : public ::testing::TestWithParam<PrintParam> {};

TEST_P(PrintExport, ReachesThePaperAsPrinted) {
  const auto cases = printCases();
  const auto [via, index] = GetParam();
  const PrintCase& c = cases.at(index);
  // A distinct loopback address per test: 127.0.21.x for TCP runs, 127.0.22.x for serial runs.
  Printer printer((via == Via::Tcp ? "127.0.21." : "127.0.22.") + std::to_string(index + 1));
  ASSERT_TRUE(printer.open(via, 1)) << printer.sim.log();
  c.print();
  // The cut ends the receipt, which is why "[cut full]" is added to the expected transcript below.
  EXPECT_EQ(_AcionaGuilhotina(), 1);
  printer.close(via);
  ASSERT_TRUE(printer.sim.waitReceipt(1)) << printer.sim.log();
  EXPECT_EQ(printer.sim.transcript(1), c.transcript + "[cut full]\n");
  const std::string png = printer.sim.receiptPath(1, "png");
  EXPECT_EQ(symbolsOf(png), c.zxing);
  EXPECT_EQ(sorted(tavrotest::zbarAll(png)), sorted(c.zbar));
  // Shows that the call left no second receipt behind.
  EXPECT_EQ(printer.sim.receiptCount(), 1);
}

std::vector<PrintParam> allPrints() {
  std::vector<PrintParam> v;
  const size_t n = printCases().size();
  for (Via via : {Via::Tcp, Via::Serial})
    for (size_t i = 0; i < n; ++i) v.push_back({via, i});
  return v;
}

// Names look like tcp_0_ImprimeTexto. The index keeps them unique, since the barcode exports
// appear ten times each under the same name.
INSTANTIATE_TEST_SUITE_P(Library, PrintExport, ::testing::ValuesIn(allPrints()), [](const auto& info) {
  return std::string(name(info.param.via)) + "_" + std::to_string(info.param.index) + "_" +
         printCases().at(info.param.index).name;
});

TEST(SelfTest, PrintsThePrintersSettingsOnBothTransports) {
  Printer printer("127.0.21.200");
  // Family 3 runs the serial line at 9600 bit/s, the others at 115200; the printer reports what was set.
  const struct {
    Via via;
    int family;
    const char* line;
  } runs[] = {{Via::Tcp, 3, nullptr},
              {Via::Serial, 3, "Serial line: 9600 bit/s 8N1"},
              {Via::Serial, 0, "Serial line: 115200 bit/s 8N1"}};
  // One printer serves the three runs, so receipts are numbered across them: ++n waits for the
  // next.
  int n = 0;
  for (const auto& run : runs) {
    ASSERT_TRUE(printer.open(run.via, run.family));
    EXPECT_EQ(_ImprimeAutoTeste(), 1);
    printer.close(run.via);
    ASSERT_TRUE(printer.sim.waitReceipt(++n));
    const std::string t = printer.sim.transcript(n);
    EXPECT_NE(t.find("*** SELF-TEST ***"), std::string::npos);
    EXPECT_NE(t.find("TCP: 127.0.21.200:9100"), std::string::npos);
    EXPECT_NE(t.find("Serial: /dev/pts/"), std::string::npos);
    EXPECT_NE(t.find("[cut partial]"), std::string::npos);
    // The TCP run has no line speed to check, so its text is null and must not reach find().
    if (run.line) {
      EXPECT_NE(t.find(run.line), std::string::npos) << t;
    }
  }
  EXPECT_TRUE(printer.sim.waitForLine("serial: line set to 9600 bit/s", std::chrono::seconds(5))) << printer.sim.log();
  EXPECT_TRUE(printer.sim.waitForLine("serial: line set to 115200 bit/s", std::chrono::seconds(5)))
      << printer.sim.log();
}

struct StateCase {
  const char* name;
  std::vector<std::string> options;
  int realTime;  // _Le_Status, families 0, 1, 3 (DLE EOT 1)
  int sensor;    // _Le_Status, family 2 (ESC v 1)
  int drawer;    // _Le_Status_Gaveta
};

const StateCase kStates[] = {
    {"online", {}, 24, 24, 2},
    {"drawer_open", {"--drawer-open"}, 32, 24, 1},
    {"offline", {"--offline"}, 9, 24, 2},
    {"offline_drawer_open", {"--offline", "--drawer-open"}, 5, 24, 1},
    {"cover_open", {"--cover-open"}, 9, 24, 2},
    {"paper_near_end", {"--paper-near-end"}, 24, 24, 2},
    {"paper_out", {"--paper-out"}, 9, 9, 2},
    {"paper_out_drawer_open", {"--paper-out", "--drawer-open"}, 5, 9, 1},
};

class Status : public ::testing::TestWithParam<size_t> {};

TEST_P(Status, RoundTripsOnBothTransports) {
  const StateCase& s = kStates[GetParam()];
  Printer printer("127.0.21." + std::to_string(100 + GetParam()), s.options);
  for (Via via : {Via::Tcp, Via::Serial}) {
    for (int family : {0, 1, 2, 3}) {
      ASSERT_TRUE(printer.open(via, family)) << name(via) << printer.sim.log();
      // Family 2 asks through a different command that reports paper, so it still answers 24 with
      // the cover open where the others answer 9.
      EXPECT_EQ(_Le_Status(), family == 2 ? s.sensor : s.realTime) << name(via) << " family " << family;
      EXPECT_EQ(_Le_Status_Gaveta(), s.drawer) << name(via) << " family " << family;
      printer.close(via);
    }
  }
  // Status requests alone print nothing.
  printer.sim.stop();
  EXPECT_EQ(printer.sim.receiptCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Library, Status, ::testing::Range<size_t>(0, std::size(kStates)),
                         [](const auto& info) { return std::string(kStates[info.param].name); });

TEST(NotReady, APrinterWithItsCoverOpenPrintsNothing) {
  Printer printer("127.0.21.120", {"--cover-open"});
  for (Via via : {Via::Tcp, Via::Serial}) {
    ASSERT_TRUE(printer.open(via, 0));
    _ImprimeTexto("perdido", 0, 0, 0, 0);
    _AcionaGuilhotina();
    // Status must still be answered while printing is refused; 9 matches the cover_open row of
    // kStates.
    EXPECT_EQ(_Le_Status(), 9);
    printer.close(via);
  }
  printer.sim.stop();
  // Counted after the simulator has stopped, so a receipt that was still on its way would not be
  // missed.
  EXPECT_EQ(printer.sim.receiptCount(), 0);
}

// What the virtual printer makes of the fixture's bytes, for comparison.
std::string fixtureTranscript() {
  tavrosim::PrinterState state;
  std::string t;
  tavrosim::Interpreter::Events ev;
  // Appends to t by reference, so the interpreter must not outlive this function's locals.
  ev.receipt = [&](tavrosim::Receipt&& r) { t += tavrosim::transcript(r); };
  tavrosim::Interpreter in(state, {}, ev);
  // Feeds the fixture's bytes straight to the interpreter, bypassing library and transport, so the
  // expected text does not depend on what is being tested.
  in.feed(samplereceipt::wire());
  return t;
}

TEST(SampleReceipt, ThroughTheLibraryOnBothTransports) {
  // Pins the length of the QR text, so an edited fixture fails here and not later as a puzzling
  // symbol mismatch.
  ASSERT_EQ(kQr.size(), 255u);
  Printer printer("127.0.21.130");
  const std::string expected = fixtureTranscript();
  // An empty expectation would let a blank transcript pass.
  ASSERT_FALSE(expected.empty());
  int n = 0;
  for (Via via : {Via::Tcp, Via::Serial}) {
    ASSERT_TRUE(printer.open(via, 0));
    ASSERT_TRUE(tavrotest::printSampleReceipt());
    printer.close(via);
    ++n;
    ASSERT_TRUE(printer.sim.waitReceipt(n)) << printer.sim.log();
    EXPECT_EQ(printer.sim.transcript(n), expected) << name(via);
    const std::string png = printer.sim.receiptPath(n, "png");
    // Symbols are listed in paper order, the key above the QR code; the zbar results need sorting
    // first.
    EXPECT_EQ(symbolsOf(png), (std::vector<Read>{{"Code128", kKey}, {"QRCode", kQr}})) << name(via);
    EXPECT_EQ(sorted(tavrotest::zbarAll(png)), sorted({"QR-Code:" + kQr, "CODE-128:" + kKey})) << name(via);
  }
  EXPECT_EQ(printer.sim.receiptCount(), 2);
}

}  // namespace
