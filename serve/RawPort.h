/* SPDX-License-Identifier: MIT */
// The raw ports: each configured port takes an unmodified program's connections on the service's listening
// address, makes what each one sends into one job (ended by the connection's close or an idle gap) and answers its
// status requests at once from the printer's latest known state.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Config.h"

namespace tavroserve {

class Service;

struct RawPortTimes {
  std::chrono::milliseconds gap{2000};    // a job ends after this long without a byte
  std::chrono::milliseconds idle{60000};  // a connection that sends nothing for this long is closed
  size_t connections = 32;                // at once per port; more are closed as they come
  size_t maxJobBytes = 0;                 // 0: a raw job's bound (kMaxRawBytes)
};

class RawPorts {
 public:
  RawPorts(Service& service, RawPortTimes times = {});
  ~RawPorts();
  RawPorts(const RawPorts&) = delete;
  RawPorts& operator=(const RawPorts&) = delete;

  // Listens on every port of the service's configuration; false, with the reason in `error`, when one cannot be
  // had (then none is kept).
  bool start(std::string& error);
  // Closes the ports and their connections at once; a job not yet ended is dropped, never printed in part.
  void stop();

 private:
  struct Listener;
  void serve(Listener& listener);

  Service& service_;
  const RawPortTimes times_;
  int wake_[2] = {-1, -1};  // a pipe whose read end wakes every port's poll at the stop
  std::vector<std::unique_ptr<Listener>> listeners_;
  std::vector<std::thread> threads_;
};

}  // namespace tavroserve
