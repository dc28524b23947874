// SPDX-License-Identifier: MIT
#include "options.h"

#include <filesystem>
#include <string_view>

#include "commands.h"
#include "report.h"

namespace tavropos::cli {

// Turns the words of the command line and two environment variables into Options, or throws the
// first refusal. parse goes through the words once: options set their fields at once and other
// words are collected; only then is the command looked up, its arguments placed and the given
// options checked against it. Each step runs under a catch that remembers the first refusal, so
// later steps still fill in what they can for the error report.
bool parseInt(const std::string& s, long long lo, long long hi, int32_t& out) {
  // At most 12 characters, sign included, so stoll cannot overflow. The lowest int32_t,
  // -2147483648, takes 11.
  if (s.empty() || s.size() > 12) return false;
  size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
  if (i == s.size()) return false;
  for (size_t k = i; k < s.size(); ++k)
    if (s[k] < '0' || s[k] > '9') return false;
  const long long v = std::stoll(s);
  if (v < lo || v > hi) return false;
  // lo and hi must lie within int32_t, or this cast would change the value. On a refusal out is
  // left as it was.
  out = static_cast<int32_t>(v);
  return true;
}

namespace {

std::string lower(std::string s) {
  for (auto& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

constexpr int32_t kFamilies[] = {TAVROPOS_FAMILY_KR4, TAVROPOS_FAMILY_KR5, TAVROPOS_FAMILY_KR4D, TAVROPOS_FAMILY_KR3B};

// The family code `text` names, from the option or variable `from`.
void setModel(Options& o, const std::string& text, const std::string& from) {
  int32_t code = 0;
  // code stays 0 for text that is no number, and the help names 0 as a family code, so the loop
  // has to test number as well.
  const bool number = parseInt(text, INT32_MIN, INT32_MAX, code);
  for (int32_t family : kFamilies)
    if (number && code == family) {
      o.model = code;
      return;
    }
  // Drops the default or an earlier choice, so that the report shows no model rather than one that
  // was not asked for.
  o.model.reset();
  std::string list;
  for (size_t i = 0; i < std::size(kFamilies); ++i)
    list += (i == 0 ? "" : i + 1 == std::size(kFamilies) ? " or " : ", ") + std::to_string(kFamilies[i]);
  throw UsageError{from + " takes a family code (" + list + "), not \"" + text + "\""};
}

void setRange(int32_t& to, const std::string& option, const std::string& value, int32_t lo, int32_t hi,
              const char* unit) {
  if (!parseInt(value, lo, hi, to))
    throw UsageError{option + " takes " + std::to_string(lo) + ".." + std::to_string(hi) + unit + ", not \"" + value +
                     "\""};
}

// The option values the library takes as codes.
constexpr Choice kFonts[] = {{"a", TAVROPOS_FONT_A}, {"b", TAVROPOS_FONT_B}};
constexpr Choice kAligns[] = {
    {"left", TAVROPOS_ALIGN_LEFT}, {"center", TAVROPOS_ALIGN_CENTER}, {"right", TAVROPOS_ALIGN_RIGHT}};
constexpr Choice kLevels[] = {
    {"L", TAVROPOS_QR_LEVEL_L}, {"M", TAVROPOS_QR_LEVEL_M}, {"Q", TAVROPOS_QR_LEVEL_Q}, {"H", TAVROPOS_QR_LEVEL_H}};
constexpr Choice kHeights[] = {
    {"0", TAVROPOS_BAR_HEIGHT_DOTS_32}, {"1", TAVROPOS_BAR_HEIGHT_DOTS_50}, {"2", TAVROPOS_BAR_HEIGHT_DOTS_80}};
constexpr Choice kDigits[] = {{"none", TAVROPOS_DIGITS_NONE},
                              {"above", TAVROPOS_DIGITS_ABOVE},
                              {"below", TAVROPOS_DIGITS_BELOW},
                              {"both", TAVROPOS_DIGITS_BOTH}};
constexpr Choice kDithers[] = {{"floyd-steinberg", TAVROPOS_DITHER_FLOYD_STEINBERG},
                               {"atkinson", TAVROPOS_DITHER_ATKINSON},
                               {"ordered", TAVROPOS_DITHER_ORDERED},
                               {"threshold", TAVROPOS_DITHER_THRESHOLD}};

// One option: its name, what its value is (nullptr for a flag), whether every command takes it, and its setter.
struct OptionRow {
  const char* name;
  const char* wants;
  bool common;
  // Throws UsageError for a bad value; --size and --width are only stored here, as text.
  void (*set)(Options&, const std::string& value);
};

// clang-format off
constexpr OptionRow kOptions[] = {
  {"--help", nullptr, true, [](Options& o, const std::string&) { o.help = true; }},
  {"-h", nullptr, true, [](Options& o, const std::string&) { o.help = true; }},
  {"--version", nullptr, true, [](Options& o, const std::string&) { o.version = true; }},
  {"--json", nullptr, true, [](Options& o, const std::string&) { o.json = true; }},
  {"--confirm", nullptr, true, [](Options& o, const std::string&) { o.confirm = true; }},
  {"--model", "a family code", true, [](Options& o, const std::string& v) { setModel(o, v, "--model"); }},
  {"--timeout", "milliseconds", true,
   [](Options& o, const std::string& v) { setRange(o.timeoutMs, "--timeout", v, 1, 3600000, " ms"); }},
  {"--align", "left, center or right", false,
   [](Options& o, const std::string& v) { o.align = pick("--align", v, kAligns); }},
  {"--bold", nullptr, false, [](Options& o, const std::string&) { o.bold = true; }},
  {"--font", "a or b", false, [](Options& o, const std::string& v) { o.font = pick("--font", v, kFonts); }},
  {"--cut", nullptr, false, [](Options& o, const std::string&) { o.cut = true; }},
  {"--feed", "a number of lines", false,
   [](Options& o, const std::string& v) { setRange(o.feed, "--feed", v, 0, 255, " lines"); }},
  {"--size", "a size", false, [](Options& o, const std::string& v) { o.size = v; }},
  {"--level", "L, M, Q or H", false,
   [](Options& o, const std::string& v) { o.level = pick("--level", v, kLevels); }},
  {"--height", "0, 1 or 2", false,
   [](Options& o, const std::string& v) { o.height = pick("--height", v, kHeights); }},
  {"--width", "a width", false, [](Options& o, const std::string& v) { o.width = v; }},
  {"--hri", "none, above, below or both", false,
   [](Options& o, const std::string& v) { o.hri = pick("--hri", v, kDigits); }},
  {"--dither", "floyd-steinberg, atkinson, ordered or threshold", false,
   [](Options& o, const std::string& v) { o.dither = pick("--dither", v, kDithers); }},
  {"--invert", nullptr, false, [](Options& o, const std::string&) { o.invert = true; }},
  {"--partial", nullptr, false, [](Options& o, const std::string&) { o.partial = true; }},
};
// clang-format on

const OptionRow* findOption(std::string_view name) {
  // The whole word has to match, so --feed=3 is unknown: the value must be the next word.
  for (const auto& row : kOptions)
    if (name == row.name) return &row;
  return nullptr;
}

// Whether `s` is a command's optional argument rather than a target: a FILE (a regular file or -) or a number of
// LINES (no target is a bare number).
bool isOptionalArgument(const std::string& s) {
  if (s == "-") return true;
  int32_t number = 0;
  if (parseInt(s, 0, INT32_MAX, number)) return true;
  std::error_code ec;
  // Goes by what exists now: a mistyped file name is no regular file and is then taken for the
  // target.
  return std::filesystem::is_regular_file(s, ec);
}

// A regular file is a target only when named as a capture: a FILE to print in the place of TARGET is refused
// rather than appended to.
void checkTarget(const Command& command, const std::string& target) {
  std::error_code ec;
  // Device paths and addresses pass as they name no regular file, and so does a path that cannot
  // be examined.
  if (target.rfind(kCapturePrefix, 0) == 0 || !std::filesystem::is_regular_file(target, ec)) return;
  const std::string capture = std::string("to append to it as a capture file, name it ") + kCapturePrefix + target;
  if (command.optional > 0)
    throw UsageError{target + " is a file, not a printer: to send it to a printer, name the printer first (tavropos " +
                     command.name + " TARGET " + target + ", or set TAVROPOS_PRINTER); " + capture};
  throw UsageError{target + " is a file, not a printer; " + capture};
}

// The command's TARGET and arguments. TARGET comes first; with TAVROPOS_PRINTER set it may be left out. For print
// and raw, one argument is then the FILE when it is "-" or a regular file, for feed the LINES when it is a number,
// and the target otherwise.
void placeArguments(std::vector<std::string> pos, const Environment& env, Options& o) {
  const Command& c = *o.command;
  const bool haveEnv = env.printer && !env.printer->empty();
  const int n = static_cast<int>(pos.size());
  bool targetGiven;
  // For a command with no required and one optional argument, two words are TARGET and the
  // argument. One word is the target unless TAVROPOS_PRINTER is set and the word looks like the
  // argument. With one required argument and no optional one, a single word is that argument if
  // the variable is set; otherwise it is the target, and the argument is then reported as wanted.
  if (n == c.required + c.optional + 1)
    targetGiven = true;
  else if (!haveEnv)
    targetGiven = n >= 1;
  else if (c.optional > 0 && n == c.required + 1)
    targetGiven = !isOptionalArgument(pos.back());
  else
    targetGiven = n > c.required + c.optional;
  if (targetGiven) {
    o.target = pos.front();
    pos.erase(pos.begin());
  } else if (haveEnv) {
    o.target = *env.printer;
  } else {
    throw UsageError{std::string("tavropos ") + c.name + " wants a TARGET (or TAVROPOS_PRINTER set)"};
  }
  if (static_cast<int>(pos.size()) < c.required)
    throw UsageError{std::string("tavropos ") + c.name + " wants " + c.args};
  if (static_cast<int>(pos.size()) > c.required + c.optional) throw UsageError{"too many arguments: " + pos.back()};
  o.positional = std::move(pos);
  // Comes after o.target is set, so that a refusal still reports the target. One taken from
  // TAVROPOS_PRINTER is checked as well.
  checkTarget(c, *o.target);
}

// The command and its arguments from the words that are no options.
void placeCommand(const std::vector<std::string>& rest, const std::vector<std::string>& given, const Environment& env,
                  Options& o) {
  if (rest.empty()) {
    if (!o.help && !o.version) throw UsageError{"no command given"};
    return;
  }
  if (rest.size() == 1 && rest[0] == "version") {
    o.version = true;
    return;
  }
  const bool helpWord = rest[0] == "help";
  if (helpWord) o.help = true;
  if (helpWord && rest.size() == 1) return;
  // For "help print" the command is the second word, for "print --help" the first.
  o.commandWord = rest[helpWord ? 1 : 0];
  o.command = findCommand(*o.commandWord);
  if (!o.command) throw UsageError{"no command " + *o.commandWord};
  // Help needs no TARGET, so missing arguments and options of other commands are not refused here.
  if (o.help) return;
  // The arguments are placed even when an option is not the command's, so that the refusal names the target.
  std::optional<UsageError> first;
  try {
    placeArguments({rest.begin() + 1 + (helpWord ? 1 : 0), rest.end()}, env, o);
  } catch (const UsageError& e) {
    first = e;
  }
  // Runs before the placing refusal held in first is thrown: with both wrong, the option is what
  // gets reported.
  for (const auto& g : given)
    if (!takesOption(*o.command, g)) throw UsageError{g + " is no option of tavropos " + o.command->name};
  if (first) throw *first;
}

}  // namespace

int32_t pick(const std::string& option, const std::string& value, std::span<const Choice> choices) {
  std::string list;
  for (const auto& [name, code] : choices) {
    // Case is ignored, so --level m gives M. The list for the message is complete only when
    // nothing matched.
    if (lower(value) == lower(name)) return code;
    list += (list.empty() ? "" : ", ") + std::string(name);
  }
  throw UsageError{option + " takes " + list + ", not \"" + value + "\""};
}

void parse(const std::vector<std::string>& args, const Environment& env, Options& o) {
  std::optional<UsageError> first;
  auto attempt = [&](auto&& step) {
    try {
      step();
    } catch (const UsageError& e) {
      // With --bogus and then --feed 999, both refusals are caught, and only the first, the
      // unknown --bogus, is thrown at the end.
      if (!first) first = e;
    }
  };
  // Comes before the arguments, so that --model overrides the variable. A bad value here is also
  // the first thing reported.
  if (env.model && !env.model->empty()) attempt([&] { setModel(o, *env.model, "TAVROPOS_PRINTER_MODEL"); });
  std::vector<std::string> rest;
  std::vector<std::string> given;  // command options given, checked once the command is known
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Words after -- are arguments even with a leading dash.
    if (a == "--") {
      rest.insert(rest.end(), args.begin() + static_cast<long>(i) + 1, args.end());
      break;
    }
    // A lone - stands for standard input, and an empty word is an argument too; neither is looked
    // up as an option.
    if (a.size() < 2 || a[0] != '-') {
      rest.push_back(a);
      continue;
    }
    const OptionRow* row = findOption(a);
    if (!row) {
      attempt([&] { throw UsageError{"unknown option " + a}; });
      continue;
    }
    if (row->wants && i + 1 >= args.size()) {
      attempt([&] { throw UsageError{a + " wants " + row->wants}; });
      continue;
    }
    // The next word is the value whatever it looks like: --feed --cut gives --feed the value
    // --cut, which it refuses.
    const std::string value = row->wants ? args[++i] : "";
    attempt([&] { row->set(o, value); });
    if (!row->common) given.push_back(a);
  }
  // Runs last because options may come before the command word, and --help or --version decides
  // whether a command is needed at all.
  attempt([&] { placeCommand(rest, given, env, o); });
  if (first) throw *first;
}

}  // namespace tavropos::cli
