// SPDX-License-Identifier: MIT
// tavropos: drives a receipt printer from the command line through the library's printer handles.
// Exit codes: 0 done, 1 printer not ready, 2 usage or a refused argument, 3 no connection, 4 no confirmation.
#include <TavroPos.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// clang-format off
#include <shellapi.h>
// clang-format on
#endif

namespace {

// Turns one command line into one printer job or query and an exit code. parse() fills Options
// from the arguments and the environment, main() picks the command's function, and that function
// checks its input before a Run opens the printer handle. Printing commands hand a callback to
// job(), which reads the status, sends, feeds, cuts and confirms in that order; status and probe
// read the printer themselves. The library's last reason is read straight after the call it
// belongs to and carried along as a Reason, from which exitFor() derives most failing exit codes.
// A UsageError thrown on the way ends in main() as exit 2.
enum Exit { kDone = 0, kNotReady = 1, kUsage = 2, kNoConnection = 3, kNoConfirmation = 4 };

// ---- JSON output -----------------------------------------------------------------------------------------------

std::string jsonString(std::string_view s) {
  // Walks the bytes as unsigned, so a byte from 0x80 up is not taken for a negative char below
  // 0x20: it goes through unchanged and UTF-8 text stays UTF-8.
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// One JSON object, its fields in the order they were set.
class Json {
 public:
  // The typed setters turn their value into JSON text and leave the joining to add(), so quoting
  // happens in one place.
  void str(const std::string& key, const std::string& v) { add(key, jsonString(v)); }
  void num(const std::string& key, long long v) { add(key, std::to_string(v)); }
  void boolean(const std::string& key, bool v) { add(key, v ? "true" : "false"); }
  void null(const std::string& key) { add(key, "null"); }
  // Takes a value that is JSON already and does not check it; cmdProbe() passes an array such as
  // [115200,9600].
  void raw(const std::string& key, const std::string& v) { add(key, v); }
  // An empty optional is written as null rather than left out, so a reader can tell "the printer
  // did not say" from a real value.
  void optStr(const std::string& key, const std::optional<std::string>& v) {
    if (v)
      str(key, *v);
    else
      null(key);
  }
  void optBool(const std::string& key, std::optional<bool> v) {
    if (v)
      boolean(key, *v);
    else
      null(key);
  }
  std::string text() const { return "{" + body_ + "}"; }

 private:
  // Appends the field to the finished text at once, so nothing can be changed afterwards. Setting
  // a key again is harmless: job() sets "link" early and stateToJson() may set it once more.
  void add(const std::string& key, const std::string& value) {
    for (size_t i = 0; i < keys_.size(); ++i)
      if (keys_[i] == key) return;  // the first value set stays
    keys_.push_back(key);
    if (!body_.empty()) body_ += ",";
    body_ += jsonString(key) + ":" + value;
  }
  // Only there to find repeated keys; the object itself grows in body_, without its braces.
  std::vector<std::string> keys_;
  std::string body_;
};

// ---- The library's reason --------------------------------------------------------------------------------------

struct Reason {
  // A code other than TAVROPOS_OK does not have to mean failure: TAVROPOS_E_NOT_PRINTABLE comes
  // with text that was printed with substitutes.
  int32_t code = TAVROPOS_OK;
  std::string words;
};

// Call this directly after the library call in question and keep the result, since a later call
// may leave another reason. The buffer starts zeroed, so the words are an empty string when
// nothing is written to it.
Reason lastReason() {
  char text[512] = {};
  Reason r;
  r.code = TavroPos_LastError(text, static_cast<int32_t>(sizeof text));
  r.words = text;
  return r;
}

// The three reasons in which the printer was reached but cannot print now; exitFor() gives them
// exit 1.
bool isNotReadyReason(int32_t code) {
  return code == TAVROPOS_E_OFFLINE || code == TAVROPOS_E_PAPER_OUT || code == TAVROPOS_E_COVER_OPEN;
}

// The exit code of a failed call by its reason: every reason not named here is about the connection.
int exitFor(int32_t code) {
  // kDone for these two codes speaks of the reason alone. A caller that knows its call failed has
  // to replace it, as job() does after a failed send, or the program would exit 0.
  if (code == TAVROPOS_OK || code == TAVROPOS_E_NOT_PRINTABLE) return kDone;
  if (code == TAVROPOS_E_ARGUMENT || code == TAVROPOS_E_ADDRESS || code == TAVROPOS_E_MALFORMED_TEXT) return kUsage;
  if (isNotReadyReason(code)) return kNotReady;
  // The link worked but the answer was missing or of no use, so these are kept apart from the
  // connection failures: TAVROPOS_E_NO_REPLY gives 4, TAVROPOS_E_HUNG_UP falls through to 3.
  if (code == TAVROPOS_E_CONFIRM_TIMEOUT || code == TAVROPOS_E_NO_REPLY || code == TAVROPOS_E_BAD_REPLY ||
      code == TAVROPOS_E_NO_STATUS_REQUEST)
    return kNoConfirmation;
  return kNoConnection;
}

// The short fixed words of the JSON "link" field, which scripts may compare; linkWords() has the
// longer ones for people.
const char* linkName(int32_t kind) {
  switch (kind) {
    case TAVROPOS_LINK_TCP:
      return "tcp";
    case TAVROPOS_LINK_SERIAL:
      return "serial";
    case TAVROPOS_LINK_DEVICE:
      return "device";
    case TAVROPOS_LINK_FILE:
      return "file";
    default:
      return "none";
  }
}

// Used for the first line of the probe report.
const char* linkWords(int32_t kind) {
  switch (kind) {
    case TAVROPOS_LINK_TCP:
      return "TCP link to the printer's raw port";
    case TAVROPOS_LINK_SERIAL:
      return "serial line (a terminal, with line settings)";
    case TAVROPOS_LINK_DEVICE:
      return "printer-class or other character device (no line settings)";
    case TAVROPOS_LINK_FILE:
      return "capture file (frames are appended to it)";
    default:
      return "no link";
  }
}

// ---- Command line ----------------------------------------------------------------------------------------------

struct CommandInfo {
  // Compared exactly, case included, by findCommand(), and again by main() when it chooses the
  // function to run.
  const char* name;
  const char* args;     // positional arguments after TARGET, as shown in the usage line
  // parse() uses required and optional both to decide whether the first argument is TARGET and to
  // refuse too few or too many arguments.
  int required;         // positional arguments after TARGET that must be given
  int optional;         // further positional arguments that may be given
  // parse() looks options up here as whole words between single spaces, so an option missing from
  // this string is refused for the command even though parse() knows how to read it.
  const char* options;  // the command's own options, space-separated (the common ones are always taken)
  const char* summary;
  const char* help;
};

// The usage text, the per-command help and the argument checks are all driven by this table. A new
// row also needs its line in main(), where a name not listed there ends in cmdProbe().
const CommandInfo kCommands[] = {
    {"status", "", 0, 0, "", "the printer's state in words",
     "Reads the printer's state: online or offline (DLE EOT 1), the drawer (GS r 2) and, through a\n"
     "confirmation request, why it is not ready (paper out, cover open, offline). With --model 2 the\n"
     "printer answers ESC v instead: paper present, or paper near its end or out.\n"
     "Exit 0 when the printer is ready, 1 when it is not (the state on standard error too).\n"},
    {"print", "[FILE|-]", 0, 1, "--align --bold --font --cut --feed", "UTF-8 text, line by line",
     "Prints UTF-8 text (FILE, or standard input when FILE is - or missing), one line per frame.\n"
     "  --align left|center|right   justification (left)\n"
     "  --bold                      bold\n"
     "  --font a|b                  font A (12x24) or B (9x17) (a)\n"
     "  --feed N                    feed N lines after the text (0..255)\n"
     "  --cut                       cut the paper after the text\n"
     "A file that is not UTF-8 text (NUL or control bytes, ESC/POS commands) is refused: send it with\n"
     "tavropos raw. A line longer than 8174 bytes, in UTF-8 or in the printer's characters (each change of\n"
     "character table adds 3), is refused, not split. Nothing is sent when the input is refused.\n"},
    {"qr", "TEXT", 1, 0, "--size --level --align --cut --feed", "a QR code",
     "Prints TEXT (its bytes as given, at most 4295) as a QR code, model 2 (GS ( k).\n"
     "  --size 1..7                 module size in dots (4)\n"
     "  --level L|M|Q|H             error correction (M)\n"
     "  --align left|center|right   justification (center)\n"
     "  --feed N, --cut             feed lines, cut the paper after it\n"},
    {"barcode", "SYSTEM DATA", 2, 0, "--height --width --hri --align --cut --feed", "a linear barcode",
     "Prints DATA as a linear barcode. SYSTEM is one of UPC-A, UPC-E, EAN13, EAN8, CODE39, ITF,\n"
     "CODABAR, CODE93, CODE128, GS1-128 (any case, with or without the hyphen).\n"
     "  --height 0|1|2              bar height: 32, 50 or 80 dots (1)\n"
     "  --width 1|2|3               module width (2)\n"
     "  --hri none|above|below|both the digits in plain text (below)\n"
     "  --align left|center|right   justification (center)\n"
     "  --feed N, --cut             feed lines, cut the paper after it\n"
     "The printer checks that DATA suits the system; DATA of more than 81 bytes (79 for CODE128 without\n"
     "its own {A, {B or {C) is refused.\n"},
    {"cut", "", 0, 0, "", "cut the paper", "Cuts the paper (GS V 0).\n"},
    {"drawer", "", 0, 0, "", "open the cash drawer", "Pulses the cash drawer (ESC p, pin 2, 120 ms on, 240 ms off).\n"},
    {"selftest", "", 0, 0, "", "print the self-test page", "Prints the printer's own self-test page (DC2 T).\n"},
    {"logo", "N", 1, 0, "--size --align --cut --feed", "a logo stored in the printer",
     "Prints logo N (1..255) stored in the printer (FS p).\n"
     "  --size normal|wide|tall|double   normal, double width, double height, both (normal)\n"
     "  --align left|center|right        justification (center)\n"
     "  --feed N, --cut                  feed lines, cut the paper after it\n"},
    {"raw", "[FILE|-]", 0, 1, "", "bytes as they are",
     "Sends the bytes of FILE (or standard input) as they are: an ESC/POS job made elsewhere. Nothing else\n"
     "goes out on the link (no status request in front: check with tavropos status first).\n"},
    {"probe", "", 0, 0, "", "what the link is and which status request the printer answers",
     "Opens TARGET and tells what the link is (TCP, serial line, printer-class device, capture file),\n"
     "which status request the printer answers (DLE EOT 1 with family 1, ESC v 1 with family 2, each\n"
     "on a new opening) and, for a serial line, at which speed it answers (115200 bit/s with families 1\n"
     "and 2, 9600 bit/s with family 3). A capture file is sent nothing. --model is not used.\n"
     "Exit 0 when the link opened, 3 when it did not.\n"},
};

// The pointer goes into a static table, so Options can hold it for the whole run; null means there
// is no such command.
const CommandInfo* findCommand(std::string_view name) {
  for (const auto& c : kCommands)
    if (name == c.name) return &c;
  return nullptr;
}

const char kCommonHelp[] =
    "Common options:\n"
    "  --model N       printer family code (default $TAVROPOS_PRINTER_MODEL, else 1): 0, 1 and 3 read\n"
    "                  status with DLE EOT, 2 with ESC v; 3 runs a serial line at 9600 bit/s, others 115200\n"
    "  --confirm       after the job, wait for the printer's confirmation; fail (exit 4) when none comes\n"
    "  --timeout MS    how long --confirm waits (10000)\n"
    "  --json          print one JSON object: state fields, reason code and words\n"
    "  --help          this help\n"
    "TARGET is a.b.c.d[:port] (TCP, port 9100 by default), a device path (/dev/ttyUSB0, /dev/usb/lp0,\n"
    "COM3), an existing capture file, or tcp:/serial: with either; default $TAVROPOS_PRINTER.\n"
    "Exit codes: 0 done, 1 printer not ready, 2 usage or refused argument, 3 no connection,\n"
    "4 confirmation missing.\n";

// The stream is a parameter, but the layout is fixed: the left column is padded to 32 characters
// and one space follows, so the summaries line up.
void printUsage(std::ostream& os) {
  os << "usage: tavropos COMMAND [TARGET] [ARGUMENTS] [OPTIONS]\n\nCommands:\n";
  for (const auto& c : kCommands) {
    std::string line = std::string("  ") + c.name + " TARGET" + (c.args[0] ? " " : "") + c.args;
    // Only ever widens: "  cut TARGET" grows from 12 to 32 characters, while a longer line would
    // keep its length and just push its summary to the right.
    if (line.size() < 32) line.resize(32, ' ');
    os << line << " " << c.summary << "\n";
  }
  os << "\n" << kCommonHelp << "\n'tavropos COMMAND --help' tells more about each; man tavropos tells all.\n";
}

// Joins the command's own text with the common options, so those are described in one place.
void printCommandHelp(const CommandInfo& c) {
  std::cout << "usage: tavropos " << c.name << " TARGET" << (c.args[0] ? " " : "") << c.args
            << (c.options[0] ? " [OPTIONS]" : "") << "\n\n"
            << c.help << "\n"
            << kCommonHelp;
}

// What parse() found, with the defaults in place beforehand. Run keeps a reference to it, so it
// must outlive the command's function; main() owns it.
struct Options {
  const CommandInfo* command = nullptr;
  std::vector<std::string> positional;
  std::string target;
  // Starts at 1, is overwritten by TAVROPOS_PRINTER_MODEL when that is set, and then by --model.
  int32_t model = 1;
  bool json = false;
  bool confirm = false;
  int32_t timeoutMs = 10000;
  bool help = false;
  // command options
  int32_t align = -1;  // -1: the command's default
  // The numeric choices from here on are the codes handed to the library: level 1 is M, hri 2 is
  // below, font 0 is a, following the order of the lists parse() gives to pick().
  bool bold = false;
  int32_t font = 0;
  bool cut = false;
  // Both -1 (not given) and 0 send no feed command, as job() feeds only for values above zero.
  int32_t feed = -1;
  // Kept as text because its meaning depends on the command: cmdQr() reads a number from 1 to 7,
  // cmdLogo() one of four words.
  std::string size;
  int32_t level = 1;
  int32_t height = 1;
  int32_t width = 2;
  int32_t hri = 2;
};

// Thrown while the command line or the input is being checked, before the target is opened, so no
// byte has reached the printer when main() catches it.
struct UsageError {
  std::string message;
};

// Takes an optional sign and decimal digits, nothing else: "+5" gives 5, while "-", "5x" and ""
// are refused. On failure `out` keeps its value, so a default survives. The bounds must lie within
// int32_t, as the result is cast to it after the check.
bool parseInt(const std::string& s, long long lo, long long hi, int32_t& out) {
  // At most 12 characters, so std::stoll() below cannot overflow and throw: twelve digits are far
  // below the limit of a long long.
  if (s.empty() || s.size() > 12) return false;
  size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
  if (i == s.size()) return false;
  for (size_t k = i; k < s.size(); ++k)
    if (s[k] < '0' || s[k] > '9') return false;
  const long long v = std::stoll(s);
  if (v < lo || v > hi) return false;
  out = static_cast<int32_t>(v);
  return true;
}

// Changes ASCII letters only and does not depend on the locale; UTF-8 bytes pass unchanged.
std::string lower(std::string s) {
  for (auto& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Returns the position of the value in `names`, and that position is the code the caller stores,
// so the order of the list matters: "Center" in {"left", "center", "right"} gives 1. The names
// must be lower case, since only the value is folded.
int32_t pick(const std::string& option, const std::string& value, std::initializer_list<const char*> names) {
  int32_t i = 0;
  // Collected while searching, so that on a miss the error can list what is accepted: "left,
  // center, right".
  std::string list;
  for (const char* n : names) {
    if (lower(value) == n) return i;
    list += (i ? ", " : "") + std::string(n);
    ++i;
  }
  throw UsageError{option + " takes " + list + ", not \"" + value + "\""};
}

// Lets parse() tell a FILE from a TARGET. The error_code overload does not throw for a path that
// cannot be looked at; such a path simply counts as no file. Device paths are not regular files,
// so /dev/usb/lp0 remains a target.
bool isRegularFileOrStdin(const std::string& s) {
  if (s == "-") return true;
  std::error_code ec;
  return std::filesystem::is_regular_file(s, ec);
}

// Fills `o` as far as it gets, so that a usage error can name the command.
void parse(const std::vector<std::string>& args, Options& o) {
  // Read before the arguments so that --model can overwrite it. An empty variable counts as unset;
  // a malformed one is refused even when --model is given.
  if (const char* m = std::getenv("TAVROPOS_PRINTER_MODEL"); m && *m) {
    if (!parseInt(m, INT32_MIN, INT32_MAX, o.model))
      throw UsageError{std::string("TAVROPOS_PRINTER_MODEL is no family code: \"") + m + "\""};
  }
  std::vector<std::string> rest;
  // Options may stand before the command, as in "--cut print", so whether they suit it can only be
  // checked after the loop.
  std::vector<std::string> given;  // command options given, checked once the command is known
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves `i` on to the value, so the loop does not see it again as an argument of its own. `a`
    // still refers to the option, which keeps the messages right. The value may begin with "-":
    // "--model -1" reads -1.
    auto value = [&](const char* what) -> std::string {
      if (i + 1 >= args.size()) throw UsageError{a + " wants " + what};
      return args[++i];
    };
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--json") {
      o.json = true;
    } else if (a == "--confirm") {
      o.confirm = true;
    } else if (a == "--model") {
      const std::string v = value("a family code");
      if (!parseInt(v, INT32_MIN, INT32_MAX, o.model))
        throw UsageError{"--model takes a family code, not \"" + v + "\""};
    } else if (a == "--timeout") {
      const std::string v = value("milliseconds");
      if (!parseInt(v, 1, 3600000, o.timeoutMs)) throw UsageError{"--timeout takes 1..3600000 ms, not \"" + v + "\""};
    } else if (a == "--align") {
      o.align = pick(a, value("left, center or right"), {"left", "center", "right"});
      given.push_back(a);
    } else if (a == "--bold") {
      o.bold = true;
      given.push_back(a);
    } else if (a == "--font") {
      o.font = pick(a, value("a or b"), {"a", "b"});
      given.push_back(a);
    } else if (a == "--cut") {
      o.cut = true;
      given.push_back(a);
    } else if (a == "--feed") {
      const std::string v = value("a number of lines");
      if (!parseInt(v, 0, 255, o.feed)) throw UsageError{"--feed takes 0..255 lines, not \"" + v + "\""};
      given.push_back(a);
    } else if (a == "--size") {
      // Stored unchecked; the command's function checks it before it opens the printer.
      o.size = value("a size");
      given.push_back(a);
    } else if (a == "--level") {
      o.level = pick(a, value("L, M, Q or H"), {"l", "m", "q", "h"});
      given.push_back(a);
    } else if (a == "--height") {
      const std::string v = value("0, 1 or 2");
      if (!parseInt(v, 0, 2, o.height)) throw UsageError{"--height takes 0, 1 or 2, not \"" + v + "\""};
      given.push_back(a);
    } else if (a == "--width") {
      const std::string v = value("1, 2 or 3");
      if (!parseInt(v, 1, 3, o.width)) throw UsageError{"--width takes 1, 2 or 3, not \"" + v + "\""};
      given.push_back(a);
    } else if (a == "--hri") {
      o.hri = pick(a, value("none, above, below or both"), {"none", "above", "below", "both"});
      given.push_back(a);
    } else if (a == "--") {
      // Everything after "--" is positional, which is how a TEXT or DATA that begins with "-" gets
      // through.
      rest.insert(rest.end(), args.begin() + static_cast<long>(i) + 1, args.end());
      break;
    } else if (a.size() > 1 && a[0] == '-') {
      throw UsageError{"unknown option " + a};
    } else {
      rest.push_back(a);
    }
  }
  if (rest.empty()) {
    // Plain --help leaves the command null, which makes main() print the general usage.
    if (o.help) return;
    throw UsageError{"no command given"};
  }
  if (rest[0] == "help") {
    // "help qr" and "qr --help" end in the same state: help set and the command known.
    o.help = true;
    if (rest.size() > 1) o.command = findCommand(rest[1]);
    if (rest.size() > 1 && !o.command) throw UsageError{"no command " + rest[1]};
    return;
  }
  o.command = findCommand(rest[0]);
  if (!o.command) throw UsageError{"no command " + rest[0]};
  // Leaves before the target and the arguments are looked at, so help works with no printer named.
  if (o.help) return;
  // Both strings get a space at each end, so that an option is matched as a whole word and also at
  // the start or the end of the list.
  for (const auto& g : given)
    if (std::string(" ").append(o.command->options).append(" ").find(" " + g + " ") == std::string::npos)
      throw UsageError{g + " is no option of tavropos " + o.command->name};

  std::vector<std::string> pos(rest.begin() + 1, rest.end());
  const char* envTarget = std::getenv("TAVROPOS_PRINTER");
  // A variable that is set but empty counts as absent, so it cannot turn into an empty target.
  const bool haveEnv = envTarget && *envTarget;
  const int req = o.command->required, opt = o.command->optional;
  const int n = static_cast<int>(pos.size());
  // TARGET comes first; with TAVROPOS_PRINTER set it may be left out. For print and raw, one argument is
  // then the FILE when it is "-" or a regular file, and the target otherwise.
  bool targetGiven;
  if (n == req + opt + 1)
    targetGiven = true;
  else if (!haveEnv)
    targetGiven = n >= 1;
  else if (opt > 0 && n == req + 1)
    targetGiven = !isRegularFileOrStdin(pos.back());
  else
    targetGiven = n > req + opt;
  // Each case that sets targetGiven has at least one argument, so front() is valid here.
  if (targetGiven) {
    o.target = pos.front();
    pos.erase(pos.begin());
  } else if (haveEnv) {
    o.target = envTarget;
  } else {
    throw UsageError{std::string("tavropos ") + o.command->name + " wants a TARGET (or TAVROPOS_PRINTER set)"};
  }
  // Without the variable, "qr hello" takes "hello" as the target and fails here, because TEXT is
  // then missing. The functions of the commands rely on this check when they index `positional`.
  if (static_cast<int>(pos.size()) < req)
    throw UsageError{std::string("tavropos ") + o.command->name + " wants " + o.command->args};
  if (static_cast<int>(pos.size()) > req + opt) throw UsageError{"too many arguments: " + pos.back()};
  o.positional = pos;
}

// ---- Input -----------------------------------------------------------------------------------------------------

// The whole of FILE, or of standard input for "-"; a usage error for a file that cannot be read.
std::string readInput(const std::string& name) {
  if (name == "-") {
#if defined(_WIN32)
    // In text mode Windows would turn CR LF into LF and stop at a 0x1A byte, which would damage an
    // ESC/POS job sent with raw.
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string data((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    return data;
  }
  std::error_code ec;
  // Looked up before opening to give a precise message: on some systems a directory can be opened
  // as a stream and fails only when read. Other kinds, such as a pipe, are let through.
  const auto st = std::filesystem::status(name, ec);
  if (!std::filesystem::exists(st)) throw UsageError{"cannot read " + name + ": no such file"};
  if (std::filesystem::is_directory(st)) throw UsageError{"cannot read " + name + ": it is a directory"};
  std::ifstream f(name, std::ios::binary);
  if (!f) throw UsageError{"cannot read " + name + ": " + std::strerror(errno)};
  std::string data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (f.bad()) throw UsageError{"cannot read " + name + ": read error"};
  return data;
}

// Where the text is not well-formed UTF-8: the offset of the first bad sequence, or npos.
size_t badUtf8At(const std::string& s) {
  // Decodes each sequence into `cp`: C3 A9 starts as 0x03 and becomes (0x03 << 6) | 0x29 = 0xE9.
  // The code point itself is needed only for the range check at the end of the loop.
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t len;
    uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      cp = c & 0x07;
    } else {
      return i;
    }
    // Checked before the continuation bytes are read, so that a sequence cut short by the end of
    // the text is reported and not read past the end.
    if (i + len > s.size()) return i;
    for (size_t k = 1; k < len; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      // The offset returned is that of the lead byte, not of the byte that broke the sequence, so
      // the message points to where the character begins.
      if ((cc & 0xC0) != 0x80) return i;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Refuses what has the right shape but no valid meaning: E0 80 80 is an overlong form, ED A0
    // 80 is the surrogate D800, and F4 90 80 80 is 110000, past the last code point.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
      return i;
    i += len;
  }
  return std::string::npos;
}

// Where the text holds a byte no text file has (NUL, ESC and the other control bytes but tab, CR, LF and
// form feed), or npos.
size_t binaryAt(const std::string& s) {
  // NUL matters beyond the message: the lines go to the library as C strings, and one with a NUL
  // inside would end there.
  for (size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') || c == 0x7F) return i;
  }
  return std::string::npos;
}

std::string lineAndColumn(const std::string& s, size_t at) {
  size_t line = 1, start = 0;
  for (size_t i = 0; i < at; ++i)
    if (s[i] == '\n') {
      ++line;
      start = i + 1;
    }
  return "line " + std::to_string(line) + ", byte " + std::to_string(at - start + 1);
}

// A newline ends a line rather than separating two, so "a\n\nb\n" gives "a", "" and "b" with no
// empty line after them. Empty text gives no lines at all.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(start, nl - start);
    // Removes one CR, so files with CR LF endings print the same as those with LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = nl + 1;
  }
  return lines;
}

struct BarcodeSystem {
  const char* name;
  const char* key;  // upper case, no hyphen
  // The code passed to the library; cmdBarcode() also compares it with 8 to recognise CODE128.
  int32_t tipo;
};
const BarcodeSystem kSystems[] = {
    {"UPC-A", "UPCA", 0},      {"UPC-E", "UPCE", 1},     {"EAN13", "EAN13", 2},     {"EAN8", "EAN8", 3},
    {"CODE39", "CODE39", 4},   {"ITF", "ITF", 5},        {"CODABAR", "CODABAR", 6}, {"CODE93", "CODE93", 7},
    {"CODE128", "CODE128", 8}, {"GS1-128", "GS1128", 9},
};

// Compares without regard to case, hyphens or underscores: "gs1-128" and "GS1_128" both become
// GS1128. The reference returned is to the static table and stays valid.
const BarcodeSystem& findSystem(const std::string& s) {
  std::string key;
  for (char c : s) {
    if (c == '-' || c == '_') continue;
    key += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  for (const auto& b : kSystems)
    if (key == b.key) return b;
  std::string list;
  for (const auto& b : kSystems) list += (list.empty() ? "" : ", ") + std::string(b.name);
  throw UsageError{"unknown barcode system \"" + s + "\": one of " + list};
}

// ---- Talking to the printer ------------------------------------------------------------------------------------

class Run {
 public:
  // Sets these fields first, so that they lead the JSON object and a failure to open already
  // carries them.
  explicit Run(const Options& o) : o_(o) {
    json_.str("command", o.command->name);
    json_.str("target", o.target);
    json_.num("model", o.model);
  }
  // Closes the handle on whichever return the command takes, so the functions need no clean-up of
  // their own.
  ~Run() {
    if (printer_) TavroPos_Close(printer_);
  }

  Json& json() { return json_; }

  // Ends the command: the JSON object (with the exit code and the reason) and the exit code.
  int finish(int code, const Reason& reason) {
    // Added last, after whatever the command has put in. Without --json the collected fields are
    // dropped. Call it once per run, since each call would print an object.
    if (o_.json) {
      json_.boolean("ok", code == kDone);
      json_.num("exit", code);
      json_.num("reason_code", reason.code);
      json_.str("reason", reason.words);
      std::cout << json_.text() << "\n";
    }
    return code;
  }
  int fail(int code, const std::string& message, const Reason& reason) {
    // Messages go to standard error, so with --json standard output holds just the object.
    std::cerr << "tavropos: " << message << "\n";
    return finish(code, reason);
  }

  // Opens the target; false (and the exit code in `code`) when it did not open.
  bool open(int32_t model, int& code) {
    printer_ = TavroPos_Open(o_.target.c_str(), model);
    if (printer_) return true;
    // Taken before the message is put together, while the reason of the failed opening is still
    // the latest.
    const Reason r = lastReason();
    // A target the library refuses is the caller's mistake (exit 2); for any other reason the
    // target was understood but not reached (exit 3).
    const bool refused = r.code == TAVROPOS_E_ADDRESS || r.code == TAVROPOS_E_ARGUMENT;
    std::string message = (refused ? "refused target " : "no connection to ") + o_.target + ": " + r.words;
    // The first letter is left out so that both "Permission denied" and "permission denied" match.
    if (r.words.find("ermission denied") != std::string::npos)
      message += " (is your user in the group that owns the device, lp or dialout?)";
    // fail() has already written the message and the JSON here, so the caller only returns `code`.
    // On success `code` is not set and must not be read.
    code = fail(refused ? kUsage : kNoConnection, message, r);
    return false;
  }
  void close() {
    if (printer_) TavroPos_Close(printer_);
    // Cleared so that the destructor does not close the handle a second time after an early close,
    // as in cmdProbe().
    printer_ = nullptr;
  }
  TavroPos_Printer* printer() const { return printer_; }

 private:
  const Options& o_;
  Json json_;
  TavroPos_Printer* printer_ = nullptr;
};

// What the printer says about itself, from the status exports and a confirmation request.
struct State {
  int32_t link = TAVROPOS_LINK_NONE;
  int32_t status = TAVROPOS_STATUS_NONE;
  int32_t drawer = TAVROPOS_DRAWER_NONE;
  Reason statusReason;
  // Empty means the printer did not say. Status by paper sensor never fills `online`, and paper or
  // cover are filled only from an answer about them.
  std::optional<bool> online;
  std::optional<std::string> paper;  // "present", "near end or out", "out"
  std::optional<std::string> cover;  // "open"
  std::optional<std::string> drawerWords;
  // `answered` says the status read brought a usable state, `ready` that printing can go ahead. A
  // capture file is ready without having answered.
  bool answered = false;
  bool ready = false;
  Reason why;  // the reason when not ready
  std::string words;
};

// The state a status read (`status`, with its reason) says, made whole by the confirmation's reason and the drawer.
State describeState(TavroPos_Printer* p, int32_t model, int32_t link, int32_t status, const Reason& statusReason) {
  State s;
  s.link = link;
  s.status = status;
  s.statusReason = statusReason;
  std::vector<std::string> words;
  // For this family the status speaks of paper alone, so `online` stays empty and the confirmation
  // request further down is skipped.
  if (model == TAVROPOS_FAMILY_KR4D) {
    if (s.status == TAVROPOS_STATUS_PAPER_PRESENT) {
      s.answered = s.ready = true;
      s.paper = "present";
      words.push_back("paper present");
    } else if (s.status == TAVROPOS_STATUS_PAPER_SENSOR) {
      // The sensor cannot tell a roll near its end from no paper: not known to be ready.
      s.answered = true;
      s.why = {TAVROPOS_E_PAPER_OUT, "the paper sensor says the paper is near its end or out"};
      s.paper = "near end or out";
      words.push_back("paper near its end or out");
    }
  } else if (s.status == TAVROPOS_STATUS_ONLINE || s.status == TAVROPOS_STATUS_ONLINE_DRAWER_LOW) {
    s.answered = s.ready = true;
    s.online = true;
    words.push_back("online");
  } else if (s.status == TAVROPOS_STATUS_OFFLINE || s.status == TAVROPOS_STATUS_OFFLINE_DRAWER_LOW) {
    s.answered = true;
    s.online = false;
    words.push_back("offline");
  }
  // Returns before the confirmation and drawer requests, so a printer that gave no status is not
  // asked again. The reason of the status read becomes the reason for not being ready.
  if (!s.answered) {
    s.words = "no status: " + (s.statusReason.words.empty() ? "no reply" : s.statusReason.words);
    s.why = s.statusReason;
    return s;
  }
  if (model != TAVROPOS_FAMILY_KR4D) {
    // The confirmation request's reason tells paper out and cover open apart from a plain offline state.
    const bool confirmed = TavroPos_Confirm(p, 2000) == 1;
    // Stored on success too, as cmdStatus() reports it with a ready printer, and before the drawer
    // request, which may leave a reason of its own.
    s.why = lastReason();
    if (!confirmed) {
      // These cases can overrule an online answer: a printer that said online but confirms with
      // paper out ends as "online, paper out" and not ready.
      if (s.why.code == TAVROPOS_E_PAPER_OUT) {
        s.paper = "out";
        words.push_back("paper out");
        s.ready = false;
      } else if (s.why.code == TAVROPOS_E_COVER_OPEN) {
        s.cover = "open";
        words.push_back("cover open");
        s.ready = false;
      } else if (s.why.code == TAVROPOS_E_OFFLINE) {
        s.ready = false;
        // Added only after "online"; when the status read already said offline, the words would
        // repeat it.
        if (s.online.value_or(false)) words.push_back("not ready");
      } else {
        s.why = s.statusReason;  // no answer to the confirmation request: the status read stands
      }
    }
  }
  // The status read itself succeeded, so an offline printer that left the confirmation request
  // unanswered still has TAVROPOS_OK here. Without this line the command would fail with a reason
  // code that says all is well.
  if (!s.ready && s.why.code == TAVROPOS_OK) s.why = {TAVROPOS_E_OFFLINE, "the printer says it is offline"};
  s.drawer = TavroPos_Le_Status_Gaveta(p);
  if (s.drawer == TAVROPOS_DRAWER_OPEN) {
    s.drawerWords = "open";
    words.push_back("drawer open");
  } else if (s.drawer == TAVROPOS_DRAWER_CLOSED) {
    s.drawerWords = "closed";
    words.push_back("drawer closed");
  }
  // Joins in the order found, for example "online, paper out, drawer closed".
  for (size_t i = 0; i < words.size(); ++i) s.words += (i ? ", " : "") + words[i];
  return s;
}

State readState(TavroPos_Printer* p, int32_t model) {
  const int32_t link = TavroPos_LinkKind(p);
  if (link == TAVROPOS_LINK_FILE) {
    // A capture would only get the request appended to it.
    State s;
    s.link = link;
    s.ready = true;
    s.words = "no status: a capture file cannot answer";
    s.statusReason = {TAVROPOS_OK, "a capture file cannot answer; no status request sent"};
    return s;
  }
  // Kept as a statement of its own: C++ does not fix the order in which arguments are evaluated,
  // and lastReason() has to run after the status read.
  const int32_t status = TavroPos_Le_Status(p);
  return describeState(p, model, link, status, lastReason());
}

// Writes the codes next to the words, so a script can rely on the numbers. What the printer did
// not say comes out as null.
void stateToJson(Json& j, const State& s) {
  j.str("link", linkName(s.link));
  j.num("status_code", s.status);
  j.num("drawer_code", s.drawer);
  j.optBool("online", s.online);
  j.optStr("paper", s.paper);
  j.optStr("cover", s.cover);
  j.optStr("drawer", s.drawerWords);
  j.boolean("ready", s.ready);
  j.str("state", s.words);
}

int cmdStatus(const Options& o) {
  Run run(o);
  int code;
  if (!run.open(o.model, code)) return code;
  const State s = readState(run.printer(), o.model);
  stateToJson(run.json(), s);
  // Printed for a printer that is not ready as well; the failure message then repeats the state on
  // standard error.
  if (!o.json) std::cout << s.words << "\n";
  if (!s.answered && s.link != TAVROPOS_LINK_FILE) {
    // Only a connection failure keeps its own exit code. No reply, which exitFor() would make 4,
    // becomes 1 here, because this command reports 4 for nothing: it has no job to confirm.
    const int c = exitFor(s.statusReason.code) == kNoConnection ? kNoConnection : kNotReady;
    return run.fail(c, "printer not ready: " + s.words, s.statusReason);
  }
  if (!s.ready) return run.fail(kNotReady, "printer not ready: " + s.words, s.why);
  // A capture file reaches this line without an answer, and its explanation is in statusReason.
  return run.finish(kDone, s.answered ? s.why : s.statusReason);
}

// One job: checks first that the printer is not offline, sends, then feeds, cuts and confirms as asked. A raw
// job (`asIs`) is not checked: the link carries its bytes and nothing else (a serial printer would see a
// status request in front of them even on an opening of its own).
template <typename Send>
int job(const Options& o, Send send, bool feedAndCut = true, bool asIs = false) {
  Run run(o);
  int code;
  if (!run.open(o.model, code)) return code;
  TavroPos_Printer* p = run.printer();
  const int32_t link = TavroPos_LinkKind(p);
  // Set before anything can fail, so that the JSON names the link even when the job does not go
  // out.
  run.json().str("link", linkName(link));
  if (link != TAVROPOS_LINK_FILE && !asIs) {
    const int32_t status = TavroPos_Le_Status(p);
    const Reason r = lastReason();
    // The family with the paper sensor is left out because its status does not tell offline from
    // online.
    const bool offline = o.model != TAVROPOS_FAMILY_KR4D &&
                         (status == TAVROPOS_STATUS_OFFLINE || status == TAVROPOS_STATUS_OFFLINE_DRAWER_LOW);
    if (offline) {
      // Only in this case are the extra requests made that find out why, so a job for an online
      // printer costs a single status read.
      const State s = describeState(p, o.model, link, status, r);
      stateToJson(run.json(), s);
      return run.fail(kNotReady, "printer not ready: " + s.words + "; nothing sent", s.why);
    }
    // The sensor does not tell a low roll from none, so the job is tried and the user only warned.
    if (o.model == TAVROPOS_FAMILY_KR4D && status == TAVROPOS_STATUS_PAPER_SENSOR)
      std::cerr << "tavropos: the paper sensor says the paper is near its end or out; sending all the same\n";
    // A link that failed during the status read would lose the job too, so it stops here with
    // nothing sent.
    if (status == TAVROPOS_STATUS_NONE && exitFor(r.code) == kNoConnection)
      return run.fail(kNoConnection, "no connection to " + o.target + ": " + r.words, r);
    // A missing or unreadable answer does not prove that the printer cannot print, so the job goes
    // on with a note. On a device link it goes on without one.
    if (status == TAVROPOS_STATUS_NONE && (r.code == TAVROPOS_E_NO_REPLY || r.code == TAVROPOS_E_BAD_REPLY) &&
        link != TAVROPOS_LINK_DEVICE)
      std::cerr << "tavropos: " << r.words << "; sending all the same\n";
  }
  // Filled by the callback when the job went out with substitutes; it does not stop the feed, the
  // cut or the confirmation.
  Reason warning;
  // The callback returns false only after a failed library call and must make no other one
  // afterwards, because the reason is read right here.
  if (!send(p, run.json(), warning)) {
    const Reason r = lastReason();
    // The send has failed, so a reason that maps to kDone is turned into a connection failure and
    // the exit code cannot be 0.
    return run.fail(exitFor(r.code) == kDone ? kNoConnection : exitFor(r.code), "not sent: " + r.words, r);
  }
  if (feedAndCut && o.feed > 0) {
    // ESC d n: --feed 3 sends 1B 64 03. parse() holds the value to 0..255, so the cast to one byte
    // loses nothing.
    const uint8_t feed[] = {0x1B, 0x64, static_cast<uint8_t>(o.feed)};
    if (!TavroPos_Write(p, feed, 3)) {
      const Reason r = lastReason();
      return run.fail(exitFor(r.code), "feed not sent: " + r.words, r);
    }
  }
  // Comes after the feed, so that the fed lines belong to the piece that is cut off.
  if (feedAndCut && o.cut && !TavroPos_AcionaGuilhotina(p)) {
    const Reason r = lastReason();
    return run.fail(exitFor(r.code), "cut not sent: " + r.words, r);
  }
  if (o.confirm) {
    // Asked last, so that the answer stands for the whole job with its feed and cut.
    if (!TavroPos_Confirm(p, o.timeoutMs)) {
      const Reason r = lastReason();
      run.json().boolean("confirmed", false);
      // Reasons that would map to 0 or 2 become 4, since the arguments were accepted and the job
      // was sent. Paper out still gives 1 and a lost link 3.
      const int c = exitFor(r.code) == kDone ? kNoConfirmation : exitFor(r.code);
      // Keeps the message from reading "no confirmation: no confirmation ..." when the library's
      // words already begin that way.
      const bool worded = r.words.rfind("no confirmation", 0) == 0 || r.words.rfind("not confirmed", 0) == 0;
      return run.fail(c == kUsage ? kNoConfirmation : c, (worded ? "" : "no confirmation: ") + r.words, r);
    }
    run.json().boolean("confirmed", true);
  }
  if (warning.code == TAVROPOS_E_NOT_PRINTABLE)
    std::cerr << "tavropos: " << warning.words << ", printed as \"?\" (no character table of the printer holds them)\n";
  // The feed, cut and confirm calls may have replaced the library's last reason, so a warning from
  // the text is preferred; the exit code is 0 either way.
  return run.finish(kDone, warning.code != TAVROPOS_OK ? warning : lastReason());
}

int cmdPrint(const Options& o) {
  const std::string name = o.positional.empty() ? "-" : o.positional[0];
  // Reads and checks the whole input before job() opens the printer, so that a bad line near the
  // end cannot leave half a page printed.
  const std::string text = readInput(name);
  const std::string shown = name == "-" ? "standard input" : name;
  // Runs before the UTF-8 check, because an ESC/POS job often fails both and this message names
  // the command that can send it.
  if (size_t at = binaryAt(text); at != std::string::npos) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(text[at]));
    throw UsageError{shown + " is no text (byte " + hex + " at " + lineAndColumn(text, at) +
                     "); to send it as it is: tavropos raw " + o.target + " " + name};
  }
  if (size_t at = badUtf8At(text); at != std::string::npos)
    throw UsageError{shown + " is not UTF-8 text: malformed sequence at " + lineAndColumn(text, at) + "; nothing sent"};
  const auto lines = splitLines(text);
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].size() > TAVROPOS_IMPRIMETEXTO_MAX)
      throw UsageError{"line " + std::to_string(i + 1) + " of " + shown + " has " + std::to_string(lines[i].size()) +
                       " bytes, more than the " + std::to_string(TAVROPOS_IMPRIMETEXTO_MAX) +
                       " one line takes; nothing sent"};
  // In the printer's characters a line may grow (each change of character table costs an ESC t): each must
  // still fit its frame.
  std::vector<char> converted(TAVROPOS_IMPRIMETEXTO_MAX + 1);
  for (size_t i = 0; i < lines.size(); ++i)
    if (TavroPos_FromUtf8(lines[i].c_str(), converted.data(), static_cast<int32_t>(converted.size())) < 0)
      throw UsageError{"line " + std::to_string(i + 1) + " of " + shown + " does not fit one line's frame of " +
                       std::to_string(TAVROPOS_IMPRIMETEXTO_MAX) + " bytes in the printer's characters (" +
                       lastReason().words + "); nothing sent"};
  const int32_t align = o.align < 0 ? 0 : o.align;
  return job(o, [&](TavroPos_Printer* p, Json& j, Reason& warning) {
    // Goes into the JSON on failure as well, so a caller can see how many lines the library
    // accepted before the one that failed.
    int32_t sent = 0;
    for (const auto& line : lines) {
      if (!TavroPos_ImprimeTexto(p, line.c_str(), align, o.font, 0, o.bold ? 1 : 0)) {
        j.num("lines", sent);
        return false;
      }
      // A successful call can still report characters it replaced, so the reason is read after
      // each line. The last such reason is kept, and a later clean line does not erase it.
      const Reason r = lastReason();
      if (r.code == TAVROPOS_E_NOT_PRINTABLE) warning = r;
      ++sent;
    }
    j.num("lines", sent);
    return true;
  });
}

