// SPDX-License-Identifier: MIT
// Each button's library call: the export, its arguments in order and the messages shown, for the starting
// selections and for the edge cases of the list-text tables, the trimming rules and the symbology codes.
#include <QtTest>

#include "PanelHarness.h"

using namespace tavropos::demo;
using namespace tavropos::demo::test;

namespace {

// One text to put into a control before the button is pressed. Both pointers are borrowed, so they
// must refer to storage that outlives the table, as string literals do.
struct Edit {
  const char* control;
  const char* text;  // UTF-8
};
struct Result {
  const char* exportName;
  // Full 32 bits, so a row can go past what the panel reads: 65536 + 24 has 24 in its low 16 bits
  // and must show the same message as plain 24.
  int32_t value;
};

// One row of the button test. The rows are filled by position, so the order of these fields
// matters, and the neighbouring empty braces for results, calls and messages are easy to mix up.
struct Case {
  // Becomes the row's tag in the test output, and can be given on the command line to run that row
  // alone.
  std::string name;
  // Applied in this order; an empty list leaves the panel at its starting selections.
  std::vector<Edit> edits;
  const char* button;
  std::vector<Result> results;  // what the stand-in returns, when not 1
  // The complete list in order, not a subset: an empty one means that the button must call nothing
  // at all.
  std::vector<Call> calls;
  // Also complete: an empty list means that no message may be shown.
  std::vector<Shown> messages;
};

// The starting texts, as the library receives them (Windows-1252).
const std::string kLine = "Teste de Impress\xE3o. Comando imprimeTx";
const std::string kKeyPairs = "43,16,07,36,51,29,47,00,01,58,65,03,00,00,02,23,35,10,00,22,33,59";
// The pieces join into one string with nothing between them, so a space added at a break would
// become part of the expected argument. The QR and DataMatrix rows expect it wherever they do not
// type a text of their own.
const std::string kConsultation =
    "https://www.sefaz.rs.gov.br/NFCE/NFCE-COM.aspx?chNFe=43160736512947000158650300000223351000223359"
    "&nVersao=100&tpAmb=2&dhEmi=323031362D30372D30375431333A34303A31372D30333A3030&vNF=3.20&vICMS=0.22"
    "&digVal=4D6450533936736971684E466A39504E55574B4D6735596432526";

// Shortens the expected boxes that carry no icon. The text is decoded as UTF-8, so the accents in
// the literals compare as characters.
Shown plain(const char* utf8) { return {MessageIcon::None, QString::fromUtf8(utf8)}; }

// The symbology list's texts and the codes they give, one case each.
const struct {
  // Matched exactly, letter case included. 0 is the code of UPC-A and also what an unmatched text
  // such as "ean-13" gives.
  const char* text;
  int32_t code;
} kSymbologyCodes[] = {{"UPC-A", 0},  {"UPC-E", 1},   {"EAN-13", 2}, {"EAN-8", 3},   {"CODE39", 4},
                       {"ITF-25", 5}, {"CODABAR", 6}, {"CODE93", 7}, {"CODE128", 8}, {"EAN128", 9}};

// Each row reads: name, edits, button, set results, expected calls, expected messages. In the row
// with "Centro", "Fonte B", "3" and "Sim" the call must carry kLine, 1, 1, 3, 1, which is
// position, font, spacing and bold in the parameter order of _ImprimeTexto, whatever the order of
// the edits.
std::vector<Case> buildCases() {
  // List texts must match an entry exactly: "Centro ", "centro" and " 3" all give 0. Free texts
  // lose their outer spaces but keep tabs and inner spaces. They reach the library as
  // Windows-1252, so "ç" is E7, "€" is 80, "–" is 96, and a character outside that set becomes
  // "?". The line count accepts -32768 to 32767, with outer spaces or a plus sign; empty, "32768"
  // and "1.5" show the error and make no call.
  std::vector<Case> table{
      // ---- text panel ------------------------------------------------------------------------------------
      {"ImprimeTexto defaults", {}, "btImprimeTexto", {}, {{"_ImprimeTexto", {kLine, 0, 0, 0, 0}}}, {}},
      {"ImprimeTexto centre, font B, spacing 3, bold",
       {{"cbPosTexto", "Centro"}, {"cbFonte", "Fonte B"}, {"cbEspLinha", "3"}, {"cbNegrito", "Sim"}},
       "btImprimeTexto",
       {},
       {{"_ImprimeTexto", {kLine, 1, 1, 3, 1}}},
       {}},
      {"ImprimeTexto right, spacing 6",
       {{"cbPosTexto", "Direita"}, {"cbEspLinha", "6"}},
       "btImprimeTexto",
       {},
       {{"_ImprimeTexto", {kLine, 2, 0, 6, 0}}},
       {}},
      {"ImprimeTexto unmatched list texts give 0",
       {{"cbPosTexto", "centro"}, {"cbFonte", "Fonte b"}, {"cbEspLinha", "7"}, {"cbNegrito", " Sim"}},
       "btImprimeTexto",
       {},
       {{"_ImprimeTexto", {kLine, 0, 0, 0, 0}}},
       {}},
      {"ImprimeTexto list texts are not trimmed",
       {{"cbPosTexto", "Centro "}, {"cbEspLinha", " 3"}},
       "btImprimeTexto",
       {},
       {{"_ImprimeTexto", {kLine, 0, 0, 0, 0}}},
       {}},
      {"ImprimeTexto removes outer spaces only",
       {{"txbImpTexto", "  \tlinha  um\t  "}},
       "btImprimeTexto",
       {},
       {{"_ImprimeTexto", {std::string("\tlinha  um\t"), 0, 0, 0, 0}}},
       {}},
      {"ImprimeTexto spaces only send an empty text",
       {{"txbImpTexto", "     "}},
       "btImprimeTexto",
       {},
       {{"_ImprimeTexto", {std::string(), 0, 0, 0, 0}}},
       {}},
      {"ImprimeTexto in Windows-1252, unknown characters as ?",
       {{"txbImpTexto", "Preço: € 3,20 – 中"}},
       "btImprimeTexto",
       {},
       {{"_ImprimeTexto", {std::string("Pre\xE7o: \x80 3,20 \x96 ?"), 0, 0, 0, 0}}},
       {}},
      {"TextoLF without a count calls nothing",
       {},
       "btTextoLF",
       {},
       {},
       {{MessageIcon::Error,
         QString::fromUtf8("Informe o número de linhas de avanço (um número inteiro de -32768 a 32767).")}}},
      {"TextoLF count 3",
       {{"txbAvancoLinha", "3"}},
       "btTextoLF",
       {},
       {{"_ImprimeTextoLF", {kLine, 0, 0, 0, 0, 3}}},
       {}},
      {"TextoLF every list and a negative count",
       {{"cbFonte", "Fonte B"},
        {"cbNegrito", "Sim"},
        {"cbPosTexto", "Direita"},
        {"cbEspLinha", "6"},
        {"txbAvancoLinha", " -5 "}},
       "btTextoLF",
       {},
       {{"_ImprimeTextoLF", {kLine, 2, 1, 6, 1, -5}}},
       {}},
      {"TextoLF lowest count",
       {{"txbAvancoLinha", "-32768"}},
       "btTextoLF",
       {},
       {{"_ImprimeTextoLF", {kLine, 0, 0, 0, 0, -32768}}},
       {}},
      {"TextoLF highest count",
       {{"txbAvancoLinha", "+32767"}},
       "btTextoLF",
       {},
       {{"_ImprimeTextoLF", {kLine, 0, 0, 0, 0, 32767}}},
       {}},
      {"TextoLF count past 16 bits calls nothing",
       {{"txbAvancoLinha", "32768"}},
       "btTextoLF",
       {},
       {},
       {{MessageIcon::Error,
         QString::fromUtf8("Informe o número de linhas de avanço (um número inteiro de -32768 a 32767).")}}},
      {"TextoLF count that is no whole number calls nothing",
       {{"txbAvancoLinha", "1.5"}},
       "btTextoLF",
       {},
       {},
       {{MessageIcon::Error,
         QString::fromUtf8("Informe o número de linhas de avanço (um número inteiro de -32768 a 32767).")}}},
      {"TextoInvertido sends no bold",
       {{"cbNegrito", "Sim"}, {"cbPosTexto", "Centro"}, {"cbFonte", "Fonte B"}, {"cbEspLinha", "4"}},
       "btTextoInvertido",
       {},
       {{"_ImprimeTextoInvertido", {kLine, 1, 1, 4}}},
       {}},
      {"Imprime180 defaults", {}, "btImp180", {}, {{"_ImprimeTexto180", {kLine, 0, 0, 0, 0}}}, {}},
      {"Imprime180 every list",
       {{"cbNegrito", "Sim"}, {"cbPosTexto", "Direita"}, {"cbFonte", "Fonte B"}, {"cbEspLinha", "5"}},
       "btImp180",
       {},
       {{"_ImprimeTexto180", {kLine, 2, 1, 5, 1}}},
       {}},
      {"TxFormatado defaults: the first mode is 1",
       {},
       "btTxFormatado",
       {},
       {{"_ImprimeTxFormatado", {kLine, 0, 0, 1}}},
       {}},
      {"TxFormatado codes follow the entry text, font and bold ignored",
       {{"cbTxFormatado", "2-Fonte-A"},
        {"cbFonte", "Fonte B"},
        {"cbNegrito", "Sim"},
        {"cbPosTexto", "Centro"},
        {"cbEspLinha", "2"}},
       "btTxFormatado",
       {},
       {{"_ImprimeTxFormatado", {kLine, 1, 2, 2}}},
       {}},
      {"TxFormatado last mode",
       {{"cbTxFormatado", "6-Sublinhado"}},
       "btTxFormatado",
       {},
       {{"_ImprimeTxFormatado", {kLine, 0, 0, 6}}},
       {}},
      {"TxFormatado unmatched mode",
       {{"cbTxFormatado", "7-Outro"}},
       "btTxFormatado",
       {},
       {{"_ImprimeTxFormatado", {kLine, 0, 0, 0}}},
       {}},
      {"StrLen of the starting text", {}, "Command22", {}, {{"_strlen1", {kLine}}}, {plain("37")}},
      {"StrLen of spaces only",
       {{"txbImpTexto", "   "}},
       "Command22",
       {},
       {{"_strlen1", {std::string()}}},
       {plain("0")}},
      {"StrLen shows the library's result",
       {},
       "Command22",
       {{"_strlen1", 1234}},
       {{"_strlen1", {kLine}}},
       {plain("1234")}},

      // ---- device panel ----------------------------------------------------------------------------------
      {"AcionaGuilhotina", {}, "Command3", {}, {{"_AcionaGuilhotina", {}}}, {}},
      {"AbreGaveta", {}, "Command4", {}, {{"_Abre_Gaveta", {}}}, {}},
      {"Autoteste", {}, "Command15", {}, {{"_ImprimeAutoTeste", {}}}, {}},
      {"Le_Status 24", {}, "Command5", {{"_Le_Status", 24}}, {{"_Le_Status", {}}}, {plain("Impressora ONLINE.")}},
      {"Le_Status 32", {}, "Command5", {{"_Le_Status", 32}}, {{"_Le_Status", {}}}, {plain("Gaveta Aberta.")}},
      {"Le_Status 9", {}, "Command5", {{"_Le_Status", 9}}, {{"_Le_Status", {}}}, {plain("Tampa aberta / Sem Papel.")}},
      {"Le_Status 5",
       {},
       "Command5",
       {{"_Le_Status", 5}},
       {{"_Le_Status", {}}},
       {plain("Gaveta Aberta / Tampa Aberta / Sem Papel.")}},
      {"Le_Status 1",
       {},
       "Command5",
       {{"_Le_Status", 1}},
       {{"_Le_Status", {}}},
       {plain("Erro de comunicação / Impressora OFFLINE.")}},
      {"Le_Status 0 shows nothing", {}, "Command5", {{"_Le_Status", 0}}, {{"_Le_Status", {}}}, {}},
      {"Le_Status 7 shows nothing", {}, "Command5", {{"_Le_Status", 7}}, {{"_Le_Status", {}}}, {}},
      {"Le_Status read as 16 bits",
       {},
       "Command5",
       {{"_Le_Status", 65536 + 24}},
       {{"_Le_Status", {}}},
       {plain("Impressora ONLINE.")}},
      {"Le_Status_Gaveta 1",
       {},
       "Command6",
       {{"_Le_Status_Gaveta", 1}},
       {{"_Le_Status_Gaveta", {}}},
       {plain("Gaveta Aberta.")}},
      {"Le_Status_Gaveta 2",
       {},
       "Command6",
       {{"_Le_Status_Gaveta", 2}},
       {{"_Le_Status_Gaveta", {}}},
       {plain("Gaveta Fechada.")}},
      {"Le_Status_Gaveta 0",
       {},
       "Command6",
       {{"_Le_Status_Gaveta", 0}},
       {{"_Le_Status_Gaveta", {}}},
       {plain("Erro de comunicação / Impressora OFFLINE.")}},
      {"ImprimeLogo defaults", {}, "Command13", {}, {{"_ImprimeLogoNV", {1, 1, 0}}}, {}},
      {"ImprimeLogo last entries",
       {{"cbNLogo", "5"}, {"cbPosicao", "Direita"}, {"cbTam", "2x Alt/Larg"}},
       "Command13",
       {},
       {{"_ImprimeLogoNV", {5, 2, 3}}},
       {}},
      {"ImprimeLogo double width and height",
       {{"cbNLogo", "3"}, {"cbTam", "2x Largura"}},
       "Command13",
       {},
       {{"_ImprimeLogoNV", {3, 1, 1}}},
       {}},
      {"ImprimeLogo untrimmed and unmatched texts give 0",
       {{"cbNLogo", " 1"}, {"cbPosicao", "centro"}, {"cbTam", "2x altura"}},
       "Command13",
       {},
       {{"_ImprimeLogoNV", {0, 0, 0}}},
       {}},
      {"ImprimeLogo number above 5",
       {{"cbNLogo", "6"}, {"cbTam", "2x Altura"}},
       "Command13",
       {},
       {{"_ImprimeLogoNV", {0, 1, 2}}},
       {}},
      {"ComandoTx empty", {}, "Command17", {}, {{"_ComandoTx", {std::string()}}}, {}},
      {"ComandoTx outer spaces removed, inner kept",
       {{"txbComandoTx", "  27, 105  "}},
       "Command17",
       {},
       {{"_ComandoTx", {std::string("27, 105")}}},
       {}},

      // ---- code panels -----------------------------------------------------------------------------------
      {"ImprimeCodigoBarras defaults",
       {},
       "Command16",
       {},
       {{"_ImprimeCodigoBarras", {1, 2, 2, 2, 2, std::string("123456789012")}}},
       {}},
      {"ImprimeCodigoBarras other lists",
       {{"cbPosCodBarras", "Direita"},
        {"cbAltCod", "1"},
        {"cblargCod", "3"},
        {"cbLehumana", "3-AMBOS"},
        {"txbCodigo", " 12345670 "}},
       "Command16",
       {},
       {{"_ImprimeCodigoBarras", {2, 2, 1, 3, 3, std::string("12345670")}}},
       {}},
      {"ImprimeCodigoBarras unmatched texts give 0",
       {{"cbPosCodBarras", "Centro "},
        {"cbModCod", "ean-13"},
        {"cbAltCod", "3"},
        {"cblargCod", "02"},
        {"cbLehumana", "2"}},
       "Command16",
       {},
       {{"_ImprimeCodigoBarras", {0, 0, 0, 0, 0, std::string("123456789012")}}},
       {}},
      {"ImprimeCode128C defaults, centred, height 1",
       {{"cbPosTexto", "Direita"}},
       "Command10",
       {},
       {{"_ImprimeCode128C", {kKeyPairs, 1, 1}}},
       {}},
      {"ImprimeCode128C text as typed but for outer spaces",
       {{"txbCod128C", "  43, 16 ,07  "}},
       "Command10",
       {},
       {{"_ImprimeCode128C", {std::string("43, 16 ,07"), 1, 1}}},
       {}},
      {"ImprimeQR_M1 defaults", {}, "btImpQR_M1", {}, {{"_ImprimeQRCODE_M1", {1, 2, 4, 0, kConsultation}}}, {}},
      {"ImprimeQR_M2 defaults", {}, "btImpQR_M2", {}, {{"_ImprimeQRCODE_M2", {1, 2, 4, 0, kConsultation}}}, {}},
      {"ImprimeQR_M1 other entries",
       {{"cbPosQR", "Direita"}, {"cbModQR", "1"}, {"cbTamQR", "7"}, {"cbNCQR", "H-30%"}, {"txbQRCode", " abc "}},
       "btImpQR_M1",
       {},
       {{"_ImprimeQRCODE_M1", {2, 1, 7, 3, std::string("abc")}}},
       {}},
      {"ImprimeQR_M2 same selections, other export",
       {{"cbPosQR", "Esquerda"}, {"cbModQR", "1"}, {"cbTamQR", "1"}, {"cbNCQR", "Q-25%"}},
       "btImpQR_M2",
       {},
       {{"_ImprimeQRCODE_M2", {0, 1, 1, 2, kConsultation}}},
       {}},
      {"ImprimeQR unmatched texts give 0",
       {{"cbPosQR", "x"}, {"cbModQR", "3"}, {"cbTamQR", "8"}, {"cbNCQR", "m-15%"}},
       "btImpQR_M1",
       {},
       {{"_ImprimeQRCODE_M1", {0, 0, 0, 0, kConsultation}}},
       {}},
      {"ImprimePDF417 defaults",
       {},
       "btImpPDF",
       {},
       {{"_ImprimePDF417_M2", {1, 11, 6, 5, std::string("1234567890ABC")}}},
       {}},
      {"ImprimePDF417 range ends",
       {{"cbPosPDF", "Esquerda"}, {"cbNCarLinha", "30"}, {"cbXYPDF", "1"}, {"cbNCPDF", "0"}},
       "btImpPDF",
       {},
       {{"_ImprimePDF417_M2", {0, 30, 1, 0, std::string("1234567890ABC")}}},
       {}},
      {"ImprimePDF417 unmatched texts give 0",
       {{"cbNCarLinha", "31"}, {"cbXYPDF", "06"}, {"cbNCPDF", "9"}},
       "btImpPDF",
       {},
       {{"_ImprimePDF417_M2", {1, 0, 0, 0, std::string("1234567890ABC")}}},
       {}},
      {"ImprimeDataMatrix defaults", {}, "btImpDMX", {}, {{"_ImprimeDataMatrix_M2", {1, 0, 0, 6, kConsultation}}}, {}},
      {"ImprimeDataMatrix other entries",
       {{"cbPosDMX", "Direita"}, {"cbAltDMX", "4"}, {"cbLargDMX", "3"}, {"cbTamDMX", "7"}, {"txbDMX", "X"}},
       "btImpDMX",
       {},
       {{"_ImprimeDataMatrix_M2", {2, 4, 3, 7, std::string("X")}}},
       {}},
      {"ImprimeDataMatrix unmatched texts give 0",
       {{"cbAltDMX", "5"}, {"cbLargDMX", "-1"}, {"cbTamDMX", "0"}},
       "btImpDMX",
       {},
       {{"_ImprimeDataMatrix_M2", {1, 0, 0, 0, kConsultation}}},
       {}},

      // ---- buttons without an action ---------------------------------------------------------------------
      {"the indicator does nothing", {}, "Command9", {}, {}, {}},
  };
  // Adds one row per symbology with only that list changed, so the other arguments stay at their
  // starting values. CODE128 becomes the row "ImprimeCodigoBarras CODE128 is 8" and expects 1, 8,
  // 2, 2, 2 and the starting code. The edit borrows s.text, which is valid because it points to a
  // literal.
  for (const auto& s : kSymbologyCodes)
    table.push_back({std::string("ImprimeCodigoBarras ") + s.text + " is " + std::to_string(s.code),
                     {{"cbModCod", s.text}},
                     "Command16",
                     {},
                     {{"_ImprimeCodigoBarras", {1, s.code, 2, 2, 2, std::string("123456789012")}}},
                     {}});
  return table;
}

// Built once and never changed. button_data hands out positions in this table and button looks
// them up again, so both must see the same order, and the references taken from it stay valid for
// the whole run.
const std::vector<Case>& cases() {
  static const std::vector<Case> table = buildCases();
  return table;
}

// A list text typed key by key, then left as an operator leaves it: the list keeps the text as typed, in its
// letter case, and the call carries that text's code (0 when only another case matches).
enum class Leave { Tab, Return, ClickTheButton };
// One row of the keyboard test. Unlike an Edit, the text arrives key by key, so the list's own
// completion takes part. Qt's editable lists complete without regard to case by default, which
// could turn "kr3-b" into the entry "KR3-B" and the code from 0 into 3.
struct Typed {
  const char* name;
  const char* list;
  // Serves twice: it is typed into the list, and the list must still show it unchanged after the
  // press.
  const char* text;
  // How the focus leaves the list before the button acts. Each way could commit or rewrite the
  // text at a different moment.
  Leave leave;
  // Set before the typing starts, so that the typed list is the last control edited.
  std::vector<Edit> edits;
  const char* button;
  // The only call the press may make.
  Call call;
};

const std::vector<Typed>& typedCases() {
  // The model text "kr3-b" is tried with all three ways of leaving and must give 0 each time,
  // while "KR3-B", spelled as listed, gives 3. The rows after these repeat the rule on other
  // lists, where the listed spelling has a code of its own: "centro" gives 0 but "Centro" 1,
  // "ean-8" gives 0 but "EAN-8" 3, and "2X ALTURA" gives 0 but "2x Altura" 2.
  static const std::vector<Typed> table{
      {"model kr3-b, Tab",
       "cbModImp",
       "kr3-b",
       Leave::Tab,
       {{"txbIP", "127.0.0.44"}},
       "Command7",
       {"_AbreSocket", {std::string("127.0.0.44"), 0}}},
      {"model kr3-b, Return",
       "cbModImp",
       "kr3-b",
       Leave::Return,
       {{"txbIP", "127.0.0.44"}},
       "Command7",
       {"_AbreSocket", {std::string("127.0.0.44"), 0}}},
      {"model kr3-b, click",
       "cbModImp",
       "kr3-b",
       Leave::ClickTheButton,
       {{"txbIP", "127.0.0.44"}},
       "Command7",
       {"_AbreSocket", {std::string("127.0.0.44"), 0}}},
      {"model KR3-B as listed, Tab",
       "cbModImp",
       "KR3-B",
       Leave::Tab,
       {{"txbIP", "127.0.0.44"}},
       "Command7",
       {"_AbreSocket", {std::string("127.0.0.44"), 3}}},
      {"model km5, serial open",
       "cbModImp",
       "km5",
       Leave::ClickTheButton,
       {{"cbSerial", "/dev/pts/9"}},
       "Command1",
       {"_AbrePortaSerial", {std::string("/dev/pts/9"), 0}}},
      {"alignment centro",
       "cbPosTexto",
       "centro",
       Leave::ClickTheButton,
       {},
       "btImprimeTexto",
       {"_ImprimeTexto", {kLine, 0, 0, 0, 0}}},
      {"bold sim", "cbNegrito", "sim", Leave::Tab, {}, "btImprimeTexto", {"_ImprimeTexto", {kLine, 0, 0, 0, 0}}},
      {"symbology ean-8",
       "cbModCod",
       "ean-8",
       Leave::Return,
       {},
       "Command16",
       {"_ImprimeCodigoBarras", {1, 0, 2, 2, 2, std::string("123456789012")}}},
      {"QR level h-30%",
       "cbNCQR",
       "h-30%",
       Leave::ClickTheButton,
       {},
       "btImpQR_M2",
       {"_ImprimeQRCODE_M2", {1, 2, 4, 0, kConsultation}}},
      {"logo size 2X ALTURA", "cbTam", "2X ALTURA", Leave::Tab, {}, "Command13", {"_ImprimeLogoNV", {1, 1, 0}}},
  };
  return table;
}

}  // namespace

