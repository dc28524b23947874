// SPDX-License-Identifier: MIT
// The input of print and raw: a file or standard input read in pieces (never whole), its lines with a bound on
// each, and the checks that tell text from a job made elsewhere.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace tavropos::cli {

struct UsageError;

// The length of the well-formed UTF-8 sequence at `at` (1 to 4), or 0 when none starts there.
size_t utf8SequenceAt(std::string_view s, size_t at);
// Where `s` is not well-formed UTF-8, or npos.
size_t badUtf8At(std::string_view s);
// Where `s` holds a byte no line of text has (the C0 controls but tab and carriage return, and DEL), or npos.
size_t controlAt(std::string_view s);

// FILE, or standard input for "-"; a refusal (UsageError) for a file that cannot be read.
class Input {
 public:
  explicit Input(const std::string& name);
  ~Input();
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  const std::string& name() const { return name_; }
  // "standard input", or the file's name.
  std::string shown() const;
  // A regular file, which can be read twice: checked whole first, then sent.
  bool rereadable() const { return rereadable_; }
  void rewind();

  // Up to `size` bytes into `to`; 0 at the end.
  size_t read(char* to, size_t size);
  // The next line into `line` (its LF and a CR before it dropped); false at the end. A line of more than `limit`
  // bytes is not read whole: `tooLong` is set and `line` holds its first `limit` + 1 bytes.
  bool nextLine(std::string& line, size_t limit, bool& tooLong);

 private:
  bool fill();
  std::string name_;
  std::FILE* file_ = nullptr;
  bool own_ = false;
  bool rereadable_ = false;
  std::vector<char> buffer_;
  size_t at_ = 0, end_ = 0;
};

// The lines of a text input, each checked before it is given out: no control bytes, well-formed UTF-8, within
// one line's frame in UTF-8 and in the printer's characters.
class TextLines {
 public:
  // `rawCommand` is how to send the input as it is (named when it holds control bytes).
  TextLines(Input& input, std::string rawCommand);

  enum class Next { kLine, kEnd, kRefused };
  // The next line, or the end, or a refusal in `problem`.
  Next next(std::string& line, UsageError& problem);
  // Lines given out since the start.
  size_t count() const { return count_; }
  void restart();

 private:
  UsageError check(const std::string& line);
  Input& input_;
  std::string rawCommand_;
  size_t count_ = 0;
  std::vector<char> converted_;
};

}  // namespace tavropos::cli
