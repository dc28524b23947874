/* SPDX-License-Identifier: MIT */
// `tavropos serve` as a process of its own (the command line, or the test driver where there is none): its output,
// and its end.
#pragma once

#include <string>
#include <vector>

#include "support/ChildProcess.h"

namespace tavrotest {

class ServeProcess : public ChildProcess {
 public:
  explicit ServeProcess(std::vector<std::string> args) : ChildProcess(withProgram(std::move(args))) {}

 private:
  static std::vector<std::string> withProgram(std::vector<std::string> args) {
    args.insert(args.begin(), {TAVROPOS_SERVE_DRIVER, "serve"});
    return args;
  }
};

}  // namespace tavrotest