int cmdRaw(const Options& o) {
  const std::string name = o.positional.empty() ? "-" : o.positional[0];
  const std::string data = readInput(name);
  // The two flags at the end turn off feed and cut, and the status request in front of the bytes.
  return job(
      o,
      [&](TavroPos_Printer* p, Json& j, Reason&) {
        constexpr size_t kChunk = 4096;
        size_t sent = 0;
        // Sends in pieces: 10000 bytes go out as 4096, 4096 and 1808. Empty input opens the target
        // and writes nothing, with "bytes" 0.
        while (sent < data.size()) {
          const size_t n = std::min(kChunk, data.size() - sent);
          if (!TavroPos_Write(p, reinterpret_cast<const uint8_t*>(data.data()) + sent, static_cast<int32_t>(n))) {
            // Counts the pieces that were accepted whole; the one that failed is not included.
            j.num("bytes", static_cast<long long>(sent));
            return false;
          }
          sent += n;
        }
        j.num("bytes", static_cast<long long>(sent));
        return true;
      },
      false, true);
}

int cmdQr(const Options& o) {
  // parse() has made sure that the argument exists, but it may still be empty, which is checked
  // next.
  const std::string& text = o.positional[0];
  if (text.empty()) throw UsageError{"the QR code's TEXT is empty"};
  if (text.size() > TAVROPOS_QRCODE_M1_MAX)
    throw UsageError{"the QR code's TEXT has " + std::to_string(text.size()) + " bytes, more than " +
                     std::to_string(TAVROPOS_QRCODE_M1_MAX)};
  // Stays at 4 when --size is missing; parseInt() writes to it only for a valid value.
  int32_t size = 4;
  if (!o.size.empty() && !parseInt(o.size, 1, 7, size)) throw UsageError{"--size takes 1..7, not \"" + o.size + "\""};
  // Centred by default, unlike print, which starts at the left; -1 marks that --align was not
  // given.
  const int32_t align = o.align < 0 ? 1 : o.align;
  return job(o, [&](TavroPos_Printer* p, Json&, Reason&) {
    return TavroPos_ImprimeQRCODE_M1(p, align, 2, size, o.level, text.c_str()) == 1;
  });
}

