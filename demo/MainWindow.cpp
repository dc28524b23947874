// SPDX-License-Identifier: MIT
#include "MainWindow.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QCoreApplication>
#include <QStringList>
#include <array>
#include <climits>
#include <span>
#include <string_view>
#include <utility>
#include <variant>

#include "CodePanels.h"
#include "ConnectionPanel.h"
#include "DevicePanel.h"
#include "SampleReceipt.h"
#include "TextPanel.h"
#include "ui_MainWindow.h"

#ifndef TAVROPOS_PLATFORM_TAG
#define TAVROPOS_PLATFORM_TAG "unknown"
#endif

namespace tavropos::demo {
namespace {

constexpr int kLayoutFontPixels = 10;

// Entries of a list: named ones, or the decimal numbers "first" to "last".
struct NumberEntries {
  int first;
  int last;
};
using Names = std::span<const std::string_view>;
using Entries = std::variant<Names, NumberEntries>;

struct ListFill {
  QComboBox* Ui::Form1::*list;
  Entries entries;
  int defaultPosition;
};

constexpr std::string_view kAlignmentEntries[]{"Esquerda", "Centro", "Direita"};
constexpr std::string_view kModelEntries[]{"KR4-A", "KR4-B", "KR4-C", "KR4-D", "KR2-A", "KR5",  "KM5",
                                           "KR3-B", "KR1-B", "KR1-A", "KR7-C", "KR6-C", "KR0-C"};
constexpr std::string_view kLogoSizeEntries[]{"Normal", "2x Largura", "2x Altura", "2x Alt/Larg"};
constexpr std::string_view kSymbologyEntries[]{"UPC-A",  "UPC-E",  "EAN-8",  "EAN-13",  "CODABAR",
                                               "CODE39", "CODE93", "ITF-25", "CODE128", "EAN128"};
constexpr std::string_view kHumanReadableEntries[]{"0-NAO", "1-ACIMA", "2-ABAIXO", "3-AMBOS"};
constexpr std::string_view kFontEntries[]{"Fonte A", "Fonte B"};
constexpr std::string_view kBoldEntries[]{"Nao", "Sim"};
constexpr std::string_view kPrintModeEntries[]{"1-Fonte-B",      "2-Fonte-A",        "3-Largura Dupla",
                                               "4-Altura Dupla", "5-Alt/Larg Dupla", "6-Sublinhado"};
constexpr std::string_view kQrLevelEntries[]{"L-7%", "M-15%", "Q-25%", "H-30%"};

#if defined(_WIN32)
constexpr std::string_view kSerialPortEntries[]{"COM1", "COM2", "COM3", "COM4", "COM5",
                                                "COM6", "COM7", "COM8", "COM9", "COM10"};
constexpr int kDefaultSerialPort = 3;  // COM4
#else
constexpr std::string_view kSerialPortEntries[]{"/dev/ttyS0",   "/dev/ttyS1",   "/dev/ttyS2",   "/dev/ttyS3",
                                                "/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyUSB2", "/dev/ttyUSB3",
                                                "/dev/ttyACM0", "/dev/ttyACM1"};
constexpr int kDefaultSerialPort = 4;  // /dev/ttyUSB0
#endif

// Start-up fills the lists in this order, each with its entries, then selects its default position.
const std::array<ListFill, 27> kListFills{{
    {&Ui::Form1::cbSerial, Names(kSerialPortEntries), kDefaultSerialPort},
    {&Ui::Form1::cbModImp, Names(kModelEntries), 3},
    {&Ui::Form1::cbNLogo, NumberEntries{1, 5}, 0},
    {&Ui::Form1::cbPosicao, Names(kAlignmentEntries), 1},
    {&Ui::Form1::cbTam, Names(kLogoSizeEntries), 0},
    {&Ui::Form1::cbPosCodBarras, Names(kAlignmentEntries), 1},
    {&Ui::Form1::cbModCod, Names(kSymbologyEntries), 3},
    {&Ui::Form1::cbAltCod, NumberEntries{0, 2}, 2},
    {&Ui::Form1::cblargCod, NumberEntries{0, 3}, 2},
    {&Ui::Form1::cbLehumana, Names(kHumanReadableEntries), 2},
    {&Ui::Form1::cbPosTexto, Names(kAlignmentEntries), 0},
    {&Ui::Form1::cbFonte, Names(kFontEntries), 0},
    {&Ui::Form1::cbEspLinha, NumberEntries{0, 6}, 0},
    {&Ui::Form1::cbNegrito, Names(kBoldEntries), 0},
    {&Ui::Form1::cbTxFormatado, Names(kPrintModeEntries), 0},
    {&Ui::Form1::cbPosQR, Names(kAlignmentEntries), 1},
    {&Ui::Form1::cbModQR, NumberEntries{1, 2}, 1},
    {&Ui::Form1::cbTamQR, NumberEntries{1, 7}, 3},
    {&Ui::Form1::cbNCQR, Names(kQrLevelEntries), 0},
    {&Ui::Form1::cbPosPDF, Names(kAlignmentEntries), 1},
    {&Ui::Form1::cbNCarLinha, NumberEntries{1, 30}, 10},
    {&Ui::Form1::cbXYPDF, NumberEntries{1, 6}, 5},
    {&Ui::Form1::cbNCPDF, NumberEntries{0, 8}, 5},
    {&Ui::Form1::cbPosDMX, Names(kAlignmentEntries), 1},
    {&Ui::Form1::cbAltDMX, NumberEntries{0, 4}, 0},
    {&Ui::Form1::cbLargDMX, NumberEntries{0, 4}, 0},
    {&Ui::Form1::cbTamDMX, NumberEntries{1, 7}, 5},
}};

// The longest text each box may hold: what the library accepts in the frame of the export it feeds (its published
// limits), so a typed text is never refused for its length.
struct TextLimit {
  QLineEdit* Ui::Form1::*box;
  int maxLength;
};

const std::array<TextLimit, 8> kTextLimits{{
    {&Ui::Form1::txbImpTexto, TAVROPOS_TEXT_MAX},            // what all five text exports take
    {&Ui::Form1::txbCodigo, TAVROPOS_BARCODE_MAX},           // _ImprimeCodigoBarras
    {&Ui::Form1::txbCod128C, 200},                           // the decimal list of _ImprimeCode128C
    {&Ui::Form1::txbComandoTx, TAVROPOS_COMANDOTX_MAX * 4},  // each command byte up to three digits and a comma
    {&Ui::Form1::txbQRCode, TAVROPOS_QRCODE_MAX},            // what both QR exports take
    {&Ui::Form1::txbPDF, TAVROPOS_CODE2D_M2_MAX},            // _ImprimePDF417_M2
    {&Ui::Form1::txbDMX, TAVROPOS_CODE2D_M2_MAX},            // _ImprimeDataMatrix_M2
    {&Ui::Form1::txbIP, 21},  // a dotted IPv4 address with its port, 255.255.255.255:65535
}};

QStringList entryTexts(const Entries& entries) {
  QStringList texts;
  if (const Names* named = std::get_if<Names>(&entries)) {
    for (std::string_view text : *named) texts << QString::fromLatin1(text.data(), qsizetype(text.size()));
  } else {
    const auto& range = std::get<NumberEntries>(entries);
    for (int n = range.first; n <= range.last; ++n) texts << QString::number(n);
  }
  return texts;
}

}  // namespace

QString windowCaption(std::string_view libraryFile, int bits, std::string_view platform) {
  return QStringLiteral("Exemplo - %1 - %2 bits - %3")
      .arg(QString::fromLatin1(libraryFile.data(), qsizetype(libraryFile.size())))
      .arg(bits)
      .arg(QString::fromLatin1(platform.data(), qsizetype(platform.size())));
}

QString windowCaption() {
  return windowCaption(kLibraryFileName, int(sizeof(void*) * CHAR_BIT), TAVROPOS_PLATFORM_TAG);
}

MainWindow::MainWindow(MessageSink messages, std::string libraryFileName, const PortSearch& ports)
    : ui_(std::make_unique<Ui::Form1>()),
      messages_(messages ? std::move(messages) : modalMessageBox(this)),
      binding_(std::move(libraryFileName), [this](const QString& message) { messages_(MessageIcon::Error, message); }),
      library_(binding_) {
  ui_->setupUi(this);
  setWindowTitle(windowCaption());
  setFixedSize(size());
  fitFontToLayout();

  const Ui::Form1& u = *ui_;
  connection_ = std::make_unique<ConnectionPanel>(
      ConnectionControls{u.cbModImp, u.cbSerial, u.txbIP, u.Command1, u.Command2, u.Command7, u.Command8, u.Command9},
      library_, messages_);
  text_ = std::make_unique<TextPanel>(TextControls{u.txbImpTexto, u.cbFonte, u.cbPosTexto, u.cbEspLinha, u.cbNegrito,
                                                   u.cbTxFormatado, u.txbAvancoLinha},
                                      library_, messages_);
  device_ = std::make_unique<DevicePanel>(DeviceControls{u.cbNLogo, u.cbPosicao, u.cbTam, u.txbComandoTx}, library_,
                                          messages_);
  codes_ = std::make_unique<CodePanels>(
      CodeControls{u.txbCodigo,  u.cbPosCodBarras, u.cbModCod, u.cbAltCod, u.cblargCod, u.cbLehumana,
                   u.txbCod128C, u.cbPosQR,        u.cbModQR,  u.cbTamQR,  u.cbNCQR,    u.txbQRCode,
                   u.cbPosPDF,   u.cbNCarLinha,    u.cbXYPDF,  u.cbNCPDF,  u.txbPDF,    u.cbPosDMX,
                   u.cbAltDMX,   u.cbLargDMX,      u.cbTamDMX, u.txbDMX},
      library_);
  receipt_ = std::make_unique<SampleReceipt>(ReceiptControls{u.txbCod128C, u.txbQRCode}, library_);

  // Start-up: no library call here; the library is loaded by the first button that needs it.
  fillLists(ports);
  matchListsCaseSensitively();
  limitTexts();
  showTextsFromTheStart();
  connection_->show(ConnectionPanel::State::NoConnection);
  connectButtons();
}

MainWindow::~MainWindow() = default;

void MainWindow::fitFontToLayout() {
  // The places and sizes are fixed and tight, laid out for a small sans-serif face: keep the toolkit's own
  // family but at the size the layout was drawn for, so every caption fits its control.
  QFont small = font();
  small.setPixelSize(kLayoutFontPixels);
  setFont(small);
}

void MainWindow::showTextsFromTheStart() {
  // A text longer than its box shows its beginning, as typed, not its end.
  for (QLineEdit* box : findChildren<QLineEdit*>()) box->setCursorPosition(0);
}

void MainWindow::fillLists(const PortSearch& ports) {
  for (const ListFill& fill : kListFills) {
    QComboBox* list = (*ui_).*fill.list;
    const QStringList fixed = entryTexts(fill.entries);
    const QStringList present = list == ui_->cbSerial ? presentPorts(ports) : QStringList();
    if (present.isEmpty()) {
      list->addItems(fixed);
      list->setCurrentIndex(fill.defaultPosition);
    } else {
      // The ports present come first, and the first of them is shown: the one the operator most likely wants.
      list->addItems(portEntries(present, fixed));
      list->setCurrentIndex(0);
    }
  }
  // A path longer than the list's text field shows whole in the drop-down and in the tool tip.
  QComboBox* serial = ui_->cbSerial;
  serial->view()->setMinimumWidth(serial->view()->sizeHintForColumn(0) + serial->view()->frameWidth() * 2);
  auto showWhole = [serial](const QString& text) { serial->setToolTip(text); };
  showWhole(serial->currentText());
  connect(serial, &QComboBox::currentTextChanged, this, showWhole);
}

void MainWindow::matchListsCaseSensitively() {
  // A list's text counts only as typed: its own completer would otherwise take "kr3-b" for the entry "KR3-B"
  // when the operator leaves the list, and the call would carry that entry's code.
  for (QComboBox* list : findChildren<QComboBox*>()) list->completer()->setCaseSensitivity(Qt::CaseSensitive);
}

void MainWindow::limitTexts() {
  for (const TextLimit& limit : kTextLimits) ((*ui_).*limit.box)->setMaxLength(limit.maxLength);
}

void MainWindow::connectButtons() {
  const Ui::Form1& u = *ui_;
  auto on = [this](QPushButton* button, auto handler) { connect(button, &QPushButton::clicked, this, handler); };

  on(u.Command1, [this] { connection_->abrePortaSerial(); });
  on(u.Command2, [this] { connection_->fechaPortaSerial(); });
  on(u.Command7, [this] { connection_->abreSocket(); });
  on(u.Command8, [this] { connection_->fechaSocket(); });
  // Command9 is the connection indicator: pressing it does nothing.

  on(u.btImprimeTexto, [this] { text_->imprimeTexto(); });
  on(u.btTextoLF, [this] { text_->textoLF(); });
  on(u.btTextoInvertido, [this] { text_->textoInvertido(); });
  on(u.btImp180, [this] { text_->imprime180(); });
  on(u.btTxFormatado, [this] { text_->txFormatado(); });
  on(u.Command22, [this] { text_->strLen(); });
  on(u.btExCupom, [this] { receipt_->print(); });

  on(u.Command3, [this] { device_->acionaGuilhotina(); });
  on(u.Command4, [this] { device_->abreGaveta(); });
  on(u.Command5, [this] { device_->leStatus(); });
  on(u.Command6, [this] { device_->leStatusGaveta(); });
  on(u.Command15, [this] { device_->autoteste(); });
  on(u.Command13, [this] { device_->imprimeLogo(); });
  on(u.Command17, [this] { device_->comandoTx(); });

  on(u.Command16, [this] { codes_->imprimeCodigoBarras(); });
  on(u.Command10, [this] { codes_->imprimeCode128C(); });
  on(u.btImpQR_M1, [this] { codes_->imprimeQrM1(); });
  on(u.btImpQR_M2, [this] { codes_->imprimeQrM2(); });
  on(u.btImpPDF, [this] { codes_->imprimePdf417(); });
  on(u.btImpDMX, [this] { codes_->imprimeDataMatrix(); });

  // Sair ends the program at once; an open connection is left to the operating system.
  on(u.Command25, [] { QCoreApplication::quit(); });
}

}  // namespace tavropos::demo
