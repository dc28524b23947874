// SPDX-License-Identifier: MIT
// "Exemplo Cupom": the seven library calls in order, with the three blocks byte for byte as the library gets
// them (Windows-1252), their line counts and the 64-column lines.
#include <QtTest>

#include "PanelHarness.h"
#include "sample_receipt.h"

using namespace tavropos::demo;
using namespace tavropos::demo::test;

namespace {

const std::string& kKeyPairs = samplereceipt::kKeyList;
const std::string& kConsultation = samplereceipt::kQr;

// The seven calls the shared sample receipt lists, with the panel's two symbol texts.
std::vector<Call> receiptCalls(const std::string& keyPairs, const std::string& qr) {
  std::vector<Call> out;
  for (const auto& c : samplereceipt::calls(keyPairs, qr)) out.push_back({c.name, c.args});
  return out;
}

std::vector<std::string> splitLines(const std::string& block) {
  std::vector<std::string> result;
  size_t start = 0;
  for (size_t lf = block.find('\n'); lf != std::string::npos; lf = block.find('\n', start)) {
    result.push_back(block.substr(start, lf - start));
    start = lf + 1;
  }
  if (start != block.size()) result.push_back(block.substr(start) + "<no LF>");
  return result;
}

}  // namespace

class Receipt : public QObject {
  Q_OBJECT

  static void checkCalls(const std::vector<Call>& expected) {
    const std::vector<Call> calls = StandIn::calls();
    QVERIFY2(calls == expected,
             qPrintable(QStringLiteral("calls:\n%1\nexpected:\n%2").arg(describe(calls), describe(expected))));
  }

 private slots:
  void sevenCallsWithTheStartingTexts() {
    Panel panel;
    panel.press("btExCupom");
    checkCalls(receiptCalls(kKeyPairs, kConsultation));
    QVERIFY(panel.messages.empty());
  }

  // Line counts and widths of what was actually sent, apart from the expected texts above.
  void blockShapes() {
    Panel panel;
    panel.press("btExCupom");
    const std::vector<Call> calls = StandIn::calls();
    QCOMPARE(calls.size(), size_t(7));
    const std::pair<size_t, size_t> blocks[] = {{0, 34}, {3, 3}, {5, 12}};
    for (const auto& [call, count] : blocks) {
      const std::string& text = std::get<std::string>(calls[call].args[0]);
      QVERIFY(!text.empty() && text.back() == '\n');
      const std::vector<std::string> each = splitLines(text);
      QCOMPARE(each.size(), count);
      for (const std::string& line : each) {
        QVERIFY(line.find('\r') == std::string::npos);
        // A line is full width exactly when it reaches column 64; none goes past it.
        QVERIFY2(line.size() <= 64, line.c_str());
      }
    }
    const std::vector<std::string> block1 = splitLines(std::get<std::string>(calls[0].args[0]));
    for (size_t fullWidth : {4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 23, 24, 25, 27})
      QCOMPARE(block1[fullWidth].size(), size_t(64));
    QCOMPARE(block1[18].substr(14, 20), std::string("ACETONA VALE BRISA10"));
    QCOMPARE(block1[22], std::string());
    const std::vector<std::string> block3 = splitLines(std::get<std::string>(calls[5].args[0]));
    for (size_t fullWidth : {0, 5, 6, 7}) QCOMPARE(block3[fullWidth].size(), size_t(64));
    for (size_t empty : {8, 9, 10, 11}) QCOMPARE(block3[empty], std::string());
  }

  void symbolDataFollowTheTextBoxes() {
    Panel panel;
    panel.type("txbCod128C", QStringLiteral("  12,34  "));
    panel.type("txbQRCode", QStringLiteral(" https://example.invalid/a "));
    // The text panel's lists play no part.
    panel.type("cbPosTexto", QStringLiteral("Direita"));
    panel.type("cbFonte", QStringLiteral("Fonte A"));
    panel.type("cbEspLinha", QStringLiteral("0"));
    panel.type("cbNegrito", QStringLiteral("Sim"));
    panel.type("cbTamQR", QStringLiteral("7"));
    panel.press("btExCupom");
    checkCalls(receiptCalls("12,34", "https://example.invalid/a"));
  }

  void emptySymbolDataStillCalled() {
    Panel panel;
    panel.type("txbCod128C", QString());
    panel.type("txbQRCode", QStringLiteral("   "));
    panel.press("btExCupom");
    checkCalls(receiptCalls("", ""));
  }

  void everyClickBuildsTheBlocksAfresh() {
    Panel panel;
    panel.press("btExCupom");
    panel.press("btExCupom");
    std::vector<Call> twice = receiptCalls(kKeyPairs, kConsultation);
    const std::vector<Call> once = twice;
    twice.insert(twice.end(), once.begin(), once.end());
    checkCalls(twice);
  }
};

QTEST_MAIN(Receipt)
#include "tst_receipt.moc"
