// SPDX-License-Identifier: MIT
// TavroPos.dll as a point-of-sale program uses it: loaded by name with LoadLibraryA, every export looked up with
// GetProcAddress, called with the caller-pops convention. Each case checks what reaches the printer over the real
// Windows transports (Winsock, and a COM port that wine maps to a pseudo-terminal held by wine_harness).
//
//   wine_test exports
//   wine_test tcp-vectors ADDRESS
//   wine_test tcp-status ADDRESS
//   wine_test tcp-rules ADDRESS UNUSED_ADDRESS CROWDED_ADDRESS
//   wine_test tcp-threads ADDRESS
//   wine_test tcp-hostile ADDRESS
//   wine_test handles ADDRESS ADDRESS UNUSED_ADDRESS
//   wine_test faults ADDRESS
//   wine_test state ADDRESS
//   wine_test devices
//   wine_test trace ADDRESS                 (switches the trace on, into a file, before loading the DLL)
//   wine_test serial-vectors COMn          (under wine_harness)
//   wine_test serial-status COMn           (under wine_harness)
//   wine_test serial-rules COMn ADDRESS    (under wine_harness)
//   wine_test serial-handles COMn          (under wine_harness)
//
// Exit status 0 when every check held.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TavroPos.h"
#include "job_ids.h"
#include "status.h"
#include "support/peers.h"
#include "vectors.h"

namespace {

using tavrotest::Bytes;
using tavrotest::expect;
using tavrotest::expectEq;
using tavrotest::hex;

// ---- The library, bound at run time -------------------------------------------------------------------------

HMODULE library = nullptr;

void* lookup(const char* name) {
  const FARPROC p = GetProcAddress(library, name);
  void* address = nullptr;
  static_assert(sizeof address == sizeof p);
  std::memcpy(&address, &p, sizeof address);
  return address;
}

template <typename Fn>
Fn bind(const char* name) {
  void* address = lookup(name);
  Fn fn = nullptr;
  std::memcpy(&fn, &address, sizeof fn);
  return fn;
}

// Each export under its own name, typed from the public header.
#define TAVROPOS_BIND(name) const auto name = bind<decltype(&::name)>(#name)

using wirevectors::kExportNames;

// Sent after each vector: the first bytes after a vector's frames must be exactly these.
const Bytes kSentinel{0x1D, 0x56, 0x00};

Bytes concat(const std::vector<Bytes>& frames) {
  Bytes all;
  for (const auto& f : frames) all.insert(all.end(), f.begin(), f.end());
  return all;
}

std::vector<wirevectors::Vector> loadVectors() {
  try {
    return wirevectors::load(TAVROPOS_VECTORS_FILE);
  } catch (const std::exception& e) {
    expect(false, e.what());
    return {};
  }
}

int32_t invoke(const wirevectors::Vector& v) {
  try {
    return wirevectors::invoke(v, lookup);
  } catch (const std::exception& e) {
    expect(false, v.describe() + ": " + e.what());
    return -1;
  }
}

// Runs every vector; `arrived(count)` gives what the printer received, waiting for up to `count` bytes.
// `firstPiece` (TCP) gives one receive's worth, so that a frame can be seen to arrive whole.
void runVectors(const std::function<Bytes(size_t)>& arrived, const std::function<Bytes()>& firstPiece) {
  TAVROPOS_BIND(_AcionaGuilhotina);
  const auto vectors = loadVectors();
  expect(vectors.size() > 100, "the wire vectors were read");
  for (const auto& v : vectors) {
    if (wirevectors::handleFunction(v)) continue;  // run on a handle by handlesCase
    const std::string name = v.describe();
    const int32_t result = invoke(v);
    const int32_t sentinel = _AcionaGuilhotina();
    const Bytes want = concat({concat(v.frames), kSentinel});
    Bytes got = firstPiece ? firstPiece() : Bytes{};
    if (firstPiece && v.frames.size() == 1)
      expect(got.size() >= v.frames[0].size(), name + ": the frame did not arrive in one piece: " + hex(got, 64));
    if (got.size() < want.size()) {
      const Bytes rest = arrived(want.size() - got.size());
      got.insert(got.end(), rest.begin(), rest.end());
    }
    const bool ok = expectEq(result, v.result, name + ": result") && expectEq(sentinel, 1, name + ": cut after it") &&
                    expectEq(hex(got, 200), hex(want, 200), name + ": bytes on the wire") &&
                    expect(got == want, name + ": bytes on the wire");
    if (!ok) return;  // the line is out of step now; the first difference is the one that matters
  }
}

void noConnectionMeansNoSuccess() {
  for (const auto& v : loadVectors())
    if (!wirevectors::handleFunction(v)) expectEq(invoke(v), 0, v.describe() + " without a connection");
}

// ---- Status -------------------------------------------------------------------------------------------------

struct StatusCase {
  bool drawer;  // _Le_Status_Gaveta instead of _Le_Status
  int32_t familyCode;
  Bytes request;  // empty: nothing may be sent
  Bytes reply;    // empty: the printer stays silent
  int32_t result;
  int delayMs = 0;  // the printer answers this late
};

const Bytes kRealTime{0x10, 0x04, 0x01};
const Bytes kPaperSensor{0x1B, 0x76, 0x01};
const Bytes kDrawerRequest{0x1D, 0x72, 0x02};

std::vector<StatusCase> statusCases() {
  // The reply table every build reads, then what only timing shows.
  std::vector<StatusCase> cases;
  for (const auto& c : statusvectors::load(TAVROPOS_STATUS_FILE))
    cases.push_back({c.drawer, c.familyCode, c.request, c.reply, c.result});
  // A slow printer: a reply well within the time-out still counts.
  cases.push_back({false, 0, kRealTime, {0x16}, 24, 1200});
  cases.push_back({true, 0, kDrawerRequest, {0x01}, 2, 1200});
  // A printer that does not answer: no status once the time-out has passed.
  cases.push_back({false, 0, kRealTime, {}, 1});
  cases.push_back({false, 2, kPaperSensor, {}, 1});
  cases.push_back({true, 1, kDrawerRequest, {}, 0});
  // A family code outside the table: nothing is asked.
  cases.push_back({false, 7, {}, {}, 1});
  cases.push_back({false, -1, {}, {}, 1});
  return cases;
}

std::string describe(const StatusCase& c) {
  return std::string(c.drawer ? "_Le_Status_Gaveta" : "_Le_Status") + " family " + std::to_string(c.familyCode) +
         " reply [" + hex(c.reply) + "]" + (c.delayMs ? " after " + std::to_string(c.delayMs) + " ms" : "");
}

// Calls the status export and checks that the call stayed within its bound.
int32_t readStatus(bool drawer) {
  TAVROPOS_BIND(_Le_Status);
  TAVROPOS_BIND(_Le_Status_Gaveta);
  const int64_t start = tavrotest::nowMs();
  const int32_t result = drawer ? _Le_Status_Gaveta() : _Le_Status();
  const int64_t took = tavrotest::nowMs() - start;
  expect(took < 4500, "a status call took " + std::to_string(took) + " ms");
  return result;
}

// The printer side of one TCP status exchange, on its own thread while the library waits for the reply.
struct TcpAnswer {
  tavrotest::Listener* printer;
  size_t requestLength;
  Bytes reply;
  bool hangUp;  // close the connection instead of answering
  int delayMs;
  Bytes seen;

  static DWORD WINAPI run(void* self) {
    auto& a = *static_cast<TcpAnswer*>(self);
    a.seen = a.printer->read(a.requestLength, 4000);
    if (a.delayMs > 0) Sleep(static_cast<DWORD>(a.delayMs));
    if (a.hangUp)
      a.printer->closeClient();
    else if (!a.reply.empty())
      a.printer->write(a.reply);
    return 0;
  }
};

// Runs one exchange: `answer` arms the printer side, `collect` returns what it saw.
void checkStatus(const StatusCase& c, const std::function<bool(const StatusCase&)>& answer,
                 const std::function<Bytes()>& collect, const std::function<Bytes()>& unasked) {
  const std::string name = describe(c);
  if (c.request.empty()) {
    expectEq(readStatus(c.drawer), c.result, name);
    expectEq(hex(unasked()), std::string(), name + ": nothing may be sent");
    return;
  }
  if (!expect(answer(c), name + ": printer side ready")) return;
  expectEq(readStatus(c.drawer), c.result, name);
  expectEq(hex(collect()), hex(c.request), name + ": request on the wire");
}

// ---- Cases --------------------------------------------------------------------------------------------------

int exportsCase() {
  for (const char* name : kExportNames) expect(lookup(name) != nullptr, std::string("export ") + name);
  // Only the exact names: no undecorated twin and no stdcall decoration.
  for (const char* name : {"AbrePortaSerial", "__AbrePortaSerial", "_AbrePortaSerial@8", "ImprimeTexto", "DllMain"})
    expect(lookup(name) == nullptr, std::string("unexpected export ") + name);

  TAVROPOS_BIND(_Le_VersaoDLL);
  const std::string version = _Le_VersaoDLL();
  expectEq(version, std::string(TAVROPOS_VERSION_TEXT), "_Le_VersaoDLL");

  // The file version resource says the same.
  char path[MAX_PATH];
  GetModuleFileNameA(library, path, sizeof path);
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(path, &ignored);
  std::vector<char> info(size);
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (expect(size > 0 && GetFileVersionInfoA(path, 0, size, info.data()) &&
                 VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length) && fixed,
             "TavroPos.dll has a version resource")) {
    const std::string fileVersion =
        std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." + std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
        std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." + std::to_string(LOWORD(fixed->dwFileVersionLS));
    expectEq(fileVersion, version, "file version");
    expect((fixed->dwFileType) == VFT_DLL, "file type DLL");
  }

