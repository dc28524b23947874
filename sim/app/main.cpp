// SPDX-License-Identifier: MIT
// tavropos-sim: the virtual receipt printer.
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "Compare.h"
#include "Options.h"
#include "PaperRoll.h"
#include "PaperWindow.h"
#include "ReceiptWriter.h"
#include "core/ReceiptName.h"
#include "core/Transcript.h"
#include "io/Server.h"
#include "render/Logos.h"
#include "web/WebServer.h"

using namespace tavrosim;

namespace {

using std::chrono::milliseconds;

// The program's log on standard output, one whole line at a time from any thread.
class Log {
 public:
  void say(const std::string& line) {
    std::lock_guard lock(mutex_);
    std::printf("tavropos-sim: %s\n", line.c_str());
    std::fflush(stdout);
  }

 private:
  std::mutex mutex_;
};

// SIGINT and SIGTERM are blocked in every thread (from the start of main, before any thread is made) and
// taken by a thread of their own, which stops the printer (or closes the window): nothing runs inside a
// signal handler.
class StopSignals {
 public:
  StopSignals() {
    sigemptyset(&set_);
    sigaddset(&set_, SIGINT);
    sigaddset(&set_, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set_, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
  }
  const sigset_t& set() const { return set_; }

 private:
  sigset_t set_{};
};

// While it lives, a signal runs `stop` (once per signal); it ends, and waits for its thread, before what
// `stop` touches goes.
class SignalWatch {
 public:
  SignalWatch(const StopSignals& signals, std::function<void()> stop)
      : thread_([this, set = signals.set(), stop = std::move(stop)] {
          const timespec slice{0, 100'000'000};
          while (!done_)
            if (sigtimedwait(&set, nullptr, &slice) > 0) stop();
        }) {}
  ~SignalWatch() {
    done_ = true;
    thread_.join();
  }
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// What --strict reports: receipts written, those with a diagnostic, and jobs (or their last part after a
// cut) that printed nothing but had one.
class StrictCount {
 public:
  void written(const WrittenReceipt& w) {
    std::lock_guard lock(mutex_);
    ++written_;
    if (w.diagnostics > 0) diagnosed_.push_back(w.number);
  }
  void unprinted(const Receipt& r) {
    for (const auto& e : r.elements) {
      if (const auto* n = std::get_if<Note>(&e); n && n->kind == Note::Kind::Diagnostic) {
        std::lock_guard lock(mutex_);
        ++unprintedDiagnosed_;
        return;
      }
    }
  }
  // The summary line, and whether the run fails for it.
  bool summary(std::string& line) {
    std::lock_guard lock(mutex_);
    line = "[strict] " + std::to_string(diagnosed_.size()) + " of " + std::to_string(written_) +
           " receipts had a diagnostic";
    for (size_t i = 0; i < diagnosed_.size(); ++i) line += (i ? ", " : ": ") + receiptNumber(diagnosed_[i]);
    if (unprintedDiagnosed_)
      line += "; " + std::to_string(unprintedDiagnosed_) + " job(s) that printed nothing had a diagnostic";
    return !diagnosed_.empty() || unprintedDiagnosed_;
  }

