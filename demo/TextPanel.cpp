// SPDX-License-Identifier: MIT
#include "TextPanel.h"

#include <QComboBox>
#include <QLineEdit>
#include <utility>

#include "ListCodes.h"

namespace tavropos::demo {

// Turns the text frame's controls into printer calls. Each handler reads the controls afresh when
// its button is pressed, has listCode() translate the list texts into codes, and hands everything
// to the library. The one input checked here is the line-feed count: lineFeedCount() gives no
// value for a bad one, and textoLF() then reports an error instead of printing.
std::optional<int16_t> lineFeedCount(const QString& text) {
  const QString number = text.trimmed();
  qsizetype i = 0;
  if (i < number.size() && (number[i] == u'-' || number[i] == u'+')) ++i;
  // Refuses an empty text and a lone sign, which also makes front() below valid.
  if (i == number.size()) return std::nullopt;
  int32_t magnitude = 0;
  for (; i < number.size(); ++i) {
    // Comparing with '0' and '9' admits ASCII digits only; isDigit() would also take digits of
    // other scripts.
    if (number[i] < u'0' || number[i] > u'9') return std::nullopt;
    magnitude = magnitude * 10 + (number[i].unicode() - u'0');
    // Checked at each digit, so the product stays far below the int32_t limit however long the
    // text is. 32768 itself passes, because "-32768" is valid.
    if (magnitude > 32768) return std::nullopt;
  }
  const int32_t value = number.front() == u'-' ? -magnitude : magnitude;
  // Only a positive 32768 is caught here.
  if (value > 32767) return std::nullopt;
  return static_cast<int16_t>(value);
}

TextPanel::TextPanel(TextControls controls, PrinterLibrary& library, MessageSink messages)
    : c_(controls), library_(library), messages_(std::move(messages)) {}

QString TextPanel::line() const { return trimSpaces(c_.txbImpTexto->text()); }
// The list's text is looked up, not its index, so a typed text counts as well as a picked entry.
int32_t TextPanel::font() const { return listCode(codes::kFonts, c_.cbFonte->currentText()); }
int32_t TextPanel::bold() const { return listCode(codes::kBold, c_.cbNegrito->currentText()); }
int32_t TextPanel::alignment() const { return listCode(codes::kAlignments, c_.cbPosTexto->currentText()); }
int32_t TextPanel::lineSpacing() const { return listCode(codes::kLineSpacings, c_.cbEspLinha->currentText()); }
int32_t TextPanel::printMode() const { return listCode(codes::kPrintModes, c_.cbTxFormatado->currentText()); }

// Each handler reads only what its export takes, lists in the order font, bold, alignment, line spacing.

void TextPanel::imprimeTexto() {
  const QString text = line();
  const int32_t f = font(), b = bold(), a = alignment(), s = lineSpacing();
  // The export's order differs from the reading order, and all four codes are int32_t, so a swap
  // would compile unnoticed.
  library_.ImprimeTexto(text, a, f, s, b);
}

void TextPanel::textoLF() {
  const QString text = line();
  const int32_t f = font(), b = bold(), a = alignment(), s = lineSpacing();
  const std::optional<int16_t> feeds = lineFeedCount(c_.txbAvancoLinha->text());
  if (!feeds) {
    messages_(MessageIcon::Error,
              QStringLiteral("Informe o número de linhas de avanço (um número inteiro de -32768 a 32767)."));
    return;
  }
  // The export sends only the low byte of the count: 256 feeds no lines, -1 feeds 255.
  library_.ImprimeTextoLF(text, a, f, s, b, *feeds);
}

void TextPanel::textoInvertido() {
  const QString text = line();
  const int32_t f = font(), a = alignment(), s = lineSpacing();
  library_.ImprimeTextoInvertido(text, a, f, s);
}

void TextPanel::imprime180() {
  const QString text = line();
  const int32_t f = font(), b = bold(), a = alignment(), s = lineSpacing();
  library_.ImprimeTexto180(text, a, f, s, b);
}

void TextPanel::txFormatado() {
  const QString text = line();
  // Font and bold are not read, as this export takes neither; the print mode covers them.
  const int32_t a = alignment(), s = lineSpacing(), m = printMode();
  library_.ImprimeTxFormatado(text, a, s, m);
}

void TextPanel::strLen() {
  // Measures the trimmed line, the same text the print handlers send.
  const int16_t length = library_.strlen1(line());
  messages_(MessageIcon::None, QString::number(length));
}

}  // namespace tavropos::demo
