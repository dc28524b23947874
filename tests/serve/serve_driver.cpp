// SPDX-License-Identifier: MIT
// `tavropos serve` for the tests, before the command line has its row: the same entry, argv as it is.
#include "Run.h"

int main(int argc, char** argv) { return tavroserve::runServe(argc, argv); }
