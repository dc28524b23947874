// tavropos-sim: the virtual receipt printer.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "Options.h"
#include "PaperRoll.h"
#include "PaperWindow.h"
#include "ReceiptFolder.h"
#include "io/Server.h"
#include "render/Logos.h"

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
}  // namespace

int main(int argc, char** argv) {
  Options o;
  std::string error;
  bool help = false;
  if (!parseOptions(argc, argv, o, error, help)) {
    std::fprintf(help ? stdout : stderr, "%s%s", error.c_str(), error.empty() || error.back() == '\n' ? "" : "\n");
    return help ? 0 : 2;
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

  ReceiptFolder folder(o.outDir, logos);
  if (!folder.prepare(error)) {
    std::fprintf(stderr, "tavropos-sim: %s\n", error.c_str());
    return 1;
  }
  PaperRoll roll;
  const bool window = !o.headless;

  PrinterSettings settings;
  settings.paperWidth = o.width;
  settings.storedLogos = logos.numbers();
  Server::Config config;
  config.tcp = o.tcp;
  config.address = o.address;
  config.port = o.port;
  config.serial = o.serial;
  config.serialLink = o.serialLink;
  Server::Callbacks callbacks;
  const bool quiet = o.quiet;
  callbacks.log = [quiet](const std::string& m) {
    if (!quiet) say(m);
  };
  callbacks.receipt = [&](const std::string& endpoint, Receipt&& r) {
    Image img;
    std::string err;
    const int n = folder.write(r, err, window ? &img : nullptr);
    if (n == 0) {
      say("receipt not written: " + err);
      return;
    }
    char stem[32];
    std::snprintf(stem, sizeof stem, "receipt-%04d", n);
    say(std::string("receipt ") + (stem + 8) + " written to " + folder.dir() + "/" + stem + ".png (" + endpoint + ")");
    if (window) roll.add(std::move(img));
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
  say("state: " + state.describe() + "; receipts go to " + folder.dir());
  say("ready");

  if (!window) {
    g_server = &server;
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    server.run();
    g_server = nullptr;
    return 0;
  }
  std::signal(SIGPIPE, SIG_IGN);
  struct sigaction sa {};
  sa.sa_handler = [](int) { windowQuitRequested = true; };
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  return runWindow(argc, argv, server, state, logos, roll, o);
}