// Two table-driven tests. QtTest runs each _data slot first and then calls the matching test once
// per row. Every row builds its own panel, so edits and messages do not pass from one row to the
// next.
class ButtonCalls : public QObject {
  Q_OBJECT

 private slots:
  void button_data() {
    // The column carries a position instead of the row itself, so Case does not have to be
    // registered as a Qt meta type.
    QTest::addColumn<int>("row");
    // The cast is needed: QtTest checks the streamed value against the column type, and a size_t
    // is not an int.
    for (size_t i = 0; i < cases().size(); ++i) QTest::newRow(cases()[i].name.c_str()) << int(i);
  }

  void button() {
    // The name has to be that of the column added in button_data, because QFETCH looks the value
    // up by it.
    QFETCH(int, row);
    const Case& c = cases()[size_t(row)];
    Panel panel;
    for (const Result& r : c.results) StandIn::setResult(r.exportName, r.value);
    for (const Edit& e : c.edits) panel.type(e.control, QString::fromUtf8(e.text));
    // Everything the row expects must come from this one press; the calls and messages are read
    // straight after it.
    panel.press(c.button);

    const std::vector<Call> calls = StandIn::calls();
    // Compares names, arguments and order in one go. The failure text lists both sides, as
    // QVERIFY2 itself would only report that the condition was false.
    QVERIFY2(calls == c.calls,
             qPrintable(QStringLiteral("calls:\n%1\nexpected:\n%2").arg(describe(calls), describe(c.calls))));
    // Reached only when the calls matched, because a failed QVERIFY2 returns from the test. A row
    // that is wrong in both respects reports its calls first.
    QVERIFY2(
        panel.messages == c.messages,
        qPrintable(QStringLiteral("messages:\n%1\nexpected:\n%2").arg(describe(panel.messages), describe(c.messages))));
  }

