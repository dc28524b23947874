// SPDX-License-Identifier: MIT
#include "commands.h"

#include <TavroPos.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "barcodes.h"
#include "input.h"
#include "options.h"
#include "printer_state.h"
#include "report.h"

namespace tavropos::cli {

namespace {

// Also the most that one TavroPos_Write() call gets from cmdRaw(), so the cast of its length to
// int32_t cannot overflow. The help of raw names 4096 too: change both together.
constexpr size_t kRawWrite = 4096;    // bytes per write of a raw job
// This default does not pass through parseInt() as a given --size does, so it has to lie within
// TAVROPOS_MODULE_SIZE_MIN..TAVROPOS_MODULE_SIZE_MAX by itself. The help of qr shows it as (4).
constexpr int32_t kQrModuleSize = 4;  // dots, when --size is not given

// One opened printer for the length of a command.
class Session {
 public:
  // Holds references only, so the options and the report must outlive the session. Nothing is
  // opened yet: printer() is null until open() has returned true.
  Session(const Options& o, Report& report) : o_(o), report_(report) {}
  ~Session() { close(); }
  // A copy would hold the same handle, and both destructors would close it.
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Opens the target with `model`; false (the report ended) when it did not open.
  bool open(int32_t model) {
    // Call this on a session that holds no printer: the assignment would drop an earlier handle
    // without closing it. The target must be set, since it is dereferenced unchecked here and in
    // the messages below.
    printer_ = TavroPos_Open(o_.target->c_str(), model);
    if (printer_) return true;
    const Reason r = lastReason();
    // A reason of the usage kind means the library turned down the target or the model itself, not
    // that a link failed. The message then begins with the target alone and the exit code is
    // kUsage; otherwise it begins "no connection to" and the code is kNoConnection.
    const bool refused = exitFor(r.code) == kUsage;
    report_.fail(refused ? kUsage : kNoConnection,
                 (refused ? "" : "no connection to ") + *o_.target + ": " + r.words + hint(r.code), r);
    return false;
  }
  // Can be called early and more than once: the handle is set to null, so the destructor then
  // finds nothing to close. cmdProbe() relies on this to free the link before it opens the target
  // again.
  void close() {
    if (printer_) TavroPos_Close(printer_);
    printer_ = nullptr;
  }
  TavroPos_Printer* printer() const { return printer_; }

