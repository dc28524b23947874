// SPDX-License-Identifier: MIT
#include "ListCodes.h"

#include <QLatin1String>

namespace tavropos::demo {

// Translates the text shown in a list into the number passed to the library, through either a
// table or a decimal range, and trims typed text. Both lookups give 0 for text they do not know.
int32_t listCode(std::span<const TextCode> table, QStringView text) {
  for (const TextCode& entry : table) {
    if (text == QLatin1String(entry.text.data(), qsizetype(entry.text.size()))) return entry.code;
  }
  return 0;
}

int32_t listCode(DecimalRange range, QStringView text) {
  // Exactly the entries' spelling: digits only, no sign, no blanks, no leading zero.
  if (text.isEmpty() || text.size() > 10 || (text.size() > 1 && text.front() == u'0')) return 0;
  // Ten digits can reach 9999999999, beyond 32 bits, so the sum is kept in 64.
  int64_t value = 0;
  for (const QChar c : text) {
    if (c < u'0' || c > u'9') return 0;
    value = value * 10 + (c.unicode() - u'0');
  }
  // The range check comes before the cast, so the value fits.
  return value >= range.first && value <= range.last ? int32_t(value) : 0;
}

QString trimSpaces(const QString& text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && text[begin] == u' ') ++begin;
  while (end > begin && text[end - 1] == u' ') --end;
  // For text of spaces only, begin has reached end and the result is empty.
  return text.mid(begin, end - begin);
}

}  // namespace tavropos::demo
