// SPDX-License-Identifier: MIT
// The port list: the serial and printer-class devices present when the window opens, in front of the fixed
// entries, found in a device folder made for the test with stand-in entries, and the virtual printer's link.
#include <QAbstractItemView>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "DevicePorts.h"
#include "PanelHarness.h"

using namespace tavropos::demo;
using namespace tavropos::demo::test;

namespace {

// Checks which device names presentPorts picks from a folder, how portEntries joins them with a
// fixed list, and how cbSerial shows the outcome. Each folder test fills a temporary DeviceFolder
// with plain files, passes its path with or without a link path, and compares whole ordered lists.
// The entries here are those the window must append, in this order; the fifth, /dev/ttyUSB0, is
// the one shown when no port is found.
const QStringList kFixedEntries{"/dev/ttyS0",   "/dev/ttyS1",   "/dev/ttyS2",   "/dev/ttyS3",   "/dev/ttyUSB0",
                                "/dev/ttyUSB1", "/dev/ttyUSB2", "/dev/ttyUSB3", "/dev/ttyACM0", "/dev/ttyACM1"};

// A device folder holding the given entries (files; the search goes by name).
class DeviceFolder {
 public:
  // qFatal ends the program, since a constructor has no test result to return and every later
  // check would rest on a missing folder.
  explicit DeviceFolder(const QStringList& entries) {
    if (!dir_.isValid()) qFatal("no temporary folder");
    for (const QString& entry : entries) add(entry);
  }
  void add(const QString& entry) const {
    const QString path = dir_.filePath(entry);
    // An entry such as "usb/lp0" needs its subfolder first, because opening a file for writing
    // does not create folders. mkpath also succeeds if the folder is already there.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) qFatal("cannot make %s", qPrintable(path));
  }
  QString path() const { return dir_.path(); }
  QString path(const QString& entry) const { return dir_.filePath(entry); }
  QStringList paths(const QStringList& entries) const {
    QStringList all;
    for (const QString& e : entries) all << path(e);
    return all;
  }

 private:
  // Deletes the folder and its contents when destroyed, so a DeviceFolder must outlive every use
  // of its paths.
  QTemporaryDir dir_;
};

}  // namespace

class Ports : public QObject {
  Q_OBJECT

 private slots:
  // Entries are given out of order, so the expected order cannot come from the order of creation.
  // Numbers sort by value: ttyUSB10 follows ttyUSB2, though plain text order would put it first.
  // In the last row ttyACM3 shows that the search ran and did not just return nothing.
  void found_data() {
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("found");  // in the list's order
    QTest::newRow("none") << QStringList{} << QStringList{};
    QTest::newRow("one USB adapter") << QStringList{"ttyUSB0"} << QStringList{"ttyUSB0"};
    QTest::newRow("kinds in order, numbers in order")
        << QStringList{"usb/lp1", "ttyACM0", "ttyUSB10", "usb/lp0", "ttyUSB2", "ttyUSB0"}
        << QStringList{"ttyUSB0", "ttyUSB2", "ttyUSB10", "ttyACM0", "usb/lp0", "usb/lp1"};
    QTest::newRow("other devices and look-alikes left out")
        << QStringList{"ttyS0", "tty1",   "ttyUSB",   "ttyUSBx",  "ttyUSB0.lock", "xttyUSB0", "ttyusb0",
                       "lp0",   "usb/lp", "usb/lpx1", "usb/hid0", "usbmon0",      "ttyACM3"}
        << QStringList{"ttyACM3"};
  }
  void found() {
    QFETCH(QStringList, entries);
    QFETCH(QStringList, found);
    const DeviceFolder folder(entries);
    QCOMPARE(presentPorts({folder.path(), {}}), folder.paths(found));
  }

  void virtualPrinterLinkComesFirst() {
    const DeviceFolder folder({"ttyUSB0", "pts/4"});
    const QString link = folder.path(QStringLiteral("ttyTavroPos"));
    // The first argument is the target and the second the link to create. The target pts/4 exists
    // but must not be listed itself.
    QVERIFY(QFile::link(folder.path(QStringLiteral("pts/4")), link));
    QCOMPARE(presentPorts({folder.path(), link}), (QStringList{link, folder.path(QStringLiteral("ttyUSB0"))}));
    // Only the link, no device folder.
    QCOMPARE(presentPorts({{}, link}), QStringList{link});
  }

