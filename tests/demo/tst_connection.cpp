// SPDX-License-Identifier: MIT
// The connection panel: the family code of every model text, the three states and the transitions between
// them for the library's results 0, 1 and 2 (and results read as 16 bits), and the four messages.
#include <QtTest>

#include "PanelHarness.h"

using namespace tavropos::demo;
using namespace tavropos::demo::test;

namespace {

enum class State { NoConnection, SerialOpen, TcpOpen };

// The control is the name handed to Panel::type, and the text is UTF-8, decoded in transition()
// before it is typed.
struct Edit {
  const char* control;
  const char* text;
};
// With a null exportName the result is not read and no library result is changed. The rows use
// this for presses that are expected to add no call, such as Command7 while serial is open.
struct Press {
  const char* button;
  const char* exportName;  // the export whose result is set before the press, or nullptr
  // Wider than 16 bits on purpose, so that a row can hold values such as 65536 and 65537.
  int32_t result;
};

// All edits are typed before the first press, so a row cannot change a text between two presses.
// Calls and messages are compared as whole ordered lists: a missing, extra or swapped entry fails
// the row, and an empty list demands that nothing was recorded.
struct Case {
  const char* name;
  std::vector<Edit> edits;
  std::vector<Press> presses;
  std::vector<Call> calls;
  std::vector<Shown> messages;
  State finalState;
};

// The port that rows without a cbSerial edit expect in the call. The message texts spell it out
// again, so a change here must be made there too.
const std::string kPort = "/dev/ttyUSB0";
// The messages contain letters such as ã, which take two bytes in UTF-8, so the text has to be
// decoded as UTF-8 for the comparison to hold.
Shown info(const char* utf8) { return {MessageIcon::Information, QString::fromUtf8(utf8)}; }
Shown error(const char* utf8) { return {MessageIcon::Error, QString::fromUtf8(utf8)}; }

const Press kOpenSerial{"Command1", "_AbrePortaSerial", 1};
const Press kOpenTcp{"Command7", "_AbreSocket", 1};
// The expected calls repeat this address as a literal, so both must change together.
const Edit kLoopback{"txbIP", "127.0.0.41"};

// Serial and TCP rows follow different rules. Opening serial succeeds on 1 and 2, but TCP only on
// 1. A serial close that returns 0 keeps the port open and reports an error, while a TCP close
// that returns 0 still ends the connection, without a message. Only the low 16 bits count: 65536
// leaves 0 and fails, 65537 leaves 1 and opens. The number after the port or address is the family
// code, which is 2 unless the row types another model, as KR1-B does to get 3.
const std::vector<Case>& cases() {
  static const std::vector<Case> table{
      // ---- serial open -----------------------------------------------------------------------------------
      {"serial open 1",
       {},
       {kOpenSerial},
       {{"_AbrePortaSerial", {kPort, 2}}},
       {info("Porta /dev/ttyUSB0 aberta com sucesso.")},
       State::SerialOpen},
      {"serial open 2 counts as success",
       {},
       {{"Command1", "_AbrePortaSerial", 2}},
       {{"_AbrePortaSerial", {kPort, 2}}},
       {info("Porta /dev/ttyUSB0 aberta com sucesso.")},
       State::SerialOpen},
      {"serial open 0 fails",
       {},
       {{"Command1", "_AbrePortaSerial", 0}},
       {{"_AbrePortaSerial", {kPort, 2}}},
       {error("Não foi possível abrir a porta /dev/ttyUSB0")},
       State::NoConnection},
      {"serial open -1 fails",
       {},
       {{"Command1", "_AbrePortaSerial", -1}},
       {{"_AbrePortaSerial", {kPort, 2}}},
       {error("Não foi possível abrir a porta /dev/ttyUSB0")},
       State::NoConnection},
      {"serial open result read as 16 bits: 65536 is 0",
       {},
       {{"Command1", "_AbrePortaSerial", 65536}},
       {{"_AbrePortaSerial", {kPort, 2}}},
       {error("Não foi possível abrir a porta /dev/ttyUSB0")},
       State::NoConnection},
      {"serial open typed port, trimmed",
       {{"cbSerial", "  /dev/pts/7 "}},
       {kOpenSerial},
       {{"_AbrePortaSerial", {std::string("/dev/pts/7"), 2}}},
       {info("Porta /dev/pts/7 aberta com sucesso.")},
       State::SerialOpen},
      {"serial open empty port",
       {{"cbSerial", ""}},
       {{"Command1", "_AbrePortaSerial", 0}},
       {{"_AbrePortaSerial", {std::string(), 2}}},
       {error("Não foi possível abrir a porta ")},
       State::NoConnection},
      {"serial open again after a failure",
       {},
       {{"Command1", "_AbrePortaSerial", 0}, kOpenSerial},
       {{"_AbrePortaSerial", {kPort, 2}}, {"_AbrePortaSerial", {kPort, 2}}},
       {error("Não foi possível abrir a porta /dev/ttyUSB0"), info("Porta /dev/ttyUSB0 aberta com sucesso.")},
       State::SerialOpen},

      // ---- serial close ----------------------------------------------------------------------------------
      {"serial close 1",
       {},
       {kOpenSerial, {"Command2", "_FechaPortaSerial", 1}},
       {{"_AbrePortaSerial", {kPort, 2}}, {"_FechaPortaSerial", {}}},
       {info("Porta /dev/ttyUSB0 aberta com sucesso."), info("Porta /dev/ttyUSB0 fechada com sucesso.")},
       State::NoConnection},
      {"serial close 2 counts as success",
       {},
       {kOpenSerial, {"Command2", "_FechaPortaSerial", 2}},
       {{"_AbrePortaSerial", {kPort, 2}}, {"_FechaPortaSerial", {}}},
       {info("Porta /dev/ttyUSB0 aberta com sucesso."), info("Porta /dev/ttyUSB0 fechada com sucesso.")},
       State::NoConnection},
      {"serial close 0 fails and the port stays open",
       {},
       {kOpenSerial, {"Command2", "_FechaPortaSerial", 0}},
       {{"_AbrePortaSerial", {kPort, 2}}, {"_FechaPortaSerial", {}}},
       {info("Porta /dev/ttyUSB0 aberta com sucesso."), error("Não foi possível fechar a porta /dev/ttyUSB0")},
       State::SerialOpen},
      {"serial close names the typed port",
       {{"cbSerial", " /dev/pts/3"}},
       {kOpenSerial, {"Command2", "_FechaPortaSerial", 1}},
       {{"_AbrePortaSerial", {std::string("/dev/pts/3"), 2}}, {"_FechaPortaSerial", {}}},
       {info("Porta /dev/pts/3 aberta com sucesso."), info("Porta /dev/pts/3 fechada com sucesso.")},
       State::NoConnection},
      {"while serial is open no other connection button works",
       {},
       {kOpenSerial, {"Command1", nullptr, 0}, {"Command7", nullptr, 0}, {"Command8", nullptr, 0}},
       {{"_AbrePortaSerial", {kPort, 2}}},
       {info("Porta /dev/ttyUSB0 aberta com sucesso.")},
       State::SerialOpen},

      {"Sair leaves an open port to the operating system",
       {},
       {kOpenSerial, {"Command25", nullptr, 0}},
       {{"_AbrePortaSerial", {kPort, 2}}},
       {info("Porta /dev/ttyUSB0 aberta com sucesso.")},
       State::SerialOpen},

      // ---- TCP -------------------------------------------------------------------------------------------
      {"TCP open 1", {kLoopback}, {kOpenTcp}, {{"_AbreSocket", {std::string("127.0.0.41"), 2}}}, {}, State::TcpOpen},
      {"TCP open 2 is not success",
       {kLoopback},
       {{"Command7", "_AbreSocket", 2}},
       {{"_AbreSocket", {std::string("127.0.0.41"), 2}}},
       {},
       State::NoConnection},
      {"TCP open 0 is silent",
       {kLoopback},
       {{"Command7", "_AbreSocket", 0}},
       {{"_AbreSocket", {std::string("127.0.0.41"), 2}}},
       {},
       State::NoConnection},
      {"TCP open result read as 16 bits: 65537 is 1",
       {kLoopback},
       {{"Command7", "_AbreSocket", 65537}},
       {{"_AbreSocket", {std::string("127.0.0.41"), 2}}},
       {},
       State::TcpOpen},
      {"TCP address trimmed, model family",
       {{"txbIP", " 127.0.0.42 "}, {"cbModImp", "KR1-B"}},
       {kOpenTcp},
       {{"_AbreSocket", {std::string("127.0.0.42"), 3}}},
       {},
       State::TcpOpen},
      {"TCP address with its port, at the box's whole length",
       {{"txbIP", "127.100.200.201:65535"}},
       {kOpenTcp},
       {{"_AbreSocket", {std::string("127.100.200.201:65535"), 2}}},
       {},
       State::TcpOpen},
      {"TCP close 1",
       {kLoopback},
       {kOpenTcp, {"Command8", "_FechaSocket", 1}},
       {{"_AbreSocket", {std::string("127.0.0.41"), 2}}, {"_FechaSocket", {}}},
       {},
       State::NoConnection},
      {"TCP close 0 still ends the connection",
       {kLoopback},
       {kOpenTcp, {"Command8", "_FechaSocket", 0}},
       {{"_AbreSocket", {std::string("127.0.0.41"), 2}}, {"_FechaSocket", {}}},
       {},
       State::NoConnection},
      {"while TCP is open no other connection button works",
       {kLoopback},
       {kOpenTcp, {"Command1", nullptr, 0}, {"Command2", nullptr, 0}, {"Command7", nullptr, 0}},
       {{"_AbreSocket", {std::string("127.0.0.41"), 2}}},
       {},
       State::TcpOpen},
      {"serial after TCP closed",
       {kLoopback},
       {kOpenTcp, {"Command8", "_FechaSocket", 1}, kOpenSerial},
       {{"_AbreSocket", {std::string("127.0.0.41"), 2}}, {"_FechaSocket", {}}, {"_AbrePortaSerial", {kPort, 2}}},
       {info("Porta /dev/ttyUSB0 aberta com sucesso.")},
       State::SerialOpen},
  };
  // The table is built on the first call and lives until the program ends, so the reference to a
  // row held in transition() stays valid.
  return table;
}

// Model text → the family code both open buttons pass.
const std::pair<const char*, int32_t> kFamilies[] = {
    {"KR4-A", 0}, {"KR4-B", 0}, {"KR4-C", 0}, {"KR4-D", 2}, {"KR2-A", 1},     {"KR5", 1},
    {"KM5", 1},   {"KR3-B", 3}, {"KR1-B", 3}, {"KR1-A", 1}, {"KR7-C", 0},     {"KR6-C", 0},
    {"KR0-C", 0}, {"", 0},      {"KR9", 0},   {"kr1-b", 0}, {"  KR1-B  ", 3}, {" KM5", 1},
};

}  // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot it is named after. checkState stands outside the slots section, so it is a helper and not a
// test.
class Connection : public QObject {
  Q_OBJECT

