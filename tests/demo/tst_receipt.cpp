// "Exemplo Cupom": the seven library calls in order, with the three blocks byte for byte as the library gets
// them (Windows-1252), their line counts and the 64-column lines.
#include <QtTest>

#include "PanelHarness.h"

using namespace tavropos::demo;
using namespace tavropos::demo::test;

namespace {

const std::string kSeparator(64, '-');
const std::string kKeyGroups = "4316 0736 5129 4700 0158 6503 0000 0223 3510 0022 3359";
const std::string kKeyPairs = "43,16,07,36,51,29,47,00,01,58,65,03,00,00,02,23,35,10,00,22,33,59";
const std::string kConsultation =
    "https://www.sefaz.rs.gov.br/NFCE/NFCE-COM.aspx?chNFe=43160736512947000158650300000223351000223359"
    "&nVersao=100&tpAmb=2&dhEmi=323031362D30372D30375431333A34303A31372D30333A3030&vNF=3.20&vICMS=0.22"
    "&digVal=4D6450533936736971684E466A39504E55574B4D6735596432526";

std::string item(const char* number) {
  return std::string("7894051627381 ACETONA VALE BRISA") + number + "               1 UN 3,20  3,20";
}

std::string lines(std::initializer_list<std::string> each) {
  std::string block;
  for (const std::string& line : each) block += line + "\n";
  return block;
}

const std::string kBlock1 = lines({
    "QUENTARA COMERCIO DE COSMETICOS LTDA",
    "CNPJ: 36.512.947/0001-58 Inscri\xE7\xE3o Estadual: 2870314950",
    "Rua: RUA ARVOREDOS, N\xFAmero: 315 Bairro: CENTRO",
    "Cidade: ALVORADA - RS Fone: (00)0000-0000",
    kSeparator,
    "DOCUMENTO AUXILIAR DA NOTA FISCAL DE CONSUMIDOR ELETRONICA",
    kSeparator,
    "---CODIGO---- DESCRICAO                        QNT UN UNIT TOTAL",
    std::string(64, '_'),
    item(" 1"),
    item(" 2"),
    item(" 3"),
    item(" 4"),
    item(" 5"),
    item(" 6"),
    item(" 7"),
    item(" 8"),
    item(" 9"),
    item("10"),
    kSeparator,
    "QTD. TOTAL DE ITENS                                           10",
    "VALOR TOTAL R$                                             32,00",
    "",
    "FORMA DE PAGAMENTO                                    Valor Pago",
    "Dinheiro                                                   32,00",
    kSeparator,
    "EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL",
    kSeparator,
    "Numero: 22335 Serie: 30 Emissao: 07/07/2016 13:40:17",
    "Via Consumidor",
    "Consulte pela Chave de Acesso em:",
    "https://www.sefaz.rs.gov.br/NFCE/NFCE-COM.aspx",
    kKeyGroups,
    "Protocolo de Autorizacao: 143160000418207 07/07/2016 13:40:54",
});
const std::string kBlock2 = lines({kSeparator, "CONSUMIDOR NAO IDENTIFICADO", kSeparator});
const std::string kBlock3 = lines({
    kSeparator,
    "PROCON: AV. DOS IPES ROXOS, N\xB0 170",
    "B. CAMPO REAL II, CAMPO VERDE-MT",
    "TELEFONE: (66) 0000 - 0000",
    "Ope: 01 - ODALINE",
    kSeparator,
    "Operador: 1 - ODALINE                         Emp: 001  PDV: 030",
    kSeparator,
    "",
    "",
    "",
    "",
});

std::vector<Call> receiptCalls(const std::string& keyPairs, const std::string& qr) {
  return {
      {"_ImprimeTexto", {kBlock1, 1, 1, 6, 0}},
      {"_ImprimeTexto", {kKeyGroups, 1, 1, 6, 0}},
      {"_ImprimeCode128C", {keyPairs, 1, 1}},
      {"_ImprimeTexto", {kBlock2, 1, 1, 6, 0}},
      {"_ImprimeQRCODE_M1", {1, 2, 4, 0, qr}},
      {"_ImprimeTexto", {kBlock3, 1, 1, 6, 0}},
      {"_AcionaGuilhotina", {}},
  };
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
