// SPDX-License-Identifier: MIT
// `tavropos serve` for the tests of a build without the command line: the same entry, called as
// `serve_driver serve --config FILE`.
#include <string_view>

#include "Run.h"

int main(int argc, char** argv) {
  if (argc < 2 || std::string_view(argv[1]) != "serve") return 2;
  return tavroserve::runServe(argc - 1, argv + 1);
}