  static void checkState(Panel& panel, State state) {
    // Both open buttons and the three input fields share this flag, while each close button
    // depends on its own state. For SerialOpen only Command2 is enabled, the other six controls
    // are disabled and Command9 reads Conectado.
    const bool none = state == State::NoConnection;
    // A failing QCOMPARE returns from checkState only. The test is marked as failed, but
    // transition() carries on with its next step.
    QCOMPARE(panel.control<QPushButton>("Command1")->isEnabled(), none);
    QCOMPARE(panel.control<QPushButton>("Command2")->isEnabled(), state == State::SerialOpen);
    QCOMPARE(panel.control<QPushButton>("Command7")->isEnabled(), none);
    QCOMPARE(panel.control<QPushButton>("Command8")->isEnabled(), state == State::TcpOpen);
    QCOMPARE(panel.control<QComboBox>("cbSerial")->isEnabled(), none);
    QCOMPARE(panel.control<QComboBox>("cbModImp")->isEnabled(), none);
    QCOMPARE(panel.control<QLineEdit>("txbIP")->isEnabled(), none);
    QCOMPARE(panel.control<QPushButton>("Command9")->text(),
             none ? QStringLiteral("Desconectado") : QStringLiteral("Conectado"));
  }

 private slots:
  // Only the row's index travels through the test data, because QFETCH needs types known to Qt's
  // meta-type system and Case is not registered there.
  void transition_data() {
    QTest::addColumn<int>("row");
    for (size_t i = 0; i < cases().size(); ++i) QTest::newRow(cases()[i].name) << int(i);
  }
  void transition() {
    QFETCH(int, row);
    const Case& c = cases()[size_t(row)];
    Panel panel;
    // The edits come next and need this state, since cbSerial, cbModImp and txbIP are enabled only
    // while nothing is connected.
    checkState(panel, State::NoConnection);
    for (const Edit& e : c.edits) panel.type(e.control, QString::fromUtf8(e.text));
    for (const Press& p : c.presses) {
      // The result has to be in place before the press, because the library call happens during
      // it.
      if (p.exportName != nullptr) StandIn::setResult(p.exportName, p.result);
      panel.press(p.button);
    }
    const std::vector<Call> calls = StandIn::calls();
    // QVERIFY2 lets a failure print both lists in full. It also leaves the method, so messages and
    // final state are checked only when the calls match.
    QVERIFY2(calls == c.calls,
             qPrintable(QStringLiteral("calls:\n%1\nexpected:\n%2").arg(describe(calls), describe(c.calls))));
    QVERIFY2(
        panel.messages == c.messages,
        qPrintable(QStringLiteral("messages:\n%1\nexpected:\n%2").arg(describe(panel.messages), describe(c.messages))));
    checkState(panel, c.finalState);
  }

