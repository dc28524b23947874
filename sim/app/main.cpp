// SPDX-License-Identifier: MIT
// tavropos-sim: the virtual receipt printer.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "Compare.h"
#include "Options.h"
#include "PaperRoll.h"
#include "PaperWindow.h"
#include "ReceiptFolder.h"
#include "io/Server.h"
#include "render/Logos.h"
#include "web/WebServer.h"

using namespace tavrosim;

namespace {
Server* g_server = nullptr;
void onSignal(int) {
  if (g_server) g_server->stop();
}
std::mutex g_out;
void say(const std::string& line) {
  std::lock_guard lock(g_out);
  std::printf("tavropos-sim: %s\n", line.c_str());
  std::fflush(stdout);
}
std::string number(int n) {
  char s[16];
  std::snprintf(s, sizeof s, "%04d", n);
  return s;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "compare") return runCompare(argc - 2, argv + 2);
  Options o;
  std::string error;
  bool done = false;
  if (!parseOptions(argc, argv, o, error, done)) {
    std::fprintf(done ? stdout : stderr, "%s%s", error.c_str(), error.empty() || error.back() == '\n' ? "" : "\n");
    return done ? 0 : 2;
  }
  if (!o.headless && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) {
    say("no desktop found: running headless");
    o.headless = true;
  }

  Logos logos(o.width);
  for (const auto& [n, path] : o.logos) {
    if (!logos.load(n, path, error)) {
      std::fprintf(stderr, "tavropos-sim: --logo %d: %s\n", n, error.c_str());
      return 2;
    }
  }
  PrinterState state;
  state.offline = o.offline;
  state.coverOpen = o.coverOpen;
  state.paperNearEnd = o.paperNearEnd;
  state.paperOut = o.paperOut;
  state.drawerOpen = o.drawerOpen;

  Faults faults(state);
  for (const Fault& f : o.faults) faults.add(f);
  std::unique_ptr<WebServer> web;

  ReceiptFolder folder(o.outDir, o.maxReceipts, o.maxDisk);
  if (!folder.prepare(error)) {
    std::fprintf(stderr, "tavropos-sim: %s\n", error.c_str());
    return 1;
  }
  PaperRoll roll;
  const bool window = !o.headless;

  // What --strict reports: receipts written, those with a diagnostic, and jobs (or their last part
  // after a cut) that printed nothing but had one.
  std::mutex strictMutex;
  int written = 0, unprintedDiagnosed = 0;
  std::vector<int> diagnosed;
  // Two writers render side by side where there is a second core.
  const int writers = std::thread::hardware_concurrency() > 1 ? 2 : 1;
  ReceiptWriter writer(
      folder, logos, window, o.strict,
      [&](const std::string& endpoint, WrittenReceipt&& w) {
        if (w.number == 0) {
          say("receipt not written: " + w.error);
          return;
        }
        {
          std::lock_guard lock(strictMutex);
          ++written;
          if (w.diagnostics > 0) diagnosed.push_back(w.number);
        }
        const std::string stem = "receipt-" + number(w.number);
        say("receipt " + number(w.number) + " written to " + folder.dir() + "/" + stem + ".png (" + endpoint + ")");
        if (web) {
          web->receiptWritten(ReceiptEntry{w.number, endpoint, w.bytes, w.diagnostics, w.raw});
          web->receiptsRemoved(w.removed);
        }
        for (int n : w.removed)
          say("receipt " + number(n) + " removed: this run keeps at most " + std::to_string(folder.maxReceipts()) +
              " receipts and " + std::to_string(folder.maxBytes()) + " bytes (--max-receipts, --max-disk)");
        if (window) roll.add(std::move(w.image));
      },
      writers);
  if (!writer.ok(error)) {
    std::fprintf(stderr, "tavropos-sim: %s\n", error.c_str());
    return 1;
  }