int cmdBarcode(const Options& o) {
  const BarcodeSystem& sys = findSystem(o.positional[0]);
  const std::string& data = o.positional[1];
  if (data.empty()) throw UsageError{"the barcode's DATA is empty"};
  // Found for any system but used only with CODE128. "{B1234" names its code set and may use the
  // full length; "1234" does not and gets the smaller limit.
  const bool ownSet = data.rfind("{A", 0) == 0 || data.rfind("{B", 0) == 0 || data.rfind("{C", 0) == 0;
  const size_t limit = sys.tipo == 8 && !ownSet ? TAVROPOS_CODE128_AUTO_SET_MAX : TAVROPOS_BARCODE_MAX;
  if (data.size() > limit)
    throw UsageError{"the barcode's DATA has " + std::to_string(data.size()) + " bytes, more than the " +
                     std::to_string(limit) + " a " + sys.name + " frame holds"};
  const int32_t align = o.align < 0 ? 1 : o.align;
  return job(o, [&](TavroPos_Printer* p, Json& j, Reason&) {
    j.str("system", sys.name);
    // The code and the digits under it are one call, so the job either starts as a whole or fails
    // with the library's reason. Whether DATA suits the system is not checked here.
    return TavroPos_ImprimeCodigoBarras(p, align, sys.tipo, o.height, o.width, o.hri, data.c_str()) == 1;
  });
}