  // The frame routines work across the boundary with the caller popping the arguments.
  TAVROPOS_BIND(_strlen1);
  TAVROPOS_BIND(_concat);
  TAVROPOS_BIND(_separa);
  expectEq(_strlen1("impressora"), 10, "_strlen1");
  uint8_t joined[6] = {};
  const uint8_t a[] = {1, 2, 3};
  const uint8_t b[] = {4, 5};
  expect(_concat(joined, a, 3, b, 2) == joined && Bytes(joined, joined + 6) == Bytes{1, 2, 3, 4, 5, 0}, "_concat");
  char list[] = "27,105,,3";
  int32_t values[3] = {};
  expectEq(_separa(list, values), 3, "_separa count");
  expect(values[0] == 27 && values[1] == 105 && values[2] == 3, "_separa values");
  char untouched[] = "1,2";
  expectEq(_separa(untouched, nullptr), 0, "_separa without values");

  // Pointers cross the boundary whole: the same routines on memory at the top of the address space, which for a
  // 64-bit program lies above 4 GiB, as does the 64-bit DLL's own text (a pointer cut to 32 bits would miss both).
  auto* high =
      static_cast<uint8_t*>(VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT | MEM_TOP_DOWN, PAGE_READWRITE));
  if (!expect(high != nullptr, "VirtualAlloc at the top of the address space")) return 1;
  if constexpr (sizeof(void*) == 8) {
    constexpr uint64_t k4GiB = uint64_t{1} << 32;
    expect(reinterpret_cast<uintptr_t>(high) >= k4GiB, "memory at the top lies above 4 GiB");
    expect(reinterpret_cast<uintptr_t>(_Le_VersaoDLL()) >= k4GiB, "_Le_VersaoDLL's text lies above 4 GiB");
  }
  char* highList = reinterpret_cast<char*>(high + 1024);
  auto* highValues = reinterpret_cast<int32_t*>(high + 2048);
  expect(_concat(high, a, 3, b, 2) == high && Bytes(high, high + 6) == Bytes{1, 2, 3, 4, 5, 0}, "_concat up high");
  std::strcpy(highList, "27,105,,3");
  expectEq(_strlen1(highList), 9, "_strlen1 up high");
  expectEq(_separa(highList, highValues), 3, "_separa count up high");
  expect(highValues[0] == 27 && highValues[1] == 105 && highValues[2] == 3, "_separa values up high");
  VirtualFree(high, 0, MEM_RELEASE);
  return 0;
}

int tcpVectorsCase(const std::string& address) {
  TAVROPOS_BIND(_AbreSocket);
  TAVROPOS_BIND(_FechaSocket);
  noConnectionMeansNoSuccess();
  tavrotest::Listener printer(address);
  if (!expectEq(_AbreSocket(address.c_str(), 0), 1, "_AbreSocket")) return 1;
  if (!expect(printer.accept(), "the library connected")) return 1;
  runVectors([&](size_t n) { return printer.read(n); }, [&] { return printer.receiveOnce(); });
  expectEq(hex(printer.drain()), std::string(), "nothing after the last vector");
  expectEq(_FechaSocket(), 1, "_FechaSocket");
  return 0;
}

int serialVectorsCase(tavrotest::Harness& line, const std::string& port) {
  TAVROPOS_BIND(_AbrePortaSerial);
  TAVROPOS_BIND(_FechaPortaSerial);
  if (!expectEq(_AbrePortaSerial(port.c_str(), 1), 1, "_AbrePortaSerial " + port)) return 1;
  runVectors([&](size_t n) { return line.read(n); }, nullptr);
  expectEq(hex(line.drain()), std::string(), "nothing after the last vector");
  expectEq(_FechaPortaSerial(), 1, "_FechaPortaSerial");
  return 0;
}

int tcpStatusCase(const std::string& address) {
  TAVROPOS_BIND(_AbreSocket);
  TAVROPOS_BIND(_FechaSocket);
  tavrotest::Listener printer(address);
  auto connect = [&](int32_t family) {
    _FechaSocket();
    return expectEq(_AbreSocket(address.c_str(), family), 1, "_AbreSocket family " + std::to_string(family)) &&
           expect(printer.accept(), "the library connected");
  };

  for (const auto& c : statusCases()) {
    if (!connect(c.familyCode)) return 1;
    TcpAnswer answer{&printer, c.request.size(), c.reply, false, c.delayMs, {}};
    HANDLE thread = nullptr;
    checkStatus(
        c,
        [&](const StatusCase&) {
          thread = CreateThread(nullptr, 0, &TcpAnswer::run, &answer, 0, nullptr);
          return thread != nullptr;
        },
        [&] {
          WaitForSingleObject(thread, 10000);
          CloseHandle(thread);
          return answer.seen;
        },
        [&] { return printer.drain(300); });
  }

  // A late reply to an earlier request is not taken for the answer to this one.
  if (!connect(0)) return 1;
  printer.write({0x12});
  Sleep(200);
  TcpAnswer late{&printer, 3, {0x16}, false, 0, {}};
  HANDLE thread = CreateThread(nullptr, 0, &TcpAnswer::run, &late, 0, nullptr);
  expectEq(readStatus(false), 24, "_Le_Status after a stray byte");
  WaitForSingleObject(thread, 10000);
  CloseHandle(thread);
  expectEq(hex(late.seen), hex(kRealTime), "request after a stray byte");

  // The printer hangs up instead of answering: no status, never "online" nor a drawer state.
  for (auto [drawer, family] : {std::pair{false, 2}, {false, 0}, {true, 0}}) {
    if (!connect(family)) return 1;
    TcpAnswer hangUp{&printer, 3, {}, true, 0, {}};
    thread = CreateThread(nullptr, 0, &TcpAnswer::run, &hangUp, 0, nullptr);
    expectEq(readStatus(drawer), drawer ? 0 : 1,
             std::string(drawer ? "_Le_Status_Gaveta" : "_Le_Status") + " family " + std::to_string(family) +
                 " after the printer hung up");
    WaitForSingleObject(thread, 10000);
    CloseHandle(thread);
  }
  _FechaSocket();
  // No connection at all: no status, and nothing is attempted.
  expectEq(readStatus(false), 1, "_Le_Status with no connection");
  expectEq(readStatus(true), 0, "_Le_Status_Gaveta with no connection");
  return 0;
}

int serialStatusCase(tavrotest::Harness& line, const std::string& port) {
  TAVROPOS_BIND(_AbrePortaSerial);
  TAVROPOS_BIND(_FechaPortaSerial);
  for (const auto& c : statusCases()) {
    if (!expectEq(_AbrePortaSerial(port.c_str(), c.familyCode), 1, "_AbrePortaSerial " + port)) return 1;
    checkStatus(
        c, [&](const StatusCase& s) { return line.answer(s.request.size(), s.reply, s.delayMs); },
        [&] { return line.seen(); }, [&] { return line.drain(300); });
    // Several reply bytes: the ones after the first are left over on the line; the next request discards them.
  }

  // A late reply to an earlier request is not taken for the answer to this one.
  expectEq(_AbrePortaSerial(port.c_str(), 0), 1, "_AbrePortaSerial " + port);
  line.write({0x12});
  Sleep(200);
  if (expect(line.answer(3, {0x16}), "printer side ready")) {
    expectEq(readStatus(false), 24, "_Le_Status after a stray byte");
    expectEq(hex(line.seen()), hex(kRealTime), "request after a stray byte");
  }
  expectEq(_FechaPortaSerial(), 1, "_FechaPortaSerial");
  return 0;
}

