// SPDX-License-Identifier: MIT
// The trace's line for a refused call: each refusal rule names itself, the call's line shows result 0 and no frame
// (nothing was handed over). The test runs with TAVROPOS_TRACE naming TAVROPOS_TRACE_FILE (set by CTest), which
// the library reads when it is loaded.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "TavroPos.h"

namespace {

std::string traceText() {
  std::ifstream in(TAVROPOS_TRACE_FILE, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The lines the call added to the trace.
std::string linesOf(const std::function<void()>& call) {
  const size_t before = traceText().size();
  call();
  const std::string after = traceText();
  return after.size() > before ? after.substr(before) : std::string();
}

std::string text(size_t n, char c = 'A') { return std::string(n, c); }

TEST(TraceRefusals, EveryRuleNamesItself) {
  ASSERT_NE(std::getenv("TAVROPOS_TRACE"), nullptr) << "run through CTest, which sets TAVROPOS_TRACE";
  std::string list98;
  for (int i = 0; i < 98; ++i) list98 += "1,";
  const struct {
    const char* exportName;
    std::function<int32_t()> call;
    const char* reason;
  } cases[] = {
      {"_ImprimeTexto", [] { return _ImprimeTexto("ABC", 5, 0, 0, 0); }, "refused: posicao 5 is outside 0..2"},
      {"_ImprimeTexto", [] { return _ImprimeTexto("ABC", 0, 0, -1, 0); }, "refused: espaco -1 is outside 0..6"},
      {"_ImprimeTexto180", [] { return _ImprimeTexto180(text(9000).c_str(), 0, 0, 0, 0); },
       "refused: texto of 9000 bytes is longer than the 8171 this frame holds"},
      {"_ImprimeTextoLF", [] { return _ImprimeTextoLF(nullptr, 0, 0, 0, 0, 1); }, "refused: texto is missing"},
      {"_ImprimeTxFormatado", [] { return _ImprimeTxFormatado("X", 0, 0, 7); }, "refused: formato 7 is outside 1..6"},
      {"_ComandoTx",
       [] {
         char list[] = "27,x";
         return _ComandoTx(list);
       },
       "refused: a value in lista is not a decimal number"},
      {"_ComandoTx", [&list98] { return _ComandoTx(list98.data()); },
       "refused: lista has more than the 97 command bytes this frame holds"},
      {"_ImprimeCode128C", [] { return _ImprimeCode128C(nullptr, 0, 0); }, "refused: lista is missing"},
      {"_ImprimeCode128_C",
       [] {
         char list[] = "1,2,3";
         return _ImprimeCode128_C(list, 0, 0, 0);
       },
       "refused: lista has 3 values, 22 are needed"},
      {"_ImprimeCodigoBarras", [] { return _ImprimeCodigoBarras(0, 8, 0, 1, 0, text(80, '1').c_str()); },
       "refused: codigo of 80 bytes is longer than the 79 this frame holds"},
      {"_ImprimeCodigoBarras_C", [] { return _ImprimeCodigoBarras_C(0, 10, 0, 1, 0, "1"); },
       "refused: tipo 10 is outside 0..9"},
      {"_ImprimeQRCODE_M1", [] { return _ImprimeQRCODE_M1(1, 3, 4, 0, "A"); }, "refused: modeloQR 3 is outside 1..2"},
      {"_ImprimeQRCODE_M2", [] { return _ImprimeQRCODE_M2(0, 2, 1, 0, text(4330).c_str()); },
       "refused: texto of 4330 bytes is longer than the 4329 this frame holds"},
      {"_ImprimePDF417_M2", [] { return _ImprimePDF417_M2(0, 31, 1, 0, "A"); }, "refused: colunas 31 is outside 1..30"},
      {"_ImprimeDataMatrix_M2", [] { return _ImprimeDataMatrix_M2(0, 0, 0, 0, "X"); },
       "refused: tamanho 0 is outside 1..7"},
      {"_separa",
       [] {
         char list[] = "1,2";
         return _separa(list, nullptr);
       },
       "refused: valores is missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    int32_t result = -1;
    const std::string lines = linesOf([&] { result = c.call(); });
    EXPECT_EQ(result, 0);
    // One line, for this export, with result 0 and the rule; no frame, since nothing was handed over.
    ASSERT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
    EXPECT_NE(lines.find(std::string(" ") + c.exportName + "("), std::string::npos) << lines;
    EXPECT_NE(lines.find(std::string(") = 0 | ") + c.reason + "\n"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("| frame "), std::string::npos) << lines;
  }
}

TEST(TraceRefusals, AnAcceptedCallWithoutAConnectionIsNoRefusal) {
  // The same export with arguments it takes: its frame is built, and the reason is the missing connection.
  const std::string lines = linesOf([] { EXPECT_EQ(_ImprimeTexto("ABC", 1, 1, 3, 1), 0); });
  EXPECT_EQ(lines.find("refused"), std::string::npos) << lines;
  EXPECT_NE(lines.find("no connection is open"), std::string::npos) << lines;
  EXPECT_NE(lines.find("1B 40 1B 61 01 1B 33 35 1B 74 10 1B 45 01 1B 4D 01 41 42 43 0A"), std::string::npos) << lines;
}

}  // namespace
