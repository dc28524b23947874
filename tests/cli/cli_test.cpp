// SPDX-License-Identifier: MIT
// The tavropos command line against the virtual printer over TCP and its pseudo-terminal, against capture files
// and loopback listeners: what reaches the paper, the exit codes by their real causes, the JSON objects, probe.
// Addresses: 127.0.117.x (TCP runs), 127.0.118.x (serial runs; their TCP side), 127.0.119.x (the rest).
#include <TavroPos.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "peers.h"
#include "render/Image.h"
#include "support/SimProcess.h"
#include "vectors.h"

namespace fs = std::filesystem;
using namespace std::literals;
using nlohmann::json;
using simtest::readFile;
using simtest::SimProcess;

namespace {

// One finished run. The code of -1 is what a run that never started keeps: no exited or killed
// process gives it, as those yield 0 to 255 or 128 plus a signal, so a comparison with an expected
// exit code then fails.
struct Result {
  int code = -1;
  std::string out, err;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Result. With it, a failed check that streams PrintToString(r) shows the exit code and both
// outputs together.
void PrintTo(const Result& r, std::ostream* os) {
  *os << "exit " << r.code << "\nstdout: " << r.out << "\nstderr: " << r.err;
}

// A scratch folder for one test, removed at its end.
struct Scratch {
  std::string dir;
  // mkdtemp writes the chosen name over the X's, so the template has to be a writable array and
  // not a pointer to a literal. The folder exists once this returns.
  Scratch() {
    char tmpl[] = "/tmp/tavropos-cli-test-XXXXXX";
    dir = ::mkdtemp(tmpl);
  }
  // The overload with an error_code is used because a destructor must not throw: a file that
  // cannot be removed is left behind instead of ending the whole test program.
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // The stream is a temporary, so it is flushed and closed at the end of its statement and the
  // file is complete before its path goes to a child process. Binary mode and a std::string keep
  // zero bytes. An existing file of that name is replaced.
  std::string file(const std::string& name, const std::string& content) const {
    const std::string path = dir + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
};

// How a run of tavropos gets its standard input, and how much memory it may take.
struct Launch {
  // The fields are filled by position in this document, as in Launch{"", feed, bound, env}, so a
  // new field belongs at the end. When feed is set, input is still written to a file but the child
  // does not read it.
  std::string input;                 // standard input, a file that holds it
  // Called in the test's own process after the fork and before the wait, so it has to return by
  // itself when the child stops reading. Otherwise the run never ends.
  std::function<void(int fd)> feed;  // else a pipe that feed writes to (the write end is closed after it)
  // Counted in MiB and applied to the child alone, as the bound on its whole address space and not
  // just on its heap.
  size_t addressSpaceMiB = 0;        // 0: no bound
  std::map<std::string, std::string> env;
};

// Runs tavropos with `args`, standard input as `launch` says and `launch.env` on top of an environment without
// the program's own variables.
Result tavropos(const std::vector<std::string>& args, const Launch& launch) {
  // Output and errors go to files in a scratch folder, not to pipes. The parent may be busy in
  // feed while the child prints, and a full output pipe that nobody reads would stop both of them.
  Scratch s;
  const std::string in = s.file("in", launch.input), out = s.dir + "/out", err = s.dir + "/err";
  // O_CLOEXEC closes both pipe ends in the child at exec, while the copy that dup2 puts on
  // descriptor 0 stays open. A child that kept the write end would never see the end of its own
  // input.
  int pipeEnds[2] = {-1, -1};
  if (launch.feed && ::pipe2(pipeEnds, O_CLOEXEC) != 0) return {};
  const pid_t pid = ::fork();
  // From here to _exit this is the child. The three variables are removed first, so a printer or
  // model set in the developer's shell cannot change a test, and only then are the test's own
  // values put in.
  if (pid == 0) {
    ::unsetenv("TAVROPOS_PRINTER");
    ::unsetenv("TAVROPOS_PRINTER_MODEL");
    ::unsetenv("TAVROPOS_TRACE");
    // The last argument makes setenv replace a value already there, so the test's value wins over
    // an inherited one.
    for (const auto& [k, v] : launch.env) ::setenv(k.c_str(), v.c_str(), 1);
    ::dup2(launch.feed ? pipeEnds[0] : ::open(in.c_str(), O_RDONLY), 0);
    ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
    ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
    // Set after the fork, so the test program itself stays unbounded. The shift turns MiB into
    // bytes: 64 << 20 is 67108864. The soft and the hard limit are equal, so the child cannot
    // raise its bound again.
    if (launch.addressSpaceMiB > 0) {
      const rlimit bound{launch.addressSpaceMiB << 20, launch.addressSpaceMiB << 20};
      ::setrlimit(RLIMIT_AS, &bound);
    }
    // The pointers in argv point into the strings of `all`, so `all` has to be complete before the
    // first is taken: a later insertion could move the strings and leave the pointers dangling.
    // execv needs the null pointer at the end.
    std::vector<std::string> all = {TAVROPOS_CLI_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  // The parent gives up its read end before it feeds. If it kept it, the pipe would still have a
  // reader after the child had gone, and a feed would block on a full pipe for good instead of
  // getting an error.
  if (launch.feed) {
    ::close(pipeEnds[0]);
    // Runs to its end before the write end is closed. That close is what gives the child the end
    // of its input.
    launch.feed(pipeEnds[1]);
    ::close(pipeEnds[1]);
  }
  int st = 0;
  ::waitpid(pid, &st, 0);
  Result r;
  // An exit status is passed on as it is, and a death by signal becomes 128 plus its number as in
  // a shell, so an abort (signal 6) reads 134. A binary that could not be executed shows as 127,
  // from the _exit above.
  r.code = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  r.out = readFile(out);
  r.err = readFile(err);
  return r;
}

// The short form that most tests take: input from a file, no pipe and no memory bound. It hands
// everything to the overload above, so both forms clean the environment in the same way.
Result tavropos(const std::vector<std::string>& args, const std::string& input = "",
                const std::map<std::string, std::string>& env = {}) {
  return tavropos(args, Launch{input, {}, 0, env});
}

// Keeps the order, first `a` and then `b`. The command line depends on it: the command and its
// target are passed as `a`, and the options or further arguments follow as `b`.
std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

enum class Via { Tcp, Serial };
void PrintTo(Via v, std::ostream* os) { *os << (v == Via::Tcp ? "tcp" : "serial"); }

// One virtual printer on its own loopback address (receipts' bytes kept), reached over TCP or its terminal.
struct Printer {
  // Declared before sim because members are initialized in the order of their declaration and
  // sim's command line is built from ip. Swapping the two would read a string that does not exist
  // yet.
  std::string ip;
  SimProcess sim;
  explicit Printer(std::string address, std::vector<std::string> extra = {})
      : ip(std::move(address)), sim(with(extra, {"--listen", ip + ":9100", "--raw"})) {}
  // What the tests pass as TARGET. Over TCP it is the bare address with no port, so the runs also
  // depend on the port that tavropos takes by default being the 9100 given to --listen above.
  std::string target(Via via) const { return via == Via::Tcp ? ip : sim.serialLink(); }
};

// The frame of one export from the wire vectors.
std::vector<uint8_t> vectorFrame(const std::string& exportName, const std::string& firstText) {
  // Takes the first vector of that export that has exactly one frame and a text argument equal to
  // firstText, at whatever position the argument stands. With no match the failure is recorded and
  // an empty frame is returned, so the caller goes on.
  for (const auto& v : wirevectors::load(TAVROPOS_VECTORS_FILE)) {
    if (v.exportName != exportName || v.frames.size() != 1) continue;
    for (const auto& a : v.args)
      if (a.isText && a.text == firstText) return v.frames[0];
  }
  ADD_FAILURE() << "no vector " << exportName << " \"" << firstText << "\"";
  return {};
}

// A loopback listener that takes every byte and never answers: a printer that does not confirm.
class SilentPrinter {
 public:
  // A listener that cannot be had is not thrown out of the constructor: listener_ stays empty, no
  // thread is started and ok() is false, so the test can stop with an ordinary assertion.
  explicit SilentPrinter(const std::string& ip) {
    try {
      listener_.emplace(ip);
    } catch (const std::runtime_error&) {
      return;
    }
    // Started in the constructor's body, when all members exist. The thread uses mutex_ and
    // bytes_, which are declared after thread_, so starting it from the initializer list would let
    // it touch them too early.
    thread_ = std::thread([this] {
      if (!listener_->accept(20000)) return;
      // Reads in short turns instead of one long read, so that stop_ is looked at between pieces
      // and the destructor does not have to wait for the client to hang up.
      for (bool ended = false; !ended && !stop_;) {
        const peers::Bytes piece = listener_->readToEnd(ended, 100);
        // The lock covers the append alone and not the read before it, so bytes() can be called
        // from the test while the thread waits for data.
        std::lock_guard lock(mutex_);
        bytes_.append(piece.begin(), piece.end());
      }
    });
  }
  // The order matters: stop_ is set first, or the join could wait on a client that keeps its
  // connection. The thread must be joined before the members go, and joinable() is false when the
  // listener was never opened.
  ~SilentPrinter() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  bool ok() const { return listener_.has_value(); }
  // A copy made under the lock, so the test can search it while the thread goes on receiving.
  std::string bytes() {
    std::lock_guard lock(mutex_);
    return bytes_;
  }

 private:
  std::optional<peers::Listener> listener_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::string bytes_;
};

// ---- Every subcommand reaches the paper, over TCP and over the pseudo-terminal --------------------------------

struct Case {
  // One run and how it is checked. The test looks at `logged` first, then at `contains`, and
  // compares the whole transcript only when both are empty, so a case fills one of the three.
  const char* name;
  std::vector<std::string> args;  // after the target
  std::string input;
  std::string transcript;  // the receipt's whole text
  std::string contains;    // for a transcript checked in part
  std::string logged;      // a job that prints nothing (no receipt): the printer's log line for it
};

// Built once at the first call, then shared. A Param refers to a case by its index, and the index
// also makes the printer's address, so the list must stay the same during a run.
const std::vector<Case>& cases() {
  static const std::vector<Case> all = [] {
    // The raw case sends this frame as its input, so it prints the same barcode as the EAN-13 case
    // without the cut. The number has 12 digits and the printer shows 13: 1+3+5+7+9+1 = 26,
    // 2+4+6+8+0+2 = 22, and 26 + 3 x 22 = 92 needs 8 to reach 100.
    const auto frame = vectorFrame("_ImprimeCodigoBarras", "123456789012");
    // In the second print case the input ends without a line feed and the transcript still closes
    // that line. The two empty lines after "Terceira" are then those of --feed 2. The pairs of
    // carriage return and line feed in the input show as plain line ends.
    return std::vector<Case>{
        {"print",
         {"--align", "center", "--bold", "--cut"},
         "Olá, mundo\nSegunda linha\n",
         "Olá, mundo\nSegunda linha\n[cut full]\n",
         "",
         ""},
        {"print",
         {"-", "--font", "b", "--feed", "2"},
         "Primeira\r\n\r\nTerceira",
         "Primeira\n\nTerceira\n\n\n[end of job without cut]\n",
         "",
         ""},
        {"qr",
         {"https://tavropos.test/nfce?p=1", "--size", "5", "--level", "q", "--cut"},
         "",
         "[QR] https://tavropos.test/nfce?p=1\n\n[cut full]\n",
         "",
         ""},
        {"barcode",
         {"ean-13", "123456789012", "--hri", "both", "--cut"},
         "",
         "[EAN-13] 1234567890128\n\n[cut full]\n",
         "",
         ""},
        {"barcode", {"CODE128", "Tavro-128"}, "", "[CODE128] Tavro-128\n\n[end of job without cut]\n", "", ""},
        {"cut", {}, "", "[cut full]\n", "", ""},
        {"drawer", {}, "", "", "", "drawer pulse pin 2: on 120 ms, off 240 ms"},
        {"selftest", {}, "", "", "*** SELF-TEST ***", ""},
        {"logo", {"2", "--size", "double"}, "", "[logo 2 2x2]\n[end of job without cut]\n", "", ""},
        {"raw",
         {},
         std::string(frame.begin(), frame.end()),
         "[EAN-13] 1234567890128\n\n[end of job without cut]\n",
         "",
         ""},
    };
  }();
  return all;
}

// Holds an index and not a Case, so a parameter stays small and PrintTo below can name the case by
// looking it up.
struct Param {
  Via via;
  size_t index;
};
void PrintTo(const Param& p, std::ostream* os) {
  *os << (p.via == Via::Tcp ? "tcp " : "serial ") << cases().at(p.index).name << " case " << p.index;
}

class Subcommand : public ::testing::TestWithParam<Param> {};

// One run per case and link: a virtual printer is started, tavropos is run against it once, and
// what arrived is read back from the printer's own receipt files or its log. Both links must give
// the same paper.
TEST_P(Subcommand, ReachesThePaper) {
  const auto [via, index] = GetParam();
  const Case c = cases().at(index);
  // Each case gets an address of its own, and TCP and serial use different ranges, so printers do
  // not meet on a port even when cases run at the same time. The serial case with index 3, for
  // example, ends in 4. Adding 1 keeps the last part from being 0.
  Printer printer((via == Via::Tcp ? "127.0.117." : "127.0.118.") + std::to_string(index + 1));
  ASSERT_TRUE(printer.sim.waitReady()) << printer.sim.log();
  // The command line is the name, the target and then the case's own arguments. A case that names
  // no file, such as raw, gets its data from standard input.
  const Result r = tavropos(with({c.name, printer.target(via)}, c.args), c.input);
  ASSERT_EQ(r.code, 0) << ::testing::PrintToString(r) << printer.sim.log();
  EXPECT_EQ(r.out, "");
  if (!c.logged.empty()) {
    // A pulse on its own puts nothing on the paper: the printer logs it and writes no receipt.
    ASSERT_TRUE(printer.sim.waitForLine(c.logged, std::chrono::seconds(10))) << printer.sim.log();
    // The printer is stopped before its receipts are counted, so a receipt that it would write
    // late or at its end is counted too. Counting while it runs could miss one.
    printer.sim.stop();
    EXPECT_EQ(printer.sim.receiptCount(), 0) << printer.sim.log();
    return;
  }
  ASSERT_TRUE(printer.sim.waitReceipt(1)) << printer.sim.log();
  if (!c.contains.empty())
    EXPECT_NE(printer.sim.transcript(1).find(c.contains), std::string::npos) << printer.sim.transcript(1);
  else
    EXPECT_EQ(printer.sim.transcript(1), c.transcript);
  // The transcript shows what the bytes mean, while this holds the bytes themselves: the job
  // stored by the printer has to equal the input, so nothing may be added before or after it.
  if (std::string(c.name) == "raw") {
    EXPECT_EQ(readFile(printer.sim.receiptPath(1, "bin")), c.input);
  }
  EXPECT_EQ(printer.sim.receiptCount(), 1);
}

// Every case on both links, TCP first: 10 cases give 20 parameters. A case added to cases() is run
// on both without a change here.
std::vector<Param> params() {
  std::vector<Param> p;
  for (Via v : {Via::Tcp, Via::Serial})
    for (size_t i = 0; i < cases().size(); ++i) p.push_back({v, i});
  return p;
}
INSTANTIATE_TEST_SUITE_P(Cli, Subcommand, ::testing::ValuesIn(params()));

// For tests that differ in the link alone. The name generator given below makes the test names end
// in tcp or serial instead of a number.
class Both : public ::testing::TestWithParam<Via> {};
INSTANTIATE_TEST_SUITE_P(Cli, Both, ::testing::Values(Via::Tcp, Via::Serial),
                         [](const auto& info) { return info.param == Via::Tcp ? "tcp" : "serial"; });

TEST_P(Both, StatusInWordsSendsNothingToThePaper) {
  Printer printer(GetParam() == Via::Tcp ? "127.0.117.50" : "127.0.118.50");
  ASSERT_TRUE(printer.sim.waitReady()) << printer.sim.log();
  const Result r = tavropos({"status", printer.target(GetParam())});
  EXPECT_EQ(r.code, 0) << ::testing::PrintToString(r);
  EXPECT_EQ(r.out, "online, drawer closed\n");
  // Stopping first makes the count final, so it would also show a receipt written when the printer
  // ends.
  printer.sim.stop();
  EXPECT_EQ(printer.sim.receiptCount(), 0);
}

// Probes the same printer twice, once in words and once as JSON. The second run must succeed on
// the same link, so on the serial line the first may not leave it at a speed that breaks the next
// run.
TEST_P(Both, ProbeNamesTheLinkAndTheRequestsAnswered) {
  const Via via = GetParam();
  Printer printer(via == Via::Tcp ? "127.0.117.51" : "127.0.118.51");
  ASSERT_TRUE(printer.sim.waitReady()) << printer.sim.log();
  const Result r = tavropos({"probe", printer.target(via)});
  ASSERT_EQ(r.code, 0) << ::testing::PrintToString(r);
  EXPECT_NE(r.out.find(via == Via::Tcp ? "link: TCP" : "link: serial line"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("DLE EOT 1 (models 0, 1, 3): answered: online"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ESC v 1 (model 2): answered: paper present"), std::string::npos) << r.out;
  // Only a serial line has a speed to try. Over TCP the words must be absent, and in the JSON
  // below `speeds` is null there and not an empty list.
  if (via == Via::Serial) {
    EXPECT_NE(r.out.find("line speed: answers at 115200 and at 9600 bit/s"), std::string::npos) << r.out;
    // The virtual printer saw both speeds set on its line.
    EXPECT_TRUE(printer.sim.waitForLine("9600", 2s)) << printer.sim.log();
  } else {
    EXPECT_EQ(r.out.find("line speed"), std::string::npos) << r.out;
  }
  const Result j = tavropos({"probe", printer.target(via), "--json"});
  ASSERT_EQ(j.code, 0) << ::testing::PrintToString(j);
  const json o = json::parse(j.out);
  EXPECT_EQ(o["command"], "probe");
  EXPECT_EQ(o["link"], via == Via::Tcp ? "tcp" : "serial");
  EXPECT_EQ(o["dle_eot"], true);
  EXPECT_EQ(o["dle_eot_status"], 24);
  EXPECT_EQ(o["esc_v"], true);
  EXPECT_EQ(o["esc_v_status"], 24);
  EXPECT_EQ(o["status_request"], "DLE EOT and ESC v");
  EXPECT_EQ(o["suggested_model"], 1);
  if (via == Via::Serial)
    EXPECT_EQ(o["speeds"], json::parse("[115200, 9600]"));
  else
    EXPECT_TRUE(o["speeds"].is_null());
}

TEST_P(Both, GreekAndCyrillicReachThePaper) {
  Printer printer(GetParam() == Via::Tcp ? "127.0.117.52" : "127.0.118.52");
  ASSERT_TRUE(printer.sim.waitReady()) << printer.sim.log();
  // Three scripts in one job, so the character table has to change between lines. The empty
  // standard error proves that no character was replaced by "?", and the transcript has to give
  // back the same UTF-8.
  const std::string text = "Καλημέρα κόσμε\nПривет, мир\nAção\n";
  const Result r = tavropos({"print", printer.target(GetParam()), "--cut"}, text);
  ASSERT_EQ(r.code, 0) << ::testing::PrintToString(r);
  EXPECT_EQ(r.err, "");
  ASSERT_TRUE(printer.sim.waitReceipt(1)) << printer.sim.log();
  EXPECT_EQ(printer.sim.transcript(1), text + "[cut full]\n");
}

TEST(Cli, CaptureFileGetsTheJobAndNothingElse) {
  Scratch s;
  // Created empty beforehand, so that a size of 0 after both probes means that neither of them
  // wrote a byte.
  const std::string capture = s.file("capture.bin", "");
  const std::string target = "file:" + capture;
  const Result r = tavropos({"probe", target});
  ASSERT_EQ(r.code, 0) << ::testing::PrintToString(r);
  EXPECT_NE(r.out.find("link: capture file"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("status request: none sent"), std::string::npos) << r.out;
  const json o = json::parse(tavropos({"probe", target, "--json"}).out);
  EXPECT_EQ(o["link"], "file");
  EXPECT_TRUE(o["status_request"].is_null());
  EXPECT_EQ(fs::file_size(capture), 0u);
  // A job to it is appended as it is, with no status request in front.
  ASSERT_EQ(tavropos({"cut", target}).code, 0);
  // The s suffix makes a string of three bytes. As a plain literal the expected value would end at
  // its zero byte and hold only two.
  EXPECT_EQ(readFile(capture), "\x1D\x56\x00"s);
  // Characters no table holds go out as "?", with the library's count on standard error and in the JSON.
  const Result han = tavropos({"print", target, "--json"}, "漢字 ok\n");
  // Replaced characters are a warning and not a failure: the run exits with 0 although reason_code
  // is not 0. A caller that needs to know has to look at the reason.
  EXPECT_EQ(han.code, 0) << ::testing::PrintToString(han);
  EXPECT_NE(han.err.find("2 characters not printable (first U+6F22), printed as \"?\""), std::string::npos) << han.err;
  EXPECT_EQ(json::parse(han.out)["reason_code"], 14);
  const std::string bytes = readFile(capture);
  // The file is appended to, so it still starts with the cut from before, followed by what print
  // sends ahead of its text. Only the last 6 bytes are compared: two question marks, a space, "ok"
  // and the line feed.
  EXPECT_EQ(bytes.substr(bytes.size() - 6), "?? ok\n");
}

// ---- Exit codes by their real causes --------------------------------------------------------------------------

struct NotReady {
  // One state of the printer and what both forms of output say about it. A null `paper` or `cover`
  // stands for a value that the reply did not tell, which the JSON has to show as null and not as
  // a guess.
  const char* flag;
  const char* words;
  int reason;
  int status;
  bool online;
  const char* paper;  // nullptr: null
  const char* cover;
  const char* drawer;
};
// All three give the same status code, 9, so it cannot tell them apart. The reason code and the
// words have to: 18 for paper, 19 for the cover and 17 when the printer is just offline.
const NotReady kStates[] = {
    {"--paper-out", "offline, paper out, drawer closed", 18, 9, false, "out", nullptr, "closed"},
    {"--cover-open", "offline, cover open, drawer closed", 19, 9, false, nullptr, "open", "closed"},
    {"--offline", "offline, drawer closed", 17, 9, false, nullptr, nullptr, "closed"},
};

TEST(Cli, NotReadyExitsOneWithTheStateAndSendsNothing) {
  int n = 0;
  for (const auto& st : kStates) {
    SCOPED_TRACE(st.flag);
    // A fresh printer for each state, started in it by its flag. n gives the addresses 1, 2 and 3
    // in turn, so a new printer does not have to wait for the port of the one before.
    Printer printer("127.0.119." + std::to_string(1 + n++), {st.flag});
    ASSERT_TRUE(printer.sim.waitReady()) << printer.sim.log();
    const Result print = tavropos({"print", printer.ip}, "Olá\n");
    EXPECT_EQ(print.code, 1) << ::testing::PrintToString(print);
    EXPECT_NE(print.err.find(std::string("printer not ready: ") + st.words + "; nothing sent"), std::string::npos)
        << print.err;
    const Result status = tavropos({"status", printer.ip, "--json"});
    EXPECT_EQ(status.code, 1) << ::testing::PrintToString(status);
    const json o = json::parse(status.out);
    EXPECT_EQ(o["command"], "status");
    EXPECT_EQ(o["target"], printer.ip);
    EXPECT_EQ(o["model"], 1);
    EXPECT_EQ(o["link"], "tcp");
    EXPECT_EQ(o["ok"], false);
    EXPECT_EQ(o["exit"], 1);
    EXPECT_EQ(o["ready"], false);
    EXPECT_EQ(o["online"], st.online);
    EXPECT_EQ(o["status_code"], st.status);
    EXPECT_EQ(o["reason_code"], st.reason);
    EXPECT_FALSE(o["reason"].get<std::string>().empty());
    EXPECT_EQ(o["state"], st.words);
    // The null test has to come before the conversion: a json made from a null char pointer would
    // read through it. A default json is null, which is what the output must hold.
    EXPECT_EQ(o["paper"], st.paper ? json(st.paper) : json());
    EXPECT_EQ(o["cover"], st.cover ? json(st.cover) : json());
    EXPECT_EQ(o["drawer"], st.drawer);
    // The state goes to standard error in the --json form too, so a log still tells why the run
    // failed while standard output holds the object alone.
    EXPECT_NE(status.err.find(st.words), std::string::npos) << status.err;
    printer.sim.stop();
    // Both runs against this printer are covered by this count, the refused print as well as the
    // status request.
    EXPECT_EQ(printer.sim.receiptCount(), 0);
  }
}

// An open drawer does not make a printer unready, so the exit code is 0 and `ok` is true. The same
// printer is then asked as model 1 and as model 2, which learn different things from it.
TEST(Cli, ReadyStatusAsJson) {
  Printer printer("127.0.119.10", {"--drawer-open"});
  ASSERT_TRUE(printer.sim.waitReady()) << printer.sim.log();
  const Result r = tavropos({"status", printer.ip, "--json"});
  ASSERT_EQ(r.code, 0) << ::testing::PrintToString(r);
  const json o = json::parse(r.out);
  EXPECT_EQ(o["ok"], true);
  EXPECT_EQ(o["exit"], 0);
  EXPECT_EQ(o["reason_code"], 0);
  EXPECT_EQ(o["ready"], true);
  EXPECT_EQ(o["online"], true);
  EXPECT_EQ(o["status_code"], 32);  // online, drawer connector signal low
  EXPECT_EQ(o["drawer_code"], 1);
  EXPECT_EQ(o["drawer"], "open");
  EXPECT_TRUE(o["paper"].is_null());
  EXPECT_EQ(o["state"], "online, drawer open");
  // Family 2 reads the paper sensor instead; the model comes from the environment, the target too.
  const Result f2 =
      tavropos({"status", "--json"}, "", {{"TAVROPOS_PRINTER", printer.ip}, {"TAVROPOS_PRINTER_MODEL", "2"}});
  ASSERT_EQ(f2.code, 0) << ::testing::PrintToString(f2);
  const json p = json::parse(f2.out);
  EXPECT_EQ(p["model"], 2);
  EXPECT_EQ(p["target"], printer.ip);
  EXPECT_EQ(p["paper"], "present");
  // The reverse of the first answer, where `online` was known and `paper` was null. Each family
  // reports what its own request can tell and leaves the other value null.
  EXPECT_TRUE(p["online"].is_null());
  EXPECT_EQ(p["state"], "paper present, drawer open");
}

// The same state gives two exit codes on purpose: status answers whether the printer is ready and
// says 1, while cut answers whether the job went out and says 0.
TEST(Cli, PaperSensorReadByFamilyTwo) {
  Printer printer("127.0.119.11", {"--paper-out"});
  ASSERT_TRUE(printer.sim.waitReady()) << printer.sim.log();
  const Result r = tavropos({"status", printer.ip, "--model", "2"});
  EXPECT_EQ(r.code, 1) << ::testing::PrintToString(r);
  EXPECT_EQ(r.out, "paper near its end or out, drawer closed\n");
  EXPECT_NE(r.err.find("printer not ready: paper near its end or out"), std::string::npos) << r.err;
  // A job still goes out (the roll may only be near its end), with a warning.
  const Result cut = tavropos({"cut", printer.ip, "--model", "2"});
  EXPECT_EQ(cut.code, 0) << ::testing::PrintToString(cut);
  EXPECT_NE(cut.err.find("near its end or out; sending all the same"), std::string::npos) << cut.err;
}

TEST(Cli, RefusedConnectionExitsThreeWithTheLibrarysReason) {
  // Nothing listens on 127.0.119.200:9100.
  const Result r = tavropos({"print", "127.0.119.200"}, "Olá\n");
  EXPECT_EQ(r.code, 3) << ::testing::PrintToString(r);
  EXPECT_NE(r.err.find("no connection to 127.0.119.200: connection refused by 127.0.119.200:9100"), std::string::npos)
      << r.err;
  const Result j = tavropos({"status", "127.0.119.200:9101", "--json"});
  // The target names another port this time, and the reason has to repeat it, which shows that the
  // port given was the one tried.
  EXPECT_EQ(j.code, 3);
  const json o = json::parse(j.out);
  EXPECT_EQ(o["ok"], false);
  EXPECT_EQ(o["exit"], 3);
  EXPECT_EQ(o["reason_code"], 5);
  EXPECT_NE(o["reason"].get<std::string>().find("127.0.119.200:9101"), std::string::npos) << o.dump();
  // A device path that cannot be opened ends like a refused connection, with 3. A TARGET of the
  // wrong form is a usage error and ends with 2.
  const Result dev = tavropos({"cut", "/nonexistent/usb/lp0"});
  EXPECT_EQ(dev.code, 3) << ::testing::PrintToString(dev);
  EXPECT_NE(dev.err.find("/nonexistent/usb/lp0"), std::string::npos) << dev.err;
}

TEST(Cli, BadInputExitsTwoAndSendsNothing) {
  Scratch s;
  const std::string capture = s.file("capture.bin", "");
  const std::string target = "file:" + capture;
  const std::string binary = s.file("job.bin", "\x1B\x40Ola\x0A\x1D\x56\x00"s);
  const std::string text = s.file("text.txt", "Olá\n");
  fs::create_directory(s.dir + "/folder");
  // 6000 bytes of UTF-8, but a change of character table before every letter in the printer's characters.
  std::string mixedScripts;
  // Each of the two letters takes 2 bytes, so 1500 rounds give 3000 letters in 6000 bytes. That is
  // under the limit of 8174, so a check of the input's length alone would let the line pass. It
  // has to be refused by the size of the frame it turns into.
  for (int i = 0; i < 1500; ++i) mixedScripts += "αж";
  struct Bad {
    std::vector<std::string> args;
    std::string input;
    std::string words;
  };
  // Each entry is a command line, its input and a part of the message expected. The overlong line
  // is built from the library's own maximum plus one, so it sits just past the edge, while the
  // 8174 in the message is written out.
  const std::vector<Bad> bad = {
      {{"print", target, s.dir + "/missing.txt"}, "", "cannot read " + s.dir + "/missing.txt: no such file"},
      {{"print", target, s.dir + "/folder"}, "", "it is a directory"},
      {{"print", target, binary}, "", "is no text (byte 1B at line 1, byte 1); to send it as it is: tavropos raw"},
      {{"print", target}, "Ol\xE1\n", "standard input is not UTF-8 text: malformed sequence at line 1, byte 3"},
      {{"print", target}, "ok\n\xED\xA0\x80\n", "malformed sequence at line 2, byte 1"},
      {{"print", target},
       std::string(TAVROPOS_IMPRIMETEXTO_MAX + 1, 'x'),
       "line 1 of standard input is longer than the 8174 bytes one line takes; nothing sent"},
      {{"print", target}, "x\n" + mixedScripts, "line 2 of standard input does not fit one line's frame of 8174"},
      {{"raw", target, s.dir + "/folder"}, "", "it is a directory"},
      {{"barcode", target, "EAN14", "123"}, "", "unknown barcode system \"EAN14\": one of UPC-A, UPC-E, EAN13"},
      {{"barcode", target, "CODE128", std::string(80, '1')}, "", "more than the 79"},
      {{"qr", target, ""}, "", "TEXT is empty"},
      {{"logo", target, "0"}, "", "logo N is 1..255"},
      {{"print", target, text, "--font", "c"}, "", "--font takes a, b, not \"c\""},
      {{"print", target, text, "--feed", "300"}, "", "--feed takes 0..255"},
      {{"cut", target, "--bold"}, "", "--bold is no option of tavropos cut"},
      {{"status", target, "--model", "x"}, "", "--model takes a family code"},
      {{"status", target, "extra"}, "", "too many arguments"},
      {{"status"}, "", "tavropos status wants a TARGET"},
      {{"eject", target}, "", "no command eject"},
      {{"print", target, "--colour"}, "", "unknown option --colour"},
      {{"cut", "tcp:localhost"}, "", "tcp:localhost: refused: target is not a dotted IPv4 address"},
  };
  for (const auto& b : bad) {
    const Result r = tavropos(b.args, b.input);
    SCOPED_TRACE(b.words);
    EXPECT_EQ(r.code, 2) << ::testing::PrintToString(r);
    EXPECT_NE(r.err.find(b.words), std::string::npos) << r.err;
    // The capture file is shared and never emptied here, so this size also fails for all later
    // entries once one of them has written something. The first failure is the one to look at.
    EXPECT_EQ(fs::file_size(capture), 0u);
  }
  // The same refusal as JSON.
  const Result j = tavropos({"barcode", target, "EAN14", "123", "--json"});
  EXPECT_EQ(j.code, 2);
  const json o = json::parse(j.out);
  EXPECT_EQ(o["command"], "barcode");
  EXPECT_EQ(o["ok"], false);
  EXPECT_EQ(o["exit"], 2);
  EXPECT_EQ(o["reason_code"], 1);
  EXPECT_NE(o["reason"].get<std::string>().find("EAN14"), std::string::npos);
}

TEST(Cli, MissingConfirmationExitsFour) {
  // Listens before tavropos starts, so the connection succeeds and the run can fail at nothing but
  // the missing answers.
  SilentPrinter silent("127.0.119.20");
  ASSERT_TRUE(silent.ok());
  // Two waits are involved: the 300 ms given here bound the wait for the job's confirmation, while
  // the status request at the start has its own 2000 ms and only leads to a warning.
  const Result r = tavropos({"print", "127.0.119.20", "--confirm", "--timeout", "300", "--json"}, "Olá\n");
  EXPECT_EQ(r.code, 4) << ::testing::PrintToString(r);
  EXPECT_NE(r.err.find("no status reply within 2000 ms; sending all the same"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("tavropos: no confirmation: job 1 not reported printed within 300 ms"), std::string::npos)
      << r.err;
  const json o = json::parse(r.out);
  EXPECT_EQ(o["exit"], 4);
  EXPECT_EQ(o["reason_code"], TAVROPOS_E_JOB_TIMEOUT);
  // `confirmed` and `printed` are both false while `lines` is 1: the text was handed over, but
  // nothing came back about it. Sending the job again could therefore print it twice.
  EXPECT_EQ(o["confirmed"], false);
  EXPECT_EQ(o["printed"], false);
  EXPECT_EQ(o["lines"], 1);
  // The text went out all the same.
  EXPECT_NE(silent.bytes().find("Ol\xE1\n"), std::string::npos);
}

TEST(Cli, ConfirmedJobExitsZero) {
  Printer printer("127.0.119.21");
  ASSERT_TRUE(printer.sim.waitReady()) << printer.sim.log();
  // There is no wait for the receipt after this run, unlike in the other tests. If the
  // confirmation came before the paper was written, the transcript read at the end would be
  // missing.
  const Result r = tavropos({"print", printer.ip, "--confirm", "--cut", "--json"}, "Um\nDois\n");
  ASSERT_EQ(r.code, 0) << ::testing::PrintToString(r);
  const json o = json::parse(r.out);
  EXPECT_EQ(o["command"], "print");
  EXPECT_EQ(o["ok"], true);
  EXPECT_EQ(o["confirmed"], true);
  EXPECT_EQ(o["lines"], 2);
  EXPECT_EQ(o["link"], "tcp");
  // The confirmation comes after the receipt is written.
  EXPECT_EQ(printer.sim.transcript(1), "Um\nDois\n[cut full]\n");
}

TEST(Cli, DefaultTargetFromTheEnvironment) {
  Printer printer("127.0.119.22");
  ASSERT_TRUE(printer.sim.waitReady()) << printer.sim.log();
  Scratch s;
  const std::string file = s.file("receipt.txt", "Do ambiente\n");
  // With the target in the environment the first argument is free to be the file to print. The
  // same place holds the TARGET when one is given on the command line.
  const Result r = tavropos({"print", file, "--cut"}, "", {{"TAVROPOS_PRINTER", printer.ip}});
  ASSERT_EQ(r.code, 0) << ::testing::PrintToString(r);
  ASSERT_TRUE(printer.sim.waitReceipt(1));
  EXPECT_EQ(printer.sim.transcript(1), "Do ambiente\n[cut full]\n");
}

TEST(Cli, HelpForEveryCommand) {
  for (const char* c :
       {"status", "print", "qr", "barcode", "cut", "feed", "drawer", "selftest", "logo", "image", "raw", "probe"}) {
    SCOPED_TRACE(c);
    const Result r = tavropos({c, "--help"});
    EXPECT_EQ(r.code, 0);
    // rfind with a start of 0 can match at the beginning alone, so this asks whether the output
    // starts with the usage line.
    EXPECT_EQ(r.out.rfind(std::string("usage: tavropos ") + c + " TARGET", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("Exit codes"), std::string::npos);
    // Both ways to ask for help have to give the same text, byte for byte.
    EXPECT_EQ(tavropos({"help", c}).out, r.out);
  }
  const Result all = tavropos({"--help"});
  EXPECT_EQ(all.code, 0);
  EXPECT_NE(all.out.find("probe TARGET"), std::string::npos);
  // No command at all is a usage error, unlike --help, which was asked for and exits with 0.
  const Result none = tavropos({});
  EXPECT_EQ(none.code, 2);
}

// ---- Refusals: exit 2, and the capture file or the printer untouched ---------------------------------------

TEST(Cli, RegularFileIsATargetOnlyNamedAsACapture) {
  Scratch s;
  // Compared with the file after each refusal. A program that took the name for a capture file
  // would have appended to the user's own text.
  const std::string kept = "what the user wrote\n";
  const std::string file = s.file("cap.txt", kept);
  struct Refused {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::vector<std::string> words;
  };
  const std::vector<Refused> refused = {
      // Meant as the text to print, with no printer named: both readings are named.
      {{"print", file},
       {},
       {file + " is a file, not a printer: to send it to a printer, name the printer first (tavropos print TARGET " +
            file,
        "or set TAVROPOS_PRINTER", "name it file:" + file}},
      {{"raw", file}, {}, {"name the printer first (tavropos raw TARGET " + file, "file:" + file}},
      {{"cut", file}, {}, {file + " is a file, not a printer; to append to it as a capture file, name it file:"}},
      {{"status"}, {{"TAVROPOS_PRINTER", file}}, {"is a file, not a printer"}},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.args[0]);
    // Standard input always holds a line here, so a print without a file would have had something
    // to append had the target been taken.
    const Result got = tavropos(r.args, Launch{"text\n", {}, 0, r.env});
    EXPECT_EQ(got.code, 2) << ::testing::PrintToString(got);
    for (const auto& w : r.words) EXPECT_NE(got.err.find(w), std::string::npos) << w << "\n" << got.err;
    EXPECT_EQ(readFile(file), kept);
  }
  // Named as one, it is a capture.
  ASSERT_EQ(tavropos({"print", "file:" + file}, "Olá\n").code, 0);
  // A search and not a comparison, since a capture file is appended to and still begins with the
  // text it had.
  EXPECT_NE(readFile(file).find("Ol\xE1\n"), std::string::npos);
}

TEST(Cli, ModelOutsideTheFamilyCodesIsRefused) {
  Scratch s;
  const std::string capture = s.file("capture.bin", "");
  // The values cover a number past the last code, a negative one that looks like an option, a word
  // and an empty string. All must be read as the value of --model and be refused with the same
  // sentence.
  for (const char* model : {"99", "4", "-1", "x", ""}) {
    SCOPED_TRACE(model);
    const Result r = tavropos({"cut", "file:" + capture, "--model", model, "--json"});
    EXPECT_EQ(r.code, 2) << ::testing::PrintToString(r);
    EXPECT_NE(r.err.find("--model takes a family code (0, 1, 2 or 3), not \"" + std::string(model) + "\""),
              std::string::npos)
        << r.err;
    const json o = json::parse(r.out);
    // No family was settled, so `model` is null. It must not fall back to the default of 1, which
    // would suggest that the run had used it.
    EXPECT_TRUE(o["model"].is_null()) << o.dump();
    EXPECT_EQ(o["exit"], 2);
  }
  const Result env = tavropos({"cut", "file:" + capture}, "", {{"TAVROPOS_PRINTER_MODEL", "7"}});
  EXPECT_EQ(env.code, 2) << ::testing::PrintToString(env);
  EXPECT_NE(env.err.find("TAVROPOS_PRINTER_MODEL takes a family code"), std::string::npos) << env.err;
  EXPECT_EQ(fs::file_size(capture), 0u);
  // Every family code is taken.
  for (const char* model : {"0", "1", "2", "3"})
    EXPECT_EQ(tavropos({"cut", "file:" + capture, "--model", model}).code, 0);
  // Four runs of 3 bytes each: every family cuts with the same command, and each run adds to the
  // file instead of starting it again.
  EXPECT_EQ(readFile(capture), "\x1D\x56\x00\x1D\x56\x00\x1D\x56\x00\x1D\x56\x00"s);
}

// Data that its barcode system cannot hold, with a part of the message. Places in the messages are
// counted from 1, and in bytes, as the case with byte C3 at 4 shows.
struct BadData {
  const char* system;
  std::string data;
  const char* words;
};
// For the wrong check digits, EAN13 400638133393 gives 20 + 3 x 23 = 89, so 1 is right and the 2
// at its end is refused. UPC-E 0123456 is checked by the UPC-A number it stands for, 01234500006:
// 3 x 12 + 9 = 45, so 5 is right and not 6.
const BadData kBadData[] = {
    {"EAN13", "12345", "EAN13 takes 12 digits, or 13 with the check digit, not 5"},
    {"EAN13", "4006381333932", "EAN13 check digit of 400638133393 is 1, not 2"},
    {"EAN13", "40063813339a", "EAN13 takes digits only, not \"a\" at 12"},
    {"EAN8", "96385071", "EAN8 check digit of 9638507 is 4, not 1"},
    {"EAN8", "963850", "EAN8 takes 7 digits, or 8 with the check digit, not 6"},
    {"UPC-A", "036000291453", "UPC-A check digit of 03600029145 is 2, not 3"},
    {"UPC-A", "0360002914", "UPC-A takes 11 digits, or 12 with the check digit, not 10"},
    {"UPC-E", "2123456", "UPC-E numbers begin with number system 0 or 1, not 2"},
    {"UPC-E", "01234566", "UPC-E check digit of 0123456 is 5, not 6"},
    {"UPC-E", "012345678905", "the UPC-A number 01234567890 has no zero-suppressed UPC-E form"},
    {"UPC-E", "123456789", "UPC-E takes 6 to 8 digits, or the 11 or 12 of its UPC-A number, not 9"},
    {"ITF", "12345", "ITF takes an even number of digits, not 5"},
    {"ITF", "12 4", "ITF takes digits only, not \" \" at 3"},
    {"CODE39", "tavro", "CODE39 takes 0-9, A-Z (capitals), space and - . $ / + %, not \"t\" at 1"},
    {"CODE39", "**", "CODE39 takes at least one character between its * start and stop"},
    {"CODABAR", "1234", "CODABAR begins and ends with one of A, B, C, D"},
    {"CODABAR", "A12x4B", "CODABAR takes 0-9 and - $ : / . + between its start and stop, not \"x\" at 4"},
    {"CODE93", "caf\xC3\xA9", "CODE93 takes bytes 00-7F, not byte C3 at 4"},
    {"CODE128", "{Xabc", "CODE128 takes { only as {A, {B, {C, {S, {1 to {4 or {{, not at 1"},
    {"CODE128", "{Aabc", "CODE128 code set A takes bytes 00-5F, not \"a\" at 3"},
    {"CODE128", "caf\xC3\xA9", "CODE128 code set B takes bytes 20-7F, not byte C3 at 4"},
    {"GS1-128", "(01)\xC3\xA9", "GS1-128 code set B takes bytes 20-7F, not byte C3 at 5"},
};

TEST(Cli, BarcodeDataIsCheckedForItsSystemBeforeAnythingIsSent) {
  Scratch s;
  const std::string capture = s.file("capture.bin", "");
  for (const auto& b : kBadData) {
    SCOPED_TRACE(std::string(b.system) + " " + b.data);
    const Result r = tavropos({"barcode", "file:" + capture, b.system, b.data});
    EXPECT_EQ(r.code, 2) << ::testing::PrintToString(r);
    EXPECT_NE(r.err.find(b.words), std::string::npos) << r.err;
  }
  // One check after the loop is enough, since all runs name the same file and a capture is
  // appended to: a byte from any of them would still be there.
  EXPECT_EQ(fs::file_size(capture), 0u);
}

TEST(Cli, BarcodeDataItsSystemTakesReachesThePaper) {
  struct Good {
    const char* system;
    const char* data;
    const char* printed;  // the virtual printer's transcript line
  };
  // 012000003455 has a short form because its zeros can be dropped: 12000 and 00345 become 12, 345
  // and a 0 that tells where the zeros were, so 123450 between the leading 0 and the check digit
  // 5. An empty `printed` marks data that has to be refused.
  const Good good[] = {
      {"EAN13", "4006381333931", "[EAN-13] 4006381333931"},
      {"EAN13", "400638133393", "[EAN-13] 4006381333931"},
      {"EAN8", "96385074", "[EAN-8] 96385074"},
      {"UPC-A", "036000291452", "[UPC-A] 036000291452"},
      {"UPC-E", "01234565", "[UPC-E] 01234565"},
      {"UPC-E", "012000003455", "[UPC-E] 01234505"},
      {"UPC-E", "123456", "[UPC-E] 01234565"},
      {"ITF", "1234567890", "[ITF] 1234567890"},
      {"CODE39", "*TAVRO-39*", "[CODE39] TAVRO-39"},
      {"CODABAR", "A40156B", "[CODABAR] A40156B"},
      {"CODE93", "Tavro 93", "[CODE93] Tavro 93"},
      {"CODE128", "{Atavro", ""},
  };
  Printer printer("127.0.119.40");
  ASSERT_TRUE(printer.sim.waitReady()) << printer.sim.log();
  // Counts the receipts and not the entries, as the refused one makes none. It is raised just
  // before each wait and must equal the number of receipts at the end, 11 for these 12 entries.
  int n = 0;
  for (const auto& g : good) {
    SCOPED_TRACE(std::string(g.system) + " " + g.data);
    const Result r = tavropos({"barcode", printer.ip, g.system, g.data});
    if (!*g.printed) {
      // Lower case in code set A: refused, the printer sent nothing.
      EXPECT_EQ(r.code, 2) << ::testing::PrintToString(r);
      continue;
    }
    ASSERT_EQ(r.code, 0) << ::testing::PrintToString(r);
    ASSERT_TRUE(printer.sim.waitReceipt(++n)) << printer.sim.log();
    // Only the start is compared: the transcript goes on with the line that marks the end of a job
    // without a cut.
    EXPECT_EQ(printer.sim.transcript(n).rfind(g.printed, 0), 0u) << printer.sim.transcript(n);
  }
  printer.sim.stop();
  EXPECT_EQ(printer.sim.receiptCount(), n);
}

TEST(Cli, ControlBytesInTextAreRefusedWithTheirPlace) {
  Scratch s;
  const std::string capture = s.file("capture.bin", "");
  const std::string target = "file:" + capture;
  struct Bad {
    std::string text;
    const char* words;
  };
  // The place is counted in bytes from 1 on each line: "Name: " has 6 bytes, so the control byte
  // after it is byte 7. Counting starts again after a line feed, as the second entry shows.
  const Bad bad[] = {
      {"Name: \x1DV\x01 Alice\n", "standard input is no text (byte 1D at line 1, byte 7)"},
      {"ok\n\x1Bt/caf\xC3\xA9\n", "standard input is no text (byte 1B at line 2, byte 1)"},
      {"page\fbreak\n", "(byte 0C at line 1, byte 5)"},
      {"del\x7F\n", "(byte 7F at line 1, byte 4)"},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.words);
    const Result r = tavropos({"print", target, "--json"}, b.text);
    EXPECT_EQ(r.code, 2) << ::testing::PrintToString(r);
    // The advice has to be a command that works as it stands, so it repeats the target and ends in
    // "-" because the text came from standard input.
    EXPECT_NE(r.err.find(std::string(b.words) + "; to send it as it is: tavropos raw " + target + " -; nothing sent"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(json::parse(r.out)["reason_code"], TAVROPOS_E_MALFORMED_TEXT);
  }
  EXPECT_EQ(fs::file_size(capture), 0u);
  // Tab and a carriage return inside a line are text.
  EXPECT_EQ(tavropos({"print", target}, "a\tb\rc\r\n").code, 0);
}

TEST(Cli, HostNamesAreNotLookedUp) {
  // A name, a name with a domain, an IPv6 address and a serial port in the Windows style. All are
  // refused as arguments with exit 2, so no connection is tried and the test needs no network.
  for (const char* name : {"localhost", "printer.local", "[::1]:9100", "COM3"}) {
    SCOPED_TRACE(name);
    const Result r = tavropos({"status", name, "--json"});
    EXPECT_EQ(r.code, 2) << ::testing::PrintToString(r);
    EXPECT_NE(r.err.find(std::string(name) + ": refused: target is neither a dotted IPv4 address nor a device path; "
                                             "host names are not looked up"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(json::parse(r.out)["reason_code"], TAVROPOS_E_ADDRESS);
  }
}

TEST(Cli, ByteOrderMarkAndZeroWidthCharactersPrintAsNothing) {
  Printer printer("127.0.119.43");
  ASSERT_TRUE(printer.sim.waitReady()) << printer.sim.log();
  // A byte order mark stands at the start and again before the last line feed, with a zero-width
  // space inside the first line. An empty standard error below shows that they are dropped and not
  // counted as characters that cannot be printed.
  const Result r = tavropos({"print", printer.ip}, "\xEF\xBB\xBFOl\xC3\xA1\xE2\x80\x8B!\nfim\xEF\xBB\xBF\n");
  ASSERT_EQ(r.code, 0) << ::testing::PrintToString(r);
  EXPECT_EQ(r.err, "");
  ASSERT_TRUE(printer.sim.waitReceipt(1)) << printer.sim.log();
  EXPECT_EQ(printer.sim.transcript(1), "Olá!\nfim\n[end of job without cut]\n");
}

// ---- Input streamed, never held whole ----------------------------------------------------------------------

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TAVROPOS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// GCC defines the macros tested above, while Clang answers through __has_feature. The test is
// nested because a compiler without __has_feature could not parse a call to it, even in an #if
// whose first half is false.
#define TAVROPOS_SANITIZED 1
#endif
#endif

// A printer on `ip` that reads every byte and counts them, and answers a status request as online.
class CountingPrinter {
 public:
  // The listener is opened before the thread starts, so a client may connect as soon as the
  // constructor returns. One client is served, and the loop ends when it hangs up or the read
  // fails.
  explicit CountingPrinter(const std::string& ip) : listener_(ip) {
    thread_ = std::thread([this] {
      if (!listener_.accept(20000)) return;
      std::vector<char> piece(1 << 16);
      for (ssize_t n; (n = ::read(listener_.client(), piece.data(), piece.size())) > 0;) {
        count_ += static_cast<size_t>(n);
        // Answers just when the three bytes of the request arrive as a read of their own, as they
        // do when a client sends them and waits. The same bytes inside a larger piece are counted
        // and not answered.
        if (n == 3 && std::string(piece.data(), 3) == "\x10\x04\x01") (void)!::write(listener_.client(), "\x16", 1);
      }
    });
  }
  // Waits for the client to hang up, so the object must not go while the same thread still holds a
  // connection open to it.
  ~CountingPrinter() {
    if (thread_.joinable()) thread_.join();
  }
  // The bytes read once the sender has hung up.
  size_t count() {
    // The join comes first for two reasons: the total is complete once the thread has seen the
    // end, and count_ is a plain number that may be read without a lock only when no thread writes
    // to it any more.
    if (thread_.joinable()) thread_.join();
    return count_;
  }

 private:
  peers::Listener listener_;
  std::thread thread_;
  size_t count_ = 0;
};

// Writes `total` bytes of `line` repeated to `fd`; stops when the reader has gone.
std::function<void(int)> generator(size_t total, std::string line) {
  // The size and the line are captured by value, because the function is stored in a Launch and
  // called after generator has returned.
  return [total, line](int fd) {
    std::string piece;
    while (piece.size() < (1 << 16)) piece += line;
    // The last write is cut to what is left, so exactly `total` bytes go out. Lines of 4096 bytes
    // fill a piece of 65536 with 16 of them, and 24000 lines then take 1500 full writes.
    for (size_t sent = 0; sent < total;) {
      const ssize_t n = ::write(fd, piece.data(), std::min(piece.size(), total - sent));
      // A reader that has gone makes the write fail, which ends the feed. It works only while
      // SIGPIPE is ignored, as the callers see to, since the signal would otherwise kill the test
      // program.
      if (n <= 0) return;
      sent += static_cast<size_t>(n);
    }
  };
}

// The address space each streamed run may take, less than its input (a sanitizer reserves more than any bound).
#ifdef TAVROPOS_SANITIZED
constexpr size_t kBoundMiB = 0;
#else
// Below the 94 and 96 MiB that the streamed runs send, so a program that kept its input in memory
// would run out and fail. It covers code and libraries as well, so it cannot be set much tighter
// without failing for other reasons.
constexpr size_t kBoundMiB = 64;
#endif

TEST(Cli, RawAndPrintStreamTheirInput) {
#ifdef TAVROPOS_SANITIZED
  // Without a bound the runs would still pass but prove nothing about memory, so the test is
  // reported as skipped and not as passed.
  GTEST_SKIP() << "a sanitizer reserves more address space than the bound";
#else
  ::signal(SIGPIPE, SIG_IGN);
  {
    CountingPrinter printer("127.0.119.41");
    // The count of bytes has to agree in three places: what the generator was asked for, what the
    // JSON reports and what reached the printer. For raw they are equal, as nothing is added to
    // the data.
    const size_t total = 96u << 20;
    const Result r =
        tavropos({"raw", "127.0.119.41", "--json"}, Launch{"", generator(total, "\x1B@raw\n"), kBoundMiB, {}});
    ASSERT_EQ(r.code, 0) << ::testing::PrintToString(r);
    EXPECT_EQ(json::parse(r.out)["bytes"], total);
    EXPECT_EQ(printer.count(), total);
  }
  {
    CountingPrinter printer("127.0.119.42");
    const std::string line = std::string(4095, 'x') + "\n";
    // Each line is 4095 letters and a line feed, so 4096 bytes and well inside one line's limit:
    // it is the whole input that is large here and not any line.
    const size_t total = line.size() * 24000;  // 94 MiB
    const Result r = tavropos({"print", "127.0.119.42", "--json"}, Launch{"", generator(total, line), kBoundMiB, {}});
    ASSERT_EQ(r.code, 0) << ::testing::PrintToString(r);
    EXPECT_EQ(json::parse(r.out)["lines"], 24000);
    // More than the input and not equal to it, because print wraps each line in a frame of its
    // own.
    EXPECT_GT(printer.count(), total);
  }
#endif
}

TEST(Cli, EndlessOrOverlongInputIsRefusedAtItsStart) {
  ::signal(SIGPIPE, SIG_IGN);
  Scratch s;
  const std::string capture = s.file("capture.bin", "");
  const std::string target = "file:" + capture;
  // One line of 2.5 GB, from a pipe and from /dev/zero; lines that turn bad after some were printed.
  const Result line = tavropos({"print", target, "--json"}, Launch{"", generator(2500ull << 20, "x"), kBoundMiB, {}});
  // The 2.5 GB are never written in full: the program stops at the first line's limit and exits,
  // the pipe breaks and the generator returns. A program that looked for the end of the line first
  // would hit the memory bound.
  EXPECT_EQ(line.code, 2) << ::testing::PrintToString(line);
  EXPECT_NE(line.err.find("line 1 of standard input is longer than the 8174 bytes one line takes; nothing sent"),
            std::string::npos)
      << line.err;
  const json o = json::parse(line.out);
  EXPECT_EQ(o["command"], "print");
  EXPECT_EQ(o["target"], target);
  // The first byte is already refused, so the message speaks of a zero byte and not of a line that
  // is too long, although this input has no line end either.
  const Result zero = tavropos({"print", target, "/dev/zero"}, Launch{"", {}, kBoundMiB, {}});
  EXPECT_EQ(zero.code, 2) << ::testing::PrintToString(zero);
  EXPECT_NE(zero.err.find("/dev/zero is no text (byte 00 at line 1, byte 1)"), std::string::npos) << zero.err;
  EXPECT_EQ(fs::file_size(capture), 0u);
  // Two good lines and then an escape byte, in one small write that fits the pipe, so the feed
  // does not wait for the reader.
  const auto badThirdLine = [](int fd) {
    const std::string text = "one\ntwo\n\x1B@\n";
    (void)!::write(fd, text.data(), text.size());
  };
  const Result late = tavropos({"print", target, "--json"}, Launch{"", badThirdLine, 0, {}});
  // Still 2, although something was sent: the code names the cause, bad input. How far the job got
  // is told by the message and by `lines`, which a caller needs before it sends the rest.
  EXPECT_EQ(late.code, 2) << ::testing::PrintToString(late);
  EXPECT_NE(late.err.find("(byte 1B at line 3, byte 1)"), std::string::npos) << late.err;
  EXPECT_NE(late.err.find("; 2 lines before it sent"), std::string::npos) << late.err;
  EXPECT_EQ(json::parse(late.out)["lines"], 2);
}

// ---- Pictures, feed, cut and text size; --confirm by the job's ID ----------------------------------------------

// The exit code of a run that ends on `code`, from the library's table of reasons.
int exitOf(int32_t code) {
  // The library's list of reasons is included with TAVROPOS_REASON defined so that each entry
  // becomes a case returning its exit code. The tests thus follow the library's table instead of a
  // copy of it, and two entries with one value would not compile.
  switch (code) {
#define TAVROPOS_REASON(value, name, category, exit, words) \
  case value:                                               \
    return exit;
#include <TavroPos.reasons.inc>
#undef TAVROPOS_REASON
  }
  // For a code that the table lacks. No run ends with -1, so a comparison with it fails.
  return -1;
}

// A picture's dots, 1 for ink, read with the virtual printer's PNG reader (flattened onto white; ink below 128).
struct Dots {
  // One byte per dot, row after row: the dot at x = 3, y = 2 of a picture 200 wide is at 2 x 200 +
  // 3 = 403. `at` checks no bounds, so callers have to stay inside.
  int width = 0, height = 0;
  std::vector<uint8_t> ink;
  uint8_t at(int x, int y) const { return ink[static_cast<size_t>(y) * width + x]; }
};

Dots dotsOf(const std::string& png) {
  tavrosim::Image image;
  std::string why;
  Dots d;
  // A picture that cannot be read records the failure and gives an empty Dots. place() finds no
  // ink in that and leaves `wrong` at -1, so the test fails by its checks and does not read past
  // the end.
  if (!tavrosim::readPng(png, image, why)) {
    ADD_FAILURE() << png << ": " << why;
    return d;
  }
  d.width = image.width;
  d.height = image.height;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) d.ink.push_back(image.row(y)[x] < 128);
  return d;
}

// Works on its own copy, as `d` is passed by value, so the caller's picture can be compared again
// later.
Dots inverted(Dots d) {
  for (auto& dot : d.ink) dot ^= 1;
  return d;
}

// Where `picture` stands on `receipt` (its left edge in dots from the print area's, `paper` dots wide, centred on
// the receipt), found by the first ink of each; `wrong` counts the receipt's dots that differ from the picture
// put there on white paper.
struct Placed {
  // The value -1 in `wrong` means that nothing was placed because one side has no ink. It is not
  // 0, so a blank receipt cannot pass for a perfect one.
  int left = -1, top = -1;
  long wrong = -1;
};

Placed place(const Dots& receipt, const Dots& picture, int paper = TAVROPOS_PAPER_WIDTH_DEFAULT) {
  // Finds the leftmost column and the topmost row that hold ink. The two may come from different
  // dots, so a picture whose first row starts far to the right is still placed by its true left
  // edge.
  const auto firstInk = [](const Dots& d, int& x0, int& y0) {
    x0 = d.width;
    y0 = -1;
    for (int y = 0; y < d.height; ++y)
      for (int x = 0; x < d.width; ++x)
        if (d.at(x, y)) {
          x0 = std::min(x0, x);
          if (y0 < 0) y0 = y;
        }
    return y0 >= 0;
  };
  Placed p;
  int px, py, rx, ry;
  if (!firstInk(picture, px, py) || !firstInk(receipt, rx, ry)) return p;
  // The first ink of both must be the same part of the picture, so their distance is where the
  // picture's own corner lies, white border included. Ink of anything else above it or to its left
  // on the receipt would shift this.
  const int dx = rx - px, dy = ry - py;
  // Takes off the margin beside the print area. On a receipt 600 dots wide with paper of 576 the
  // margin is 12, so a picture starting at column 200 is at 188 from the print area's edge.
  p.left = dx - (receipt.width - paper) / 2;
  p.top = dy;
  p.wrong = 0;
  for (int y = 0; y < receipt.height; ++y)
    for (int x = 0; x < receipt.width; ++x) {
      // Goes over the whole receipt and not just the picture's area: each dot is turned into the
      // picture's coordinates, and outside the picture white is expected. A stray dot anywhere
      // therefore counts, as does a missing one.
      const int u = x - dx, v = y - dy;
      const bool inside = u >= 0 && u < picture.width && v >= 0 && v < picture.height;
      p.wrong += receipt.at(x, y) != (inside ? picture.at(u, v) : 0);
    }
  return p;
}

TEST(Cli, ImagePrintsThePictureDotForDot) {
  Printer printer("127.0.119.60");
  ASSERT_TRUE(printer.sim.waitReady()) << printer.sim.log();
  const Dots logo = dotsOf(TAVROPOS_LOGO);
  // The expected places and the "200x64" in the transcripts below are written with these sizes, so
  // a changed logo is reported here first and not as a picture in the wrong place.
  ASSERT_EQ(logo.width, 200);
  ASSERT_EQ(logo.height, 64);
  struct Run {
    std::vector<std::string> options;
    bool inverted;
    int left;  // dots from the print area's left edge
  };
  // A black and white picture keeps its dots under every dithering.
  const std::vector<Run> runs = {
      {{"--align", "left", "--dither", "threshold"}, false, 0},
      {{}, false, (TAVROPOS_PAPER_WIDTH_DEFAULT - 200) / 2},  // centred, Floyd-Steinberg
      {{"--align", "right", "--invert", "--dither", "atkinson"}, true, TAVROPOS_PAPER_WIDTH_DEFAULT - 200},
      {{"--dither", "ordered", "--width", "576"}, false, (TAVROPOS_PAPER_WIDTH_DEFAULT - 200) / 2},
  };
  for (size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(::testing::PrintToString(runs[i].options));
    const Result r = tavropos(with({"image", printer.ip, TAVROPOS_LOGO, "--cut", "--json"}, runs[i].options));
    ASSERT_EQ(r.code, 0) << ::testing::PrintToString(r) << printer.sim.log();
    EXPECT_EQ(json::parse(r.out)["paper_width"], TAVROPOS_PAPER_WIDTH_DEFAULT);
    // All runs go to one printer, which numbers its receipts from 1, so run i is receipt i + 1.
    const int n = static_cast<int>(i) + 1;
    ASSERT_TRUE(printer.sim.waitReceipt(n)) << printer.sim.log();
    EXPECT_EQ(printer.sim.transcript(n), "[image 200x64]\n[cut full]\n");
    // With --invert the paper has to show the opposite of each dot, so the logo is turned over
    // before the comparison. Its white border then becomes ink and takes part in finding the
    // place.
    const Placed at = place(dotsOf(printer.sim.receiptPath(n, "png")), runs[i].inverted ? inverted(logo) : logo);
    EXPECT_EQ(at.wrong, 0);
    EXPECT_EQ(at.left, runs[i].left);
  }
}

TEST(Cli, HostilePicturesAreRefusedWithTheirReason) {
  Scratch s;
  const std::string capture = s.file("capture.bin", "");
  const std::string target = "file:" + capture;
  const std::string logo = readFile(TAVROPOS_LOGO);
  // A PNG starts with 8 bytes of signature and an IHDR chunk of 25, together 33, so the sizes
  // changed below are sure to lie inside the file.
  ASSERT_GT(logo.size(), 33u);
  // The header says 100000 x 100000 pixels (IHDR's width and height at bytes 16 and 20).
  std::string huge = logo;
  // 100000 is 000186A0 in hexadecimal, stored with its highest byte first. The s suffix is needed
  // as the first byte is zero. The chunk's checksum no longer fits either, but the reason expected
  // is the size.
  for (int at : {16, 20}) huge.replace(static_cast<size_t>(at), 4, "\x00\x01\x86\xA0"s);
  struct Bad {
    std::vector<std::string> args;  // after image TARGET
    int32_t code;
    std::string words;
  };
  // The first four entries end with codes of their own, and the rest are plain argument errors.
  // The huge picture would have 10000000000 pixels, against the 16777216 that are allowed, so it
  // must be refused from its header without being decoded.
  const std::vector<Bad> bad = {
      {{s.file("truncated.png", logo.substr(0, 60))}, TAVROPOS_E_BAD_IMAGE, "the picture is damaged or truncated"},
      {{s.file("huge.png", huge)}, TAVROPOS_E_IMAGE_TOO_LARGE, "larger than the 16777216 pixels this library decodes"},
      {{s.file("notes.png", "not a picture\n")}, TAVROPOS_E_BAD_IMAGE, "not a PNG, JPEG, BMP or GIF picture"},
      {{TAVROPOS_LOGO, "--model", "2"}, TAVROPOS_E_NO_RASTER, "family code 2 prints no raster images"},
      // Refused before the printer is opened.
      {{s.dir + "/missing.png"}, TAVROPOS_E_ARGUMENT, "cannot read " + s.dir + "/missing.png: no such file"},
      {{"-"}, TAVROPOS_E_ARGUMENT, "reads a picture FILE, not standard input"},
      {{TAVROPOS_LOGO, "--width", "1000"}, TAVROPOS_E_ARGUMENT, "--width takes the paper's width in dots, 8..832"},
      {{TAVROPOS_LOGO, "--dither", "sierra"}, TAVROPOS_E_ARGUMENT, "--dither takes floyd-steinberg, atkinson"},
      {{TAVROPOS_LOGO, "--partial"}, TAVROPOS_E_ARGUMENT, "--partial is no option of tavropos image"},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.words);
    const Result r = tavropos(with({"image", target, "--json"}, b.args));
    // The exit code is worked out from the reason, so this also checks that the program and the
    // library's table agree on which class a reason belongs to.
    EXPECT_EQ(r.code, exitOf(b.code)) << ::testing::PrintToString(r);
    EXPECT_NE(r.err.find(b.words), std::string::npos) << r.err;
    EXPECT_EQ(json::parse(r.out)["reason_code"], b.code) << r.out;
    EXPECT_EQ(fs::file_size(capture), 0u);
  }
}

TEST(Cli, FeedCutAndTextSizeBytes) {
  Scratch s;
  const std::string capture = s.file("capture.bin", "");
  const std::string target = "file:" + capture;
  struct Sends {
    std::vector<std::string> args;  // the command, then what follows TARGET
    std::string bytes;
  };
  // A plain cut is the short command alone. As soon as --partial or --feed is given, a feed comes
  // first, with 0 lines when none are named, and then the longer cut command, with 42 for a
  // partial cut and 41 for a full one.
  const std::vector<Sends> sends = {
      {{"feed"}, "\x1B\x64\x01"s},
      {{"feed", "4"}, "\x1B\x64\x04"s},
      {{"feed", "0"}, "\x1B\x64\x00"s},
      {{"cut"}, "\x1D\x56\x00"s},
      {{"cut", "--partial"}, "\x1B\x64\x00\x1D\x56\x42\x00"s},
      {{"cut", "--feed", "3"}, "\x1B\x64\x03\x1D\x56\x41\x00"s},
      {{"cut", "--partial", "--feed", "255"}, "\x1B\x64\xFF\x1D\x56\x42\x00"s},
  };
  for (const auto& c : sends) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    // A capture is appended to, so it has to be emptied before each run for the comparison with
    // the whole file to hold.
    std::ofstream(capture, std::ios::trunc).close();
    // The target is put in after the command, where the program expects it, so the table can leave
    // it out.
    std::vector<std::string> args = {c.args[0], target};
    args.insert(args.end(), c.args.begin() + 1, c.args.end());
    const Result r = tavropos(args);
    ASSERT_EQ(r.code, 0) << ::testing::PrintToString(r);
    EXPECT_EQ(readFile(capture), c.bytes);
  }
  // With the target from the environment, a number is feed's LINES.
  std::ofstream(capture, std::ios::trunc).close();
  ASSERT_EQ(tavropos({"feed", "7"}, "", {{"TAVROPOS_PRINTER", target}}).code, 0);
  EXPECT_EQ(readFile(capture), "\x1B\x64\x07"s);

  // print --size 3x2: GS ! (3 - 1) x 16 + 2 - 1 once, then in every line's frame, as the library's own calls send.
  std::ofstream(capture, std::ios::trunc).close();
  const Result sized = tavropos({"print", target, "--size", "3x2"}, "Um\nDois\n");
  ASSERT_EQ(sized.code, 0) << ::testing::PrintToString(sized);
  const std::string reference = s.file("reference.bin", "");
  // The same job is sent by the library's own calls to a second file. The command line has to
  // produce the same bytes, so it may add nothing and set each argument as this loop does.
  TavroPos_Printer* p = TavroPos_Open(("file:" + reference).c_str(), TAVROPOS_FAMILY_KR5);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(TavroPos_SetTextSize(p, 3, 2), 1);
  for (const char* line : {"Um", "Dois"})
    EXPECT_EQ(TavroPos_ImprimeTexto(p, line, TAVROPOS_ALIGN_LEFT, TAVROPOS_FONT_A, TAVROPOS_SPACING_DOTS_32, 0), 1);
  // Closed before the file is read, so that all the reference bytes are in it.
  TavroPos_Close(p);
  const std::string bytes = readFile(capture);
  // For width 3 and height 2 the size byte is 2 x 16 + 1 = 33, which is 21 in hexadecimal. It
  // equals the command's second byte here by chance, which is why a swapped width and height,
  // giving 12, would show.
  EXPECT_EQ(bytes.substr(0, 3), "\x1D\x21\x21"s);
  EXPECT_EQ(bytes, readFile(reference));
  size_t sizes = 0;
  for (size_t at = 0; (at = bytes.find("\x1D\x21\x21"s, at)) != std::string::npos; ++at) ++sizes;
  // Two lines give three of them: one at the start of the job and one in each line's frame. The
  // search moves on by a single byte after a hit, so none is skipped.
  EXPECT_EQ(sizes, 3u);
  std::ofstream(capture, std::ios::trunc).close();
  ASSERT_EQ(tavropos({"print", target, "--size", "2x2"}, "Total\n").code, 0);
  // Size 2x2 gives 16 + 1 = 17, or 11 in hexadecimal, so the byte follows the option and is not
  // fixed.
  EXPECT_EQ(readFile(capture).substr(0, 3), "\x1D\x21\x11"s);

  struct Refused {
    std::vector<std::string> args;
    std::string input;
    std::string words;
  };
  // The numbers lie just outside their ranges, 256 for a feed and 9 or 0 for a size, and the
  // incomplete sizes "2" and "2x" must not be filled up with a default.
  const std::vector<Refused> refused = {
      {{"feed", target, "256"}, "", "feed LINES is 0..255, not \"256\""},
      {{"feed", target, "two"}, "", "feed LINES is 0..255"},
      {{"cut", target, "--feed", "300"}, "", "--feed takes 0..255"},
      {{"feed", target, "--partial"}, "", "--partial is no option of tavropos feed"},
      {{"print", target, "--size", "9x1"}, "x\n", "--size takes WxH, each 1..8"},
      {{"print", target, "--size", "0x2"}, "x\n", "--size takes WxH"},
      {{"print", target, "--size", "2"}, "x\n", "--size takes WxH"},
      {{"print", target, "--size", "2x"}, "x\n", "--size takes WxH"},
  };
  std::ofstream(capture, std::ios::trunc).close();
  for (const auto& b : refused) {
    SCOPED_TRACE(b.words);
    const Result r = tavropos(b.args, b.input);
    EXPECT_EQ(r.code, 2) << ::testing::PrintToString(r);
    EXPECT_NE(r.err.find(b.words), std::string::npos) << r.err;
    EXPECT_EQ(fs::file_size(capture), 0u);
  }
}

TEST(Cli, ConfirmTellsPrintedByTheJobsId) {
  // Hides the Case of the tests above inside this one. `reason` decides two checks, the JSON's
  // reason_code and, through exitOf, the exit code.
  struct Case {
    const char* ip;
    std::vector<std::string> sim;   // the virtual printer's options
    std::vector<std::string> args;  // tavropos's, beside the common ones
    int32_t reason;
    bool confirmed, printed;
    std::string transcript;  // how receipt 1 starts
    std::string said;        // on standard error
  };
  const std::vector<Case> cases = {
      {"127.0.119.61", {}, {}, TAVROPOS_OK, true, true, "a\nb\nc\nd\n[cut full]\n", ""},
      // Family 2 has no job IDs: processed is what the printer can tell.
      {"127.0.119.62",
       {},
       {"--model", "2"},
       TAVROPOS_E_PROCESSED_NOT_PRINTED,
       true,
       false,
       "a\nb\nc\nd\n[cut full]\n",
       "job 1 processed, not proven printed: this family has no job IDs"},
      // The paper runs out after two lines: the printer says so while the job waits, well before the time-out.
      {"127.0.119.63",
       {"--fault", "paper-out:afterLines=2"},
       {},
       TAVROPOS_E_PAPER_OUT,
       false,
       false,
       "a\nb\n[unfinished",
       "tavropos: job 1 not printed yet: the paper is out; the printer may hold it until it is ready"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ip);
    Printer printer(c.ip, c.sim);
    ASSERT_TRUE(printer.sim.waitReady()) << printer.sim.log();
    const Result r =
        tavropos(with({"print", c.ip, "--confirm", "--cut", "--json", "--timeout", "30000"}, c.args), "a\nb\nc\nd\n");
    // The time-out of 30 seconds is far longer than the paper-out case should take. If the program
    // waited it out, the reason would be the time-out and not the paper.
    EXPECT_EQ(r.code, exitOf(c.reason)) << ::testing::PrintToString(r) << printer.sim.log();
    const json o = json::parse(r.out);
    EXPECT_EQ(o["reason_code"], c.reason) << r.out;
    // The two answers are kept apart: `confirmed` says that the printer got through the job, and
    // `printed` that it is on paper. In the family 2 case the first is true and the second false
    // although the receipt is complete, because the program has no proof.
    EXPECT_EQ(o["confirmed"], c.confirmed) << r.out;
    EXPECT_EQ(o["printed"], c.printed) << r.out;
    EXPECT_EQ(o["job"], 1) << r.out;
    EXPECT_EQ(o["lines"], 4) << r.out;
    if (c.said.empty())
      EXPECT_EQ(r.err, "");
    else
      EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    ASSERT_TRUE(printer.sim.waitReceipt(1)) << printer.sim.log();
    // Compared by its start, since the line about an unfinished receipt is given only in part
    // above.
    EXPECT_EQ(printer.sim.transcript(1).rfind(c.transcript, 0), 0u) << printer.sim.transcript(1);
  }
}

// ---- Every --json run prints one object; messages quote control characters ---------------------------------

TEST(Cli, EveryJsonRunPrintsOneObjectWithTheDocumentedKeys) {
  Scratch s;
  const std::string capture = "file:" + s.file("capture.bin", "");
  struct Run {
    std::vector<std::string> args;
    int exit;
    // Typed as json so that null can be expected as well as a string or a number: nullptr in the
    // table below becomes a JSON null.
    json command, target, model;
  };
  // Covers each way a run can end: help, version, usage errors, no connection and success. For an
  // unknown command the target is null, as its arguments are not read, while a bad option keeps
  // the target. A refused --model leaves `model` null.
  const std::vector<Run> runs = {
      {{"--help"}, 0, nullptr, nullptr, 1},
      {{"print", "--help"}, 0, "print", nullptr, 1},
      {{"help", "qr"}, 0, "qr", nullptr, 1},
      {{"--version"}, 0, nullptr, nullptr, 1},
      {{"version"}, 0, nullptr, nullptr, 1},
      {{}, 2, nullptr, nullptr, 1},
      {{"eject", capture}, 2, "eject", nullptr, 1},
      {{"print", capture, "--font", "c"}, 2, "print", capture, 1},
      {{"barcode", capture, "EAN13", "12345", "--model", "2"}, 2, "barcode", capture, 2},
      {{"status", capture, "--model", "9"}, 2, "status", capture, nullptr},
      {{"cut", capture, "--bold"}, 2, "cut", capture, 1},
      {{"status"}, 2, "status", nullptr, 1},
      {{"qr", capture, ""}, 2, "qr", capture, 1},
      {{"cut", "127.0.119.200"}, 3, "cut", "127.0.119.200", 1},
      {{"cut", capture}, 0, "cut", capture, 1},
  };
  for (const auto& r : runs) {
    SCOPED_TRACE(::testing::PrintToString(r.args));
    const Result got = tavropos(with(r.args, {"--json"}));
    EXPECT_EQ(got.code, r.exit) << ::testing::PrintToString(got);
    // Exactly one line feed means that the object stands on one line and nothing else was printed.
    // It is an assertion because the parse below would throw on a second object.
    ASSERT_EQ(std::count(got.out.begin(), got.out.end(), '\n'), 1) << got.out;
    const json o = json::parse(got.out);
    ASSERT_TRUE(o.is_object());
    for (const char* key : {"command", "target", "model", "ok", "exit", "reason_code", "reason"})
      EXPECT_TRUE(o.contains(key)) << key << " missing: " << o.dump();
    EXPECT_EQ(o["command"], r.command);
    EXPECT_EQ(o["target"], r.target);
    EXPECT_EQ(o["model"], r.model);
    EXPECT_EQ(o["exit"], r.exit);
    EXPECT_EQ(o["ok"], r.exit == 0);
    // Only usage errors are held to a text here. In a successful run the reason may be empty.
    if (r.exit == 2) {
      EXPECT_FALSE(o["reason"].get<std::string>().empty());
    }
  }
  const json help = json::parse(tavropos({"print", "--help", "--json"}).out);
  EXPECT_EQ(help["help"].get<std::string>().rfind("usage: tavropos print TARGET", 0), 0u) << help.dump();
}

TEST(Cli, MessagesQuoteControlCharacters) {
  // Holds an escape sequence that would set a terminal's title, a bell, a control character
  // written as the two bytes C2 9B, and a byte that is no UTF-8. Printed as it is, it could act on
  // the terminal of whoever reads the message.
  const std::string target = "\x1B]0;owned\x07/dev/tty\xC2\x9B\xFF";
  const std::string shown = "\\x1B]0;owned\\x07/dev/tty\\xC2\\x9B\\xFF";
  for (const auto& args : std::vector<std::vector<std::string>>{{"status"}, {"cut"}, {"print", "-", "--font", "x"}}) {
    SCOPED_TRACE(args[0]);
    const Result r = tavropos(with(args, {"--json"}), "", {{"TAVROPOS_PRINTER", target}});
    EXPECT_NE(r.code, 0);
    for (char c : {'\x1B', '\x07', '\xFF'}) EXPECT_EQ(r.err.find(c), std::string::npos) << ::testing::PrintToString(r);
    // Searched as a pair, because C2 alone also begins printable characters. The single bytes in
    // the loop above have no such double use.
    EXPECT_EQ(r.err.find("\xC2\x9B"), std::string::npos) << r.err;
    // The print run fails at its --font value before the target matters, so its message does not
    // have to show the target. It still has to be free of raw control bytes.
    if (args[0] != "print") {
      EXPECT_NE(r.err.find(shown), std::string::npos) << r.err;
    }
    // The object is still JSON: its strings escape what they hold.
    EXPECT_EQ(r.out.find('\x1B'), std::string::npos) << r.out;
    EXPECT_TRUE(json::accept(r.out)) << r.out;
  }
  // A printable character stays as it is.
  const Result name = tavropos({"cut", "/nonexistent/caf\xC3\xA9\x1B"});
  EXPECT_EQ(name.code, 3) << ::testing::PrintToString(name);
  EXPECT_NE(name.err.find("no connection to /nonexistent/caf\xC3\xA9\\x1B: "), std::string::npos) << name.err;
}

// ---- The manual page and the bash completion follow the table of commands ---------------------------------

using Words = std::set<std::string>;

Words jsonWords(const json& list) {
  // A set, so that two lists are compared by their words and not by their order.
  Words w;
  for (const auto& v : list) w.insert(v.get<std::string>());
  return w;
}

// The commands and each command's own options, as tavropos itself lists them.
std::map<std::string, Words> commandTable() {
  std::map<std::string, Words> table;
  // Asks the program for its commands and then each command for its options, so the test learns of
  // a new command by itself. Output that is no JSON makes the parse throw, which fails the test.
  const json all = json::parse(tavropos({"--help", "--json"}).out);
  for (const auto& c : all["commands"])
    table[c] = jsonWords(json::parse(tavropos({c.get<std::string>(), "--help", "--json"}).out)["options"]);
  return table;
}

// The options each block of the manual page's synopsis shows, by the word after "tavropos".
std::map<std::string, Words> synopsis() {
  std::ifstream f(TAVROPOS_MAN_PAGE);
  std::map<std::string, Words> blocks;
  std::string line, block;
  // True only between the SYNOPSIS heading and the next one. Options named in other sections of
  // the page are left out, or a command could seem to show an option that its synopsis lacks.
  bool in = false;
  // The page writes each hyphen of an option as a backslash and a hyphen, so the pattern looks for
  // that pair twice. It takes small letters alone: an option with a digit or an inner hyphen would
  // be cut short here.
  const std::regex command(R"(^\.B tavropos (\S+))"), option(R"(\\-\\-([a-z]+))");
  while (std::getline(f, line)) {
    if (line.rfind(".SH ", 0) == 0) in = line == ".SH SYNOPSIS";
    if (!in) continue;
    std::smatch m;
    // Looking the name up in the map creates its entry even if no option follows, so a command
    // without options still counts as having a synopsis. A later line with the same command adds
    // to the same entry.
    if (std::regex_search(line, m, command)) (void)blocks[block = m[1]];
    if (line == ".B tavropos") block = "COMMAND";
    if (line.rfind("Every command also takes", 0) == 0) block = "every";
    // Goes through all the options on the line and stores them as they are typed, with two plain
    // hyphens, so they can be compared with the program's own list.
    for (auto it = std::sregex_iterator(line.begin(), line.end(), option); it != std::sregex_iterator(); ++it)
      if (!(block == (*it)[0].str())) blocks[block].insert("--" + (*it)[1].str());
  }
  return blocks;
}

// What the bash completion offers for `typed` (the last word is the one being completed).
Words completions(const std::string& typed) {
  Scratch s;
  // Sets what bash itself would set before it calls a completion: the words so far and the index
  // of the current one. A trailing space means that a new empty word is being completed, so
  // "tavropos " gives two words and index 1.
  const std::string script = s.file("complete.sh", std::string("source ") + TAVROPOS_COMPLETION +
                                                       "\nread -r -a COMP_WORDS <<< \"$1\"\n"
                                                       "[[ $1 == *\" \" ]] && COMP_WORDS+=(\"\")\n"
                                                       "COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
                                                       "_tavropos\nprintf '%s\\n' \"${COMPREPLY[@]}\"\n");
  const std::string out = s.dir + "/out";
  // The typed text goes to the shell inside single quotes, so it must not contain one.
  EXPECT_EQ(std::system(("bash " + script + " '" + typed + "' > " + out).c_str()), 0);
  std::istringstream lines(readFile(out));
  Words w;
  // printf writes one empty line when there is nothing to offer, so empty lines are dropped and no
  // offer gives an empty set.
  for (std::string l; std::getline(lines, l);)
    if (!l.empty()) w.insert(l);
  return w;
}

TEST(Cli, ManualPageAndCompletionFollowTheCommandTable) {
  const auto table = commandTable();
  // Every command below, and any other the table has, is in the manual page and the completion.
  for (const char* c :
       {"status", "print", "qr", "barcode", "cut", "feed", "drawer", "selftest", "logo", "image", "raw", "probe"})
    EXPECT_TRUE(table.count(c)) << c;
  // Each command lists just its own options, so these four are expected apart: once in the page's
  // block for every command, and added to each command's own in the completion.
  const Words common = {"--model", "--confirm", "--timeout", "--json"};
  const auto shown = synopsis();
  ASSERT_TRUE(shown.count("every")) << "tavropos.1's synopsis does not say which options every command takes";
  EXPECT_TRUE(std::includes(shown.at("every").begin(), shown.at("every").end(), common.begin(), common.end()))
      << ::testing::PrintToString(shown.at("every"));
  // Starts with the words that can follow tavropos without being commands of the table. The loop
  // adds the commands, and the full set has to match what is offered for the first word.
  Words names = {"help", "--help", "--version"};
  for (const auto& [name, own] : table) {
    SCOPED_TRACE(name);
    names.insert(name);
    ASSERT_TRUE(shown.count(name)) << "no synopsis of " << name << " in tavropos.1";
    // Equality works in both directions: an option missing from the page fails, and so does one
    // that the page shows but the program no longer takes.
    EXPECT_EQ(shown.at(name), own);
    Words offered = own;
    offered.insert(common.begin(), common.end());
    offered.insert("--help");
    EXPECT_EQ(completions("tavropos " + name + " 127.0.0.1 --"), offered);
  }
  EXPECT_EQ(completions("tavropos "), names);
}

// ---- The README's first receipt, run as the README has it -------------------------------------------------------

// The fenced blocks of one kind (```sh, ```c) in one section of README.md, each as its lines.
std::vector<std::vector<std::string>> readmeBlocks(const std::string& heading, const std::string& kind = "sh") {
  std::ifstream f(TAVROPOS_README);
  std::string line;
  bool inSection = false, inBlock = false;
  std::vector<std::vector<std::string>> blocks;
  while (std::getline(f, line)) {
    // Headings count outside a block alone, since a line in a shell block may begin with the same
    // signs as a comment. A deeper heading has a third sign instead of the space, so it does not
    // end the section.
    if (!inBlock && line.rfind("## ", 0) == 0) inSection = line == "## " + heading;
    if (!inSection) continue;
    // The fence has to match in full, so a block of another kind is passed over, closing line
    // included: a bare fence has no effect while inBlock is false.
    if (!inBlock && line == "```" + kind) {
      inBlock = true;
      blocks.emplace_back();
    } else if (inBlock && line == "```") {
      inBlock = false;
    } else if (inBlock) {
      blocks.back().push_back(line);
    }
  }
  return blocks;
}

// Runs `client` (bash lines) while the virtual printer runs as `sim` (one command line) in the folder `dir`, both
// on the README's own address 127.0.0.1 in a network namespace of their own. Where no namespace can be made the
// lines run on `fallback` instead. The exit status of the client lines, their output in `output`.
bool ownNetwork() {
  // Tries it once and keeps the answer for the whole run, as making a namespace needs rights that
  // a machine may not give. Bringing up the loopback device is part of the test, because a new
  // namespace starts with it down.
  static const bool own = std::system("unshare -n ip link set lo up 2>/dev/null") == 0;
  return own;
}

// `text` with the README's 127.0.0.1 as it will be reached: as it is in a namespace of its own, else `fallback`.
std::string reached(std::string text, const std::string& fallback) {
  // Each round searches from the start and replaces nine characters, the length of the README's
  // address. It ends because the fallback does not contain that address itself; one that did would
  // keep it going for ever.
  if (!ownNetwork())
    for (size_t at; (at = text.find("127.0.0.1")) != std::string::npos;) text.replace(at, 9, fallback);
  return text;
}

int withReadmePrinter(const Scratch& s, std::string sim, std::string client, const std::string& fallback,
                      std::string& output) {
  // In its own namespace the README's lines run unchanged. Without one, the printer is told to
  // listen on the fallback and the client's lines are rewritten to it, and both have to change
  // together or they would not meet.
  const bool own = ownNetwork();
  if (!own) sim += " --listen " + fallback + ":9100";
  client = reached(client, fallback);
  // The script starts the printer in the background and waits up to 100 x 0.1 = 10 seconds for
  // "ready" in its log. The client's lines run in a subshell that stops at the first failure. Its
  // status is saved, since the kill and the wait after it would replace it, and the wait lets the
  // printer finish its files.
  const std::string script =
      s.file("readme.sh", std::string(own ? "ip link set lo up\n" : "") +
                              "export PATH=" + fs::path(TAVROPOS_CLI_BINARY).parent_path().string() + ":" +
                              fs::path(TAVROPOS_SIM_BINARY).parent_path().string() + ":$PATH\n" +
                              "export XDG_RUNTIME_DIR=" + s.dir + "\ncd " + s.dir + "\n" + sim +
                              " > sim.log 2>&1 &\n"
                              "for i in $(seq 100); do grep -q ready sim.log && break; sleep 0.1; done\n"
                              "(\nset -e\n" +
                              client + ")\nrc=$?\nkill %1\nwait\nexit $rc\n");
  const std::string cmd = (own ? "unshare -n bash " : "bash ") + script + " > " + s.dir + "/out.txt 2>&1";
  const int rc = std::system(cmd.c_str());
  // The printer's log is added to the client's output, so that a failed check shows both sides. It
  // also means that a text searched for in the output could come from either.
  output = readFile(s.dir + "/out.txt") + readFile(s.dir + "/sim.log");
  // system() gives a wait status and not an exit code, so it has to be taken apart. Any other end
  // than an exit becomes 128, which is not 0 and so fails the check.
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : 128;
}

std::string firstReceipt(const Scratch& s) {
  // Searches all the folders below, because the README's own command decides where the receipts
  // go. With no receipt the result is empty, which equals none of the expected texts.
  for (const auto& e : fs::recursive_directory_iterator(s.dir))
    if (e.path().filename() == "receipt-0001.txt") return readFile(e.path().string());
  return "";
}

TEST(Cli, ReadmeFirstReceipt) {
  const auto blocks = readmeBlocks("Print your first receipt");
  ASSERT_GE(blocks.size(), 2u) << "README.md has no \"Print your first receipt\" section with two sh blocks";
  // It has to be one line because withReadmePrinter puts a redirection and an & after it. With
  // more lines only the last would run in the background.
  ASSERT_EQ(blocks[0].size(), 1u) << "the first block starts the virtual printer";
  std::string client;
  for (const auto& l : blocks[1]) client += l + "\n";
  Scratch s;
  std::string output;
  EXPECT_EQ(withReadmePrinter(s, blocks[0][0], client, "127.0.119.30", output), 0) << output;
  // The second block thus has to ask for the status as well as print, and the printer has to be
  // ready when it does.
  EXPECT_NE(output.find("online, drawer closed"), std::string::npos) << output;
  EXPECT_EQ(firstReceipt(s), "Olá\n[end of job without cut]\n") << output;
}

TEST(Cli, ReadmeFirstScreenPrintsALogoFromAPng) {
  // The README's block that prints the logo, within its first screen.
  std::ifstream readme(TAVROPOS_README);
  // `at` becomes the number of the first line that shows the command, counted from 1, and ends the
  // loop. A value still 0 means that there was none.
  int number = 0, at = 0;
  for (std::string line; std::getline(readme, line) && at == 0;)
    if (++number, line.rfind("tavropos image ", 0) == 0) at = number;
  ASSERT_GT(at, 0) << "README.md shows no tavropos image line";
  EXPECT_LE(at, 50) << "README.md's tavropos image line is past its first screen";
  const auto blocks = readmeBlocks("Print your first receipt");
  ASSERT_GE(blocks.size(), 1u);
  std::string client;
  // Takes the whole block that begins with the command and not just that line, so whatever the
  // README has the reader type after it is run too.
  for (const auto& b : blocks)
    if (!b.empty() && b[0].rfind("tavropos image ", 0) == 0)
      for (const auto& l : b) client += l + "\n";
  ASSERT_FALSE(client.empty()) << "the tavropos image line is not in a block of \"Print your first receipt\"";
  // Run where the reader runs it: in a folder that has the tree's docs/.
  Scratch s;
  // The README names the logo by a path relative to the tree, and the script runs in the scratch
  // folder. A link is enough, and removing the folder at the end takes away the link and not what
  // it points to.
  fs::create_directory_symlink(fs::path(TAVROPOS_README).parent_path() / "docs", s.dir + "/docs");
  std::string output;
  EXPECT_EQ(withReadmePrinter(s, blocks[0][0], client, "127.0.119.32", output), 0) << output;
  EXPECT_EQ(firstReceipt(s), "[image 200x64]\n[cut full]\n") << output;
  const std::string png = s.dir + "/receipts/receipt-0001.png";
  ASSERT_TRUE(fs::exists(png)) << output;
  // Checks the reader's default result dot for dot: with no options the logo has to be centred on
  // the default paper width.
  const Placed placed = place(dotsOf(png), dotsOf(TAVROPOS_LOGO));
  EXPECT_EQ(placed.wrong, 0);
  EXPECT_EQ(placed.left, (TAVROPOS_PAPER_WIDTH_DEFAULT - 200) / 2);
}

TEST(Cli, ReadmeCExample) {
  const auto blocks = readmeBlocks("Use it from your program", "c");
  ASSERT_GE(blocks.size(), 1u) << "README.md has no C example under \"Use it from your program\"";
  // The C example needs a printer too, so it borrows the command that starts one from the other
  // section. The two parts of the README are then held to work together.
  const auto sim = readmeBlocks("Print your first receipt");
  ASSERT_GE(sim.size(), 1u);
  Scratch s;
  std::string source;
  for (const auto& l : blocks[0]) source += l + "\n";
  // The address is inside the source, where withReadmePrinter does not look, so it has to be
  // replaced before the compiler sees it. The fallback must be the same one that is passed to the
  // run below.
  s.file("app.c", reached(source, "127.0.119.31"));
  const std::string lib = fs::path(TAVROPOS_LIBRARY).parent_path().string();
  // The built library's folder is used twice: here for the linker, and as LD_LIBRARY_PATH for the
  // run, since the loader would not look there by itself.
  const std::string build = std::string(TAVROPOS_CC) + " " + TAVROPOS_C_FLAGS + " -o " + s.dir + "/app " + s.dir +
                            "/app.c -I" TAVROPOS_INCLUDE " -I" TAVROPOS_VERSION_INCLUDE " -L" + lib + " -lTavroPos";
  // Stops here when the example does not compile, with the compiler's own messages in the failure,
  // as there would be no program to run.
  ASSERT_EQ(std::system((build + " > " + s.dir + "/cc.txt 2>&1").c_str()), 0) << readFile(s.dir + "/cc.txt");
  std::string output;
  EXPECT_EQ(withReadmePrinter(s, sim[0][0], "LD_LIBRARY_PATH=" + lib + " ./app\n", "127.0.119.31", output), 0)
      << output;
  EXPECT_EQ(firstReceipt(s), "Olá, mundo\n[cut full]\n") << output;
}

}  // namespace
