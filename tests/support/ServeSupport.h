/* SPDX-License-Identifier: MIT */
// What the service's tests share: a scratch folder for journals, documents made from lines of text, a virtual
// printer on a loopback address of the test's own, and waiting for a job's state.
#pragma once

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Document.h"
#include "Journal.h"
#include "support/SimProcess.h"

namespace tavrotest {

using namespace std::chrono_literals;

// A folder of its own, removed at the end.
class Scratch {
 public:
  Scratch() {
    char tmpl[] = "/tmp/tavropos-serve-test-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

 private:
  std::string dir_;
};

// A document of text lines, one operation each, ending with a cut.
inline tavroserve::Document receipt(const std::vector<std::string>& lines, int expires = 600) {
  tavroserve::Json ops = tavroserve::Json::array();
  for (const auto& l : lines) ops.push_back({{"text", l}});
  ops.push_back({{"cut", true}});
  tavroserve::Refusal why;
  auto doc = tavroserve::parseDocument(tavroserve::Json{{"operations", ops}, {"expires", expires}}.dump(), why);
  return doc ? *doc : tavroserve::Document{};
}

// The virtual printer, headless, TCP only, on ip:9100.
inline std::vector<std::string> simArgs(const std::string& ip, std::vector<std::string> extra = {}) {
  std::vector<std::string> a = {"--no-serial", "--no-web", "--listen", ip + ":9100"};
  a.insert(a.end(), extra.begin(), extra.end());
  return a;
}

// Waits until `done` holds (true) or `timeout` passes (false).
inline bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return done();
}

// A receipt's transcript without the printer's notes of the job IDs it reached: what is on the paper.
inline std::string paper(const std::string& transcript) {
  std::string out;
  for (size_t at = 0; at < transcript.size();) {
    size_t end = transcript.find('\n', at);
    end = end == std::string::npos ? transcript.size() : end + 1;
    if (transcript.compare(at, 13, "[process-id] ") != 0) out.append(transcript, at, end - at);
    at = end;
  }
  return out;
}

// The paper of a virtual printer's receipt.
template <class Sim>
std::string paperOf(Sim& sim, int receipt) {
  return paper(sim.transcript(receipt));
}

inline bool waitState(tavroserve::Journal& journal, int64_t id, tavroserve::State state,
                      std::chrono::milliseconds timeout = 10s) {
  return waitFor(
      [&] {
        const auto j = journal.job(id);
        return j && j->state == state;
      },
      timeout);
}

}  // namespace tavrotest
