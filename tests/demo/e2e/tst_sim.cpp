// SPDX-License-Identifier: MIT
// End to end: the panel, the real library and the virtual printer. The panel connects over TCP on a loopback
// address and over the printer's pseudo-terminal typed into the port list, prints the sample receipt, and the
// rendered paper is read back with two independent decoders.
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "PanelHarness.h"
#include "ReceiptBytes.h"
#include "SymbolReader.h"

using namespace tavropos::demo;
using namespace tavropos::demo::test;

namespace {

constexpr char kAddress[] = "127.0.0.62";

// tavropos-sim, headless, with its own paper folder; it reports its endpoints and every finished receipt on stdout.
class Printer {
 public:
  bool start() {
    process_.setProgram(QStringLiteral(TAVROPOS_SIM));
    process_.setArguments({QStringLiteral("--headless"), QStringLiteral("--out"), paper_.path(),
                           QStringLiteral("--listen"), QStringLiteral("%1:9100").arg(QLatin1String(kAddress))});
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start();
    return waitForLine(QRegularExpression(QStringLiteral("^tavropos-sim: ready$"))).has_value();
  }
  ~Printer() {
    process_.terminate();
    if (!process_.waitForFinished(5000)) process_.kill();
    process_.waitForFinished();
  }

  // The pseudo-terminal the printer reported, e.g. /dev/pts/3.
  QString serialPort() const { return serialPort_; }

  // The next receipt the printer finished, as rendered.
  QImage nextReceipt(QString* transcript = nullptr) {
    const auto line =
        waitForLine(QRegularExpression(QStringLiteral("^tavropos-sim: receipt \\d+ written to (\\S+\\.png)")));
    if (!line) return {};
    if (transcript != nullptr) {
      QFile text(QString(*line).replace(QRegularExpression(QStringLiteral("\\.png$")), QStringLiteral(".txt")));
      if (text.open(QIODevice::ReadOnly)) *transcript = QString::fromUtf8(text.readAll());
    }
    return QImage(*line);
  }

 private:
  // Waits, within a bound, for a line matching `pattern`; gives its first capture (or the whole line).
  std::optional<QString> waitForLine(const QRegularExpression& pattern) {
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
      while (process_.canReadLine()) {
        const QString line = QString::fromUtf8(process_.readLine()).trimmed();
        const QRegularExpressionMatch serial =
            QRegularExpression(QStringLiteral("^tavropos-sim: serial port (\\S+)")).match(line);
        if (serial.hasMatch()) serialPort_ = serial.captured(1);
        const QRegularExpressionMatch m = pattern.match(line);
        if (m.hasMatch()) return m.lastCapturedIndex() >= 1 ? m.captured(1) : line;
      }
      if (process_.state() == QProcess::NotRunning) return std::nullopt;
      process_.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
    }
    return std::nullopt;
  }

  QTemporaryDir paper_;
  QProcess process_;
  QString serialPort_;
};

void checkSymbols(const QImage& receipt) {
  QVERIFY2(!receipt.isNull(), "no receipt came out of the printer");
  const std::vector<Symbol> expected{{"CODE-128", kAccessKey}, {"QR-Code", kConsultationAddress}};
  const std::vector<Symbol> zxing = readWithZxing(receipt);
  QVERIFY2(zxing == expected, zxing.empty() ? "zxing-cpp read nothing" : zxing.front().text.c_str());
  const std::vector<Symbol> zbar = readWithZbar(receipt);
  QVERIFY2(zbar == expected, zbar.empty() ? "zbar read nothing" : zbar.front().text.c_str());
}

// One button of the panel, then the cut: what its own receipt shows.
struct ButtonPrint {
  const char* button;
  const char* transcriptLine;  // UTF-8, a line the receipt's transcript holds, or nullptr
  Symbol symbol;               // the one symbol on the receipt, or none
  bool zbarReadsIt;
};

const std::vector<ButtonPrint>& buttonPrints() {
  static const std::vector<ButtonPrint> table{
      {"btImprimeTexto", "Teste de Impressão. Comando imprimeTx", {}, false},
      {"btTextoLF", "Teste de Impressão. Comando imprimeTx", {}, false},
      {"btTextoInvertido", "Teste de Impressão. Comando imprimeTx", {}, false},
      {"btImp180", "Teste de Impressão. Comando imprimeTx", {}, false},
      {"btTxFormatado", "Teste de Impressão. Comando imprimeTx", {}, false},
      {"Command16", nullptr, {"EAN-13", "1234567890128"}, true},
      {"Command10", nullptr, {"CODE-128", kAccessKey}, true},
      {"btImpQR_M1", nullptr, {"QR-Code", kConsultationAddress}, true},
      {"btImpQR_M2", nullptr, {"QR-Code", kConsultationAddress}, true},
      {"btImpPDF", nullptr, {"PDF417", "1234567890ABC"}, false},
      {"btImpDMX", nullptr, {"DataMatrix", kConsultationAddress}, false},
      {"Command13", "[logo 1 1x1]", {}, false},
  };
  return table;
}

}  // namespace

