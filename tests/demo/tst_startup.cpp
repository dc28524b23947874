// SPDX-License-Identifier: MIT
// The window right after start-up: every control with its kind, frame, caption or text, place and size (in
// twips, 15 to the pixel), every list's entries and shown text, the enabled states, the caption, the text
// limits; the library is not loaded yet. Writes a screenshot of the window to the build folder.
#include <dlfcn.h>

#include <QGroupBox>
#include <QLabel>
#include <QtTest>

#include "LibraryBinding.h"
#include "PanelHarness.h"

using namespace tavropos::demo;
using namespace tavropos::demo::test;

namespace {

// Compares the freshly built window with tables of expected values. kControls describes the
// controls, listStarts() the lists' contents and kTextLimits the length limits; data slots turn
// table rows into named test cases by passing an index. The window is built once in initTestCase
// and shared through panel_, and the slots read it without changing it. Qt Test runs slots in the
// order they are declared, which matters for the late check that the library is still not loaded.
// A control added to the window needs a row here, or the count check fails.
enum class Kind { Frame, Button, List, TextBox, Label };

// One expected control. control() finds it by name and compares the remaining fields with the live
// widget.
struct Control {
  // Qt object name, which must be unique on the window because findChild stops at one match.
  const char* name;
  Kind kind;
  // Object name of the direct parent, not just of some enclosing frame; Form1 is the window
  // itself.
  const char* parent;
  // Left empty for lists and not compared for them; their texts are checked through listStarts().
  // Leading and trailing blanks in the other captions count.
  const char* caption;           // UTF-8: a frame's title, a button's or label's caption, a text box's text
  // Position is relative to the parent widget, as in QWidget::geometry(). Use multiples of 15,
  // since the division to pixels drops any remainder: a width of 5895 becomes 393 pixels.
  int left, top, width, height;  // twips
};

// Row order is free, because controls are looked up by name. The number of rows is not:
// everyControlIsInTheTable() compares it with the number of controls found on the window.
const Control kControls[] = {
    {"Frame1", Kind::Frame, "Form1", "Tipos de Conexão", 120, 120, 5895, 2415},
    {"Frame3", Kind::Frame, "Frame1", " Conexão Serial ", 120, 240, 1695, 1935},
    {"cbSerial", Kind::List, "Frame3", "", 60, 360, 1575, 315},  // the frame's whole width, for device paths
    {"Command1", Kind::Button, "Frame3", "AbrePortaSerial", 120, 840, 1455, 375},
    {"Command2", Kind::Button, "Frame3", "FechaPortaSerial", 120, 1320, 1455, 375},
    {"Frame4", Kind::Frame, "Frame1", " Conexão Ethernet ", 2040, 240, 1815, 1935},
    {"txbIP", Kind::TextBox, "Frame4", "192.168.0.100", 120, 360, 1575, 285},
    {"Command7", Kind::Button, "Frame4", "AbreSocket", 120, 840, 1575, 375},
    {"Command8", Kind::Button, "Frame4", "FechaSocket", 120, 1320, 1575, 375},
    {"Label1", Kind::Label, "Frame1", "Modelo Impressora", 4200, 360, 1335, 255},
    {"cbModImp", Kind::List, "Frame1", "", 4200, 600, 1455, 315},
    {"Frame5", Kind::Frame, "Frame1", " Status Conexão ", 4080, 1080, 1695, 735},
    {"Command9", Kind::Button, "Frame5", "Desconectado", 120, 240, 1455, 375},
    {"Frame2", Kind::Frame, "Form1", " Outros Comandos ", 120, 2640, 6975, 5655},
    {"Command3", Kind::Button, "Frame2", "AcionaGuilhotina", 120, 360, 1575, 375},
    {"Command4", Kind::Button, "Frame2", "AbreGaveta", 120, 840, 1575, 375},
    {"Command5", Kind::Button, "Frame2", "Le_Status", 120, 1320, 1575, 375},
    {"Command6", Kind::Button, "Frame2", "Le_Status_Gaveta", 120, 1800, 1575, 375},
    {"Command15", Kind::Button, "Frame2", "Autoteste", 120, 2280, 1575, 375},
    {"Frame6", Kind::Frame, "Frame2", " Code128C-S@T ", 1920, 240, 4935, 1095},
    {"txbCod128C", Kind::TextBox, "Frame6", "43,16,07,36,51,29,47,00,01,58,65,03,00,00,02,23,35,10,00,22,33,59", 120,
     240, 4695, 285},
    {"Command10", Kind::Button, "Frame6", "ImprimeCode128C", 3000, 600, 1815, 375},
    {"Frame9", Kind::Frame, "Frame2", " Imprime Logo ", 1920, 1560, 4935, 1095},
    {"Label3", Kind::Label, "Frame9", "N° Logo", 120, 240, 975, 255},
    {"Label4", Kind::Label, "Frame9", "Posição", 1200, 240, 855, 255},
    {"Label5", Kind::Label, "Frame9", "Tamanho", 2280, 240, 855, 255},
    {"cbNLogo", Kind::List, "Frame9", "", 120, 480, 975, 315},
    {"cbPosicao", Kind::List, "Frame9", "", 1200, 480, 975, 315},
    {"cbTam", Kind::List, "Frame9", "", 2280, 480, 975, 315},
    {"Command13", Kind::Button, "Frame9", "ImprimeLogo", 3600, 480, 1215, 315},
    {"Frame10", Kind::Frame, "Frame2", " Código de Barras ", 120, 2760, 6735, 1455},
    {"txbCodigo", Kind::TextBox, "Frame10", "123456789012", 120, 240, 4215, 285},
    {"Command16", Kind::Button, "Frame10", "ImprimeCodigoBarras", 4440, 240, 2175, 375},
    {"Label6", Kind::Label, "Frame10", "Posição", 120, 720, 855, 255},
    {"Label7", Kind::Label, "Frame10", "Modelo", 1320, 720, 855, 255},
    {"Label8", Kind::Label, "Frame10", "Altura", 2880, 720, 975, 255},
    {"Label9", Kind::Label, "Frame10", "Largura", 4080, 720, 975, 375},
    {"Label10", Kind::Label, "Frame10", "Leitura Humana", 5280, 720, 1215, 255},
    {"cbPosCodBarras", Kind::List, "Frame10", "", 120, 960, 975, 315},
    {"cbModCod", Kind::List, "Frame10", "", 1320, 960, 1335, 315},
    {"cbAltCod", Kind::List, "Frame10", "", 2880, 960, 975, 315},
    {"cblargCod", Kind::List, "Frame10", "", 4080, 960, 975, 315},
    {"cbLehumana", Kind::List, "Frame10", "", 5280, 960, 1335, 315},
    {"Frame11", Kind::Frame, "Frame2", " ComandoTX ", 120, 4200, 6735, 1335},
    {"txbComandoTx", Kind::TextBox, "Frame11", "", 120, 240, 4455, 285},
    {"Command17", Kind::Button, "Frame11", "ComandoTx", 4680, 240, 1935, 375},
    {"Label11", Kind::Label, "Frame11",
     "Permite enviar comandos para a impressora no formato de string representando um ", 120, 720, 6495, 255},
    {"Label12", Kind::Label, "Frame11", "valor do tipo Decimal. Cada valor deve estar separado por vírgula. Ex: 27,105",
     120, 960, 6495, 255},
    {"Frame7", Kind::Frame, "Form1", " Comandos de Texto ", 6240, 120, 8175, 2415},
    {"Label17", Kind::Label, "Frame7", "Fonte", 240, 360, 855, 255},
    {"Label16", Kind::Label, "Frame7", "Posição", 1320, 360, 855, 255},
    {"Label15", Kind::Label, "Frame7", "Espaço Linha", 2760, 360, 975, 255},
    {"Label14", Kind::Label, "Frame7", "Negrito", 3960, 360, 1095, 375},
    {"Label13", Kind::Label, "Frame7", "Tx Formatado", 5040, 360, 1215, 255},
    {"Label18", Kind::Label, "Frame7", "Avanço Linhas", 6480, 360, 1215, 255},
    {"cbFonte", Kind::List, "Frame7", "", 240, 600, 975, 315},
    {"cbPosTexto", Kind::List, "Frame7", "", 1320, 600, 1335, 315},
    {"cbEspLinha", Kind::List, "Frame7", "", 2760, 600, 1095, 315},
    {"cbNegrito", Kind::List, "Frame7", "", 3960, 600, 975, 315},
    {"cbTxFormatado", Kind::List, "Frame7", "", 5040, 600, 1335, 315},
    {"txbAvancoLinha", Kind::TextBox, "Frame7", "", 6480, 600, 1455, 285},
    {"btTextoLF", Kind::Button, "Frame7", "TextoLF", 6480, 960, 1455, 375},
    {"Label2", Kind::Label, "Frame7", "Texto a ser impresso Comando ImprimeTexto", 240, 1080, 4335, 255},
    {"txbImpTexto", Kind::TextBox, "Frame7", "Teste de Impressão. Comando imprimeTx", 240, 1440, 6135, 285},
    {"btTextoInvertido", Kind::Button, "Frame7", "TextoInvertido", 6480, 1440, 1455, 375},
    {"btExCupom", Kind::Button, "Frame7", "Exemplo Cupom", 240, 1920, 1455, 375},
    {"Command22", Kind::Button, "Frame7", "StrLen", 1800, 1920, 1455, 375},
    {"btImprimeTexto", Kind::Button, "Frame7", "ImprimeTexto", 3360, 1920, 1455, 375},
    {"btImp180", Kind::Button, "Frame7", "Imprime180°", 4920, 1920, 1455, 375},
    {"btTxFormatado", Kind::Button, "Frame7", "TxFormatado", 6480, 1920, 1455, 375},
    {"Frame8", Kind::Frame, "Form1", " Comandos QRCode ", 7320, 2640, 7095, 1815},
    {"Label19", Kind::Label, "Frame8", "Posição QR", 120, 240, 855, 255},
    {"Label20", Kind::Label, "Frame8", "Mod QR", 1680, 240, 975, 255},
    {"Label21", Kind::Label, "Frame8", "Tam QR", 2880, 240, 975, 255},
    {"Label22", Kind::Label, "Frame8", "Nível Correção", 3960, 240, 1215, 255},
    {"Label24", Kind::Label, "Frame8", "KR4/5/6", 5520, 240, 1215, 255},
    {"cbPosQR", Kind::List, "Frame8", "", 120, 480, 1215, 315},
    {"cbModQR", Kind::List, "Frame8", "", 1680, 480, 855, 315},
    {"cbTamQR", Kind::List, "Frame8", "", 2880, 480, 735, 315},
    {"cbNCQR", Kind::List, "Frame8", "", 3960, 480, 1215, 315},
    {"btImpQR_M1", Kind::Button, "Frame8", "ImprimeQR_M1", 5400, 480, 1455, 375},
    {"Label23", Kind::Label, "Frame8", "Informe a String a ser Impressa via QRCode.", 120, 960, 4335, 255},
    {"Label25", Kind::Label, "Frame8", "KR1 / KR3", 5640, 960, 1215, 255},
    {"txbQRCode", Kind::TextBox, "Frame8",
     "https://www.sefaz.rs.gov.br/NFCE/"
     "NFCE-COM.aspx?chNFe=43160736512947000158650300000223351000223359&nVersao=100&tpAmb=2&dhEmi="
     "323031362D30372D30375431333A34303A31372D30333A3030&vNF=3.20&vICMS=0.22&digVal="
     "4D6450533936736971684E466A39504E55574B4D6735596432526",
     120, 1200, 5055, 285},
    {"btImpQR_M2", Kind::Button, "Frame8", "ImprimeQR_M2", 5400, 1200, 1455, 375},
    {"Frame12", Kind::Frame, "Form1", "  Comando PDF417 - KR1  ", 7320, 4560, 7095, 1575},
    {"Label26", Kind::Label, "Frame12", "Posição PDF", 120, 240, 1095, 255},
    {"Label27", Kind::Label, "Frame12", "n° Carac L", 1680, 240, 975, 255},
    {"Label28", Kind::Label, "Frame12", "Rel XY", 2880, 240, 975, 255},
    {"Label29", Kind::Label, "Frame12", "Nível Correção", 3960, 240, 1215, 255},
    {"cbPosPDF", Kind::List, "Frame12", "", 120, 480, 1215, 315},
    {"cbNCarLinha", Kind::List, "Frame12", "", 1680, 480, 855, 315},
    {"cbXYPDF", Kind::List, "Frame12", "", 2880, 480, 735, 315},
    {"cbNCPDF", Kind::List, "Frame12", "", 3960, 480, 1215, 315},
    {"btImpPDF", Kind::Button, "Frame12", "ImprimePDF417", 5400, 720, 1455, 375},
    {"Label30", Kind::Label, "Frame12", "Informe a String a ser Impressa via PDF417.", 120, 840, 4335, 255},
    {"txbPDF", Kind::TextBox, "Frame12", "1234567890ABC", 120, 1080, 5055, 285},
    {"Frame13", Kind::Frame, "Form1", "  Comando DataMatrix - KR1 ", 7320, 6240, 7095, 1575},
    {"Label31", Kind::Label, "Frame13", "Posição DMX", 120, 240, 1095, 255},
    {"Label32", Kind::Label, "Frame13", "Altura", 1680, 240, 975, 255},
    {"Label33", Kind::Label, "Frame13", "Largura", 2880, 240, 975, 255},
    {"Label34", Kind::Label, "Frame13", "Tamanho DMX", 3960, 240, 1215, 255},
    {"cbPosDMX", Kind::List, "Frame13", "", 120, 480, 1215, 315},
    {"cbAltDMX", Kind::List, "Frame13", "", 1680, 480, 855, 315},
    {"cbLargDMX", Kind::List, "Frame13", "", 2880, 480, 735, 315},
    {"cbTamDMX", Kind::List, "Frame13", "", 3960, 480, 1215, 315},
    {"btImpDMX", Kind::Button, "Frame13", "ImprimeDataMatrix", 5400, 720, 1455, 375},
    {"Label35", Kind::Label, "Frame13", "Informe a String a ser Impressa via DataMatrix.", 120, 840, 4335, 255},
    {"txbDMX", Kind::TextBox, "Frame13",
     "https://www.sefaz.rs.gov.br/NFCE/"
     "NFCE-COM.aspx?chNFe=43160736512947000158650300000223351000223359&nVersao=100&tpAmb=2&dhEmi="
     "323031362D30372D30375431333A34303A31372D30333A3030&vNF=3.20&vICMS=0.22&digVal="
     "4D6450533936736971684E466A39504E55574B4D6735596432526",
     120, 1080, 5055, 285},
    {"Command25", Kind::Button, "Form1", "&Sair", 12960, 7920, 1455, 375},
};

// Expected start of one list. The name must also appear in kControls, where the list's place and
// size are checked.
struct ListStart {
  const char* name;
  // Compared as a whole, so the order of the entries matters as well as their texts.
  QStringList entries;
  // Read as Latin-1 by list(), unlike the captions in kControls, which are UTF-8. An accented text
  // here would need that conversion changed.
  const char* shown;
};

// Both ends are included: numbers(1, 5) gives "1" to "5". A first number above the last gives an
// empty list.
QStringList numbers(int first, int last) {
  QStringList texts;
  for (int n = first; n <= last; ++n) texts << QString::number(n);
  return texts;
}

// Shared by the six position lists, so a changed word here changes what is expected of each of
// them.
const QStringList kAlignments{"Esquerda", "Centro", "Direita"};

// Built on the first call and kept, so list_data() and list() see the same rows and an index from
// one is valid in the other. The first call comes from a test slot, when kAlignments has already
// been constructed.
const std::vector<ListStart>& listStarts() {
  static const std::vector<ListStart> lists{
      {"cbSerial",
       {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3", "/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyUSB2",
        "/dev/ttyUSB3", "/dev/ttyACM0", "/dev/ttyACM1"},
       "/dev/ttyUSB0"},
      {"cbModImp",
       {"KR4-A", "KR4-B", "KR4-C", "KR4-D", "KR2-A", "KR5", "KM5", "KR3-B", "KR1-B", "KR1-A", "KR7-C", "KR6-C",
        "KR0-C"},
       "KR4-D"},
      {"cbNLogo", numbers(1, 5), "1"},
      {"cbPosicao", kAlignments, "Centro"},
      {"cbTam", {"Normal", "2x Largura", "2x Altura", "2x Alt/Larg"}, "Normal"},
      {"cbPosCodBarras", kAlignments, "Centro"},
      {"cbModCod",
       {"UPC-A", "UPC-E", "EAN-8", "EAN-13", "CODABAR", "CODE39", "CODE93", "ITF-25", "CODE128", "EAN128"},
       "EAN-13"},
      {"cbAltCod", numbers(0, 2), "2"},
      {"cblargCod", numbers(0, 3), "2"},
      {"cbLehumana", {"0-NAO", "1-ACIMA", "2-ABAIXO", "3-AMBOS"}, "2-ABAIXO"},
      {"cbPosTexto", kAlignments, "Esquerda"},
      {"cbFonte", {"Fonte A", "Fonte B"}, "Fonte A"},
      {"cbEspLinha", numbers(0, 6), "0"},
      {"cbNegrito", {"Nao", "Sim"}, "Nao"},
      {"cbTxFormatado",
       {"1-Fonte-B", "2-Fonte-A", "3-Largura Dupla", "4-Altura Dupla", "5-Alt/Larg Dupla", "6-Sublinhado"},
       "1-Fonte-B"},
      {"cbPosQR", kAlignments, "Centro"},
      {"cbModQR", numbers(1, 2), "2"},
      {"cbTamQR", numbers(1, 7), "4"},
      {"cbNCQR", {"L-7%", "M-15%", "Q-25%", "H-30%"}, "L-7%"},
      {"cbPosPDF", kAlignments, "Centro"},
      {"cbNCarLinha", numbers(1, 30), "11"},
      {"cbXYPDF", numbers(1, 6), "6"},
      {"cbNCPDF", numbers(0, 8), "5"},
      {"cbPosDMX", kAlignments, "Centro"},
      {"cbAltDMX", numbers(0, 4), "0"},
      {"cbLargDMX", numbers(0, 4), "0"},
      {"cbTamDMX", numbers(1, 7), "6"},
  };
  return lists;
}

// The longest text each box takes: the library's published limits for the exports it feeds.
const std::pair<const char*, int> kTextLimits[] = {
    {"txbImpTexto", TAVROPOS_IMPRIMETEXTO180_MAX},
    {"txbCodigo", TAVROPOS_BARCODE_MAX},
    {"txbCod128C", 200},
    {"txbComandoTx", TAVROPOS_COMANDOTX_MAX * 4},
    {"txbQRCode", TAVROPOS_QRCODE_M1_MAX},
    {"txbPDF", TAVROPOS_CODE2D_M2_MAX},
    {"txbDMX", TAVROPOS_CODE2D_M2_MAX},
    {"txbIP", 21},  // 255.255.255.255:65535
};

// Each kind of widget keeps its visible text behind a different accessor, so the casts are tried
// in turn. The four classes do not derive from one another, which makes the order of the tests
// irrelevant.
QString captionOf(QWidget* w) {
  if (auto* frame = qobject_cast<QGroupBox*>(w)) return frame->title();
  if (auto* button = qobject_cast<QPushButton*>(w)) return button->text();
  if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
  if (auto* box = qobject_cast<QLineEdit*>(w)) return box->text();
  // Reached by a widget of another class, such as a list. control() does not ask for a list's
  // caption, so this empty text is not mistaken for a match.
  return {};
}

// qobject_cast accepts subclasses too, so a control may be a specialised button or box and still
// pass.
bool isKind(QWidget* w, Kind kind) {
  switch (kind) {
    case Kind::Frame:
      return qobject_cast<QGroupBox*>(w) != nullptr;
    case Kind::Button:
      return qobject_cast<QPushButton*>(w) != nullptr;
    case Kind::List: {
      auto* list = qobject_cast<QComboBox*>(w);
      // The null test must come first, since a widget of the wrong class leaves list null. A list
      // that takes no typed text also counts as the wrong kind.
      return list != nullptr && list->isEditable();
    }
    case Kind::TextBox:
      return qobject_cast<QLineEdit*>(w) != nullptr;
    case Kind::Label:
      return qobject_cast<QLabel*>(w) != nullptr;
  }
  // Each enumerator returns inside the switch, so this is left for a value outside the enum. A new
  // Kind needs its own case, or its rows end up here and fail.
  return false;
}

}  // namespace