int cmdLogo(const Options& o) {
  int32_t n;
  if (!parseInt(o.positional[0], 1, 255, n)) throw UsageError{"logo N is 1..255, not \"" + o.positional[0] + "\""};
  int32_t size = 0;
  // The position is the code sent: normal 0, wide 1, tall 2, double 3. A wrong word throws here,
  // before the printer is opened.
  if (!o.size.empty()) size = pick("--size", o.size, {"normal", "wide", "tall", "double"});
  const int32_t align = o.align < 0 ? 1 : o.align;
  return job(o, [&](TavroPos_Printer* p, Json&, Reason&) { return TavroPos_ImprimeLogoNV(p, n, align, size) == 1; });
}

// Serves the exports that need nothing but the handle: cut, drawer and self-test. Feed and cut are
// switched off, and parse() refuses those options for these commands.
int cmdAction(const Options& o, int32_t (*action)(TavroPos_Printer*)) {
  return job(
      o, [&](TavroPos_Printer* p, Json&, Reason&) { return action(p) == 1; }, false);
}

// Which status request answers on one opening of the target with `model`.
struct Answer {
  bool opened = false;
  int32_t status = TAVROPOS_STATUS_NONE;
  Reason reason;
};

// Opens, asks and closes by itself, because the model given at opening decides the status request
// and the serial speed. The target must not be held open by the caller meanwhile; cmdProbe()
// closes its own handle first.
Answer ask(const std::string& target, int32_t model) {
  Answer a;
  TavroPos_Printer* p = TavroPos_Open(target.c_str(), model);
  if (!p) {
    a.reason = lastReason();
    return a;
  }
  a.opened = true;
  a.status = TavroPos_Le_Status(p);
  // Read before the handle is closed, so that it is still the reason of the status read.
  a.reason = lastReason();
  TavroPos_Close(p);
  return a;
}

