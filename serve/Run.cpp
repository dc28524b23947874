// SPDX-License-Identifier: MIT
#include "Run.h"

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "Api.h"
#include "Config.h"
#include "Pairing.h"
#include "RawPort.h"
#include "Service.h"
#include "http/Server.h"

namespace tavroserve {

namespace {

constexpr const char* kUsage = "usage: tavropos serve --config FILE [--approve CODE]\n";

int approveCode(const Config& config, const std::string& code) {
  std::string error;
  auto pairing = Pairing::open(pairingPath(config.journal), error);
  if (!pairing) {
    std::fprintf(stderr, "tavropos serve: %s\n", error.c_str());
    return 1;
  }
  const auto origin = pairing->approve(code, systemClock(), error);
  if (!origin) {
    std::fprintf(stderr, "tavropos serve: %s\n", error.c_str());
    return 2;
  }
  std::printf("tavropos serve: %s may print from now on\n", origin->c_str());
  return 0;
}

// Runs until SIGTERM or SIGINT, which every thread of the service has blocked: only this one takes them.
int serve(const Config& config, const sigset_t& stopSignals) {
  std::string error;
  auto pairing = Pairing::open(pairingPath(config.journal), error);
  auto service = pairing ? Service::open(config, error) : nullptr;
  if (!service) {
    std::fprintf(stderr, "tavropos serve: %s\n", error.c_str());
    return 1;
  }
  Api api(*service, *pairing);
  tavropos::http::Server server(apiServerConfig(config), api.routes());
  if (!server.start(error)) {
    std::fprintf(stderr, "tavropos serve: %s\n", error.c_str());
    return 1;
  }
  RawPorts ports(*service);
  if (!ports.start(error)) {
    std::fprintf(stderr, "tavropos serve: %s\n", error.c_str());
    server.stop();
    return 1;
  }
  api.serveOn(&server);
  service->start();
  std::printf("tavropos serve: listening on %sv1/ with %zu printer(s)\n", server.url().c_str(), config.printers.size());
  for (const auto& [port, raw] : config.ports)
    std::printf("tavropos serve: raw port %s:%u for %s\n", config.listenAddress.c_str(), port, raw.printer.c_str());
  std::fflush(stdout);
  int signal = 0;
  while (sigwait(&stopSignals, &signal) != 0) {
  }
  std::printf("tavropos serve: stopping (%s)\n", signal == SIGINT ? "SIGINT" : "SIGTERM");
  std::fflush(stdout);
  // The connections end first, so no job is taken while the printers' workers finish the one in hand.
  api.serveOn(nullptr);
  server.stop();
  ports.stop();
  service->stop();
  return 0;
}

}  // namespace

int runServe(int argc, char** argv) {
  std::string configPath, code;
  bool approving = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if ((a == "--config" || a == "--approve") && i + 1 < argc) {
      (a == "--config" ? configPath : code) = argv[++i];
      approving = approving || a == "--approve";
    } else {
      std::fprintf(stderr, "tavropos serve: %s%s\n%s",
                   a == "--config" || a == "--approve" ? "no value for " : "unknown option ", argv[i], kUsage);
      return 2;
    }
  }
  if (configPath.empty()) {
    std::fprintf(stderr, "tavropos serve: --config FILE is required\n%s", kUsage);
    return 2;
  }
  Refusal why;
  const auto config = loadConfig(configPath, why);
  if (!config) {
    std::fprintf(stderr, "tavropos serve: %s: %s\n", configPath.c_str(), why.text().c_str());
    return 2;
  }
  if (approving) return approveCode(*config, code);

  // Blocked before any thread starts, so every thread inherits it and the signals wait for sigwait.
  sigset_t stopSignals, previous;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, &previous);
  // A client that goes away mid-answer is the server's to notice (its writes fail), not a signal that ends us.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction pipeBefore {};
  ::sigaction(SIGPIPE, &ignore, &pipeBefore);
  const int status = serve(*config, stopSignals);
  ::sigaction(SIGPIPE, &pipeBefore, nullptr);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return status;
}

}  // namespace tavroserve
