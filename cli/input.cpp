// SPDX-License-Identifier: MIT
#include "input.h"

#include <TavroPos.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "report.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace tavropos::cli {

namespace {
// Reads a file or standard input through one 64 KiB buffer and gives it out as raw pieces or as
// bounded lines. Both ways of reading share the buffer position and refill only when it is used
// up, so one goes on where the other stopped. TextLines sits on top: it fetches a line, refuses
// control bytes, then bad UTF-8, then what does not fit in the printer's characters, and counts
// only lines that pass. Failures to open or read are thrown; text refusals are returned.
constexpr size_t kBufferSize = 64 * 1024;
}

size_t utf8SequenceAt(std::string_view s, size_t at) {
  const auto c = static_cast<unsigned char>(s[at]);
  if (c < 0x80) return 1;
  size_t len;
  uint32_t cp;
  // C0 and C1 could only start overlong forms of ASCII, so the two-byte range begins at C2.
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  if (at + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    const auto cc = static_cast<unsigned char>(s[at + k]);
    if ((cc & 0xC0) != 0x80) return 0;
    // Each further byte adds six bits: E2 82 AC gives 2, then 82 hex, then 20AC, the euro sign.
    cp = (cp << 6) | (cc & 0x3F);
  }
  // Overlong forms, surrogates and code points past U+10FFFF are no UTF-8.
  if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  return len;
}

size_t badUtf8At(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const size_t n = utf8SequenceAt(s, i);
    if (n == 0) return i;
    i += n;
  }
  return std::string_view::npos;
}

size_t controlAt(std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if ((c < 0x20 && c != '\t' && c != '\r') || c == 0x7F) return i;
  }
  return std::string_view::npos;
}

Input::Input(const std::string& name) : name_(name), buffer_(kBufferSize) {
  if (name == "-") {
#if defined(_WIN32)
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    file_ = stdin;
  } else {
    std::error_code ec;
    const auto st = std::filesystem::status(name, ec);
    if (!std::filesystem::exists(st)) throw UsageError{"cannot read " + name + ": no such file"};
    if (std::filesystem::is_directory(st)) throw UsageError{"cannot read " + name + ": it is a directory"};
    file_ = std::fopen(name.c_str(), "rb");
    if (!file_) throw UsageError{"cannot read " + name + ": " + std::strerror(errno)};
    own_ = true;
  }
  struct stat st {};
  rereadable_ = ::fstat(fileno(file_), &st) == 0 && (st.st_mode & S_IFMT) == S_IFREG;
}

Input::~Input() {
  if (own_) std::fclose(file_);
}

std::string Input::shown() const { return name_ == "-" ? "standard input" : name_; }

void Input::rewind() {
  std::rewind(file_);
  // The buffered bytes belong to the old position and have to be dropped with it.
  at_ = end_ = 0;
}

bool Input::fill() {
  at_ = 0;
  end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
  // fread returns 0 both at the end and on an error; without the ferror check a failed read would
  // pass for the end of the input.
  if (end_ == 0 && std::ferror(file_)) throw UsageError{"cannot read " + shown() + ": " + std::strerror(errno)};
  return end_ > 0;
}

size_t Input::read(char* to, size_t size) {
  if (at_ == end_ && !fill()) return 0;
  // May give fewer bytes than asked for before the end: with 100 left in the buffer and 4096
  // wanted, it returns 100 and the next call refills.
  const size_t n = std::min(size, end_ - at_);
  std::memcpy(to, buffer_.data() + at_, n);
  at_ += n;
  return n;
}

bool Input::nextLine(std::string& line, size_t limit, bool& tooLong) {
  line.clear();
  tooLong = false;
  bool any = false;
  // One byte more than the limit may be the CR of a CR LF.
  const size_t keep = limit + 2;
  while (at_ < end_ || fill()) {
    any = true;
    const char* from = buffer_.data() + at_;
    const auto* nl = static_cast<const char*>(std::memchr(from, '\n', end_ - at_));
    const size_t n = nl ? static_cast<size_t>(nl - from) : end_ - at_;
    // keep - line.size() stays above 0 here, as the loop ends once the line holds keep bytes. With
    // a limit of 10, a line of ten bytes and a CR makes 11 and passes; a twelfth byte proves it
    // too long.
    line.append(from, std::min(n, keep - line.size()));
    at_ += nl ? n + 1 : n;
    if (line.size() >= keep) {
      tooLong = true;
      break;
    }
    if (nl) break;
  }
  if (!tooLong && !line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > limit) {
    tooLong = true;
    line.resize(limit + 1);
  }
  // True also for an empty line and for a last line without LF; an input that ends in LF gives no
  // extra line.
  return any;
}

TextLines::TextLines(Input& input, std::string rawCommand)
    : input_(input), rawCommand_(std::move(rawCommand)), converted_(TAVROPOS_IMPRIMETEXTO_MAX + 1) {}

void TextLines::restart() {
  input_.rewind();
  count_ = 0;
}

TextLines::Next TextLines::next(std::string& line, UsageError& problem) {
  bool tooLong = false;
  if (!input_.nextLine(line, TAVROPOS_IMPRIMETEXTO_MAX, tooLong)) return Next::kEnd;
  // A control byte in the part read says more than the length: /dev/zero is no text, not a long line.
  if (tooLong && controlAt(line) == std::string::npos) {
    problem = {"line " + std::to_string(count_ + 1) + " of " + input_.shown() + " is longer than the " +
               std::to_string(TAVROPOS_IMPRIMETEXTO_MAX) + " bytes one line takes"};
    return Next::kRefused;
  }
  // A line cut at the limit gets here only with a control byte in it, so check refuses it for that
  // and never takes a split UTF-8 sequence for bad text.
  problem = check(line);
  if (!problem.message.empty()) return Next::kRefused;
  ++count_;
  return Next::kLine;
}

UsageError TextLines::check(const std::string& line) {
  const std::string lineNumber = std::to_string(count_ + 1);
  // Has to come before the conversion below: c_str() would end at a NUL byte and leave the rest of
  // the line unchecked.
  if (const size_t at = controlAt(line); at != std::string::npos) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(line[at]));
    return {input_.shown() + " is no text (byte " + hex + " at line " + lineNumber + ", byte " +
                std::to_string(at + 1) + "); to send it as it is: " + rawCommand_,
            TAVROPOS_E_MALFORMED_TEXT};
  }
  if (const size_t at = badUtf8At(line); at != std::string::npos)
    return {input_.shown() + " is not UTF-8 text: malformed sequence at line " + lineNumber + ", byte " +
                std::to_string(at + 1),
            TAVROPOS_E_MALFORMED_TEXT};
  // In the printer's characters a line may grow (each change of character table costs an ESC t): it must still
  // fit its frame.
  if (TavroPos_FromUtf8(line.c_str(), converted_.data(), static_cast<int32_t>(converted_.size())) < 0)
    return {"line " + lineNumber + " of " + input_.shown() + " does not fit one line's frame of " +
            std::to_string(TAVROPOS_IMPRIMETEXTO_MAX) + " bytes in the printer's characters (" + lastReason().words +
            ")"};
  // The empty message is how next() knows that the line passed.
  return {""};
}

}  // namespace tavropos::cli