// Line settings per family code, and where frames go as transports open and close.
int serialRulesCase(tavrotest::Harness& line, const std::string& port, const std::string& address) {
  TAVROPOS_BIND(_AbrePortaSerial);
  TAVROPOS_BIND(_FechaPortaSerial);
  TAVROPOS_BIND(_AbreSocket);
  TAVROPOS_BIND(_FechaSocket);
  TAVROPOS_BIND(_AcionaGuilhotina);
  TAVROPOS_BIND(_ComandoTx);
  const Bytes cut{0x1D, 0x56, 0x00};

  for (auto [family, speed] : {std::pair{0, 115200}, {1, 115200}, {2, 115200}, {3, 9600}, {7, 115200}, {-1, 115200}}) {
    const std::string name = "family " + std::to_string(family);
    expectEq(line.scramble(), std::string("ok"), "line scrambled");
    if (!expectEq(_AbrePortaSerial(port.c_str(), family), 1, "_AbrePortaSerial " + port + " " + name)) return 1;
    expectEq(line.settings(), "speed=" + std::to_string(speed) + " csize=8 parenb=0 cstopb=0 crtscts=0 ixon=0 ixoff=0",
             name + ": line settings");
    // Bytes a line discipline would translate arrive untouched.
    char list[] = "10,13,17,19,3,127";
    expectEq(_ComandoTx(list), 1, name + ": _ComandoTx");
    expectEq(hex(line.read(9)), hex({0x1B, 0x40, 0x0A, 0x0D, 0x11, 0x13, 0x03, 0x7F, 0x0A}), name + ": raw bytes");
  }

  // Open and close rules.
  expectEq(_FechaPortaSerial(), 1, "_FechaPortaSerial");
  expectEq(_FechaPortaSerial(), 0, "_FechaPortaSerial again");
  expectEq(_AcionaGuilhotina(), 0, "a frame with no port open");
  expectEq(_AbrePortaSerial("COM199", 1), 0, "_AbrePortaSerial of a port that does not exist");
  expectEq(_AcionaGuilhotina(), 0, "a frame after a failed open");
  expectEq(_FechaPortaSerial(), 0, "_FechaPortaSerial after a failed open");
  expectEq(hex(line.drain()), std::string(), "nothing reached the line while it was closed");

  // Opening again while open releases the first handle and opens the port anew.
  expectEq(_AbrePortaSerial(port.c_str(), 1), 1, "_AbrePortaSerial");
  expectEq(_AbrePortaSerial(port.c_str(), 3), 1, "_AbrePortaSerial while open");
  expectEq(line.settings().substr(0, 10), std::string("speed=9600"), "the second open's line speed");
  expectEq(_AcionaGuilhotina(), 1, "_AcionaGuilhotina");
  expectEq(hex(line.read(3)), hex(cut), "the cut on the serial line");

  // A printer that stopped reading: the write gives up within its bound and the frame is reported as not sent.
  expect(line.fill(), "line filled");
  const int64_t start = tavrotest::nowMs();
  expectEq(_AcionaGuilhotina(), 0, "_AcionaGuilhotina to a printer that stopped reading");
  const int64_t took = tavrotest::nowMs() - start;
  expect(took < 4000, "the blocked write gave up after " + std::to_string(took) + " ms");
  line.drain();
  expectEq(_AcionaGuilhotina(), 1, "_AcionaGuilhotina once the printer reads again");
  expectEq(hex(line.read(3)), hex(cut), "the cut after the blocked write");

  // TCP opened while the port is open: frames go to the socket until it is closed, then to the port again.
  tavrotest::Listener printer(address);
  if (!expectEq(_AbreSocket(address.c_str(), 1), 1, "_AbreSocket") || !expect(printer.accept(), "connected")) return 1;
  expectEq(_AcionaGuilhotina(), 1, "_AcionaGuilhotina over TCP");
  expectEq(hex(printer.read(3)), hex(cut), "the cut on the socket");
  expectEq(hex(line.drain()), std::string(), "nothing on the serial line while TCP is active");
  // The serial port opened while TCP is active: still the socket.
  expectEq(_AbrePortaSerial(port.c_str(), 1), 1, "_AbrePortaSerial while TCP is active");
  expectEq(_AcionaGuilhotina(), 1, "_AcionaGuilhotina");
  expectEq(hex(printer.read(3)), hex(cut), "the cut still on the socket");
  expectEq(_FechaSocket(), 1, "_FechaSocket");
  expectEq(_AcionaGuilhotina(), 1, "_AcionaGuilhotina after _FechaSocket");
  expectEq(hex(line.read(3)), hex(cut), "the cut back on the serial line");
  expectEq(hex(printer.drain()), std::string(), "nothing on the socket after it was closed");
  expectEq(_FechaPortaSerial(), 1, "_FechaPortaSerial");
  return 0;
}

// Connect and close rules, refused addresses, the bounded connect, a printer that went away, and the socket
// library's start-up count: each successful _AbreSocket starts it once and _FechaSocket cleans up once, a failed
// connect leaves no start-up behind, so the host's own use of Winsock is never torn down under it.
int tcpRulesCase(tavrotest::SocketLibrary& ownStartUp, const std::string& address, const std::string& unused,
                 const std::string& crowded) {
  TAVROPOS_BIND(_AbreSocket);
  TAVROPOS_BIND(_FechaSocket);
  TAVROPOS_BIND(_AcionaGuilhotina);
  tavrotest::Listener printer(address);

  expectEq(_FechaSocket(), 0, "_FechaSocket with nothing open");
  for (int round = 0; round < 3; ++round) {
    expectEq(_AbreSocket(address.c_str(), 1), 1, "_AbreSocket");
    expect(printer.accept(), "connected");
    expectEq(_AbreSocket(address.c_str(), 1), 0, "_AbreSocket while connected");
    expect(!printer.hasPendingConnection(200), "no second connection was made");
    expectEq(_FechaSocket(), 1, "_FechaSocket");
    expectEq(_FechaSocket(), 0, "_FechaSocket again");
  }

  for (const char* bad : {"", "127.0.0", "127.0.0.1.5", "256.0.0.1", "127.0.0.x", "localhost", " 127.0.0.1"})
    expectEq(_AbreSocket(bad, 1), 0, std::string("_AbreSocket(\"") + bad + "\")");
  expectEq(_AbreSocket(unused.c_str(), 1), 0, "_AbreSocket with nobody listening");
  expectEq(_AcionaGuilhotina(), 0, "a frame after a failed connect");
  expectEq(_FechaSocket(), 0, "_FechaSocket after a failed connect");

  // A printer that takes no more connections: the connect gives up within its bound.
  {
    tavrotest::Listener full(crowded, 9100, 0, 0);
    std::vector<SOCKET> fillers;
    for (int i = 0; i < 3; ++i) {
      SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
      u_long nonBlocking = 1;
      ::ioctlsocket(s, FIONBIO, &nonBlocking);
      const sockaddr_in a = tavrotest::addressOf(crowded, 9100);
      ::connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a);
      fillers.push_back(s);
    }
    Sleep(200);
    const int64_t start = tavrotest::nowMs();
    expectEq(_AbreSocket(crowded.c_str(), 1), 0, "_AbreSocket to a printer that does not accept");
    const int64_t took = tavrotest::nowMs() - start;
    expect(took < 6000, "the connect gave up after " + std::to_string(took) + " ms");
    for (SOCKET s : fillers) ::closesocket(s);
  }

  // The printer goes away: sends fail (the host is not harmed), the link stays active until _FechaSocket.
  expectEq(_AbreSocket(address.c_str(), 1), 1, "_AbreSocket");
  expect(printer.accept(), "connected");
  printer.closeClient();
  Sleep(100);
  int32_t result = 1;
  for (int i = 0; i < 50 && result == 1; ++i, Sleep(20)) result = _AcionaGuilhotina();
  expectEq(result, 0, "a frame to a printer that went away");
  expectEq(_FechaSocket(), 1, "_FechaSocket after failed sends");

  // The start-up count is back where this program left it: its own sockets still work ...
  SOCKET probe = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  const sockaddr_in a = tavrotest::addressOf(address, 9100);
  expect(probe != INVALID_SOCKET && ::connect(probe, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0 &&
             printer.accept(),
         "the program's own Winsock use survived the library's clean-ups");
  ::closesocket(probe);
  printer.closeClient();
  // ... and one clean-up of its own ends the library's use: nothing was left started.
  expectEq(WSACleanup(), 0, "the program's own WSACleanup");
  ownStartUp.ok = false;
  const SOCKET after = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  const int error = WSAGetLastError();
  expect(after == INVALID_SOCKET && error == WSANOTINITIALISED,
         "Winsock was still started after the program's only WSACleanup (" + std::to_string(error) + ")");
  if (after != INVALID_SOCKET) ::closesocket(after);
  return 0;
}