  void stoppedVirtualPrinterLeavesNoEntry() {
    const DeviceFolder folder({"ttyACM0"});
    const QString link = folder.path(QStringLiteral("ttyTavroPos"));
    // A symbolic link can be created without its target, so this succeeds and the test reaches the
    // check for a dangling link. The last comparison covers a link path that does not exist at
    // all.
    QVERIFY(QFile::link(folder.path(QStringLiteral("pts/gone")), link));  // leads nowhere
    QCOMPARE(presentPorts({folder.path(), link}), QStringList{folder.path(QStringLiteral("ttyACM0"))});
    QCOMPARE(presentPorts({folder.path(), folder.path(QStringLiteral("never-made"))}),
             QStringList{folder.path(QStringLiteral("ttyACM0"))});
  }

  // Present ports keep their order and a fixed entry already among them is dropped. In the second
  // check /dev/ttyUSB0 stays first and is not repeated after /dev/ttyS0.
  void entriesKeepTheFixedOnesOnce() {
    QCOMPARE(portEntries({}, {"a", "b"}), (QStringList{"a", "b"}));
    QCOMPARE(portEntries({"/dev/ttyUSB0", "/dev/usb/lp0"}, {"/dev/ttyS0", "/dev/ttyUSB0", "/dev/ttyUSB1"}),
             (QStringList{"/dev/ttyUSB0", "/dev/usb/lp0", "/dev/ttyS0", "/dev/ttyUSB1"}));
  }

  // The window: present ports in front and the first of them shown, so AbrePortaSerial opens it untyped.
  void windowListsThePresentPorts() {
    const DeviceFolder folder({"usb/lp0", "ttyUSB1"});
    const QString link = folder.path(QStringLiteral("ttyTavroPos"));
    // The link leads to usb/lp0, which is itself a listed port. Both must appear, so entries are
    // told apart by path and not by target.
    QVERIFY(QFile::link(folder.path(QStringLiteral("usb/lp0")), link));
    // The files and the link must exist before this line, because the list is filled when the
    // window opens.
    Panel panel(Panel::StandInState::Cleared, {folder.path(), link});
    auto* list = panel.control<QComboBox>("cbSerial");
    QStringList entries;
    for (int i = 0; i < list->count(); ++i) entries << list->itemText(i);
    const QStringList present{link, folder.path(QStringLiteral("ttyUSB1")), folder.path(QStringLiteral("usb/lp0"))};
    QCOMPARE(entries, present + kFixedEntries);
    QCOMPARE(list->currentText(), link);
    QCOMPARE(list->toolTip(), link);

    // Every entry shows whole in the drop-down, however narrow the list itself is.
    const QFontMetrics metrics(list->view()->font());
    for (const QString& e : entries)
      QVERIFY2(list->view()->minimumWidth() > metrics.horizontalAdvance(e), qPrintable(e));

    panel.press("Command1");
    // The call must carry the link's own path, not the path it leads to.
    const std::vector<Call> expected{{"_AbrePortaSerial", {link.toStdString(), 2}}};
    QVERIFY2(StandIn::calls() == expected, qPrintable(describe(StandIn::calls())));

    // The tool tip follows the shown text.
    panel.press("Command2");
    // Index 0 is the link, 1 is ttyUSB1 and 2 is usb/lp0.
    list->setCurrentIndex(2);
    QCOMPARE(list->toolTip(), folder.path(QStringLiteral("usb/lp0")));
  }

  // ttyS0 is not a name the search accepts and the link was never made, so only the fixed entries
  // remain. The default shown is then not the first of them.
  void windowWithoutPortsShowsTheFixedDefault() {
    const DeviceFolder folder({"ttyS0"});
    Panel panel(Panel::StandInState::Cleared, {folder.path(), folder.path(QStringLiteral("ttyTavroPos"))});
    auto* list = panel.control<QComboBox>("cbSerial");
    QCOMPARE(list->count(), kFixedEntries.size());
    QCOMPARE(list->currentText(), QStringLiteral("/dev/ttyUSB0"));
  }
};

QTEST_MAIN(Ports)
#include "tst_ports.moc"
