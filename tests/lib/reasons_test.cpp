// SPDX-License-Identifier: MIT
// Reasons: one row per cause, run through the flat export and its twin where both exist, over TCP (a loopback
// peer) and a serial line (a pseudo-terminal) where the cause exists there. Each run checks the result, the reason
// code, TavroPos_LastError()'s words, and that the call's trace line ends in the very same words. The test runs
// with TAVROPOS_TRACE naming TAVROPOS_TRACE_FILE (set by CTest). Also: two threads' reasons never mix.
// Test printers listen on 127.0.150.x.
//
// A connect that times out is not provoked: loopback answers at once, and the time-out is 3 s.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "TavroPos.h"
#include "capture_files.h"
#include "last_error.h"
#include "support/peers.h"

namespace {

using tavrotest::Bytes;

constexpr const char* kAddress = "127.0.150.1";
constexpr const char* kNobody = "127.0.150.9";  // nobody listens there

enum Links { kNone = 0, kTcp = 1, kSerial = 2, kBoth = 3 };
enum Forms { kFlat = 1, kTwin = 2, kEither = 3 };

// The printer end of one run's link.
struct Peer {
  std::unique_ptr<tavrotest::Listener> tcp;
  std::unique_ptr<tavrotest::Pty> pty;

  // Answers `reply` once `count` bytes of request have arrived.
  std::thread answer(size_t count, Bytes reply) {
    return std::thread([this, count, reply] {
      if (tcp && tcp->read(count).size() == count) tavrotest::writeAll(tcp->client(), reply);
      if (pty && pty->read(count).size() == count) pty->write(reply);
    });
  }
};

// One run of a row: the handle (twin runs) or none (flat runs), and the link's peer.
struct Attempt {
  TavroPos_Printer* printer = nullptr;
  bool twin = false;
  Links link = kNone;
  Peer peer;
};

// The flat export or its twin on the run's handle, with the same arguments.
#define BOTH(name, ...) (r.twin ? TavroPos##name(r.printer __VA_OPT__(, ) __VA_ARGS__) : name(__VA_ARGS__))

const std::string kLine(1000, 'L');
const uint8_t kBlackDots[114] = {};

// Makes the file at `path` one this process may not open for writing: read-only for everyone, and for root (whom
// modes do not stop) immutable as well; true when the immutable flag was set.
bool lockAway(const char* path) {
  ::chmod(path, 0444);
  if (::geteuid() != 0) return false;
  const int fd = ::open(path, O_RDONLY);
  int flags = 0;
  const bool set = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                   (flags |= FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
  if (fd >= 0) ::close(fd);
  return set;
}
void unlockAgain(const char* path) {
  const int fd = ::open(path, O_RDONLY);
  int flags = 0;
  if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
    flags &= ~FS_IMMUTABLE_FL;
    ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
  }
  if (fd >= 0) ::close(fd);
}

// Prints until a call fails (the peer has stopped reading); that call's result.
int32_t printUntilStalled(Attempt& r) {
  // A full line that takes a little more: the next frame fits only in part.
  if (r.peer.pty) {
    r.peer.pty->fillOutput();
    r.peer.pty->read(500);
  }
  for (int i = 0; i < 100000; ++i)
    if (const int32_t result = BOTH(_ImprimeTexto, kLine.c_str(), 0, 0, 0, 0); result != 1) return result;
  return 1;
}

struct Row {
  const char* cause;
  Links links;  // kNone: the row opens nothing (or opens itself)
  Forms forms;
  int32_t family;
  std::function<int32_t(Attempt&)> call;
  int32_t result;
  int32_t code;
  std::string words;      // the start of the words
  std::string twinWords;  // the twin's, where they differ
  std::function<void()> after = [] {};
  const char* tracedBy = nullptr;  // the export whose line to check, when another thread's call may come after it
};

// A confirmation on the run's handle that the peer answers with `reply` once the 6 bytes of its requests came.
std::function<int32_t(Attempt&)> confirmAnswered(Bytes reply) {
  return [reply](Attempt& r) {
    std::thread answering = r.peer.answer(6, reply);
    const int32_t result = TavroPos_Confirm(r.printer, 1000);
    answering.join();
    return result;
  };
}

constexpr const char* kFiles = "tavropos-reasons";  // the names of this test's capture files

std::vector<TavroPos_Printer*> crowd;    // the handles that fill the table
std::optional<CaptureFiles> crowdFiles;  // one per handle (a file is opened for one handle at a time)
TavroPos_Printer* holder = nullptr;      // the handle that holds a file another open wants
std::optional<CaptureFiles> heldFile;

const Row kRows[] = {
    {"argument out of its table", kBoth, kEither, 0, [](Attempt& r) { return BOTH(_ImprimeTexto, "x", 7, 0, 0, 0); }, 0,
     TAVROPOS_E_ARGUMENT, "refused: posicao 7 is outside 0..2", ""},
    {"argument missing", kBoth, kEither, 0, [](Attempt& r) { return BOTH(_ImprimeTextoLF, nullptr, 0, 0, 0, 0, 1); }, 0,
     TAVROPOS_E_ARGUMENT, "refused: texto is missing", ""},
    {"not open", kNone, kFlat, 0, [](Attempt&) { return _ImprimeTexto("x", 0, 0, 0, 0); }, 0, TAVROPOS_E_NOT_OPEN,
     "no connection is open", ""},
    {"no serial port to close", kNone, kFlat, 0, [](Attempt&) { return _FechaPortaSerial(); }, 0, TAVROPOS_E_NOT_OPEN,
     "no serial port is open", ""},
    {"unknown printer", kNone, kTwin, 0,
     [](Attempt&) {
       const CaptureFiles file(1, kFiles);
       TavroPos_Printer* p = TavroPos_Open(file.targets[0].c_str(), 0);
       TavroPos_Close(p);
       return TavroPos_AcionaGuilhotina(p);
     },
     0, TAVROPOS_E_UNKNOWN_PRINTER, "unknown printer: not a handle TavroPos_Open gave, or closed since", ""},
    {"address refused (TCP)", kNone, kEither, 0,
     [](Attempt& r) {
       return r.twin ? (TavroPos_Open("tcp:127.0.150.1:0", 0) != nullptr) : _AbreSocket("127.0.150.1:0", 0);
     },
     0, TAVROPOS_E_ADDRESS, "refused: ip is not a dotted IPv4 address with an optional :port of 1 to 65535",
     "refused: target is not a dotted IPv4 address with an optional :port of 1 to 65535"},
    {"address refused (serial)", kNone, kEither, 0,
     [](Attempt& r) {
       // A FIFO opens, and is no line the library can print on.
       const CaptureFiles name(1, kFiles);
       const char* path = name.paths[0].c_str();
       ::unlink(path);
       ::mkfifo(path, 0600);
       return r.twin ? int32_t{TavroPos_Open(path, 0) != nullptr} : _AbrePortaSerial(path, 0);
     },
     0, TAVROPOS_E_ADDRESS, "not a serial line, character device or regular file; closed again", ""},
    {"host name (TavroPos_Open)", kNone, kTwin, 0,
     [](Attempt&) { return int32_t{TavroPos_Open("localhost", 0) != nullptr}; }, 0, TAVROPOS_E_ADDRESS,
     "refused: target is neither a dotted IPv4 address nor a device path; host names are not looked up (give "
     "tcp:192.168.0.50, a device path such as /dev/ttyUSB0, or file:PATH for a capture)",
     ""},
    {"capture not named as one (TavroPos_Open)", kNone, kTwin, 0,
     [](Attempt&) {
       const CaptureFiles file(1, kFiles);
       return int32_t{TavroPos_Open(file.paths[0].c_str(), 0) != nullptr};
     },
     0, TAVROPOS_E_ADDRESS,
     "refused: target is a regular file, not a printer; name a capture file as file:PATH; closed again", ""},
    {"connection refused", kNone, kEither, 0,
     [](Attempt& r) { return r.twin ? (TavroPos_Open(kNobody, 0) != nullptr) : _AbreSocket(kNobody, 0); }, 0,
     TAVROPOS_E_CONNECTION_REFUSED, "connection refused by 127.0.150.9:9100 (", ""},
    {"device error", kNone, kEither, 0,
     [](Attempt& r) {
       return r.twin ? (TavroPos_Open("/nonexistent/tty", 0) != nullptr) : _AbrePortaSerial("/nonexistent/tty", 0);
     },
     0, TAVROPOS_E_DEVICE, "cannot open the port (", ""},
    {"permission denied", kNone, kEither, 0,
     [](Attempt& r) {
       const CaptureFiles file(1, kFiles);
       const char* path = file.paths[0].c_str();
       const bool locked = lockAway(path);
       const int32_t opened =
           r.twin ? int32_t{TavroPos_Open(file.targets[0].c_str(), 0) != nullptr} : _AbrePortaSerial(path, 0);
       if (locked) unlockAgain(path);
       return opened;
     },
     0, TAVROPOS_E_PERMISSION, "cannot open the port: permission denied (", ""},
    {"in use by another handle", kNone, kEither, 0,
     [](Attempt& r) {
       const CaptureFiles& file = heldFile.emplace(1, kFiles);
       holder = TavroPos_Open(file.targets[0].c_str(), 0);
       EXPECT_NE(holder, nullptr);
       return r.twin ? int32_t{TavroPos_Open(file.targets[0].c_str(), 0) != nullptr}
                     : _AbrePortaSerial(file.paths[0].c_str(), 0);
     },
     0, TAVROPOS_E_IN_USE, "cannot open the port: it is already in use by another handle or program", "",
     [] {
       EXPECT_EQ(TavroPos_Close(holder), 1);
       heldFile.reset();
     }},
    {"already open", kTcp, kFlat, 0, [](Attempt&) { return _AbreSocket(kAddress, 0); }, 0, TAVROPOS_E_ALREADY_OPEN,
     "a TCP connection is already open", ""},
    {"write timed out", kBoth, kEither, 0, printUntilStalled, 0, TAVROPOS_E_WRITE_TIMEOUT, "write timed out after ",
     ""},
    {"link torn", kBoth, kEither, 0,
     [](Attempt& r) {
       // Torn by a hang-up (TCP) or by a frame that went out in part (serial).
       if (r.peer.tcp) {
         r.peer.tcp->closeClient();
         std::this_thread::sleep_for(std::chrono::milliseconds(50));
         BOTH(_AcionaGuilhotina);
       } else {
         printUntilStalled(r);
       }
       return BOTH(_AcionaGuilhotina);
     },
     0, TAVROPOS_E_LINK_TORN, "torn link: ", ""},
    {"printer hung up", kTcp, kEither, 0,
     [](Attempt& r) {
       r.peer.tcp->closeClient();
       std::this_thread::sleep_for(std::chrono::milliseconds(50));
       return BOTH(_AcionaGuilhotina);
     },
     0, TAVROPOS_E_HUNG_UP, "the printer had closed the connection; nothing was sent, the link is shut", ""},
    {"no status reply", kBoth, kEither, 0, [](Attempt& r) { return BOTH(_Le_Status); }, TAVROPOS_STATUS_NONE,
     TAVROPOS_E_NO_REPLY, "no status reply within 2000 ms", ""},
    {"reply that decodes to nothing", kBoth, kEither, 0,
     [](Attempt& r) {
       std::thread answering = r.peer.answer(3, {0x7F});
       const int32_t result = BOTH(_Le_Status);
       answering.join();
       return result;
     },
     TAVROPOS_STATUS_NONE, TAVROPOS_E_BAD_REPLY, "reply byte 7F decodes to nothing", ""},
    {"reply nobody asked for", kBoth, kEither, 0,
     [](Attempt& r) {
       // 00 has the fixed bits of an in-order reply; the request is a real-time one.
       std::thread answering = r.peer.answer(3, {0x00});
       const int32_t result = BOTH(_Le_Status);
       answering.join();
       return result;
     },
     TAVROPOS_STATUS_NONE, TAVROPOS_E_BAD_REPLY,
     "reply byte 00 answers no request that was asked; nothing is taken from it", ""},
    {"no status request", kBoth, kEither, 7, [](Attempt& r) { return BOTH(_Le_Status); }, TAVROPOS_STATUS_NONE,
     TAVROPOS_E_NO_STATUS_REQUEST, "family code 7 has no status request; nothing was asked", ""},
    {"confirmation timed out", kBoth, kTwin, 1, [](Attempt& r) { return TavroPos_Confirm(r.printer, 100); }, 0,
     TAVROPOS_E_CONFIRM_TIMEOUT, "no confirmation within 100 ms", ""},
    {"offline", kBoth, kTwin, 1, confirmAnswered({0x52, 0x00}), 0, TAVROPOS_E_OFFLINE,
     "not confirmed: the printer is offline", ""},
    {"paper out", kBoth, kTwin, 1, confirmAnswered({0x12, 0x0F}), 0, TAVROPOS_E_PAPER_OUT,
     "not confirmed: the paper is out", ""},
    {"cover open", kBoth, kTwin, 1, confirmAnswered({0x16, 0x00}), 0, TAVROPOS_E_COVER_OPEN,
     "not confirmed: the cover is open", ""},
    // Jobs.
    {"processed, not proven printed", kTcp, kTwin, 2,
     [](Attempt& r) {
       uint32_t job = 0;
       return TavroPos_EndJob(r.printer, &job);
     },
     1, TAVROPOS_E_PROCESSED_NOT_PRINTED, "job ", ""},
    {"job timed out", kBoth, kTwin, 0,
     [](Attempt& r) {
       uint32_t job = 0;
       EXPECT_EQ(TavroPos_EndJob(r.printer, &job), 1);
       return TavroPos_WaitJob(r.printer, job, 50);
     },
     0, TAVROPOS_E_JOB_TIMEOUT, "job ", ""},
    {"job not ended here", kBoth, kTwin, 0, [](Attempt& r) { return TavroPos_WaitJob(r.printer, 1, 10); }, 0,
     TAVROPOS_E_UNKNOWN_JOB, "job 1 was not ended on this connection (none was)", ""},
    {"cannot know", kBoth, kTwin, 0,
     [](Attempt& r) {
       // GS a 0F and the process ID request: only its own ID comes back.
       std::thread answering([&r] {
         const Bytes asked = r.peer.tcp ? r.peer.tcp->read(14) : r.peer.pty->read(14);
         if (asked.size() != 14) return;
         Bytes reply{0x37, 0x22};
         reply.insert(reply.end(), asked.begin() + 10, asked.end());
         reply.push_back(0x00);
         r.peer.tcp ? tavrotest::writeAll(r.peer.tcp->client(), reply) : r.peer.pty->write(reply);
       });
       uint32_t job = 0;
       const int32_t result = TavroPos_LastPrintedJob(r.printer, &job);
       answering.join();
       return result;
     },
     0, TAVROPOS_E_CANNOT_KNOW, "cannot know: the printer reports no job printed before this connection", ""},
    {"not printable", kBoth, kTwin, 0,
     [](Attempt& r) { return TavroPos_ImprimeTexto(r.printer, "snow \xE2\x98\x83", 0, 0, 0, 0); }, 1,
     TAVROPOS_E_NOT_PRINTABLE, "1 characters not printable (first U+2603)", ""},
    {"control byte in text", kBoth, kTwin, 0,
     [](Attempt& r) { return TavroPos_ImprimeTexto(r.printer, "Name: \x1DV\x01", 0, 0, 0, 0); }, 0,
     TAVROPOS_E_MALFORMED_TEXT,
     "refused: texto holds control byte 1D at byte 6; text takes no commands (send commands with TavroPos_Write); "
     "nothing was sent",
     ""},
    {"conversion into its own input", kNone, kTwin, 0,
     [](Attempt&) {
       static char text[16] = "P\xC3\xA3o";
       return TavroPos_FromUtf8(text, text, sizeof text);
     },
     -1, TAVROPOS_E_ARGUMENT, "refused: text and utf8 overlap; the conversion needs a buffer of its own", ""},
    {"file: that is no regular file", kNone, kTwin, 0,
     [](Attempt&) { return int32_t{TavroPos_Open("file:/dev/null", 0) != nullptr}; }, 0, TAVROPOS_E_ADDRESS,
     "refused: a file: target must be an existing regular file; closed again", ""},
    {"closed while in progress", kTcp, kTwin, 1,
     [](Attempt& r) {
       std::thread closer([&r] {
         std::this_thread::sleep_for(std::chrono::milliseconds(200));
         TavroPos_Close(r.printer);
       });
       const int32_t result = TavroPos_Confirm(r.printer, 10000);
       closer.join();
       return result;
     },
     0, TAVROPOS_E_CLOSED, "closed while in progress: TavroPos_Close() ended the call", "", [] {}, "TavroPos_Confirm"},
    {"malformed text", kBoth, kTwin, 0,
     [](Attempt& r) { return TavroPos_ImprimeTexto(r.printer, "\xC3(", 0, 0, 0, 0); }, 0, TAVROPOS_E_MALFORMED_TEXT,
     "refused: texto is not well-formed UTF-8 (at byte 0); nothing was sent", ""},
    {"too many printers", kNone, kTwin, 0,
     [](Attempt&) {
       const auto& targets = crowdFiles.emplace(TAVROPOS_MAX_PRINTERS + 1, kFiles).targets;
       for (int i = 0; i < TAVROPOS_MAX_PRINTERS; ++i) crowd.push_back(TavroPos_Open(targets[i].c_str(), 0));
       return int32_t{TavroPos_Open(targets.back().c_str(), 0) != nullptr};
     },
     0, TAVROPOS_E_TOO_MANY_PRINTERS, "too many printers: 64 handles are open already", "",
     [] {
       for (TavroPos_Printer* p : crowd) EXPECT_EQ(TavroPos_Close(p), 1);
       crowd.clear();
       crowdFiles.reset();
     }},
    // Pictures.
    {"no raster", kBoth, kTwin, 2,
     [](Attempt& r) { return TavroPos_PrintImage(r.printer, kBlackDots, 8, 1, 8, TAVROPOS_IMAGE_GREY, 0); }, 0,
     TAVROPOS_E_NO_RASTER, "family code 2 prints no raster images; nothing was sent", ""},
    {"option bits", kBoth, kTwin, 0,
     [](Attempt& r) { return TavroPos_PrintImage(r.printer, kBlackDots, 8, 1, 8, TAVROPOS_IMAGE_GREY, 0x230); }, 0,
     TAVROPOS_E_ARGUMENT, "refused: options 0x230 has bits no option uses (0x230)", ""},
    {"picture too wide", kBoth, kTwin, 0,
     [](Attempt& r) {
       TavroPos_SetPaperWidth(r.printer, 8);
       return TavroPos_PrintImage(r.printer, kBlackDots, 9, 1, 9, TAVROPOS_IMAGE_GREY, TAVROPOS_IMAGE_NO_SCALE);
     },
     0, TAVROPOS_E_IMAGE_TOO_LARGE, "the picture is 9 dots wide, wider than the paper's 8; nothing was sent", ""},
    {"picture too tall", kBoth, kTwin, 0,
     [](Attempt& r) {
       TavroPos_SetPaperWidth(r.printer, 576);
       return TavroPos_PrintImage(r.printer, kBlackDots, 1, 114, 1, TAVROPOS_IMAGE_GREY, TAVROPOS_IMAGE_SCALE_UP);
     },
     0, TAVROPOS_E_IMAGE_TOO_LARGE, "the picture is 65664 dots tall, taller than the 65535 printed; nothing was sent",
     ""},
    {"picture file missing", kBoth, kTwin, 0,
     [](Attempt& r) { return TavroPos_PrintImageFile(r.printer, "/nonexistent/logo.png", 0); }, 0, TAVROPOS_E_DEVICE,
     "cannot open the image file (No such file or directory)", ""},
    {"not a picture", kBoth, kTwin, 0, [](Attempt& r) { return TavroPos_PrintImageFile(r.printer, __FILE__, 0); }, 0,
     TAVROPOS_E_BAD_IMAGE, "not a PNG, JPEG, BMP or GIF picture (unknown image type); nothing was sent", ""},
};

// Each run starts with an empty trace (the library appends to it).
const bool emptied = [] { return ::truncate(TAVROPOS_TRACE_FILE, 0) == 0; }();

// The last line of the trace, or the last one of the export `by`.
std::string lastTraceLine(const char* by = nullptr) {
  std::ifstream in(TAVROPOS_TRACE_FILE, std::ios::binary | std::ios::ate);
  const std::streamoff size = in.tellg();
  const std::streamoff from = size > 65536 ? size - 65536 : 0;
  in.seekg(from);
  std::string tail(static_cast<size_t>(size - from), '\0');
  in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
  if (!tail.empty() && tail.back() == '\n') tail.pop_back();
  for (;;) {
    const size_t start = tail.rfind('\n');
    std::string line = start == std::string::npos ? tail : tail.substr(start + 1);
    if (by == nullptr || line.find(std::string(" ") + by + "(") != std::string::npos || start == std::string::npos)
      return line;
    tail.resize(start);
  }
}

bool opens(Attempt& r, int32_t family) {
  if (r.link == kNone) return true;
  if (r.link == kTcp) {
    r.peer.tcp = std::make_unique<tavrotest::Listener>(kAddress, 9100, 4096);
  } else {
    r.peer.pty = std::make_unique<tavrotest::Pty>();
  }
  const std::string target = r.link == kTcp ? kAddress : r.peer.pty->path();
  if (r.twin) {
    r.printer = TavroPos_Open(target.c_str(), family);
    if (r.printer == nullptr) return false;
  } else if ((r.link == kTcp ? _AbreSocket(target.c_str(), family) : _AbrePortaSerial(target.c_str(), family)) != 1) {
    return false;
  }
  return r.link != kTcp || r.peer.tcp->accept();
}

void closes(Attempt& r) {
  if (r.twin) {
    if (r.printer) TavroPos_Close(r.printer);
  } else if (r.link == kTcp) {
    _FechaSocket();
  } else if (r.link == kSerial) {
    _FechaPortaSerial();
  }
}

class Reasons : public ::testing::TestWithParam<Row> {};

TEST_P(Reasons, CodeWordsAndTraceAgree) {
  ASSERT_NE(std::getenv("TAVROPOS_TRACE"), nullptr) << "run through CTest, which sets TAVROPOS_TRACE";
  const Row& row = GetParam();
  for (const Forms form : {kFlat, kTwin}) {
    if ((row.forms & form) == 0) continue;
    for (const Links link : {kNone, kTcp, kSerial}) {
      if (link == kNone ? row.links != kNone : (row.links & link) == 0) continue;
      Attempt r;
      r.twin = form == kTwin;
      r.link = link;
      SCOPED_TRACE(std::string(r.twin ? "twin" : "flat") + (link == kTcp ? " over TCP" : "") +
                   (link == kSerial ? " over a serial line" : ""));
      ASSERT_TRUE(opens(r, row.family));
      const int32_t result = row.call(r);
      std::string words;
      const int32_t code = lastError(&words);
      const std::string line = lastTraceLine(row.tracedBy);
      closes(r);
      row.after();

      EXPECT_EQ(result, row.result);
      EXPECT_EQ(code, row.code) << words;
      const std::string& want = r.twin && !row.twinWords.empty() ? row.twinWords : row.words;
      EXPECT_EQ(words.substr(0, want.size()), want);
      // The trace line of the call ends in the same words (a frame may follow them).
      const size_t at = line.find(" | " + words);
      ASSERT_NE(at, std::string::npos) << line;
      const std::string after = line.substr(at + 3 + words.size());
      EXPECT_TRUE(after.empty() || after.rfind(" | frame ", 0) == 0) << line;
      EXPECT_NE(line.find(r.twin ? " TavroPos_" : "Z _"), std::string::npos) << line;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryCause, Reasons, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           std::string name;
                           for (const char* c = info.param.cause; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

// Two threads, each with its own kind of failure and successes between: each reads back only its own reason.
TEST(ReasonsOfThreads, NeverMix) {
  const CaptureFiles file(1, kFiles);
  TavroPos_Printer* printer = TavroPos_Open(file.targets[0].c_str(), 0);
  ASSERT_NE(printer, nullptr);
  std::atomic<int> mixed{0};
  std::atomic<bool> go{false};
  auto body = [&](int32_t want, const std::function<int32_t()>& fail) {
    while (!go) std::this_thread::yield();
    for (int i = 0; i < 2000; ++i) {
      fail();
      if (lastError() != want) ++mixed;
      if (TavroPos_AcionaGuilhotina(printer) != 1 || TavroPos_LastError(nullptr, 0) != TAVROPOS_OK) ++mixed;
    }
  };
  std::thread a(body, TAVROPOS_E_ARGUMENT, [&] { return TavroPos_ImprimeTexto(printer, "x", 9, 0, 0, 0); });
  std::thread b(body, TAVROPOS_E_UNKNOWN_PRINTER, [] { return TavroPos_Le_Status(nullptr); });
  go = true;
  a.join();
  b.join();
  EXPECT_EQ(mixed, 0);
  EXPECT_EQ(TavroPos_Close(printer), 1);
}

}  // namespace