 private:
  std::mutex mutex_;
  int written_ = 0, unprintedDiagnosed_ = 0;
  std::vector<int> diagnosed_;
};

// The parts of one run, made from the options in main and handed to the steps below.
struct Run {
  Run(const Options& options, Log& l) : o(options), log(l) {}
  const Options& o;
  Log& log;
  StrictCount strict;
  PrinterState state;
  std::unique_ptr<Faults> faults;
  std::unique_ptr<ReceiptFolder> folder;
  PaperRoll roll;
  std::unique_ptr<WebServer> web;
  std::chrono::steady_clock::time_point stopAt{};
};

void applyStartState(Run& run) {
  const Options& o = run.o;
  run.state.offline = o.offline;
  run.state.coverOpen = o.coverOpen;
  run.state.paperNearEnd = o.paperNearEnd;
  run.state.paperOut = o.paperOut;
  run.state.drawerOpen = o.drawerOpen;
  run.faults = std::make_unique<Faults>(run.state);
  run.faults->setLog([&run](const std::string& line) {
    if (!run.o.quiet) run.log.say(line);
  });
  for (Fault f : o.faults) run.faults->add(f);
}

// A receipt written (or not): the log, the control API, --strict and the window hear of it.
void receiptWritten(Run& run, const std::string& endpoint, WrittenReceipt&& w) {
  if (w.number == 0) {
    run.log.say("receipt not written: " + w.error);
    return;
  }
  run.strict.written(w);
  run.log.say("receipt " + receiptNumber(w.number) + " written to " + run.folder->dir() + "/" + receiptStem(w.number) +
              ".png (" + endpoint + ")");
  if (run.web) {
    run.web->receiptWritten(ReceiptEntry{w.number, endpoint, w.bytes, w.diagnostics, w.raw});
    run.web->receiptsRemoved(w.removed);
  }
  for (int n : w.removed)
    run.log.say("receipt " + receiptNumber(n) + " removed: this run keeps at most " +
                std::to_string(run.folder->maxReceipts()) + " receipts and " + std::to_string(run.folder->maxBytes()) +
                " bytes (--max-receipts, --max-disk)");
  if (!run.o.headless) run.roll.add(std::move(w.image), w.cut);
}

Server::Config serverConfig(const Run& run) {
  const Options& o = run.o;
  Server::Config config;
  config.tcp = o.tcp;
  config.address = o.address;
  config.port = o.port;
  config.serial = o.serial;
  config.serialLink = o.serialLink;
  if (o.raw) config.rawDir = run.folder->dir();
  config.faults = run.faults.get();
  config.idleTimeoutMs = o.idleTimeoutMs;
  config.rawLimit = o.maxDisk;
  config.holdWhileNotReady = o.holdWhileNotReady;
  config.receiveBuffer = static_cast<size_t>(o.receiveBuffer);
  config.speedMmPerS = o.speedMmPerS;
  // Stopping ends within 2 s of the signal: what has arrived is printed for 0.8 s, receipts are begun
  // for 1.2 s, and those still being written at 1.7 s are left; the log says what was dropped.
  config.stopGrace = milliseconds(800);
  return config;
}

Server::Callbacks serverCallbacks(Run& run, ReceiptWriter& writer) {
  Server::Callbacks callbacks;
  const bool quiet = run.o.quiet;
  callbacks.log = [&run, quiet](const std::string& m) {
    if (!quiet) run.log.say(m);
  };
  callbacks.receipt = [&run, &writer, quiet](Receipt&& r, Server::ReceiptInfo&& info) {
    if (!r.printed()) {
      // A printer detection, status requests, the line feeds after the last cut: no paper came out.
      if (!info.rawFile.empty()) std::remove(info.rawFile.c_str());
      run.strict.unprinted(r);
      writer.release(info.endpoint);
      if (!quiet) run.log.say(info.endpoint + ": nothing printed, no receipt");
      return;
    }
    writer.add(std::move(r), std::move(info.endpoint), std::move(info.rawFile), info.bytes);
  };
  callbacks.notice = [&run](const std::string& endpoint, const Note& n) {
    if (run.web) run.web->notice(endpoint, noteName(n.kind), n.text);
  };
  callbacks.refused = [&run](const std::string& endpoint, const std::string& text) {
    if (run.web) run.web->notice(endpoint, "refused", text);
  };
  if (run.o.resetOnConnect)
    callbacks.connected = [&run](const std::string&) {
      if (run.web)
        run.web->reset();
      else
        resetPrinter(run.state, *run.faults);
    };
  callbacks.settle = [&writer] { writer.settle(); };
  callbacks.printing = [&writer](const std::string& endpoint, const Receipt& open) { writer.hold(endpoint, open); };
  callbacks.stopping = [&run, &writer] {
    run.stopAt = std::chrono::steady_clock::now();
    writer.stopBy(run.stopAt + milliseconds(1200));
  };
  return callbacks;
}

void startWeb(Run& run, const Server::Callbacks& callbacks) {
  const Options& o = run.o;
  if (!o.web) return;
  WebServer::Config wc;
  wc.address = !o.webAddress.empty() ? o.webAddress : o.tcp ? o.address : "127.0.0.1";
  wc.port = o.webPort;
  wc.receiptDir = run.folder->dir();
  auto w = std::make_unique<WebServer>(run.state, *run.faults, wc, callbacks.log);
  std::string error;
  if (!w->start(error)) {
    run.log.say("web: " + error + "; running without the page and the control API");
    return;
  }
  if (!w->loopback())
    run.log.say("warning: the page and the control API listen on " + wc.address +
                ", not on loopback: anyone who reaches it can change the printer's state");
  run.log.say("page and control API on " + w->url());
  run.web = std::move(w);
}

void announce(Run& run, const Server& server) {
  if (run.o.tcp) run.log.say("listening on " + server.tcpWhere());
  if (run.o.serial)
    run.log.say("serial port " + server.serialPath() +
                (server.serialLink().empty() ? std::string() : " (link " + server.serialLink() + ")"));
}

// After the printer stopped: what stopping left undone, and the exit status (--strict included).
int finish(Run& run, Server& server, ReceiptWriter& writer, int rc) {
  const bool finished = writer.finish(run.stopAt + milliseconds(1700));
  if (run.web) run.web->stop();
  for (const auto& [endpoint, bytes] : server.unprinted())
    run.log.say("stopping took too long: " + std::to_string(bytes) + " bytes read from " + endpoint + " not printed");
  if (const uint64_t n = writer.dropped() + (finished ? 0 : writer.unwritten()))
    run.log.say("stopping took too long: " + std::to_string(n) + (n == 1 ? " receipt" : " receipts") + " not written");
  std::string line;
  if (run.o.strict) {
    if (run.strict.summary(line) && rc == 0) rc = kStrictFailure;
    run.log.say(line);
  }
  if (!finished) {
    // A writer is still rendering: end without it (and without the destructors that would wait).
    run.folder->close();
    if (!server.serialLink().empty()) std::remove(server.serialLink().c_str());
    std::_Exit(rc);
  }
  return rc;
}

int serve(int argc, char** argv, const Options& o, Log& log, const StopSignals& signals) {
  Run run(o, log);
  std::string error;
  Logos logos(o.width);
  for (const auto& [n, path] : o.logos) {
    if (!logos.load(n, path, error)) {
      std::fprintf(stderr, "tavropos-sim: --logo %d: %s\n", n, error.c_str());
      return 2;
    }
  }
  applyStartState(run);
  run.folder = std::make_unique<ReceiptFolder>(o.outDir, o.maxReceipts, o.maxDisk);
  if (!run.folder->prepare(error)) {
    std::fprintf(stderr, "tavropos-sim: %s\n", error.c_str());
    return 1;
  }
  // Two writers render side by side where there is a second core.
  const int writers = std::thread::hardware_concurrency() > 1 ? 2 : 1;
  ReceiptWriter writer(
      *run.folder, logos, !o.headless, o.strict,
      [&run](const std::string& endpoint, WrittenReceipt&& w) { receiptWritten(run, endpoint, std::move(w)); },
      writers);
  if (!writer.ok(error)) {
    std::fprintf(stderr, "tavropos-sim: %s\n", error.c_str());
    return 1;
  }
  PrinterSettings settings;
  settings.paperWidth = o.width;
  settings.storedLogos = logos.numbers();
  const Server::Callbacks callbacks = serverCallbacks(run, writer);
  Server server(run.state, settings, serverConfig(run), callbacks);
  if (!server.start(error)) {
    std::fprintf(stderr, "tavropos-sim: %s\n", error.c_str());
    return 1;
  }
  announce(run, server);
  startWeb(run, callbacks);
  for (const Fault& f : run.faults->list()) run.log.say("fault set: " + describe(f));
  run.log.say("state: " + run.state.describe() + "; receipts go to " + run.folder->dir());
  // The stop signals are taken before "ready": a client that stops the printer as soon as it reads that
  // line gets the orderly stop (receipts written, the serial link removed), not the signal's default end.
  std::atomic<bool> quitWindow{false};
  int rc = 0;
  {
    SignalWatch watch(signals, [&] {
      if (o.headless)
        server.stop();
      else
        quitWindow = true;
    });
    run.log.say("ready");
    if (o.headless)
      server.run();
    else
      rc = runWindow(argc, argv, server, run.state, logos, run.roll, o, quitWindow);
  }
  return finish(run, server, writer, rc);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "compare") return runCompare(argc - 2, argv + 2);
  Options o;
  std::string error;
  switch (parseOptions(argc, argv, o, error)) {
    case Parsed::Help:
      std::fputs(usage().c_str(), stdout);
      return 0;
    case Parsed::Version:
      std::fputs(versionText().c_str(), stdout);
      return 0;
    case Parsed::UnknownOption:
      std::fprintf(stderr, "%s\n%s", error.c_str(), usage().c_str());
      return 2;
    case Parsed::Refused:
      std::fprintf(stderr, "%s\n", error.c_str());
      return 2;
    case Parsed::Run:
      break;
  }
  StopSignals signals;
  Log log;
  if (!o.headless && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) {
    log.say("no desktop found: running headless");
    o.headless = true;
  }
  return serve(argc, argv, o, log, signals);
}