// Only for a status that did arrive: TAVROPOS_STATUS_NONE would fall into the last case and read
// as offline. cmdProbe() checks for it first.
std::string statusWords(int32_t model, int32_t status) {
  if (model == TAVROPOS_FAMILY_KR4D)
    return status == TAVROPOS_STATUS_PAPER_PRESENT ? "paper present" : "paper near its end or out";
  switch (status) {
    case TAVROPOS_STATUS_ONLINE:
      return "online";
    case TAVROPOS_STATUS_ONLINE_DRAWER_LOW:
      return "online, drawer signal low";
    case TAVROPOS_STATUS_OFFLINE:
      return "offline";
    default:
      return "offline, drawer signal low";
  }
}

int cmdProbe(const Options& o) {
  Run run(o);
  int code;
  if (!run.open(TAVROPOS_FAMILY_KR5, code)) return code;
  const int32_t kind = TavroPos_LinkKind(run.printer());
  // This opening's DLE EOT answer; ESC v and the slow line are each asked on an opening of their own.
  Answer dle;
  if (kind != TAVROPOS_LINK_FILE) {
    dle.opened = true;
    dle.status = TavroPos_Le_Status(run.printer());
    dle.reason = lastReason();
  }
  // A serial line or a printer's raw port may not take a second opening while the first is held,
  // so this one ends before ask() is used.
  run.close();
  Json& j = run.json();
  j.str("link", linkName(kind));
  std::ostringstream out;
  out << "link: " << linkWords(kind) << "\n";
  if (kind == TAVROPOS_LINK_FILE) {
    out << "status request: none sent (a capture file cannot answer)\n";
    // Null says "not asked", whereas false further down says "asked, no answer".
    j.null("status_request");
    j.null("dle_eot");
    j.null("esc_v");
    j.null("speeds");
    j.null("suggested_model");
    if (!o.json) std::cout << out.str();
    return run.finish(kDone, {TAVROPOS_OK, "capture file"});
  }
  const Answer escv = ask(o.target, TAVROPOS_FAMILY_KR4D);
  const bool dleOk = dle.status != TAVROPOS_STATUS_NONE, escvOk = escv.status != TAVROPOS_STATUS_NONE;
  out << "DLE EOT 1 (models 0, 1, 3): "
      << (dleOk ? "answered: " + statusWords(1, dle.status) : "no answer: " + dle.reason.words) << "\n";
  out << "ESC v 1 (model 2): "
      << (escvOk ? "answered: " + statusWords(2, escv.status) : "no answer: " + escv.reason.words) << "\n";
  j.boolean("dle_eot", dleOk);
  j.num("dle_eot_status", dle.status);
  j.boolean("esc_v", escvOk);
  j.num("esc_v_status", escv.status);
  j.str("status_request", dleOk && escvOk ? "DLE EOT and ESC v" : dleOk ? "DLE EOT" : escvOk ? "ESC v" : "none");
  // DLE EOT wins when both are answered, because it tells online from offline; -1 stands for no
  // suggestion.
  int32_t suggested = dleOk ? 1 : escvOk ? 2 : -1;
  if (kind == TAVROPOS_LINK_SERIAL) {
    // Only a serial line has a speed to try, so the third opening is made for that kind alone.
    const Answer slow = ask(o.target, TAVROPOS_FAMILY_KR3B);
    const bool slowOk = slow.status != TAVROPOS_STATUS_NONE;
    const bool fastOk = dleOk || escvOk;
    // Built by hand as a JSON array of the speeds that answered: [115200,9600], [9600] or [].
    std::string speeds = "[";
    if (fastOk) speeds += "115200";
    if (slowOk) speeds += std::string(fastOk ? "," : "") + "9600";
    j.raw("speeds", speeds + "]");
    out << "line speed: ";
    if (fastOk && slowOk)
      out << "answers at 115200 and at 9600 bit/s (the line does not depend on its speed: a pseudo-terminal or an "
             "adapter that ignores it)\n";
    else if (fastOk)
      out << "answers at 115200 bit/s, not at 9600\n";
    else if (slowOk)
      out << "answers at 9600 bit/s (model 3), not at 115200\n";
    else
      out << "no answer at 115200 nor at 9600 bit/s\n";
    // With an answer at the fast speed the earlier suggestion stays, even if the slow one answers
    // too.
    if (!fastOk && slowOk) suggested = 3;
  } else {
    j.null("speeds");
  }
  if (suggested >= 0) {
    j.num("suggested_model", suggested);
    out << "model: --model " << suggested << (suggested == 1 ? " (or 0; 2 for the paper sensor)" : "") << "\n";
  } else {
    j.null("suggested_model");
    out << "model: none found (the printer answered no status request)\n";
  }
  if (!o.json) std::cout << out.str();
  // Exit 0 even when no request was answered, since the question was what the link is. The reason
  // is that of the request that answered, or of DLE EOT when neither did.
  return run.finish(kDone, dleOk ? dle.reason : escvOk ? escv.reason : dle.reason);
}