class Startup : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls this before the other slots, so panel_ is ready for them; a failure here stops
  // the rest from running. RTLD_NOLOAD makes dlopen report a library already in the process
  // without loading it, so a null result means nothing has loaded it so far.
  void initTestCase() {
    // The panel has to be set up without the harness loading the library itself, or the check
    // below would fail whatever the window did.
    panel_ = std::make_unique<Panel>(Panel::StandInState::Untouched);
    // Loaded now, the stand-in would only show that something called the library at start-up.
    QVERIFY2(dlopen(kLibraryFileName, RTLD_NOW | RTLD_NOLOAD) == nullptr, "start-up loaded the library");
  }

  // The expected title is joined from string literals at compile time, so the three build macros
  // must expand to quoted text, the word size included. With 64 bits and x86_64 it has the form
  // "Exemplo - libTavroPos.so.1 - 64 bits - Linux x86_64".
  void windowCaptionAndSize() {
    QWidget& w = panel_->window();
    QCOMPARE(w.objectName(), QStringLiteral("Form1"));
    // This build's library file and word size, as CMake knows them.
    QCOMPARE(w.windowTitle(), QStringLiteral("Exemplo - " TAVROPOS_LIBRARY_SONAME " - " TAVROPOS_BITS
                                             " bits - Linux " TAVROPOS_PROCESSOR));
    // 14535 by 8355 twips is 969 by 557 pixels, with no remainder on either side.
    QCOMPARE(w.size(), QSize(14535 / 15, 8355 / 15));
    QCOMPARE(w.minimumSize(), w.maximumSize());  // the layout is fixed
  }

  // Passes the row number instead of the struct, which would have to be registered as a Qt
  // metatype. The control's name becomes the row name, so a failure says which control is wrong.
  void control_data() {
    QTest::addColumn<int>("row");
    for (size_t i = 0; i < std::size(kControls); ++i) QTest::newRow(kControls[i].name) << int(i);
  }
  void control() {
    QFETCH(int, row);
    const Control& c = kControls[row];
    // findChild searches the whole tree below the window, so controls nested in frames within
    // frames are found from here. The parent comparison below then pins down the level.
    QWidget* w = panel_->window().findChild<QWidget*>(QString::fromLatin1(c.name));
    // Ends the slot when the control is missing; the lines below dereference the pointer.
    QVERIFY(w != nullptr);
    QVERIFY2(isKind(w, c.kind), "wrong kind of control");
    QCOMPARE(w->parentWidget()->objectName(), QString::fromLatin1(c.parent));
    // For Command1, 120, 840, 1455 and 375 twips become a rectangle at 8, 56 that is 97 wide and
    // 25 high, measured inside Frame3.
    QCOMPARE(w->geometry(), QRect(c.left / 15, c.top / 15, c.width / 15, c.height / 15));
    if (c.kind != Kind::List) QCOMPARE(captionOf(w), QString::fromUtf8(c.caption));
    // Command2 and Command8 are the two closing buttons, disabled while there is no connection to
    // close. qstrcmp compares the characters; comparing the pointers with == would not.
    const bool startsDisabled = qstrcmp(c.name, "Command2") == 0 || qstrcmp(c.name, "Command8") == 0;
    // isEnabled() is also false for a child of a disabled frame, so the enabled rows show that
    // their frames are enabled too.
    QCOMPARE(w->isEnabled(), !startsDisabled);
  }

  // Nothing on the window that the table does not name (a list's own text field is part of the list).
  void everyControlIsInTheTable() {
    // The reverse of control(): that slot goes from the table to the window, this one from the
    // window to the table.
    QSet<QString> named;
    for (const Control& c : kControls) named.insert(QString::fromLatin1(c.name));
    int controls = 0;
    for (QWidget* w : panel_->window().findChildren<QWidget*>()) {
      // An editable QComboBox owns a QLineEdit as a child widget. Without this test each list
      // would add a second, unlisted control to the count. The parent cannot be null, since the
      // widgets come from the window's own children.
      const bool partOfList = qobject_cast<QComboBox*>(w->parentWidget()) != nullptr;
      // Picks out the five kinds the table knows. Other widgets, such as the helpers Qt creates
      // inside a list, are skipped and not counted.
      const bool control = qobject_cast<QGroupBox*>(w) || qobject_cast<QPushButton*>(w) || qobject_cast<QLabel*>(w) ||
                           qobject_cast<QComboBox*>(w) || (qobject_cast<QLineEdit*>(w) && !partOfList);
      if (!control) continue;
      ++controls;
      QVERIFY2(named.contains(w->objectName()), qPrintable(w->objectName()));
    }
    // Catches what the name check cannot: two widgets sharing a listed name would both pass above
    // but push the count past the table.
    QCOMPARE(controls, int(std::size(kControls)));
  }

  void list_data() {
    QTest::addColumn<int>("row");
    for (size_t i = 0; i < listStarts().size(); ++i) QTest::newRow(listStarts()[i].name) << int(i);
  }
  void list() {
    QFETCH(int, row);
    const ListStart& l = listStarts()[size_t(row)];
    auto* list = panel_->control<QComboBox>(l.name);
    QStringList entries;
    // Reads the entries by index, which leaves the current entry and the shown text alone for the
    // comparison that follows.
    for (int i = 0; i < list->count(); ++i) entries << list->itemText(i);
    QCOMPARE(entries, l.entries);
    // For an editable list currentText() is the content of its text field, so this checks what the
    // user sees and what a button press would read, not merely which entry is selected.
    QCOMPARE(list->currentText(), QString::fromLatin1(l.shown));
    QVERIFY(list->isEditable());
    QCOMPARE(list->insertPolicy(), QComboBox::NoInsert);  // typed texts never become entries
  }

  // Boxes without a row in kTextLimits are not checked here. The ComandoTx limit allows four
  // characters per value, room for three digits and a comma as in "255,".
  void textLimits() {
    for (const auto& [name, limit] : kTextLimits) QCOMPARE(panel_->control<QLineEdit>(name)->maxLength(), limit);
  }

  // Command9 is a button that displays the connection state inside the status frame, so before any
  // port or socket is opened it must say so.
  void indicator() { QCOMPARE(panel_->control<QPushButton>("Command9")->text(), QStringLiteral("Desconectado")); }

  // Last: everything above ran without a call into the library.
  void noLibraryCallAtStartUp() { QVERIFY(dlopen(kLibraryFileName, RTLD_NOW | RTLD_NOLOAD) == nullptr); }

  // Grabbing waits until the window system has exposed the window; a timeout fails the test
  // instead of saving a picture of a window that never appeared.
  void screenshot() {
    QWidget& w = panel_->window();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QImage image = w.grab().toImage();
    // The image is measured in device pixels and the window in logical ones. At a ratio of 2 the
    // image is 1938 by 1114, which divides back to 969 by 557.
    QCOMPARE(image.size() / image.devicePixelRatio(), w.size());
    // save() picks the format from the file name's ending and returns false when it cannot write,
    // which fails the test.
    QVERIFY(image.save(QStringLiteral(TAVROPOS_SCREENSHOT)));
  }

 private:
  // Created in initTestCase, not in a constructor, so that a failure is reported as a test result.
  // It is released with the test object, which QTEST_MAIN destroys before the application object
  // that widgets depend on.
  std::unique_ptr<Panel> panel_;
};

QTEST_MAIN(Startup)
#include "tst_startup.moc"