 private:
  static std::string hint(int32_t code) {
    return code == TAVROPOS_E_PERMISSION ? " (is your user in the group that owns the device, lp or dialout?)" : "";
  }
  const Options& o_;
  Report& report_;
  TavroPos_Printer* printer_ = nullptr;
};

enum class JobKind {
  kChecked,  // the printer's status is read first; an offline printer is sent nothing
  kAsIs,     // nothing but the job's bytes goes out on the link
};

// Reads the status before a job: false (the report ended) when the job must not go out.
bool readyForJob(const Options& o, TavroPos_Printer* p, int32_t link, Report& report) {
  const int32_t model = *o.model;
  const int32_t status = TavroPos_Le_Status(p);
  const Reason r = lastReason();
  // KR4D answers about its paper, not about being online, so its status is never compared with the
  // offline codes; it gets a warning at most. For the other models both offline codes stop the
  // job, whatever the drawer's level.
  const bool offline = model != TAVROPOS_FAMILY_KR4D &&
                       (status == TAVROPOS_STATUS_OFFLINE || status == TAVROPOS_STATUS_OFFLINE_DRAWER_LOW);
  if (offline) {
    // The same fields that cmdStatus() writes go into the report, so a refused job tells as much
    // about the printer as the status command does.
    const State s = describeState(p, model, link, status, r);
    stateToJson(report.fields(), s);
    report.fail(kNotReady, "printer not ready: " + s.words + "; nothing sent", s.why);
    return false;
  }
  if (model == TAVROPOS_FAMILY_KR4D && status == TAVROPOS_STATUS_PAPER_SENSOR)
    Report::warn("the paper sensor says the paper is near its end or out; sending all the same");
  // No status because the link itself failed: the job would fail as well, so it ends here with the
  // connection's exit code instead of a failed send later.
  if (status == TAVROPOS_STATUS_NONE && exitFor(r.code) == kNoConnection) {
    report.fail(kNoConnection, "no connection to " + *o.target + ": " + r.words, r);
    return false;
  }
  // A missing or garbled reply does not prove that the printer cannot print, so the job goes on
  // with a warning. On a printer-class device the same silence passes without one.
  if (status == TAVROPOS_STATUS_NONE && (r.code == TAVROPOS_E_NO_REPLY || r.code == TAVROPOS_E_BAD_REPLY) &&
      link != TAVROPOS_LINK_DEVICE)
    Report::warn(r.words + "; sending all the same");
  return true;
}

// Ends the job and waits until the printer says it printed it (its job ID came back). A family without job IDs
// says only that it processed the job: confirmed, not proven printed, and the reason says so.
int confirm(const Options& o, TavroPos_Printer* p, Report& report) {
  Report::Json& j = report.fields();
  uint32_t id = 0;
  // The job's ID is reported only when the job was ended, and only then is it waited for. If
  // either call fails, control falls to the lines below, where the reason is that of the call that
  // failed.
  const bool ended = TavroPos_EndJob(p, &id) == 1;
  if (ended) j["job"] = id;
  if (ended && TavroPos_WaitJob(p, id, o.timeoutMs) == 1) {
    const Reason r = lastReason();
    j["confirmed"] = true;
    // Confirmed and printed can differ: a printer that only processed the job gives confirmed true
    // and printed false, with a warning, and the command still exits with kDone.
    j["printed"] = r.code != TAVROPOS_E_PROCESSED_NOT_PRINTED;
    if (r.code == TAVROPOS_E_PROCESSED_NOT_PRINTED) Report::warn(r.words);
    return kDone;
  }
  const Reason r = lastReason();
  j["confirmed"] = false;
  j["printed"] = false;
  // A printer that answered it is not ready names the job already; a confirmation failure never exits 0 or 2.
  const int c = exitFor(r.code);
  // A reason that maps to kDone or kUsage becomes kNoConfirmation; other codes pass through. For
  // kNotReady the words stand alone, because the printer did answer and "no confirmation" would
  // mislead.
  return report.fail(c == kDone || c == kUsage ? kNoConfirmation : c,
                     (c == kNotReady ? "" : "no confirmation: ") + r.words, r);
}

// Feeds, cuts and waits for the confirmation after a job, as asked.
int endJob(const Options& o, TavroPos_Printer* p, bool feedAndCut, Report& report) {
  // The feed goes out as a text frame with no text: ESC d after the line settings.
  if (feedAndCut && o.feed > 0 &&
      !TavroPos_ImprimeTextoLF(p, "", o.align.value_or(TAVROPOS_ALIGN_LEFT), o.font, TAVROPOS_SPACING_DOTS_32, 0,
                               o.feed)) {
    const Reason r = lastReason();
    return report.fail(exitFor(r.code), "feed not sent: " + r.words, r);
  }
  // The cut follows the feed so that the last lines are moved on before the blade falls. A failed
  // feed has already returned, so no cut is made through a job whose feed did not go out.
  if (feedAndCut && o.cut && !TavroPos_AcionaGuilhotina(p)) {
    const Reason r = lastReason();
    return report.fail(exitFor(r.code), "cut not sent: " + r.words, r);
  }
  // Confirmation comes last because it ends the job: the feed and the cut sent before it belong to
  // what is confirmed. It does not depend on feedAndCut, so feed, cut and the other plain actions
  // can be confirmed too.
  return o.confirm ? confirm(o, p, report) : kDone;
}

// One job: unless it goes as it is, a check first that the printer is not offline; then `send` (false when a call
// failed; the report may have ended already), then the feed, the cut and the confirmation as asked. A raw job is
// not checked: the link carries its bytes and nothing else (a serial printer would see a status request in front
// of them even on an opening of its own).
template <typename F>
int job(const Options& o, Report& report, F send, bool feedAndCut = true, JobKind kind = JobKind::kChecked) {
  // The session lives until job() returns, so the check, the bytes, the feed, the cut and the
  // confirmation all use one opening. Its destructor closes the printer on each of the returns
  // below.
  Session session(o, report);
  if (!session.open(*o.model)) return report.exitCode();
  TavroPos_Printer* p = session.printer();
  const int32_t link = TavroPos_LinkKind(p);
  report.fields()["link"] = linkName(link);
  // A capture file cannot answer a status request, so it is written without the check.
  if (link != TAVROPOS_LINK_FILE && kind == JobKind::kChecked && !readyForJob(o, p, link, report))
    return report.exitCode();
  // Filled by `send` when the job went out but something in it was altered. It is kept apart from
  // lastReason(), which the feed, the cut and the confirmation may change before the report is
  // finished.
  Reason warning;
  if (!send(p, report, warning)) {
    // `send` returns false in two cases. If it ended the report itself, as cmdPrint() does for a
    // refused line, that exit code stands. Otherwise a library call failed and its reason is
    // reported here.
    if (report.ended()) return report.exitCode();
    const Reason r = lastReason();
    // A failed send must not exit as success, so a reason that maps to kDone is turned into
    // kNoConnection.
    return report.fail(exitFor(r.code) == kDone ? kNoConnection : exitFor(r.code), "not sent: " + r.words, r);
  }
  // endJob() has already ended the report when it returns anything but kDone, so the code is only
  // passed on.
  if (const int c = endJob(o, p, feedAndCut, report); c != kDone) return c;
  if (warning.code == TAVROPOS_E_NOT_PRINTABLE)
    Report::warn(warning.words + ", printed as \"?\" (no character table of the printer holds them)");
  return report.finish(kDone, warning.code != TAVROPOS_OK ? warning : lastReason());
}

int cmdStatus(const Options& o, Report& report) {
  Session session(o, report);
  if (!session.open(*o.model)) return report.exitCode();
  const State s = readState(session.printer(), *o.model);
  stateToJson(report.fields(), s);
  // Printed before the tests below, so the state reaches standard output whether or not the
  // printer is ready. With --json the fields set above carry it instead.
  if (!o.json) std::printf("%s\n", terminalSafe(s.words).c_str());
  // Silence counts as not ready, or as no connection when the reason says so. A capture file is
  // excepted, since it can never answer; it goes on to the ready test.
  if (!s.answered && s.link != TAVROPOS_LINK_FILE) {
    const int c = exitFor(s.statusReason.code) == kNoConnection ? kNoConnection : kNotReady;
    return report.fail(c, "printer not ready: " + s.words, s.statusReason);
  }
  if (!s.ready) return report.fail(kNotReady, "printer not ready: " + s.words, s.why);
  return report.finish(kDone, s.answered ? s.why : s.statusReason);
}

// A refusal of the text after `sent` lines went out (nothing, when it was checked whole before).
int refuseText(Report& report, const UsageError& problem, size_t sent) {
  // With sent 0 the message ends "; nothing sent", with 1 "; 1 line before it sent", with 3 "; 3
  // lines before it sent".
  const std::string after =
      sent == 0 ? "nothing sent" : std::to_string(sent) + (sent == 1 ? " line" : " lines") + " before it sent";
  return report.fail(kUsage, problem.message + "; " + after, {problem.code, problem.message});
}

// --size WxH of print: times the normal width and height, each 1..8.
struct TextSize {
  int32_t width = 1, height = 1;
};
// Splits at the first x or X: "2x3" gives width 2 and height 3, while "2" has no x and is refused.
// The test for npos must stay first, because npos + 1 wraps to 0 and the whole text would be read
// as the height.
TextSize textSize(const std::string& given) {
  TextSize t;
  const size_t x = given.find_first_of("xX");
  if (x == std::string::npos || !parseInt(given.substr(0, x), 1, 8, t.width) ||
      !parseInt(given.substr(x + 1), 1, 8, t.height))
    throw UsageError{"--size takes WxH, each 1..8 (2x2 for double width and height), not \"" + given + "\""};
  return t;
}

int cmdPrint(const Options& o, Report& report) {
  const TextSize size = o.size.empty() ? TextSize{} : textSize(o.size);
  Input input(o.positional.empty() ? "-" : o.positional[0]);
  TextLines lines(input, "tavropos raw " + *o.target + " " + input.name());
  std::string line;
  UsageError problem;
  using Next = TextLines::Next;
  // A file is checked whole before anything is sent; a pipe line by line, each line before it goes out.
  if (input.rereadable()) {
    // This pass only looks for a refusal and throws the lines away. It leaves the input at its
    // end, so without the restart below the job would print nothing.
    Next n;
    while ((n = lines.next(line, problem)) == Next::kLine) {
    }
    if (n == Next::kRefused) return refuseText(report, problem, 0);
    lines.restart();
  }
  // The first line is read before the printer opens, so a pipe that starts with refused text ends
  // with no connection made. Empty input is no refusal: the job runs with no lines, and the feed
  // and the cut asked for still go out.
  Next next = lines.next(line, problem);
  if (next == Next::kRefused) return refuseText(report, problem, 0);
  const int32_t align = o.align.value_or(TAVROPOS_ALIGN_LEFT);
  // The lambda takes over `next`, `line` and `problem` by reference and goes on from the line
  // already read. That holds because job() calls it before cmdPrint() returns.
  return job(o, report, [&](TavroPos_Printer* p, Report& r, Reason& warning) {
    size_t sent = 0;
    // The handle keeps the size for every line after it.
    if (!o.size.empty() && !TavroPos_SetTextSize(p, size.width, size.height)) {
      r.fields()["lines"] = sent;
      return false;
    }
    for (; next == Next::kLine; next = lines.next(line, problem)) {
      if (!TavroPos_ImprimeTexto(p, line.c_str(), align, o.font, TAVROPOS_SPACING_DOTS_32, o.bold ? 1 : 0)) {
        r.fields()["lines"] = sent;
        return false;
      }
      // Characters without a place in the printer's tables do not stop the job. The latest such
      // reason is kept, later lines without the problem leave it alone, and job() warns once at
      // the end.
      if (Reason said = lastReason(); said.code == TAVROPOS_E_NOT_PRINTABLE) warning = said;
      // Counted only after the line went out, so if the fourth line fails or is refused, "lines"
      // is 3.
      ++sent;
    }
    r.fields()["lines"] = sent;
    // A pipe can turn out bad after lines were sent. refuseText() ends the report with their
    // count, and the false makes job() stop before the feed, the cut and the confirmation.
    if (next == Next::kRefused) {
      refuseText(r, problem, sent);
      return false;
    }
    return true;
  });
}

int cmdRaw(const Options& o, Report& report) {
  Input input(o.positional.empty() ? "-" : o.positional[0]);
  return job(
      o, report,
      [&](TavroPos_Printer* p, Report& r, Reason&) {
        std::vector<char> piece(kRawWrite);
        long long sent = 0;
        // The count grows only after a piece was written. If 10000 bytes arrive as 4096, 4096 and
        // 1808 and the third write fails, "bytes" is 8192. A read of 0 ends the loop, so empty
        // input writes nothing and succeeds.
        for (size_t n; (n = input.read(piece.data(), piece.size())) > 0; sent += static_cast<long long>(n)) {
          if (!TavroPos_Write(p, reinterpret_cast<const uint8_t*>(piece.data()), static_cast<int32_t>(n))) {
            r.fields()["bytes"] = sent;
            return false;
          }
        }
        r.fields()["bytes"] = sent;
        return true;
      },
      false, JobKind::kAsIs);
}

int cmdQr(const Options& o, Report& report) {
  const std::string& text = o.positional[0];
  if (text.empty()) throw UsageError{"the QR code's TEXT is empty"};
  // The limit counts bytes, not characters: an é in UTF-8 takes two. Like the other checks here it
  // throws before job() runs, so nothing has been opened or sent.
  if (text.size() > TAVROPOS_QRCODE_M1_MAX)
    throw UsageError{"the QR code's TEXT has " + std::to_string(text.size()) + " bytes, more than " +
                     std::to_string(TAVROPOS_QRCODE_M1_MAX)};
  int32_t size = kQrModuleSize;
  if (!o.size.empty() && !parseInt(o.size, TAVROPOS_MODULE_SIZE_MIN, TAVROPOS_MODULE_SIZE_MAX, size))
    throw UsageError{"--size takes " + std::to_string(TAVROPOS_MODULE_SIZE_MIN) + ".." +
                     std::to_string(TAVROPOS_MODULE_SIZE_MAX) + ", not \"" + o.size + "\""};
  const int32_t align = o.align.value_or(TAVROPOS_ALIGN_CENTER);
  return job(o, report, [&](TavroPos_Printer* p, Report&, Reason&) {
    return TavroPos_ImprimeQRCODE_M1(p, align, TAVROPOS_QR_MODEL_2, size, o.level, text.c_str()) == 1;
  });
}

int cmdBarcode(const Options& o, Report& report) {
  static constexpr Choice kWidths[] = {
      {"1", TAVROPOS_MODULE_WIDTH_NARROW}, {"2", TAVROPOS_MODULE_WIDTH_MEDIUM}, {"3", TAVROPOS_MODULE_WIDTH_WIDE}};
  const int32_t width = o.width.empty() ? TAVROPOS_MODULE_WIDTH_MEDIUM : pick("--width", o.width, kWidths);
  const BarcodeSystem& system = findSystem(o.positional[0]);
  const std::string& data = o.positional[1];
  // The check gives an empty string for good data and otherwise the words of the refusal, thrown
  // before the printer is opened.
  if (const std::string wrong = barcodeProblem(system, data); !wrong.empty()) throw UsageError{wrong};
  const int32_t align = o.align.value_or(TAVROPOS_ALIGN_CENTER);
  return job(o, report, [&](TavroPos_Printer* p, Report& r, Reason&) {
    r.fields()["system"] = system.name;
    return TavroPos_ImprimeCodigoBarras(p, align, system.code, o.height, width, o.hri, data.c_str()) == 1;
  });
}

int cmdLogo(const Options& o, Report& report) {
  int32_t n;
  // `n` has no value until parseInt() succeeds, and the throw keeps it from being used before
  // that.
  if (!parseInt(o.positional[0], 1, 255, n)) throw UsageError{"logo N is 1..255, not \"" + o.positional[0] + "\""};
  static constexpr Choice kSizes[] = {{"normal", TAVROPOS_LOGO_NORMAL},
                                      {"wide", TAVROPOS_LOGO_DOUBLE_WIDTH},
                                      {"tall", TAVROPOS_LOGO_DOUBLE_HEIGHT},
                                      {"double", TAVROPOS_LOGO_DOUBLE_SIZE}};
  const int32_t size = o.size.empty() ? TAVROPOS_LOGO_NORMAL : pick("--size", o.size, kSizes);
  const int32_t align = o.align.value_or(TAVROPOS_ALIGN_CENTER);
  return job(o, report,
             [&](TavroPos_Printer* p, Report&, Reason&) { return TavroPos_ImprimeLogoNV(p, n, align, size) == 1; });
}

int cmdImage(const Options& o, Report& report) {
  const std::string& file = o.positional[0];
  // The picture file is read by the library; one that cannot be read is refused here, before the printer opens.
  if (file == "-") throw UsageError{"tavropos image reads a picture FILE, not standard input"};
  { Input readable(file); }
  int32_t dots = TAVROPOS_PAPER_WIDTH_DEFAULT;
  if (!o.width.empty() && !parseInt(o.width, TAVROPOS_PAPER_WIDTH_MIN, TAVROPOS_PAPER_WIDTH_MAX, dots))
    throw UsageError{"--width takes the paper's width in dots, " + std::to_string(TAVROPOS_PAPER_WIDTH_MIN) + ".." +
                     std::to_string(TAVROPOS_PAPER_WIDTH_MAX) + " (576 for 80 mm, 384 for 58 mm), not \"" + o.width +
                     "\""};
  // Indexed by the TAVROPOS_ALIGN_* code below, so the entries must stay in the order of those
  // codes, starting at 0 for left.
  static constexpr int32_t kAlignments[] = {TAVROPOS_IMAGE_LEFT, TAVROPOS_IMAGE_CENTER, TAVROPOS_IMAGE_RIGHT};
  // Dithering, alignment and inversion are joined with OR into the one options argument of
  // TavroPos_PrintImageFile().
  const int32_t options =
      o.dither | kAlignments[o.align.value_or(TAVROPOS_ALIGN_CENTER)] | (o.invert ? TAVROPOS_IMAGE_INVERT : 0);
  return job(o, report, [&](TavroPos_Printer* p, Report& r, Reason&) {
    r.fields()["paper_width"] = dots;
    // The width has to be set first, as the picture is scaled to it. If setting it fails, && skips
    // the picture and job() reports that reason.
    return TavroPos_SetPaperWidth(p, dots) == 1 && TavroPos_PrintImageFile(p, file.c_str(), options) == 1;
  });
}

int cmdFeed(const Options& o, Report& report) {
  // Stands when LINES is missing. A given 0 is allowed and still sends the command, which prints
  // what the printer holds without feeding.
  int32_t lines = 1;
  if (!o.positional.empty() && !parseInt(o.positional[0], 0, 255, lines))
    throw UsageError{"feed LINES is 0..255, not \"" + o.positional[0] + "\""};
  return job(
      o, report,
      [&](TavroPos_Printer* p, Report& r, Reason&) {
        r.fields()["lines"] = lines;
        return TavroPos_Feed(p, lines) == 1;
      },
      false);
}

// A plain cut is GS V 0 where the paper stands; --partial or --feed cut after feeding (ESC d n, GS V 65/66 0).
int cmdCut(const Options& o, Report& report) {
  // A negative feed means --feed was not given, so --feed 0 is not a plain cut. No options give
  // TavroPos_AcionaGuilhotina(), --feed 0 gives Cut(p, 0, 0), --partial alone gives Cut(p, 1, 0),
  // and both with 3 give Cut(p, 1, 3). The false passed to job() keeps endJob() from feeding a
  // second time.
  const bool plain = !o.partial && o.feed < 0;
  return job(
      o, report,
      [&](TavroPos_Printer* p, Report&, Reason&) {
        return (plain ? TavroPos_AcionaGuilhotina(p) : TavroPos_Cut(p, o.partial ? 1 : 0, std::max(o.feed, 0))) == 1;
      },
      false);
}

// The library call is a template argument, so each one yields a function with the signature the
// command table needs, and the lambda needs no capture. It fits calls that take just the printer
// and return 1 on success.
template <int32_t (*action)(TavroPos_Printer*)>
int cmdAction(const Options& o, Report& report) {
  return job(
      o, report, [](TavroPos_Printer* p, Report&, Reason&) { return action(p) == 1; }, false);
}

// Which status request answers on one opening of the target with `model`.
struct Answer {
  int32_t status = TAVROPOS_STATUS_NONE;
  Reason reason;
  bool answered() const { return status != TAVROPOS_STATUS_NONE; }
};

// Opens, asks once and closes. A target that does not open looks like one that did not answer,
// with the reason of the failed opening. The reason is read before the close, so it tells of the
// status request.
Answer ask(const std::string& target, int32_t model) {
  Answer a;
  TavroPos_Printer* p = TavroPos_Open(target.c_str(), model);
  if (!p) {
    a.reason = lastReason();
    return a;
  }
  a.status = TavroPos_Le_Status(p);
  a.reason = lastReason();
  TavroPos_Close(p);
  return a;
}

// The line speeds a serial line answers at, in words and as JSON, and the model they suggest.
void probeSpeeds(const Options& o, bool fastOk, Report& report, std::string& out, int32_t& suggested) {
  // Only the slow speed is asked here; `fastOk` comes from the requests cmdProbe() has already
  // made. The caller must have closed its session, since ask() opens the same target again.
  const bool slowOk = ask(*o.target, TAVROPOS_FAMILY_KR3B).answered();
  Report::Json speeds = Report::Json::array();
  if (fastOk) speeds.push_back(115200);
  if (slowOk) speeds.push_back(9600);
  report.fields()["speeds"] = speeds;
  out += "line speed: ";
  if (fastOk && slowOk)
    out +=
        "answers at 115200 and at 9600 bit/s (the line does not depend on its speed: a pseudo-terminal or an "
        "adapter that ignores it)\n";
  else if (fastOk)
    out += "answers at 115200 bit/s, not at 9600\n";
  else if (slowOk)
    out += "answers at 9600 bit/s (model 3), not at 115200\n";
  else
    out += "no answer at 115200 nor at 9600 bit/s\n";
  // Suggested only when nothing answered at the fast speed, so a model already found is never
  // replaced. With both speeds answering, the caller's choice stays.
  if (!fastOk && slowOk) suggested = TAVROPOS_FAMILY_KR3B;
}

int cmdProbe(const Options& o, Report& report) {
  Session session(o, report);
  // The model is fixed, not taken from the options: KR5 makes the status request below a DLE EOT.
  if (!session.open(TAVROPOS_FAMILY_KR5)) return report.exitCode();
  const int32_t kind = TavroPos_LinkKind(session.printer());
  Report::Json& j = report.fields();
  j["link"] = linkName(kind);
  std::string out = std::string("link: ") + linkWords(kind) + "\n";
  if (kind == TAVROPOS_LINK_FILE) {
    session.close();
    out += "status request: none sent (a capture file cannot answer)\n";
    // The keys are set to null rather than left out, so the JSON has the same fields as for a link
    // that can answer.
    for (const char* key : {"status_request", "dle_eot", "esc_v", "speeds", "suggested_model"}) j[key] = nullptr;
    if (!o.json) std::fputs(terminalSafe(out).c_str(), stdout);
    return report.finish(kDone, {TAVROPOS_OK, "capture file"});
  }
  // This opening's DLE EOT answer; ESC v and the slow line are each asked on an opening of their own.
  Answer dle;
  // Must run before the close below, which ends this opening and makes room for the next ones.
  dle.status = TavroPos_Le_Status(session.printer());
  dle.reason = lastReason();
  session.close();
  const Answer escv = ask(*o.target, TAVROPOS_FAMILY_KR4D);
  const bool dleOk = dle.answered(), escvOk = escv.answered();
  out += "DLE EOT 1 (models 0, 1, 3): " +
         (dleOk ? "answered: " + statusWords(TAVROPOS_FAMILY_KR5, dle.status) : "no answer: " + dle.reason.words) +
         "\n";
  out += "ESC v 1 (model 2): " +
         (escvOk ? "answered: " + statusWords(TAVROPOS_FAMILY_KR4D, escv.status) : "no answer: " + escv.reason.words) +
         "\n";
  j["dle_eot"] = dleOk;
  j["dle_eot_status"] = dle.status;
  j["esc_v"] = escvOk;
  j["esc_v_status"] = escv.status;
  j["status_request"] = dleOk && escvOk ? "DLE EOT and ESC v" : dleOk ? "DLE EOT" : escvOk ? "ESC v" : "none";
  // DLE EOT is preferred when both requests were answered; -1 stands for no model yet and may
  // still be replaced by probeSpeeds() on a serial line.
  int32_t suggested = dleOk ? TAVROPOS_FAMILY_KR5 : escvOk ? TAVROPOS_FAMILY_KR4D : -1;
  if (kind == TAVROPOS_LINK_SERIAL)
    probeSpeeds(o, dleOk || escvOk, report, out, suggested);
  else
    j["speeds"] = nullptr;
  if (suggested >= 0) {
    j["suggested_model"] = suggested;
    out += "model: --model " + std::to_string(suggested) +
           (suggested == TAVROPOS_FAMILY_KR5 ? " (or 0; 2 for the paper sensor)" : "") + "\n";
  } else {
    j["suggested_model"] = nullptr;
    out += "model: none found (the printer answered no status request)\n";
  }
  if (!o.json) std::fputs(terminalSafe(out).c_str(), stdout);
  // Finding no model is still a result, so the exit code is kDone once the link has opened. The
  // reason is that of the request that was answered, DLE EOT first, or of the failed DLE EOT when
  // neither was.
  return report.finish(kDone, dleOk ? dle.reason : escvOk ? escv.reason : dle.reason);
}

// clang-format off
const Command kCommands[] = {
    {"status", cmdStatus, "", 0, 0, "", "the printer's state in words",
     "Reads the printer's state: online or offline (DLE EOT 1), the drawer (GS r 2) and, through a\n"
     "confirmation request, why it is not ready (paper out, cover open, offline). With --model 2 the\n"
     "printer answers ESC v instead: paper present, or paper near its end or out.\n"
     "Exit 0 when the printer is ready, 1 when it is not (the state on standard error too).\n"},
    {"print", cmdPrint, "[FILE|-]", 0, 1, "--align --bold --font --size --cut --feed", "UTF-8 text, line by line",
     "Prints UTF-8 text (FILE, or standard input when FILE is - or missing), one line per frame.\n"
     "  --align left|center|right   justification (left)\n"
     "  --bold                      bold\n"
     "  --font a|b                  font A (12x24) or B (9x17) (a)\n"
     "  --size WxH                  characters W times as wide, H times as tall, each 1..8 (1x1)\n"
     "  --feed N                    feed N lines after the text (0..255)\n"
     "  --cut                       cut the paper after the text\n"
     "Input that is not UTF-8 text (NUL or other control bytes, ESC/POS commands) is refused: send it\n"
     "with tavropos raw. A line longer than 8174 bytes, in UTF-8 or in the printer's characters (each\n"
     "change of character table adds 3), is refused, not split. A file is checked whole, and nothing is\n"
     "sent when it is refused; from a pipe each line is checked before it goes out.\n"},
    {"qr", cmdQr, "TEXT", 1, 0, "--size --level --align --cut --feed", "a QR code",
     "Prints TEXT (its bytes as given, at most 4295) as a QR code, model 2 (GS ( k).\n"
     "  --size 1..7                 module size in dots (4)\n"
     "  --level L|M|Q|H             error correction (M)\n"
     "  --align left|center|right   justification (center)\n"
     "  --feed N, --cut             feed lines, cut the paper after it\n"},
    {"barcode", cmdBarcode, "SYSTEM DATA", 2, 0, "--height --width --hri --align --cut --feed", "a linear barcode",
     "Prints DATA as a linear barcode. SYSTEM is one of UPC-A, UPC-E, EAN13, EAN8, CODE39, ITF,\n"
     "CODABAR, CODE93, CODE128, GS1-128 (any case, with or without the hyphen).\n"
     "  --height 0|1|2              bar height: 32, 50 or 80 dots (1)\n"
     "  --width 1|2|3               module width (2)\n"
     "  --hri none|above|below|both the digits in plain text (below)\n"
     "  --align left|center|right   justification (center)\n"
     "  --feed N, --cut             feed lines, cut the paper after it\n"
     "DATA is checked for its system before anything is sent: its characters, its length and the check\n"
     "digit where the system has one (EAN13 12 digits or 13 with it, EAN8 7 or 8, UPC-A 11 or 12, UPC-E\n"
     "6 to 8 or its UPC-A number; ITF an even number of digits; CODABAR A-D around its digits). DATA of\n"
     "more than 81 bytes (79 for CODE128 without its own {A, {B or {C) is refused.\n"},
    {"cut", cmdCut, "", 0, 0, "--partial --feed", "cut the paper",
     "Cuts the paper where it stands (GS V 0).\n"
     "  --partial                   a partial cut, one point left uncut\n"
     "  --feed N                    feed N lines (0..255), then the paper to the cutter, and cut\n"
     "With --partial or --feed it goes out as ESC d N and GS V m 0 (m 65 full, 66 partial).\n"},
    {"feed", cmdFeed, "[LINES]", 0, 1, "", "feed the paper",
     "Prints what the printer holds and feeds LINES lines (0..255, 1 when not given; ESC d).\n"},
    {"drawer", cmdAction<TavroPos_Abre_Gaveta>, "", 0, 0, "", "open the cash drawer",
     "Pulses the cash drawer (ESC p, pin 2, 120 ms on, 240 ms off).\n"},
    {"selftest", cmdAction<TavroPos_ImprimeAutoTeste>, "", 0, 0, "", "print the self-test page",
     "Prints the printer's own self-test page (DC2 T).\n"},
    {"logo", cmdLogo, "N", 1, 0, "--size --align --cut --feed", "a logo stored in the printer",
     "Prints logo N (1..255) stored in the printer (FS p).\n"
     "  --size normal|wide|tall|double   normal, double width, double height, both (normal)\n"
     "  --align left|center|right        justification (center)\n"
     "  --feed N, --cut                  feed lines, cut the paper after it\n"},
    {"image", cmdImage, "FILE", 1, 0, "--dither --width --align --invert --cut --feed", "a picture from a file",
     "Prints a PNG, JPEG, BMP or GIF picture (its first frame) as raster bands (GS v 0), dithered into\n"
     "black dots and scaled down to the paper's width when it is wider.\n"
     "  --dither floyd-steinberg|atkinson|ordered|threshold\n"
     "                              how grey becomes dots (floyd-steinberg; threshold for line art)\n"
     "  --width DOTS                the paper's width in dots, 8..832 (576 for 80 mm; 384 for 58 mm)\n"
     "  --align left|center|right   where the picture stands (center)\n"
     "  --invert                    dots where the picture is light\n"
     "  --feed N, --cut             feed lines, cut the paper after it\n"
     "A file that is no picture, damaged, truncated or larger than 16777216 pixels is refused with\n"
     "exit 2 and nothing printed; model 2 prints no raster pictures (exit 2).\n"},
    {"raw", cmdRaw, "[FILE|-]", 0, 1, "", "bytes as they are",
     "Sends the bytes of FILE (or standard input) as they are, in writes of 4096 bytes: an ESC/POS job\n"
     "made elsewhere. Nothing else goes out on the link (no status request in front: check with\n"
     "tavropos status first).\n"},
    {"probe", cmdProbe, "", 0, 0, "", "what the link is and which status request the printer answers",
     "Opens TARGET and tells what the link is (TCP, serial line, printer-class device, capture file),\n"
     "which status request the printer answers (DLE EOT 1 with family 1, ESC v 1 with family 2, each\n"
     "on a new opening) and, for a serial line, at which speed it answers (115200 bit/s with families 1\n"
     "and 2, 9600 bit/s with family 3). A capture file is sent nothing. --model is not used.\n"
     "Exit 0 when the link opened, 3 when it did not.\n"},
};
// clang-format on

}  // namespace

std::span<const Command> commands() { return kCommands; }

// The name must match exactly, upper and lower case included. The pointer leads into the static
// table and stays valid for the whole run; an unknown name gives null, which the caller has to
// test.
const Command* findCommand(std::string_view name) {
  for (const auto& c : kCommands)
    if (name == c.name) return &c;
  return nullptr;
}

// The names are views into the command's own options text, not copies, so they last as long as
// that text does. Command texts in the table are literals.
std::vector<std::string_view> ownOptions(const Command& command) {
  std::vector<std::string_view> names;
  const std::string_view own = command.options;
  for (size_t at = 0; at < own.size();) {
    // After the last name find() gives npos, which min() brings down to the end of the text. For
    // "--size --cut" the pieces are 0..6 and 7..12, then `at` is 13 and the loop stops. Doubled
    // spaces give an empty piece, which is skipped.
    const size_t end = std::min(own.find(' ', at), own.size());
    if (end > at) names.push_back(own.substr(at, end - at));
    at = end + 1;
  }
  return names;
}

// Compares whole names, so "--fe" does not pass for "--feed", as a plain search in the options
// text would allow.
bool takesOption(const Command& command, std::string_view option) {
  const auto names = ownOptions(command);
  return std::find(names.begin(), names.end(), option) != names.end();
}

}  // namespace tavropos::cli
