/* SPDX-License-Identifier: MIT */
// The one HTTP server of the programs that serve a page and an API on a port (the virtual printer's page,
// a shop's service): GNU libmicrohttpd on one event-loop thread, so a slow or silent client holds memory within
// its bound and no thread. What every such server needs is done here once: bounded headers and bodies
// (chunked ones too), connection limits in all and per client, time-outs, the Host and Origin checks against
// DNS rebinding and cross-site changes, 405 for a wrong method on a real path, files streamed from disk, and
// streamed bodies (event streams, long polls) with a limit per origin. A stop ends every connection at once.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "http/Router.h"

namespace tavropos::http {

class Server {
 public:
  struct Config {
    std::string address = "127.0.0.1";  // IPv4 or IPv6 literal ("::1")
    uint16_t port = 0;
    size_t maxBody = 16 * 1024;           // a larger body, declared or chunked, is answered 413
    size_t connectionMemory = 16 * 1024;  // request line and headers of one connection; beyond: 431
    unsigned maxConnections = 256;
    unsigned perClient = 128;             // connections from one address
    unsigned idleTimeoutS = 10;           // a connection that sends and takes nothing for this long is closed
    int maxStreams = 64;                  // event streams open at once
    int streamsPerOrigin = 16;            // of them, from one origin (a page's Origin, or else the client address)
    std::chrono::milliseconds tick{250};  // how often waiting streams are asked again
  };

  Server(Config config, Router router);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds and starts serving; false with the reason when the address cannot be had (a port taken).
  bool start(std::string& error);
  // Waiting streams are told (Stream::next with stopping set) and every connection is closed; bounded.
  void stop();
  // Something a waiting stream may be waiting for has happened: each is asked again.
  void wake();

  // "http://ADDR:PORT/" (an IPv6 address in brackets)
  std::string url() const;
  bool loopback() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tavropos::http
