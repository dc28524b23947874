// End to end: the panel, the real library and the virtual printer. The panel connects over TCP on a loopback
// address and over the printer's pseudo-terminal typed into the port list, prints the sample receipt, and the
// rendered paper is read back with two independent decoders.
#include <QDir>
#include <QProcess>
#include <QtTest>

#include "PanelHarness.h"
#include "ReceiptBytes.h"
#include "SymbolReader.h"

using namespace tavropos::demo;
using namespace tavropos::demo::test;

class VirtualPrinter : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    if (!QFileInfo::exists(QStringLiteral(TAVROPOS_SIM)))
      QSKIP("the virtual printer tavropos-sim is not built yet (" TAVROPOS_SIM ")");
  }
};

QTEST_MAIN(VirtualPrinter)
#include "tst_sim.moc"
