/* SPDX-License-Identifier: MIT */
// The control API and the live receipt page, on loopback: the printer's state read and changed while it
// runs, the receipts of this run and their files, faults staged on cue, and a stream of what happens
// (receipt written, state changed, drawer pulse, beep, a job refused). Served by the shared bounded HTTP
// server (http/) on its one thread: a handler only reads or sets the shared state (atomic flags, the faults'
// table, the lists here under their lock), so it never waits for a print thread.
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
  bool raw = false;         // receipt-NNNN.bin is there too
  bool unfinished = false;  // printing stopped inside it (paper out, cover open, power off)
};

// Back to the start for the next test: no faults (timed ones included), paper in, cover and drawer closed,
// online.
void resetPrinter(PrinterState& state, Faults& faults);

class WebServer {
 public:
  struct Config {
    std::string address = "127.0.0.1";
    uint16_t port = 9180;
    std::string receiptDir;  // where receipt-NNNN.* are
  };
  // The bounds on what a client may ask of it (beyond the HTTP server's own).
  static constexpr size_t kMaxBody = 16 * 1024;
  static constexpr size_t kKeptReceipts = 10000;
  static constexpr size_t kKeptNotices = 50;     // drawer pulses, beeps and refused jobs a new page is shown
  static constexpr uint32_t kMaxWaitMs = 60000;  // the longest long poll of GET /api/receipts
  static constexpr size_t kMaxSessionName = 64;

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
  // A drawer pulse, a beep or a job the printer refused while not ready ("drawer" / "beep" / "refused").
  void notice(const std::string& endpoint, const std::string& kind, const std::string& text);
  // POST /api/reset: resetPrinter and the list of receipts forgotten.
  void reset();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tavrosim
