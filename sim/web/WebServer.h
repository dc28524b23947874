/* SPDX-License-Identifier: MIT */
// The control API and the live receipt page, on loopback: the printer's state read and changed while it
// runs, the receipts of this run and their files, faults staged on cue, and a stream of what happens
// (receipt written, state changed, drawer pulse, beep). Served by cpp-httplib on its own threads: a
// handler only reads or sets the shared state (atomic flags, the faults' table, the lists here under their
// lock), so it never waits for a print thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/PrinterState.h"
#include "io/Faults.h"

namespace tavrosim {

struct ReceiptEntry {
  int number = 0;
  std::string endpoint;  // "tcp" or "serial"
  uint64_t bytes = 0;    // of the job, that made it
  int diagnostics = 0;
  bool raw = false;  // receipt-NNNN.bin is there too
};

class WebServer {
 public:
  struct Config {
    std::string address = "127.0.0.1";
    uint16_t port = 9180;
    std::string receiptDir;  // where receipt-NNNN.* are
  };
  // The bounds on what a client may ask of it.
  static constexpr size_t kMaxBody = 16 * 1024;
  static constexpr size_t kWorkers = 8;
  static constexpr size_t kQueued = 32;  // connections waiting for a worker; beyond them, 503 at once
  static constexpr int kMaxStreams = 4;  // event streams at once (each holds a worker)
  static constexpr size_t kKeptReceipts = 10000;

  WebServer(PrinterState& state, Faults& faults, Config config, std::function<void(const std::string&)> log);
  ~WebServer();
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  // Binds and starts serving; false with the reason when the address cannot be had (a port taken).
  bool start(std::string& error);
  void stop();
  // "http://ADDR:PORT/"
  std::string url() const;
  bool loopback() const;

  // From the receipt writer, once the files are there.
  void receiptWritten(const ReceiptEntry& r);
  // Receipts the folder removed (--max-receipts, --max-disk): they leave the list too.
  void receiptsRemoved(const std::vector<int>& numbers);
  // A drawer pulse or a beep ("drawer" / "beep").
  void notice(const std::string& endpoint, const std::string& kind, const std::string& text);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tavrosim
