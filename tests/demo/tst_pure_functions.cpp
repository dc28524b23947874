// SPDX-License-Identifier: MIT
// The panel's pure pieces: the caption, the Windows-1252 copy, the list-text lookups, the space trimming and the
// line-feed count.
#include <QtTest>
#include <cstring>

#include "AnsiText.h"
#include "ListCodes.h"
#include "MainWindow.h"
#include "TextPanel.h"

using namespace tavropos::demo;

// Checks small text and number functions that need neither a window nor a printer. Qt Test pairs a
// slot with the slot of the same name plus _data: the data slot declares typed columns and adds
// one row per case, then the test slot runs once per row. QFETCH finds a column by name and type,
// so both slots must change together. namedTable and trimSpaces have no rows and compare directly.
// The slots share no state, so their order does not matter.
class PureFunctions : public QObject {
  Q_OBJECT

 private slots:
  void windowCaption_data() {
    QTest::addColumn<QString>("library");
    QTest::addColumn<int>("bits");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("caption");
    QTest::newRow("32-bit Windows DLL") << QStringLiteral("TavroPos.dll") << 32 << QStringLiteral("Windows x86")
                                        << QStringLiteral("Exemplo - TavroPos.dll - 32 bits - Windows x86");
    QTest::newRow("64-bit Linux") << QStringLiteral("libTavroPos.so.1") << 64 << QStringLiteral("Linux x86_64")
                                  << QStringLiteral("Exemplo - libTavroPos.so.1 - 64 bits - Linux x86_64");
  }
  void windowCaption() {
    QFETCH(QString, library);
    QFETCH(int, bits);
    QFETCH(QString, platform);
    QFETCH(QString, caption);
    const QByteArray file = library.toLatin1();
    const QByteArray tag = platform.toLatin1();
    // The qualified name is needed: inside the class, plain windowCaption means this slot, which
    // takes no arguments.
    QCOMPARE(tavropos::demo::windowCaption(file.toStdString(), bits, tag.toStdString()), caption);
  }

  void ansiText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ASCII") << QStringLiteral("27,105") << QByteArray("27,105");
    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("Latin-1 accents") << QString::fromUtf8("ção úÁ°") << QByteArray("\xE7\xE3o \xFA\xC1\xB0");
    // These characters sit at 0x80 to 0x9F in Windows-1252, a range Latin-1 gives to control
    // codes, so a plain Latin-1 conversion would fail here.
    QTest::newRow("Windows-1252 extras") << QString::fromUtf8("€ – — “x” …")
                                         << QByteArray("\x80 \x96 \x97 \x93x\x94 \x85");
    QTest::newRow("outside Windows-1252") << QString::fromUtf8("a中b") << QByteArray("a?b");
    // The emoji takes two UTF-16 units in a QString yet must give one question mark: three bytes
    // in all, not four.
    QTest::newRow("outside the BMP, one ? per character") << QString::fromUtf8("a😀b") << QByteArray("a?b");
    QTest::newRow("lone surrogate") << (QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b")) << QByteArray("a?b");
    QTest::newRow("long text crosses the converter's buffer") << QString(3000, QChar(0xE9)) << QByteArray(3000, '\xE9');
  }
  void ansiText() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    AnsiText copy(text);
    QCOMPARE(QByteArray(copy.data(), qsizetype(copy.size())), bytes);
    // The terminator lies just past size() bytes. With strlen equal to the size, there is no
    // earlier zero byte either. Both checks must come before the write below, which cuts the
    // string to nothing.
    QCOMPARE(copy.data()[copy.size()], '\0');
    QCOMPARE(std::strlen(copy.data()), size_t(bytes.size()));
    // Private and writable: the library may split it in place.
    if (copy.size() > 0) copy.data()[0] = '\0';
  }

  void decimalRange_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");
    for (const char* t : {"1", "11", "30"}) QTest::newRow(t) << QString::fromLatin1(t) << QByteArray(t).toInt();
    // Refused texts give 0: out of range, leading zero, blanks, signs, trailing letters, and a
    // number too large for an int.
    for (const char* t : {"0", "31", "01", " 5", "5 ", "+5", "-5", "", "5a", "99999999999"})
      QTest::newRow(t) << QString::fromLatin1(t) << 0;
  }
  void decimalRange() {
    QFETCH(QString, text);
    QFETCH(int, code);
    QCOMPARE(listCode(codes::kPdfColumns, text), code);
  }

  void namedTable() {
    // Codes are not list positions: the panel lists EAN-8 just before EAN-13, yet their codes are
    // 3 and 2.
    QCOMPARE(listCode(codes::kSymbologies, u"EAN-8"), 3);
    QCOMPARE(listCode(codes::kSymbologies, u"EAN-13"), 2);
    QCOMPARE(listCode(codes::kPrintModes, u"1-Fonte-B"), 1);
    QCOMPARE(listCode(codes::kAlignments, u"Direita"), 2);
    QCOMPARE(listCode(codes::kAlignments, u"direita"), 0);
    QCOMPARE(listCode(codes::kAlignments, u""), 0);
  }

  void trimSpaces() {
    QCOMPARE(tavropos::demo::trimSpaces(QStringLiteral("  a b  ")), QStringLiteral("a b"));
    // Just the space character is trimmed, so the tab and line feed shield the spaces inside them.
    QCOMPARE(tavropos::demo::trimSpaces(QStringLiteral("\t a \n")), QStringLiteral("\t a \n"));
    QCOMPARE(tavropos::demo::trimSpaces(QStringLiteral("    ")), QString());
  }

  void lineFeeds_data() {
    QTest::addColumn<QString>("text");
    // The marker lies outside int16_t (-32768 to 32767), so no valid count can equal it.
    QTest::addColumn<int>("count");  // -99999 for no number
    QTest::newRow("3") << QStringLiteral("3") << 3;
    QTest::newRow("blanks around") << QStringLiteral(" \t-12 ") << -12;
    QTest::newRow("plus sign") << QStringLiteral("+7") << 7;
    QTest::newRow("zero") << QStringLiteral("0") << 0;
    QTest::newRow("lowest") << QStringLiteral("-32768") << -32768;
    QTest::newRow("highest") << QStringLiteral("32767") << 32767;
    QTest::newRow("leading zeros") << QStringLiteral("0005") << 5;
    for (const char* t :
         {"", "   ", "-", "+", "32768", "-32769", "1 2", "1.0", "1e3", "abc", "3x", "99999999999999999999"})
      QTest::newRow(t) << QString::fromLatin1(t) << -99999;
  }
  void lineFeeds() {
    QFETCH(QString, text);
    QFETCH(int, count);
    const std::optional<int16_t> feeds = lineFeedCount(text);
    // Tested before the value is read, because 0 is a valid count and must differ from no number.
    QCOMPARE(feeds.has_value(), count != -99999);
    if (feeds) QCOMPARE(int(*feeds), count);
  }
};

QTEST_MAIN(PureFunctions)
#include "tst_pure_functions.moc"
