/* SPDX-License-Identifier: MIT */
// The service's HTTP API under /v1, as routes for the shared bounded server (http/Server.h): printers, jobs,
// their events, and the web client. Who may call it is decided here for every route: origins (CORS for the
// allowed and the approved ones, a pairing code for the others) and terminal tokens (required beyond loopback).
// The Host check against DNS rebinding is the server's.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Journal.h"
#include "Pairing.h"
#include "PrinterWorker.h"
#include "http/Router.h"
#include "http/Server.h"

namespace tavroserve {

class Service;

// The server's bounds for this API: a body is at most one job document.
tavropos::http::Server::Config apiServerConfig(const Config& config);

class Api {
 public:
  // Observes the service's jobs and printers: made before the service starts.
  Api(Service& service, Pairing& pairing, Clock clock = systemClock);
  ~Api();
  Api(const Api&) = delete;
  Api& operator=(const Api&) = delete;

  tavropos::http::Router routes();
  // The server the routes run on, woken when an event is published; nullptr before it and after it.
  void serveOn(tavropos::http::Server* server);

  struct Event {
    uint64_t id;
    std::string name;  // "job" or "printer"
    std::string data;  // JSON
  };
  // The events from `from` on that are still kept (the latest kKeptEvents), and the id of the next one.
  uint64_t eventsFrom(uint64_t from, std::string& out);

  static constexpr size_t kKeptEvents = 512;

 private:
  struct Caller;
  class EventStream;
  void publish(const std::string& name, std::string data);

  // The routes' handlers, each called once identify() let its caller through.
  using Handler = tavropos::http::Response (Api::*)(const tavropos::http::Request&, const Caller&);
  std::optional<tavropos::http::Response> identify(const tavropos::http::Request& req, Caller& caller);
  tavropos::http::Response pairingRefusal(const std::string& origin, const std::string& header);
  tavropos::http::Response guarded(const tavropos::http::Request& req, Handler handler);
  tavropos::http::Response preflight(const tavropos::http::Request& req);
  tavropos::http::Response pairingRoute(const tavropos::http::Request& req, const Caller& caller);
  tavropos::http::Response printersRoute(const tavropos::http::Request& req, const Caller& caller);
  tavropos::http::Response submitRoute(const tavropos::http::Request& req, const Caller& caller);
  tavropos::http::Response jobRoute(const tavropos::http::Request& req, const Caller& caller);
  tavropos::http::Response cancelRoute(const tavropos::http::Request& req, const Caller& caller);
  tavropos::http::Response reprintRoute(const tavropos::http::Request& req, const Caller& caller);
  tavropos::http::Response eventsRoute(const tavropos::http::Request& req, const Caller& caller);

  Service& service_;
  Pairing& pairing_;
  const Clock clock_;

  std::mutex mutex_;  // the event line and the server pointer
  std::deque<Event> events_;
  uint64_t nextEvent_ = 1;
  tavropos::http::Server* server_ = nullptr;
};

}  // namespace tavroserve
