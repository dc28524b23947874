#include "ReceiptBytes.h"

#include "AnsiText.h"
#include "SampleReceipt.h"

namespace tavropos::demo::test {
namespace {

// ESC @, centred, line spacing 21 dots, code table 16, bold off, font B; the text; LF.
QByteArray textFrame(const QByteArray& text) {
  return QByteArray::fromHex("1b40 1b6101 1b3315 1b7410 1b4500 1b4d01") + text + '\n';
}

QByteArray code128cFrame() {
  QByteArray frame = QByteArray::fromHex("1b40 1b6101 1d7702 1d6832 1d4800 1d6b49 18 7b43");
  const QByteArray digits(kAccessKey);
  for (int i = 0; i < digits.size(); i += 2) frame += char(digits.mid(i, 2).toInt());
  return frame + QByteArray::fromHex("0d0a");
}

QByteArray qrFrame(const QByteArray& data) {
  const int stored = int(data.size()) + 3;
  return QByteArray::fromHex("1b40 1b6101 1d286b0400314132 00 1d286b03003143 04 1d286b03003145 30 1d286b") +
         char(stored & 0xFF) + char(stored >> 8) + QByteArray::fromHex("315030") + data +
         QByteArray::fromHex("1d286b0300315130 0000 0a");
}

QByteArray ansi(const QString& text) { return QByteArray::fromStdString(toWindows1252(text)); }

}  // namespace

QByteArray sampleReceiptWire() {
  return textFrame(ansi(receiptBlock1())) + textFrame(QByteArray(kAccessKeyInGroups)) + code128cFrame() +
         textFrame(ansi(receiptBlock2())) + qrFrame(QByteArray(kConsultationAddress)) +
         textFrame(ansi(receiptBlock3())) + QByteArray::fromHex("1d5600");
}

}  // namespace tavropos::demo::test