  void typedText_data() {
    QTest::addColumn<int>("row");
    // Same scheme as button_data, with positions in the typedCases table.
    for (size_t i = 0; i < typedCases().size(); ++i) QTest::newRow(typedCases()[i].name) << int(i);
  }

  void typedText() {
    QFETCH(int, row);
    // Refers into the static table, so nothing is copied and the reference stays valid after the
    // row.
    const Typed& c = typedCases()[size_t(row)];
    Panel panel;
    // These go in at once, without the keyboard; only the list under test is typed.
    for (const Edit& e : c.edits) panel.type(e.control, QString::fromUtf8(e.text));
    // Last of the inputs, so the focus is in the list when the chosen way of leaving it begins.
    panel.typeKeys(c.list, QString::fromUtf8(c.text));
    // Kept for the focus and text checks below; the widget belongs to the panel and lives as long
    // as it does.
    auto* list = panel.control<QComboBox>(c.list);
    switch (c.leave) {
      case Leave::Tab:
        // The key goes to the inner line edit, where the typing took place. Tab must move the
        // focus on by itself, so this is checked before the button is pressed.
        QTest::keyClick(list->lineEdit(), Qt::Key_Tab);
        QVERIFY(!list->hasFocus());
        break;
      case Leave::Return:
        // Return ends the entry but need not move the focus, so nothing is checked about the focus
        // until after the press.
        QTest::keyClick(list->lineEdit(), Qt::Key_Return);
        break;
      case Leave::ClickTheButton:
        // No key is sent: the press itself has to end the editing, as when an operator goes
        // straight from typing to the button.
        break;
    }
    panel.press(c.button);
    // Holds for all three ways. If the press did not take the focus as a real click does, the
    // ClickTheButton rows would never leave the list and would test nothing about leaving it.
    QVERIFY(!list->hasFocus());

    const std::vector<Call> calls = StandIn::calls();
    // A list of one, so a missing call and a repeated call both fail the comparison.
    const std::vector<Call> expected{c.call};
    QVERIFY2(calls == expected,
             qPrintable(QStringLiteral("calls:\n%1\nexpected:\n%2").arg(describe(calls), describe(expected))));
    // The code sent and the text displayed are separate results. A list that changed "kr3-b" to
    // "KR3-B" only after the call would pass the check above and fail here.
    QCOMPARE(list->currentText(), QString::fromUtf8(c.text));
  }
};

// Creates the application object before the first row runs; Qt widgets, and so the panel, cannot
// be built without one.
QTEST_MAIN(ButtonCalls)
#include "tst_button_calls.moc"