class VirtualPrinter : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    if (!QFileInfo::exists(QStringLiteral(TAVROPOS_SIM)))
      QSKIP("the virtual printer tavropos-sim is not built yet (" TAVROPOS_SIM ")");
    printer_ = std::make_unique<Printer>();
    QVERIFY2(printer_->start(), "tavropos-sim did not start");
    QVERIFY(!printer_->serialPort().isEmpty());
  }
  void cleanupTestCase() { printer_.reset(); }

  void sampleReceiptOverTcp() {
    Panel panel(Panel::StandInState::Untouched);
    panel.type("txbIP", QString::fromLatin1(kAddress));
    panel.press("Command7");
    QCOMPARE(panel.control<QPushButton>("Command9")->text(), QStringLiteral("Conectado"));
    panel.press("btExCupom");
    QString transcript;
    const QImage receipt = printer_->nextReceipt(&transcript);
    checkSymbols(receipt);
    QVERIFY(receipt.save(QStringLiteral(TAVROPOS_RECEIPT_COPY)));  // for a person to look at
    // The accents left the panel as Windows-1252 and came back as the printer's characters.
    QVERIFY2(transcript.contains(QString::fromUtf8("Inscrição Estadual")), qPrintable(transcript));
    QVERIFY2(transcript.contains(QString::fromUtf8("N° 170")), qPrintable(transcript));

    panel.press("Command5");
    QCOMPARE(panel.messages, (std::vector<Shown>{{MessageIcon::None, QStringLiteral("Impressora ONLINE.")}}));
    panel.press("Command6");
    QCOMPARE(panel.messages.back(), (Shown{MessageIcon::None, QStringLiteral("Gaveta Fechada.")}));
    panel.press("Command8");
    QCOMPARE(panel.control<QPushButton>("Command9")->text(), QStringLiteral("Desconectado"));
  }

  // Every print button of the panel, with its starting selections, comes out on paper.
  void everyPrintButton_data() {
    QTest::addColumn<int>("row");
    for (size_t i = 0; i < buttonPrints().size(); ++i) QTest::newRow(buttonPrints()[i].button) << int(i);
  }
  void everyPrintButton() {
    QFETCH(int, row);
    const ButtonPrint& b = buttonPrints()[size_t(row)];
    Panel panel(Panel::StandInState::Untouched);
    panel.type("txbIP", QString::fromLatin1(kAddress));
    panel.type("txbAvancoLinha", QStringLiteral("2"));
    panel.press("Command7");
    panel.press(b.button);
    panel.press("Command3");
    panel.press("Command8");
    QVERIFY(panel.messages.empty());
    QString transcript;
    const QImage receipt = printer_->nextReceipt(&transcript);
    QVERIFY2(!receipt.isNull(), "no receipt came out of the printer");
    QVERIFY2(!transcript.contains(QLatin1String("[diagnostic]")), qPrintable(transcript));
    if (b.transcriptLine != nullptr)
      QVERIFY2(transcript.split(u'\n').contains(QString::fromUtf8(b.transcriptLine)), qPrintable(transcript));
    const std::vector<Symbol> expected = b.symbol.format.empty() ? std::vector<Symbol>{} : std::vector{b.symbol};
    const std::vector<Symbol> zxing = readWithZxing(receipt);
    QVERIFY2(zxing == expected, zxing.empty() ? "zxing-cpp read nothing" : zxing.front().text.c_str());
    if (b.zbarReadsIt) {
      const std::vector<Symbol> zbar = readWithZbar(receipt);
      QVERIFY2(zbar == expected, zbar.empty() ? "zbar read nothing" : zbar.front().text.c_str());
    }
  }

  void sampleReceiptOverSerial() {
    Panel panel(Panel::StandInState::Untouched);
    panel.type("cbSerial", printer_->serialPort());
    panel.press("Command1");
    QCOMPARE(panel.messages,
             (std::vector<Shown>{{MessageIcon::Information,
                                  QStringLiteral("Porta %1 aberta com sucesso.").arg(printer_->serialPort())}}));
    panel.press("btExCupom");
    checkSymbols(printer_->nextReceipt());
    panel.press("Command2");
    QCOMPARE(
        panel.messages.back(),
        (Shown{MessageIcon::Information, QStringLiteral("Porta %1 fechada com sucesso.").arg(printer_->serialPort())}));
  }

 private:
  std::unique_ptr<Printer> printer_;
};

QTEST_MAIN(VirtualPrinter)
#include "tst_sim.moc"