// Printers that misbehave: one that stops reading mid-frame (the torn frame, nothing after it, the connection
// shut, reopening works), one that hangs up or resets before a frame; and addresses that name their port.
int tcpHostileCase(const std::string& address) {
  TAVROPOS_BIND(_AbreSocket);
  TAVROPOS_BIND(_FechaSocket);
  TAVROPOS_BIND(_AcionaGuilhotina);
  TAVROPOS_BIND(_ImprimeTexto);
  TAVROPOS_BIND(_Le_Status);
  const Bytes cut{0x1D, 0x56, 0x00};
  const std::string header("\x1B\x40\x1B\x61\x00\x1B\x33\x20\x1B\x74\x10\x1B\x45\x00\x1B\x4D\x00", 17);
  auto atOnce = [](const std::function<void()>& call, const std::string& what) {
    const int64_t start = tavrotest::nowMs();
    call();
    const int64_t took = tavrotest::nowMs() - start;
    expect(took < 500, what + " took " + std::to_string(took) + " ms instead of failing at once");
  };

  {
    tavrotest::Listener printer(address, 9100, 2048);
    if (!expectEq(_AbreSocket(address.c_str(), 1), 1, "_AbreSocket") || !expect(printer.accept(), "connected"))
      return 1;
    // The printer reads nothing: numbered frames until one fails.
    Bytes whole;
    Bytes torn;
    int32_t result = 1;
    for (int i = 0; i < 4000 && result == 1; ++i) {
      std::string text = "frame " + std::to_string(i) + " ";
      text.resize(1000, static_cast<char>('a' + i % 26));
      result = _ImprimeTexto(text.c_str(), 0, 0, 0, 0);
      const std::string frame = header + text + "\n";
      (result == 1 ? whole : torn).insert((result == 1 ? whole : torn).end(), frame.begin(), frame.end());
    }
    if (!expectEq(result, 0, "a frame to a printer that stopped reading")) return 1;
    atOnce([&] { expectEq(_AcionaGuilhotina(), 0, "a frame after the torn one"); }, "a frame after the tear");
    atOnce([&] { expectEq(_Le_Status(), 1, "status after the tear"); }, "status after the tear");
    bool ended = false;
    const Bytes arrived = printer.readToEnd(ended);
    const bool wholeFirst = arrived.size() >= whole.size() && std::equal(whole.begin(), whole.end(), arrived.begin());
    expect(wholeFirst, "the frames reported as sent all arrived");
    if (wholeFirst) {
      const Bytes rest(arrived.begin() + static_cast<std::ptrdiff_t>(whole.size()), arrived.end());
      expect(!rest.empty() && rest.size() < torn.size() && std::equal(rest.begin(), rest.end(), torn.begin()),
             "then a part of the torn frame and nothing else (" + std::to_string(rest.size()) + " bytes)");
    }
    expect(ended, "the connection was shut at the tear");
    expectEq(_FechaSocket(), 1, "_FechaSocket after the tear");
    expectEq(_AbreSocket(address.c_str(), 1), 1, "_AbreSocket again");
    expect(printer.accept(), "connected again");
    expectEq(_AcionaGuilhotina(), 1, "a frame after reopening");
    expectEq(hex(printer.read(3)), hex(cut), "the cut after reopening");
    expectEq(_FechaSocket(), 1, "_FechaSocket");

    // Hung up (orderly, or with a reset) before a frame: not one frame is taken for sent.
    for (bool reset : {false, true}) {
      const std::string how = reset ? "reset" : "closed";
      if (!expectEq(_AbreSocket(address.c_str(), 1), 1, "_AbreSocket") || !expect(printer.accept(), "connected"))
        return 1;
      reset ? printer.resetClient() : printer.closeClient();
      Sleep(100);
      expectEq(_AcionaGuilhotina(), 0, "the first frame after the printer " + how + " the connection");
      atOnce([&] { expectEq(_AcionaGuilhotina(), 0, "the next frame"); }, "a frame after the printer " + how);
      expectEq(_FechaSocket(), 1, "_FechaSocket");
    }
  }

  // An address may name its port; anything else after the address is refused.
  tavrotest::Listener other(address, 9101);
  tavrotest::Listener standard(address);
  expectEq(_AbreSocket((address + ":9101").c_str(), 1), 1, "_AbreSocket with :9101");
  expect(other.accept(), "connected on port 9101");
  expectEq(_AcionaGuilhotina(), 1, "a frame on port 9101");
  expectEq(hex(other.read(3)), hex(cut), "the cut on port 9101");
  expectEq(_FechaSocket(), 1, "_FechaSocket");
  for (const char* bad : {":0", ":65536", ":", ":9101x", ": 9101", ":+9101", ":-1", ":9101:1", "::9101"})
    expectEq(_AbreSocket((address + bad).c_str(), 1), 0, "_AbreSocket(\"" + address + bad + "\")");
  expectEq(_AbreSocket("localhost:9101", 1), 0, "_AbreSocket(\"localhost:9101\")");
  expect(!other.hasPendingConnection(100) && !standard.hasPendingConnection(100), "no refused address connected");
  return 0;
}

// Files read back whole, for the capture and trace checks.
std::string fileText(const std::string& path) {
  std::string out;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) out.append(buffer, n);
    std::fclose(f);
  }
  return out;
}

std::string scratchPath(const char* name) {
  char directory[MAX_PATH];
  GetTempPathA(sizeof directory, directory);
  return std::string(directory) + name + std::to_string(GetCurrentProcessId());
}

// Through the serial open: an existing file is a capture of the frames, a character device other than a COM port
// takes them as they are; neither gives a status, and neither makes the call wait for one.
int devicesCase() {
  TAVROPOS_BIND(_AbrePortaSerial);
  TAVROPOS_BIND(_FechaPortaSerial);
  TAVROPOS_BIND(_AcionaGuilhotina);
  TAVROPOS_BIND(_Le_Status);
  const std::string capture = scratchPath("tavropos-capture-");
  expectEq(_AbrePortaSerial(capture.c_str(), 1), 0, "a capture file that does not exist");
  if (std::FILE* f = std::fopen(capture.c_str(), "wb")) {
    std::fputs("kept", f);
    std::fclose(f);
  }
  expectEq(_AbrePortaSerial(capture.c_str(), 1), 1, "_AbrePortaSerial of a capture file");
  expectEq(_AcionaGuilhotina(), 1, "a frame to the capture file");
  const int64_t start = tavrotest::nowMs();
  expectEq(readStatus(false), 1, "status of a capture file");
  expect(tavrotest::nowMs() - start < 500, "a capture file's status came at once");
  expectEq(_FechaPortaSerial(), 1, "_FechaPortaSerial of the capture file");
  const std::string captured = fileText(capture);
  expectEq(hex(Bytes(captured.begin(), captured.end())), hex({'k', 'e', 'p', 't', 0x1D, 0x56, 0x00, 0x10, 0x04, 0x01}),
           "the capture after what it held");
  DeleteFileA(capture.c_str());

  expectEq(_AbrePortaSerial("NUL", 1), 1, "_AbrePortaSerial of a character device that is no COM port");
  expectEq(_AcionaGuilhotina(), 1, "a frame to it");
  expectEq(_Le_Status(), 1, "its status");
  expectEq(_FechaPortaSerial(), 1, "_FechaPortaSerial of it");
  return 0;
}

// The trace file's lines for a refused address, a refused connection and a status without a reply.
int traceCase(const std::string& address, const std::string& path) {
  TAVROPOS_BIND(_AbreSocket);
  TAVROPOS_BIND(_FechaSocket);
  TAVROPOS_BIND(_Le_Status);
  expectEq(_AbreSocket((address + ":0").c_str(), 1), 0, "_AbreSocket with port 0");
  expectEq(_AbreSocket(address.c_str(), 1), 0, "_AbreSocket with nobody listening");
  tavrotest::Listener printer(address);
  expectEq(_AbreSocket(address.c_str(), 2), 1, "_AbreSocket");
  expect(printer.accept(), "connected");
  expectEq(_Le_Status(), 1, "_Le_Status without a reply");
  expectEq(_FechaSocket(), 1, "_FechaSocket");
  const std::string text = fileText(path);
  for (const std::string& want :
       {"Z _AbreSocket(ip=\"" + address + ":0\", modelo=1) = 0 | refused: ip is not a dotted IPv4 address",
        "Z _AbreSocket(ip=\"" + address + "\", modelo=1) = 0 | connection refused by " + address + ":9100 (",
        std::string("Z _Le_Status() = 1 | no status reply within 2000 ms\r\n") + "",
        std::string("Z _FechaSocket() = 1")}) {
    std::string needle = want;
    if (needle.size() > 2 && needle.compare(needle.size() - 2, 2, "\r\n") == 0) needle.resize(needle.size() - 2);
    expect(text.find(needle) != std::string::npos, "the trace has \"" + needle + "\"\n  trace:\n" + text);
  }
  DeleteFileA(path.c_str());
  return 0;
}

