// SPDX-License-Identifier: MIT
// The command line read into Options: the command, TARGET and the other arguments, the common options and each
// command's own.
#pragma once

#include <TavroPos.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tavropos::cli {

struct Command;

// What the environment says, read once by main.
struct Environment {
  std::optional<std::string> printer;  // TAVROPOS_PRINTER
  std::optional<std::string> model;    // TAVROPOS_PRINTER_MODEL
};

struct Options {
  const Command* command = nullptr;
  std::optional<std::string> commandWord;              // as given, also when it names no command
  std::vector<std::string> positional;                 // the arguments after TARGET
  std::optional<std::string> target;                   // as far as it is known
  std::optional<int32_t> model = TAVROPOS_FAMILY_KR5;  // none when the one given is no family code
  bool json = false;
  bool confirm = false;
  int32_t timeoutMs = 10000;
  bool help = false;
  bool version = false;
  // The commands' own options.
  std::optional<int32_t> align;  // none: the command's default
  bool bold = false;
  int32_t font = TAVROPOS_FONT_A;
  bool cut = false;
  int32_t feed = -1;
  std::string size;   // its meaning is the command's: a QR module, a logo's size, text's WxH
  std::string width;  // the command's too: a barcode's module width, a picture's paper width in dots
  int32_t level = TAVROPOS_QR_LEVEL_M;
  int32_t height = TAVROPOS_BAR_HEIGHT_DOTS_50;
  int32_t hri = TAVROPOS_DIGITS_BELOW;
  int32_t dither = TAVROPOS_DITHER_FLOYD_STEINBERG;
  bool invert = false;
  bool partial = false;
};

// Fills `o` from `args` and `env` as far as it gets (so that a refusal can still name the command, the target and
// the model), then throws the first thing wrong as a UsageError.
void parse(const std::vector<std::string>& args, const Environment& env, Options& o);

// `s` as a whole decimal number within lo..hi.
bool parseInt(const std::string& s, long long lo, long long hi, int32_t& out);
// A value an option takes by name, and the library's code for it.
struct Choice {
  const char* name;
  int32_t code;
};
// The code of `value` (any case) among `choices`; a UsageError naming `option` and the names otherwise.
int32_t pick(const std::string& option, const std::string& value, std::span<const Choice> choices);

// The prefix that names a capture file as the target.
inline constexpr char kCapturePrefix[] = "file:";

}  // namespace tavropos::cli