  PrinterSettings settings;
  settings.paperWidth = o.width;
  settings.storedLogos = logos.numbers();
  Server::Config config;
  config.tcp = o.tcp;
  config.address = o.address;
  config.port = o.port;
  config.serial = o.serial;
  config.serialLink = o.serialLink;
  if (o.raw) config.rawDir = folder.dir();
  config.faults = &faults;
  config.idleTimeoutMs = o.idleTimeoutMs;
  config.rawLimit = o.maxDisk;
  Server::Callbacks callbacks;
  const bool quiet = o.quiet;
  callbacks.log = [quiet](const std::string& m) {
    if (!quiet) say(m);
  };
  callbacks.receipt = [&](Receipt&& r, Server::ReceiptInfo&& info) {
    if (!r.printed()) {
      // A printer detection, status requests, the line feeds after the last cut: no paper came out.
      if (!info.rawFile.empty()) std::remove(info.rawFile.c_str());
      for (const auto& e : r.elements) {
        if (const auto* n = std::get_if<Note>(&e); n && n->kind == Note::Kind::Diagnostic) {
          std::lock_guard lock(strictMutex);
          ++unprintedDiagnosed;
          break;
        }
      }
      writer.release(info.endpoint);
      if (!quiet) say(info.endpoint + ": nothing printed, no receipt");
      return;
    }
    writer.add(std::move(r), std::move(info.endpoint), std::move(info.rawFile), info.bytes);
  };
  callbacks.notice = [&](const std::string& endpoint, const Note& n) {
    if (web) web->notice(endpoint, n.kind == Note::Kind::Beep ? "beep" : "drawer", n.text);
  };
  callbacks.refused = [&](const std::string& endpoint, const std::string& text) {
    if (web) web->notice(endpoint, "refused", text);
  };
  if (o.resetOnConnect)
    callbacks.connected = [&](const std::string&) {
      if (web)
        web->reset();
      else
        resetPrinter(state, faults);
    };
  callbacks.settle = [&] { writer.settle(); };
  callbacks.printing = [&](const std::string& endpoint, const Receipt& open) { writer.hold(endpoint, open); };
  // Stopping ends within 2 s of the signal: what has arrived is printed for 0.8 s, receipts are begun
  // for 1.2 s, and those still being written at 1.7 s are left; the log says what was dropped.
  using std::chrono::milliseconds;
  config.stopGrace = milliseconds(800);
  std::chrono::steady_clock::time_point stopAt{};
  callbacks.stopping = [&] {
    stopAt = std::chrono::steady_clock::now();
    writer.stopBy(stopAt + milliseconds(1200));
  };

  Server server(state, settings, config, callbacks);
  if (!server.start(error)) {
    std::fprintf(stderr, "tavropos-sim: %s\n", error.c_str());
    return 1;
  }
  if (o.tcp) say("listening on " + server.tcpWhere());
  if (o.serial)
    say("serial port " + server.serialPath() +
        (server.serialLink().empty() ? std::string() : " (link " + server.serialLink() + ")"));
  if (o.web) {
    WebServer::Config wc;
    wc.address = !o.webAddress.empty() ? o.webAddress : o.tcp ? o.address : "127.0.0.1";
    wc.port = o.webPort;
    wc.receiptDir = folder.dir();
    auto w = std::make_unique<WebServer>(state, faults, wc, callbacks.log);
    if (!w->start(error)) {
      say("web: " + error + "; running without the page and the control API");
    } else {
      if (!w->loopback())
        say("warning: the page and the control API listen on " + wc.address +
            ", not on loopback: anyone who reaches it can change the printer's state");
      say("page and control API on " + w->url());
      web = std::move(w);
    }
  }
  for (const Fault& f : faults.list()) say("fault set: " + describe(f));
  say("state: " + state.describe() + "; receipts go to " + folder.dir());

  // The stop handlers are in place before "ready": a client that stops the printer as soon as it reads that
  // line gets the orderly stop (receipts written, the serial link removed), not the signal's default end.
  std::signal(SIGPIPE, SIG_IGN);
  {
    struct sigaction sa {};
    if (!window) {
      g_server = &server;
      sa.sa_handler = onSignal;
    } else {
      sa.sa_handler = [](int) { windowQuitRequested = true; };
    }
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
  }
  say("ready");

  int rc = 0;
  if (!window) {
    server.run();
    g_server = nullptr;
  } else {
    rc = runWindow(argc, argv, server, state, logos, roll, o);
  }
  const bool finished = writer.finish(stopAt + milliseconds(1700));
  if (web) web->stop();
  for (const auto& [endpoint, bytes] : server.unprinted())
    say("stopping took too long: " + std::to_string(bytes) + " bytes read from " + endpoint + " not printed");
  if (const uint64_t n = writer.dropped() + (finished ? 0 : writer.unwritten()))
    say("stopping took too long: " + std::to_string(n) + (n == 1 ? " receipt" : " receipts") + " not written");
  // With --strict, the summary of what was written (on every way out) and the failure it means.
  const auto strictEnd = [&] {
    if (!o.strict) return;
    std::lock_guard lock(strictMutex);
    std::string line = "[strict] " + std::to_string(diagnosed.size()) + " of " + std::to_string(written) +
                       " receipts had a diagnostic";
    for (size_t i = 0; i < diagnosed.size(); ++i) line += (i ? ", " : ": ") + number(diagnosed[i]);
    if (unprintedDiagnosed)
      line += "; " + std::to_string(unprintedDiagnosed) + " job(s) that printed nothing had a diagnostic";
    say(line);
    if ((!diagnosed.empty() || unprintedDiagnosed) && rc == 0) rc = kStrictFailure;
  };
  if (!finished) {
    // A writer is still rendering: end without it (and without the destructors that would wait).
    folder.close();
    if (!server.serialLink().empty()) std::remove(server.serialLink().c_str());
    strictEnd();
    std::_Exit(rc);
  }
  strictEnd();
  return rc;
}