// Calls from several threads: eight printing at once deliver every frame whole and unmixed, and a status
// exchange is not interrupted by another thread's frame (the process-wide lock).
struct Printer {
  std::string text;
  int calls;
  int failures = 0;

  static DWORD WINAPI run(void* self) {
    auto& p = *static_cast<Printer*>(self);
    TAVROPOS_BIND(_ImprimeTexto);
    for (int i = 0; i < p.calls; ++i)
      if (_ImprimeTexto(p.text.c_str(), 1, 0, 0, 1) != 1) ++p.failures;
    return 0;
  }
};

int tcpThreadsCase(const std::string& address) {
  TAVROPOS_BIND(_AbreSocket);
  TAVROPOS_BIND(_FechaSocket);
  tavrotest::Listener printer(address, 9100, 2048);
  if (!expectEq(_AbreSocket(address.c_str(), 0), 1, "_AbreSocket") || !expect(printer.accept(), "connected")) return 1;

  constexpr int kThreads = 8;
  constexpr int kCalls = 40;
  std::vector<Printer> printers;
  std::vector<Bytes> frames;
  for (int t = 0; t < kThreads; ++t) {
    printers.push_back({std::string(8000, static_cast<char>('A' + t)), kCalls});
    // ESC @, ESC a 1, ESC 3 32, ESC t 16, ESC E 1, ESC M 0, the text, LF
    const std::string header("\x1B\x40\x1B\x61\x01\x1B\x33\x20\x1B\x74\x10\x1B\x45\x01\x1B\x4D\x00", 17);
    const std::string frame = header + printers.back().text + "\n";
    frames.emplace_back(frame.begin(), frame.end());
  }
  std::vector<HANDLE> threads;
  for (auto& p : printers) threads.push_back(CreateThread(nullptr, 0, &Printer::run, &p, 0, nullptr));
  // Read late and through a small window, so that the sends have to wait and continue partly sent frames.
  Sleep(300);

  const size_t frameSize = frames[0].size();
  const Bytes all = printer.read(frameSize * kThreads * kCalls, 10000);
  WaitForMultipleObjects(static_cast<DWORD>(threads.size()), threads.data(), TRUE, 30000);
  for (HANDLE t : threads) CloseHandle(t);
  for (const auto& p : printers) expectEq(p.failures, 0, "failed calls of thread " + p.text.substr(0, 1));

  expectEq(all.size(), frameSize * kThreads * kCalls, "bytes received");
  std::vector<int> seen(kThreads, 0);
  for (size_t at = 0; at + frameSize <= all.size(); at += frameSize) {
    const Bytes piece(all.begin() + static_cast<std::ptrdiff_t>(at),
                      all.begin() + static_cast<std::ptrdiff_t>(at + frameSize));
    int which = -1;
    for (int t = 0; t < kThreads; ++t)
      if (piece == frames[static_cast<size_t>(t)]) which = t;
    if (!expect(which >= 0, "a mixed or broken frame at byte " + std::to_string(at) + ": " + hex(piece, 40))) break;
    ++seen[static_cast<size_t>(which)];
  }
  for (int t = 0; t < kThreads; ++t)
    expectEq(seen[static_cast<size_t>(t)], kCalls, "frames of thread " + std::string(1, static_cast<char>('A' + t)));

  // A status exchange holds the connection: a frame from another thread waits until the reply is in.
  TAVROPOS_BIND(_Le_Status);
  TAVROPOS_BIND(_AcionaGuilhotina);
  int32_t status = 0;
  int32_t cutResult = 0;
  tavrotest::Thread asking([&] { status = _Le_Status(); });
  expectEq(hex(printer.read(3, 3000)), hex(kRealTime), "the status request");
  tavrotest::Thread cutting([&] { cutResult = _AcionaGuilhotina(); });
  expectEq(hex(printer.drain(500)), std::string(), "a frame went out in the middle of a status exchange");
  printer.write({0x16});
  asking.join();
  expectEq(status, 24, "_Le_Status while another thread prints");
  expectEq(hex(printer.read(3, 3000)), hex({0x1D, 0x56, 0x00}), "the cut after the status exchange");
  cutting.join();
  expectEq(cutResult, 1, "_AcionaGuilhotina from the other thread");
  expectEq(_FechaSocket(), 1, "_FechaSocket");
  return 0;
}

// ---- Printer handles ----------------------------------------------------------------------------------------

// The reason of this thread's last call: its code, and its words in `words`.
int32_t lastError(std::string& words) {
  TAVROPOS_BIND(TavroPos_LastError);
  char text[256] = "unwritten";
  const int32_t code = TavroPos_LastError(text, sizeof text);
  words = text;
  return code;
}

bool expectReason(int32_t code, const std::string& wordsStart, const std::string& what) {
  std::string words;
  const int32_t got = lastError(words);
  return expectEq(got, code, what + ": reason code") &&
         expect(words.rfind(wordsStart, 0) == 0,
                what + ": words \"" + words + "\" do not start \"" + wordsStart + "\"");
}

// _ImprimeTexto's frame (posicao 1, fonte 0, espaco 0, negrito 1) around printer bytes.
Bytes textFrame(const std::string& text) {
  const std::string frame =
      std::string("\x1B\x40\x1B\x61\x01\x1B\x33\x20\x1B\x74\x10\x1B\x45\x01\x1B\x4D\x00", 17) + text + "\n";
  return Bytes(frame.begin(), frame.end());
}

// A PNG of 8 x 2 grey pixels, its rows stored uncompressed (the decoder checks neither CRC, so they are 0).
Bytes tinyPng() {
  const Bytes rows = {0, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  uint32_t a = 1, b = 0;  // Adler-32 of the rows
  for (uint8_t byte : rows) a = (a + byte) % 65521, b = (b + a) % 65521;
  const uint32_t adler = b << 16 | a;
  Bytes zlib = {0x78, 0x01, 0x01, static_cast<uint8_t>(rows.size()), 0, static_cast<uint8_t>(~rows.size()), 0xFF};
  zlib.insert(zlib.end(), rows.begin(), rows.end());
  for (int shift = 24; shift >= 0; shift -= 8) zlib.push_back(static_cast<uint8_t>(adler >> shift));
  const auto chunk = [](Bytes& out, const char* type, const Bytes& data) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(data.size() >> shift));
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    out.insert(out.end(), 4, 0);
  };
  Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  chunk(png, "IHDR", {0, 0, 0, 8, 0, 0, 0, 2, 8, 0, 0, 0, 0});
  chunk(png, "IDAT", zlib);
  chunk(png, "IEND", {});
  return png;
}

// A picture file whose name is not ASCII, given as UTF-8: decoded as on Linux, its bands on the wire.
void printsPictureFile(TavroPos_Printer* printer, tavrotest::Listener& peer) {
  TAVROPOS_BIND(TavroPos_PrintImageFile);
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  const std::wstring path = std::wstring(folder) + L"tavropos-logotipo-\u00e7\u00e3o.png";
  FILE* f = _wfopen(path.c_str(), L"wb");
  if (!expect(f != nullptr, "the picture file is written")) return;
  const Bytes png = tinyPng();
  std::fwrite(png.data(), 1, png.size(), f);
  std::fclose(f);
  char utf8[MAX_PATH * 3];
  WideCharToMultiByte(CP_UTF8, 0, path.c_str(), -1, utf8, sizeof utf8, nullptr, nullptr);
  expectEq(TavroPos_PrintImageFile(printer, utf8, TAVROPOS_DITHER_THRESHOLD), 1, "TavroPos_PrintImageFile");
  expectEq(hex(peer.read(15)), std::string("1B 40 1B 61 00 1D 76 30 00 01 00 02 00 AA FF"), "the picture's bands");
  _wremove(path.c_str());
}

