// SPDX-License-Identifier: MIT
// The panel with the real library, over a loopback TCP listener and over a pseudo-terminal typed into the port
// list: the binding finds the library beside the program, the connection panel opens and closes both
// transports, and "Exemplo Cupom" puts its seven frames on the wire byte for byte.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <cstdlib>

#include "LibraryBinding.h"
#include "PanelHarness.h"
#include "ReceiptBytes.h"

using namespace tavropos::demo;
using namespace tavropos::demo::test;

namespace {

// The printer's side of a serial cable: the master of a pseudo-terminal.
class PseudoTerminal {
 public:
  // Opens the master side and unlocks the slave, whose device name becomes the port the panel is
  // told to open.
  PseudoTerminal() {
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process. The
    // slave cannot be opened by name until grantpt and unlockpt have both succeeded.
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) qFatal("no pseudo-terminal");
    // ptsname returns a static buffer, so the name is copied at once.
    port_ = QString::fromLocal8Bit(ptsname(master_));
  }
  ~PseudoTerminal() { ::close(master_); }
  const QString& port() const { return port_; }

  // Reads until `size` bytes came or nothing more arrives for a while.
  QByteArray read(qsizetype size) {
    QByteArray bytes;
    // The 5000 ms limit starts again at each poll, so it bounds the silence between chunks, not
    // the whole transfer. The last read may bring more than `size` bytes, and the surplus is kept
    // so that a comparison sees it.
    while (bytes.size() < size) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 5000) <= 0) break;
      char buffer[4096];
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      bytes.append(buffer, n);
    }
    return bytes;
  }

 private:
  int master_ = -1;
  QString port_;
};

// The index stops at the first unequal byte or at the end of the shorter array: 3 matching bytes
// out of 5 expected give position 3 and an empty "got" excerpt.
QString firstDifference(const QByteArray& got, const QByteArray& expected) {
  qsizetype i = 0;
  while (i < got.size() && i < expected.size() && got[i] == expected[i]) ++i;
  return QStringLiteral("%1 bytes, expected %2; first difference at %3: got %4, expected %5")
      .arg(got.size())
      .arg(expected.size())
      .arg(i)
      .arg(QString::fromLatin1(got.mid(i, 16).toHex(' ')), QString::fromLatin1(expected.mid(i, 16).toHex(' ')));
}

}  // namespace

class RealLibrary : public QObject {
  Q_OBJECT

 private slots:
  void receiptOverTcp() {
    QTcpServer printer;
    // The listener has to be up before Command7 is pressed, because that press makes the
    // connection.
    QVERIFY2(printer.listen(QHostAddress(QStringLiteral("127.0.0.61")), 9100), qPrintable(printer.errorString()));
    Panel panel(Panel::StandInState::Untouched);
    panel.type("txbIP", QStringLiteral("127.0.0.61"));
    panel.press("Command7");
    QCOMPARE(panel.control<QPushButton>("Command9")->text(), QStringLiteral("Conectado"));
    QVERIFY(panel.control<QPushButton>("Command8")->isEnabled());
    // The system completes the handshake for a listening socket by itself, so the panel can
    // already show "Conectado" before the server object takes up the connection here.
    QVERIFY(printer.waitForNewConnection(5000));
    QTcpSocket* link = printer.nextPendingConnection();

    panel.press("btExCupom");
    // Closing before reading gives the loop below an end of stream to stop at; bytes sent before
    // the close can still be read.
    panel.press("Command8");
    QCOMPARE(panel.control<QPushButton>("Command9")->text(), QStringLiteral("Desconectado"));

    QByteArray wire;
    while (link->state() == QAbstractSocket::ConnectedState && link->waitForReadyRead(5000)) wire += link->readAll();
    // Picks up what was still buffered when the state changed and the loop ended.
    wire += link->readAll();
    const QByteArray expected = sampleReceiptWire();
    QVERIFY2(wire == expected, qPrintable(firstDifference(wire, expected)));
    QVERIFY(panel.messages.empty());
  }

  void receiptOverSerial() {
    // Declared before the panel, so it is destroyed after it and the port outlives its user.
    PseudoTerminal cable;
    Panel panel(Panel::StandInState::Untouched);
    panel.type("cbSerial", cable.port());
    panel.press("Command1");
    QCOMPARE(panel.messages, (std::vector<Shown>{{MessageIcon::Information,
                                                  QStringLiteral("Porta %1 aberta com sucesso.").arg(cable.port())}}));
    QCOMPARE(panel.control<QPushButton>("Command9")->text(), QStringLiteral("Conectado"));

    panel.press("btExCupom");
    const QByteArray expected = sampleReceiptWire();
    // The port is still open and gives no end of stream, so the read asks for the exact length.
    // Short output runs into the poll limit and is reported by firstDifference.
    const QByteArray wire = cable.read(expected.size());
    QVERIFY2(wire == expected, qPrintable(firstDifference(wire, expected)));

    panel.press("Command2");
    QCOMPARE(panel.messages.back(),
             (Shown{MessageIcon::Information, QStringLiteral("Porta %1 fechada com sucesso.").arg(cable.port())}));
    QCOMPARE(panel.control<QPushButton>("Command9")->text(), QStringLiteral("Desconectado"));
  }

  void serialPortThatDoesNotExist() {
    Panel panel(Panel::StandInState::Untouched);
    panel.type("cbSerial", QStringLiteral("/dev/tavropos-no-such-port"));
    panel.press("Command1");
    QCOMPARE(panel.messages,
             (std::vector<Shown>{{MessageIcon::Error, QString::fromUtf8("Não foi possível abrir a porta "
                                                                        "/dev/tavropos-no-such-port")}}));
    QCOMPARE(panel.control<QPushButton>("Command9")->text(), QStringLiteral("Desconectado"));
  }

  // Every export the panel declares is there under its exact name.
  void everyDeclaredExportIsInTheLibrary() {
    // A binding failure ends the whole run through qFatal, with the binding's message as the
    // reason.
    LibraryBinding binding(kLibraryFileName, [](const QString& message) { qFatal("%s", qPrintable(message)); });
    for (size_t e = 0; e < size_t(Export::Count); ++e)
      QVERIFY2(binding.entry(Export(e)) != nullptr, kExportNames[e].data());
  }

  void strLenThroughTheRealLibrary() {
    Panel panel(Panel::StandInState::Untouched);
    // The starting text has 37 characters and is counted in Windows-1252, where "ã" is one byte;
    // in UTF-8 the result would be 38.
    panel.press("Command22");
    QCOMPARE(panel.messages, (std::vector<Shown>{{MessageIcon::None, QStringLiteral("37")}}));
  }
};

QTEST_MAIN(RealLibrary)
#include "tst_real_library.moc"