  // The rows also fix how the text is matched: unknown or empty text gives 0, letter case counts,
  // so "kr1-b" gives 0, and outer spaces do not, so "  KR1-B  " gives 3 like "KR1-B".
  void family_data() {
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("family");
    for (const auto& [model, family] : kFamilies) QTest::newRow(model) << QString::fromLatin1(model) << family;
  }
  void family() {
    QFETCH(QString, model);
    QFETCH(int, family);
    Panel panel;
    panel.type("cbModImp", model);
    panel.type("txbIP", QStringLiteral("127.0.0.43"));
    // Both opens must fail here. A result of 1 for the serial port would disable Command7, and the
    // second expected call would never be made.
    StandIn::setResult("_AbrePortaSerial", 0);
    StandIn::setResult("_AbreSocket", 0);
    panel.press("Command1");
    panel.press("Command7");
    // cbSerial is left alone, so the port is the default one. For "KR5" both calls must carry
    // family 1.
    const std::vector<Call> expected{{"_AbrePortaSerial", {kPort, family}},
                                     {"_AbreSocket", {std::string("127.0.0.43"), family}}};
    const std::vector<Call> calls = StandIn::calls();
    QVERIFY2(calls == expected, qPrintable(describe(calls)));
  }
};

// Supplies main() with the application object that widgets need before a Panel can exist. The moc
// file is included after the class because Q_OBJECT is used in a .cpp file.
QTEST_MAIN(Connection)
#include "tst_connection.moc"