// Two handles on two printers: every wire vector through the twins (the flat exports' bytes), two threads printing
// on each handle at once, UTF-8 text converted to the printer's tables, and the reasons of refused calls, each
// thread its own.
int handlesCase(const std::string& first, const std::string& second, const std::string& unused) {
  TAVROPOS_BIND(TavroPos_Open);
  TAVROPOS_BIND(TavroPos_Close);
  TAVROPOS_BIND(TavroPos_ImprimeTexto);
  TAVROPOS_BIND(TavroPos_AcionaGuilhotina);
  TAVROPOS_BIND(TavroPos_FromUtf8);
  TAVROPOS_BIND(_AbreSocket);
  TAVROPOS_BIND(_ImprimeTexto);
  tavrotest::Listener one(first);
  tavrotest::Listener two(second);
  TavroPos_Printer* a = TavroPos_Open(first.c_str(), 0);
  if (!expect(a != nullptr && one.accept(), "TavroPos_Open " + first)) return 1;
  TavroPos_Printer* b = TavroPos_Open(("tcp:" + second + ":9100").c_str(), 0);
  if (!expect(b != nullptr && two.accept(), "TavroPos_Open tcp:" + second + ":9100")) return 1;
  expectReason(TAVROPOS_OK, "", "after an open");

  // The twins send their flat exports' bytes.
  int twins = 0;
  for (const auto& v : loadVectors()) {
    int32_t result = -1;
    bool called = false;
    try {
      called = wirevectors::invokeTwin(v, a, lookup, result);
    } catch (const std::exception& e) {
      expect(false, v.describe() + ": " + e.what());
    }
    if (!called) continue;
    ++twins;
    const Bytes want = concat({concat(v.frames), kSentinel});
    const bool ok = expectEq(result, v.result, "twin of " + v.describe() + ": result") &&
                    expectEq(TavroPos_AcionaGuilhotina(a), 1, "twin of " + v.describe() + ": cut after it") &&
                    expectEq(hex(one.read(want.size()), 200), hex(want, 200), "twin of " + v.describe() + ": bytes");
    if (!ok) return 1;
  }
  expect(twins > 100, "the wire vectors ran through the twins");
  expectEq(hex(one.drain()), std::string(), "nothing after the last twin vector");
  printsPictureFile(a, one);

  // Two threads on each handle; each printer gets its own threads' frames, whole.
  constexpr int kCalls = 30;
  const std::string texts[4] = {std::string(3000, 'a'), std::string(3000, 'b'), std::string(3000, 'c'),
                                std::string(3000, 'd')};
  int failed[4] = {};
  TavroPos_Printer* const printerOf[4] = {a, a, b, b};
  std::vector<std::unique_ptr<tavrotest::Thread>> threads;
  for (int t = 0; t < 4; ++t)
    threads.push_back(std::make_unique<tavrotest::Thread>([&, t] {
      for (int i = 0; i < kCalls; ++i)
        if (TavroPos_ImprimeTexto(printerOf[t], texts[t].c_str(), 1, 0, 0, 1) != 1) ++failed[t];
    }));
  const size_t frameSize = textFrame(texts[0]).size();
  Bytes got[2];
  tavrotest::Thread readTwo([&] { got[1] = two.read(frameSize * 2 * kCalls, 10000); });
  got[0] = one.read(frameSize * 2 * kCalls, 10000);
  readTwo.join();
  for (auto& t : threads) t->join();
  for (int p = 0; p < 2; ++p) {
    const std::string name = p == 0 ? first : second;
    expectEq(failed[2 * p] + failed[2 * p + 1], 0, "failed calls on " + name);
    expectEq(got[p].size(), frameSize * 2 * kCalls, "bytes received by " + name);
    int seen[2] = {};
    for (size_t at = 0; at + frameSize <= got[p].size(); at += frameSize) {
      const Bytes piece(got[p].begin() + static_cast<std::ptrdiff_t>(at),
                        got[p].begin() + static_cast<std::ptrdiff_t>(at + frameSize));
      int which = -1;
      for (int t = 0; t < 2; ++t)
        if (piece == textFrame(texts[2 * p + t])) which = t;
      if (!expect(which >= 0, name + ": a mixed or foreign frame at byte " + std::to_string(at))) break;
      ++seen[which];
    }
    expect(seen[0] == kCalls && seen[1] == kCalls, name + ": every frame of both its threads");
  }

  // UTF-8 text: Windows-1252 where it holds the text, Greek and Cyrillic tables around their runs, "?" for what no
  // table holds (iconv's CP1252, CP1253 and CP1251 give these bytes).
  struct Utf8Case {
    const char* utf8;
    std::string printer;
    int32_t code;
    const char* words;
  };
  const Utf8Case utf8Cases[] = {
      {"P\xC3\xA3o de queijo \xE2\x80\x94 cora\xC3\xA7\xC3\xA3o", "P\xE3o de queijo \x97 cora\xE7\xE3o", TAVROPOS_OK,
       ""},
      {"\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1 \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",
       std::string("\x1B\x74\x2F\xD9\xEC\xDD\xE3\xE1\x20\x1B\x74\x2E\xCF\xF0\xE8\xE2\xE5\xF2\x1B\x74\x10"), TAVROPOS_OK,
       ""},
      {"x \xE2\x98\x83", "x ?", TAVROPOS_E_NOT_PRINTABLE, "1 characters not printable (first U+2603)"},
  };
  for (const auto& c : utf8Cases) {
    const std::string what = std::string("UTF-8 \"") + c.utf8 + "\"";
    expectEq(TavroPos_ImprimeTexto(b, c.utf8, 1, 0, 0, 1), 1, what + ": twin");
    expectReason(c.code, c.words, what + ": twin");
    expectEq(hex(two.read(textFrame(c.printer).size())), hex(textFrame(c.printer)), what + ": bytes");
    char converted[128] = {};
    expectEq(TavroPos_FromUtf8(c.utf8, converted, sizeof converted), static_cast<int32_t>(c.printer.size()),
             what + ": TavroPos_FromUtf8");
    expectEq(hex(Bytes(converted, converted + c.printer.size())), hex(Bytes(c.printer.begin(), c.printer.end())),
             what + ": TavroPos_FromUtf8's bytes");
  }
  expectEq(TavroPos_ImprimeTexto(b, "ok \xC3(", 1, 0, 0, 1), 0, "malformed UTF-8");
  expectReason(TAVROPOS_E_MALFORMED_TEXT, "refused: texto is not well-formed UTF-8 (at byte 3)", "malformed UTF-8");
  expectEq(hex(two.drain()), std::string(), "nothing sent for malformed UTF-8");

  // Reasons: a refused argument, a refused connection (flat and handle), no connection, unknown printers; and a
  // second thread's calls leave this thread's reason alone.
  expectEq(TavroPos_ImprimeTexto(a, "x", 7, 0, 0, 0), 0, "posicao 7");
  expectReason(TAVROPOS_E_ARGUMENT, "refused: posicao 7 is outside ", "posicao 7");
  int32_t otherCode = -1;
  tavrotest::Thread other([&] {
    TavroPos_AcionaGuilhotina(a);
    std::string words;
    otherCode = lastError(words);
  });
  other.join();
  expectEq(otherCode, TAVROPOS_OK, "the other thread's reason");
  expectReason(TAVROPOS_E_ARGUMENT, "refused: posicao 7 is outside ", "posicao 7 after the other thread's call");
  expectEq(hex(one.read(3)), hex(kSentinel), "the other thread's cut");
  expect(TavroPos_Open(unused.c_str(), 0) == nullptr, "TavroPos_Open with nobody listening");
  expectReason(TAVROPOS_E_CONNECTION_REFUSED, "connection refused by " + unused + ":9100 (", "TavroPos_Open refused");
  expectEq(_AbreSocket(unused.c_str(), 0), 0, "_AbreSocket with nobody listening");
  expectReason(TAVROPOS_E_CONNECTION_REFUSED, "connection refused by " + unused + ":9100 (", "_AbreSocket refused");
  expectEq(_ImprimeTexto("x", 0, 0, 0, 0), 0, "_ImprimeTexto without a connection");
  expectReason(TAVROPOS_E_NOT_OPEN, "no connection is open", "_ImprimeTexto without a connection");
  expect(TavroPos_Open("tcp:not-an-address", 0) == nullptr, "tcp: with no address");
  expectReason(TAVROPOS_E_ADDRESS, "refused: target is not a dotted IPv4 address", "tcp: with no address");

  expectEq(TavroPos_Close(b), 1, "TavroPos_Close");
  int local = 0;
  for (TavroPos_Printer* refused :
       {b, static_cast<TavroPos_Printer*>(nullptr), reinterpret_cast<TavroPos_Printer*>(&local)}) {
    expectEq(TavroPos_ImprimeTexto(refused, "x", 0, 0, 0, 0), 0, "a refused handle");
    expectReason(TAVROPOS_E_UNKNOWN_PRINTER, "unknown printer", "a refused handle");
    expectEq(TavroPos_Close(refused), 0, "TavroPos_Close of a refused handle");
  }
  expectEq(TavroPos_AcionaGuilhotina(a), 1, "the other handle still prints");
  expectEq(hex(one.read(3)), hex(kSentinel), "its cut");
  expectEq(TavroPos_Close(a), 1, "TavroPos_Close");
  return 0;
}