// Returns the arguments without the program's name. On Windows they are taken from the wide
// command line, and argv is used only if that cannot be split.
std::vector<std::string> arguments(int argc, char** argv) {
  std::vector<std::string> args;
#if defined(_WIN32)
  // The command line in UTF-8, whatever the console's code page.
  int n = 0;
  if (LPWSTR* w = CommandLineToArgvW(GetCommandLineW(), &n)) {
    for (int i = 1; i < n; ++i) {
      // The length includes the NUL because of the -1, so the string gets one byte less: "é" gives
      // 3 and a string of 2. The second call then writes its NUL onto the string's own terminator.
      const int len = WideCharToMultiByte(CP_UTF8, 0, w[i], -1, nullptr, 0, nullptr, nullptr);
      std::string s(len > 0 ? static_cast<size_t>(len - 1) : 0, '\0');
      if (len > 1) WideCharToMultiByte(CP_UTF8, 0, w[i], -1, s.data(), len, nullptr, nullptr);
      args.push_back(s);
    }
    // CommandLineToArgvW() returns one block for the array and its strings, so a single
    // LocalFree() releases it all.
    LocalFree(w);
    return args;
  }
#endif
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return args;
}

}  // namespace

int main(int argc, char** argv) {
  const auto args = arguments(argc, argv);
  // Only when it stands alone; together with other arguments "--version" is an unknown option.
  if (args.size() == 1 && (args[0] == "--version" || args[0] == "version")) {
    std::cout << "tavropos " << TAVROPOS_VERSION_TEXT << " (library " << _Le_VersaoDLL() << ")\n";
    return kDone;
  }
  Options o;
  // Looked for before parse(), which may throw before it gets to --json; the error must come out
  // as JSON in that case too.
  bool json = false;
  for (const auto& a : args)
    if (a == "--json") json = true;
  try {
    parse(args, o);
    if (o.help) {
      if (o.command)
        printCommandHelp(*o.command);
      else
        printUsage(std::cout);
      return kDone;
    }
    const std::string c = o.command->name;
    // The names must match those in kCommands. parse() has already refused unknown ones, so what
    // is left at the end is probe.
    if (c == "status") return cmdStatus(o);
    if (c == "print") return cmdPrint(o);
    if (c == "qr") return cmdQr(o);
    if (c == "barcode") return cmdBarcode(o);
    if (c == "cut") return cmdAction(o, TavroPos_AcionaGuilhotina);
    if (c == "drawer") return cmdAction(o, TavroPos_Abre_Gaveta);
    if (c == "selftest") return cmdAction(o, TavroPos_ImprimeAutoTeste);
    if (c == "logo") return cmdLogo(o);
    if (c == "raw") return cmdRaw(o);
    return cmdProbe(o);
  } catch (const UsageError& e) {
    std::cerr << "tavropos: " << e.message << "\n";
    // parse() sets the command as soon as it is recognised, so errors found after that can point
    // to its own help.
    if (o.command)
      std::cerr << "try 'tavropos " << o.command->name << " --help'\n";
    else
      std::cerr << "try 'tavropos --help'\n";
    if (json) {
      // No Run exists for errors in the command line, so the object is put together here with the
      // same closing fields that finish() writes. The command is null when none was recognised.
      Json j;
      j.optStr("command", o.command ? std::optional<std::string>(o.command->name) : std::nullopt);
      j.boolean("ok", false);
      j.num("exit", kUsage);
      j.num("reason_code", TAVROPOS_E_ARGUMENT);
      j.str("reason", e.message);
      std::cout << j.text() << "\n";
    }
    return kUsage;
  }
}
