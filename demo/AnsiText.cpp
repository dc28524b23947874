// SPDX-License-Identifier: MIT
#include "AnsiText.h"

#include <iconv.h>

#include <QByteArray>
#include <algorithm>
#include <cerrno>

namespace tavropos::demo {
namespace {

// Length of the UTF-8 sequence that begins with this byte; 1 for a stray byte, so the loop always advances.
size_t utf8SequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC2) return 2;
  return 1;
}

// One converter per thread: the window has one thread, the tests may have more.
class Utf8ToWindows1252 {
 public:
  Utf8ToWindows1252() : cd_(iconv_open("WINDOWS-1252", "UTF-8")) {}
  ~Utf8ToWindows1252() {
    if (valid()) iconv_close(cd_);
  }
  Utf8ToWindows1252(const Utf8ToWindows1252&) = delete;
  Utf8ToWindows1252& operator=(const Utf8ToWindows1252&) = delete;

  std::string convert(const QByteArray& utf8) {
    std::string out;
    if (!valid()) {
      // No converter on this system: keep ASCII, mark everything else.
      for (size_t i = 0; i < size_t(utf8.size());) {
        const auto c = static_cast<unsigned char>(utf8[qsizetype(i)]);
        out += c < 0x80 ? char(c) : '?';
        i += c < 0x80 ? 1 : utf8SequenceLength(c);
      }
      return out;
    }
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // fresh shift state for every text
    char* in = const_cast<char*>(utf8.constData());
    size_t inLeft = size_t(utf8.size());
    char buffer[512];
    while (inLeft > 0) {
      char* outPtr = buffer;
      size_t outLeft = sizeof buffer;
      const size_t done = iconv(cd_, &in, &inLeft, &outPtr, &outLeft);
      out.append(buffer, size_t(outPtr - buffer));
      if (done != size_t(-1)) break;
      if (errno == E2BIG) continue;
      // EILSEQ (no Windows-1252 byte for it) or EINVAL (cut sequence): one "?" for the whole character.
      const size_t skip = std::min(inLeft, utf8SequenceLength(static_cast<unsigned char>(*in)));
      out += '?';
      in += skip;
      inLeft -= skip;
    }
    return out;
  }

 private:
  bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t cd_;
};

}  // namespace

std::string toWindows1252(const QString& text) {
  thread_local Utf8ToWindows1252 converter;
  return converter.convert(text.toUtf8());
}

AnsiText::AnsiText(const QString& text) : bytes_(toWindows1252(text)) {}

}  // namespace tavropos::demo