// A printer handle on a COM port: its frames, its confirmation (replies from the harness) and the reason of a
// port that does not exist.
int serialHandlesCase(tavrotest::Harness& line, const std::string& port) {
  TAVROPOS_BIND(TavroPos_Open);
  TAVROPOS_BIND(TavroPos_Close);
  TAVROPOS_BIND(TavroPos_Confirm);
  TAVROPOS_BIND(TavroPos_LinkKind);
  TAVROPOS_BIND(TavroPos_AcionaGuilhotina);
  TAVROPOS_BIND(TavroPos_ImprimeTexto);
  TavroPos_Printer* p = TavroPos_Open(("serial:" + port).c_str(), 1);
  if (!expect(p != nullptr, "TavroPos_Open serial:" + port)) return 1;
  expectEq(TavroPos_LinkKind(p), TAVROPOS_LINK_SERIAL, "link kind");
  expectEq(TavroPos_ImprimeTexto(p, "P\xC3\xA3o", 1, 0, 0, 1), 1, "UTF-8 text on the COM port");
  expectEq(hex(line.read(textFrame("P\xE3o").size())), hex(textFrame("P\xE3o")), "its frame");
  expectEq(TavroPos_AcionaGuilhotina(p), 1, "a cut on the COM port");
  expectEq(hex(line.read(3)), hex(kSentinel), "the cut");
  if (expect(line.answer(6, {0x12, 0x00}), "printer side ready")) {
    expectEq(TavroPos_Confirm(p, 1000), 1, "TavroPos_Confirm on the COM port");
    expectEq(hex(line.seen()), hex({0x1D, 0x72, 0x01, 0x10, 0x04, 0x02}), "the confirmation's requests");
  }
  expectEq(TavroPos_Confirm(p, 100), 0, "TavroPos_Confirm with no reply");
  expectReason(TAVROPOS_E_CONFIRM_TIMEOUT, "no confirmation within 100 ms", "TavroPos_Confirm with no reply");
  // A close ends a write to a printer that stopped reading (its bound, 1000 + 20000 ms) within a slice of it.
  line.drain();
  expect(line.fill(), "line filled");
  std::atomic<int32_t> result{-1};
  std::atomic<int32_t> code{-1};
  {
    tavrotest::Thread writing([&] {
      TAVROPOS_BIND(TavroPos_Write);
      const std::vector<uint8_t> job(20000, 'J');
      result = TavroPos_Write(p, job.data(), static_cast<int32_t>(job.size()));
      std::string words;
      code = lastError(words);
    });
    Sleep(200);
    expectEq(result.load(), -1, "the write waits for the line");
    const int64_t start = tavrotest::nowMs();
    expectEq(TavroPos_Close(p), 1, "TavroPos_Close during a write");
    const int64_t took = tavrotest::nowMs() - start;
    writing.join();
    std::printf("close during a serial write: %lld ms\n", static_cast<long long>(took));
    expect(took < 500, "the close ended the write after " + std::to_string(took) + " ms");
  }
  expectEq(result.load(), 0, "the write a close ended");
  expectEq(code.load(), TAVROPOS_E_CLOSED, "its reason");
  line.drain();
  expect(TavroPos_Open("COM199", 0) == nullptr, "TavroPos_Open of a port that does not exist");
  expectReason(TAVROPOS_E_DEVICE, "cannot open the port (", "TavroPos_Open of a port that does not exist");
  return 0;
}
// The state reading on a handle over Winsock: a printer out of paper with its drawer open, told apart field by
// field, and a reply whose fixed bits fit no DLE EOT reply refused.
int stateCase(const std::string& address) {
  TAVROPOS_BIND(TavroPos_Open);
  TAVROPOS_BIND(TavroPos_Close);
  TAVROPOS_BIND(TavroPos_ReadState);
  tavrotest::Listener printer(address);
  TavroPos_Printer* p = TavroPos_Open(address.c_str(), 0);
  if (!expect(p != nullptr && printer.accept(), "TavroPos_Open " + address)) return 1;
  Bytes requests;
  {
    tavrotest::Thread answer([&] {
      for (const uint8_t reply : {0x1A, 0x32, 0x12, 0x7E}) {
        const Bytes request = printer.read(3, 3000);
        requests.insert(requests.end(), request.begin(), request.end());
        if (request.size() != 3 || !printer.write({reply})) return;
      }
    });
    TavroPos_State state{};
    state.size = sizeof state;
    expectEq(TavroPos_ReadState(p, &state), 1, "TavroPos_ReadState");
    answer.join();
    expectEq(hex(requests), std::string("10 04 01 10 04 02 10 04 03 10 04 04"), "its requests");
    expectEq(state.offline, 1, "offline");
    expectEq(state.coverOpen, 0, "cover open");
    expectEq(state.paperOut, 1, "paper out");
    expectEq(state.paperNearEnd, 1, "paper near end");
    expectEq(state.drawerOpen, 1, "drawer open");
    expectEq(state.replies[3], 0x7E, "the DLE EOT 4 reply");
  }
  {
    tavrotest::Thread answer([&] {
      if (printer.read(3, 3000).size() == 3) printer.write({0x96});
    });
    TavroPos_State state{};
    state.size = sizeof state;
    expectEq(TavroPos_ReadState(p, &state), 0, "a reply with bit 7 set");
    answer.join();
    expectReason(TAVROPOS_E_BAD_REPLY, "reply byte 96 decodes to nothing", "a reply with bit 7 set");
    expectEq(state.paperOut, TAVROPOS_STATE_UNKNOWN, "nothing read from it");
  }
  expectEq(TavroPos_Close(p), 1, "TavroPos_Close");
  return 0;
}

// The library under attack, on a handle over Winsock: a confirmation never takes an earlier one's late replies,
// a byte that is no reply is refused, a close ends the call in progress at once, the text twins take no commands,
// and mistyped targets and unnamed captures are refused.
int faultsCase(const std::string& address) {
  TAVROPOS_BIND(TavroPos_Open);
  TAVROPOS_BIND(TavroPos_Close);
  TAVROPOS_BIND(TavroPos_Confirm);
  TAVROPOS_BIND(TavroPos_Le_Status);
  TAVROPOS_BIND(TavroPos_ImprimeTexto);
  TAVROPOS_BIND(TavroPos_AcionaGuilhotina);
  tavrotest::Listener printer(address);

  // Every request answered 1500 ms late, in order.
  TavroPos_Printer* p = TavroPos_Open(address.c_str(), 0);
  if (!expect(p != nullptr && printer.accept(), "TavroPos_Open " + address)) return 1;
  {
    tavrotest::Thread late([&] {
      for (int i = 0; i < 2; ++i) {
        if (printer.read(6, 3000).size() != 6) return;
        Sleep(1500);
        printer.write({0x12, 0x00});
      }
      if (printer.read(3, 3000).size() == 3) printer.write({0x16});
    });
    expectEq(TavroPos_Confirm(p, 1000), 0, "the first confirmation, answered late");
    expectEq(TavroPos_Confirm(p, 1000), 0, "the second confirmation, while the first one's replies come");
    expectEq(TavroPos_Le_Status(p), TAVROPOS_STATUS_ONLINE, "the status after them reads its own reply");
  }
  // An echo of the request is no reply.
  {
    tavrotest::Thread echo([&] {
      const Bytes request = printer.read(6, 3000);
      printer.write(request);
    });
    expectEq(TavroPos_Confirm(p, 1000), 0, "a confirmation answered by an echo");
    expectReason(TAVROPOS_E_BAD_REPLY, "reply byte 1D decodes to nothing", "a confirmation answered by an echo");
  }
  // Text that holds commands is refused, nothing sent.
  expectEq(TavroPos_ImprimeTexto(p, "Name: \x1DV\x01 Alice", 0, 0, 0, 0), 0, "text with a cut in it");
  expectReason(TAVROPOS_E_MALFORMED_TEXT, "refused: texto holds control byte 1D at byte 6", "text with a cut in it");
  expectEq(TavroPos_AcionaGuilhotina(p), 1, "a cut after it");
  expectEq(hex(printer.read(3)), hex(kSentinel), "only the cut came");
  // A close ends a confirmation that would wait ten minutes.
  int32_t result = -1;
  int32_t code = -1;
  {
    tavrotest::Thread waiting([&] {
      TAVROPOS_BIND(TavroPos_Confirm);
      result = TavroPos_Confirm(p, TAVROPOS_CONFIRM_TIMEOUT_MAX);
      std::string words;
      code = lastError(words);
    });
    Sleep(300);
    const int64_t start = tavrotest::nowMs();
    expectEq(TavroPos_Close(p), 1, "TavroPos_Close during a confirmation");
    waiting.join();
    expect(tavrotest::nowMs() - start < 1000, "the close ended the confirmation at once");
  }
  expectEq(result, 0, "the confirmation a close ended");
  expectEq(code, TAVROPOS_E_CLOSED, "its reason");

  // Mistyped targets, and a capture file named as a path: refused, nothing opened or written.
  const std::string capture = scratchPath("tavropos-faults-");
  if (std::FILE* f = std::fopen(capture.c_str(), "wb")) std::fclose(f);
  for (const std::string& target : {std::string("localhost"), std::string("[::1]:9100"), std::string("TCP:") + address,
                                    address + ":+9100", std::string(""), capture}) {
    expect(TavroPos_Open(target.c_str(), 0) == nullptr, "TavroPos_Open \"" + target + "\"");
    expectReason(TAVROPOS_E_ADDRESS, "refused: ", "TavroPos_Open \"" + target + "\"");
  }
  TavroPos_Printer* file = TavroPos_Open(("file:" + capture).c_str(), 0);
  expect(file != nullptr, "TavroPos_Open file:" + capture);
  if (file) expectEq(TavroPos_Close(file), 1, "TavroPos_Close of the capture");
  DeleteFileA(capture.c_str());
  return 0;
}

// The far end of a jobs case: what the library sent, replies written now, and a reply written once the next
// `count` bytes came (`then` collects it).
struct JobPeer {
  std::function<Bytes(size_t)> read;
  std::function<bool(const Bytes&)> write;
  std::function<bool(size_t, const Bytes&)> answer;
  std::function<Bytes()> then;
  std::function<bool()> reopen;  // after TavroPos_Close: the printer end ready for the next open
};

Bytes idChars(uint32_t job) { return jobids::chars(job); }
Bytes idReply(uint32_t job) { return jobids::reply(job); }

// Jobs on a handle: the request's bytes, a wait that the printer's paper out ends before its time-out, the printed
// reply, and after a reopen the job the printer names as printed before it, then a printer that kept none.
int jobsCase(const std::string& target, JobPeer& peer) {
  TAVROPOS_BIND(TavroPos_Open);
  TAVROPOS_BIND(TavroPos_Close);
  TAVROPOS_BIND(TavroPos_ImprimeTexto);
  TAVROPOS_BIND(TavroPos_EndJob);
  TAVROPOS_BIND(TavroPos_WaitJob);
  TAVROPOS_BIND(TavroPos_LastPrintedJob);
  const Bytes ready = {0x14, 0x00, 0x00, 0x00};
  const Bytes paperOut = {0x1C, 0x00, 0x0C, 0x00};
  const Bytes request = {0x1D, 0x61, 0x0F, 0x1D, 0x28, 0x48, 0x06, 0x00, 0x30, 0x30};
  TavroPos_Printer* p = TavroPos_Open(target.c_str(), 0);
  if (!expect(p != nullptr, "TavroPos_Open " + target)) return 1;
  expectEq(TavroPos_ImprimeTexto(p, "Recibo", 1, 0, 0, 1), 1, "the job's text");
  uint32_t job = 0;
  expectEq(TavroPos_EndJob(p, &job), 1, "TavroPos_EndJob");
  expectEq(hex(peer.read(textFrame("Recibo").size() + 14)), hex(concat({textFrame("Recibo"), request, idChars(job)})),
           "the job and its process ID request");
  peer.write(ready);
  expectEq(TavroPos_WaitJob(p, job, 100), 0, "TavroPos_WaitJob before the ID came");
  expectReason(TAVROPOS_E_JOB_TIMEOUT, "job ", "TavroPos_WaitJob before the ID came");
  peer.write(paperOut);
  const int64_t start = tavrotest::nowMs();
  expectEq(TavroPos_WaitJob(p, job, 10000), 0, "TavroPos_WaitJob while the paper is out");
  expect(tavrotest::nowMs() - start < 2000, "the paper out ends the wait at once");
  expectReason(TAVROPOS_E_PAPER_OUT, "job ", "TavroPos_WaitJob while the paper is out");
  peer.write(concat({ready, idReply(job)}));
  expectEq(TavroPos_WaitJob(p, job, 2000), 1, "TavroPos_WaitJob once printed");
  expectEq(TavroPos_Close(p), 1, "TavroPos_Close");

  // The printer answers a new connection's first request with the last ID it printed, then the request's own.
  for (const bool kept : {true, false}) {
    if (!expect(peer.reopen(), "the printer end ready again")) return 1;
    p = TavroPos_Open(target.c_str(), 0);
    if (!expect(p != nullptr, "TavroPos_Open again")) return 1;
    // Its own ID is the next job number, the one after `job` (or after the first loop's).
    const uint32_t fresh = job + (kept ? 1 : 2);
    peer.answer(14, concat({ready, kept ? idReply(job) : Bytes{}, idReply(fresh)}));
    uint32_t last = 0;
    const int32_t result = TavroPos_LastPrintedJob(p, &last);
    expectEq(hex(peer.then()), hex(concat({request, idChars(fresh)})), "the fresh process ID request");
    if (kept) {
      expectEq(result, 1, "TavroPos_LastPrintedJob");
      expectEq(last, job, "the job printed before the reopen");
    } else {
      expectEq(result, 0, "TavroPos_LastPrintedJob after a power cycle");
      expectReason(TAVROPOS_E_CANNOT_KNOW, "cannot know", "TavroPos_LastPrintedJob after a power cycle");
    }
    expectEq(TavroPos_Close(p), 1, "TavroPos_Close");
  }
  return 0;
}

int tcpJobsCase(const std::string& address) {
  tavrotest::Listener printer(address);
  std::unique_ptr<tavrotest::Thread> answering;
  Bytes seen;
  JobPeer peer;
  peer.read = [&](size_t n) {
    if (!printer.accept()) return Bytes{};
    return printer.read(n);
  };
  peer.write = [&](const Bytes& b) { return printer.write(b); };
  peer.answer = [&](size_t n, const Bytes& reply) {
    answering = std::make_unique<tavrotest::Thread>([&, n, reply] {
      if (!printer.accept()) return;
      seen = printer.read(n);
      if (seen.size() == n) printer.write(reply);
    });
    return true;
  };
  peer.then = [&] {
    answering.reset();
    return seen;
  };
  peer.reopen = [&] { return true; };
  return jobsCase(address, peer);
}

int serialJobsCase(tavrotest::Harness& line, const std::string& port) {
  JobPeer peer;
  peer.read = [&](size_t n) { return line.read(n); };
  peer.write = [&](const Bytes& b) { return line.write(b); };
  peer.answer = [&](size_t n, const Bytes& reply) { return line.answer(n, reply); };
  peer.then = [&] { return line.seen(); };
  peer.reopen = [&] { return true; };
  return jobsCase("serial:" + port, peer);
}
}  // namespace

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IONBF, 0);
  const std::string mode = argc > 1 ? argv[1] : "";
  auto arg = [&](int i) { return argc > i ? std::string(argv[i]) : std::string(); };

  // The trace is read when the library loads.
  const std::string tracePath = scratchPath("tavropos-trace-");
  if (mode == "trace") SetEnvironmentVariableA("TAVROPOS_TRACE", tracePath.c_str());
  library = LoadLibraryA("TavroPos.dll");
  if (!library) {
    std::printf("FAILED: LoadLibraryA(\"TavroPos.dll\"): error %lu\n", GetLastError());
    return 1;
  }

  tavrotest::SocketLibrary ownStartUp;
  if (!expect(ownStartUp.ok, "WSAStartup")) return 1;
  tavrotest::Harness harness;
  const bool serial = mode.rfind("serial-", 0) == 0;
  if (serial && !expect(harness.connected(), "connected to the pty harness (run under wine_harness)")) return 1;

  int status = 2;
  if (mode == "exports") status = exportsCase();
  if (mode == "tcp-vectors") status = tcpVectorsCase(arg(2));
  if (mode == "tcp-status") status = tcpStatusCase(arg(2));
  if (mode == "tcp-rules") status = tcpRulesCase(ownStartUp, arg(2), arg(3), arg(4));
  if (mode == "tcp-threads") status = tcpThreadsCase(arg(2));
  if (mode == "tcp-hostile") status = tcpHostileCase(arg(2));
  if (mode == "handles") status = handlesCase(arg(2), arg(3), arg(4));
  if (mode == "serial-handles") status = serialHandlesCase(harness, arg(2));
  if (mode == "tcp-jobs") status = tcpJobsCase(arg(2));
  if (mode == "serial-jobs") status = serialJobsCase(harness, arg(2));
  if (mode == "devices") status = devicesCase();
  if (mode == "faults") status = faultsCase(arg(2));
  if (mode == "state") status = stateCase(arg(2));
  if (mode == "trace") status = traceCase(arg(2), tracePath);
  if (mode == "serial-vectors") status = serialVectorsCase(harness, arg(2));
  if (mode == "serial-status") status = serialStatusCase(harness, arg(2));
  if (mode == "serial-rules") status = serialRulesCase(harness, arg(2), arg(3));
  if (status == 2) {
    std::printf("unknown case \"%s\"\n", mode.c_str());
    return 2;
  }
  // The load entry also says yes to the unload.
  expect(FreeLibrary(library) != FALSE, "FreeLibrary(TavroPos.dll)");
  const int failed = tavrotest::failures();
  std::printf("%s: %s\n", mode.c_str(), failed == 0 && status == 0 ? "passed" : "FAILED");
  return failed == 0 && status == 0 ? 0 : 1;
}
