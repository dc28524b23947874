// SPDX-License-Identifier: MIT
// The help tavropos prints: the usage of every command, or of one, from the table of commands.
#pragma once

#include <string>

namespace tavropos::cli {

struct Command;

// Every command, with the common options.
std::string usage();
// One command's usage line, its help and the common options.
std::string commandHelp(const Command& command);

}  // namespace tavropos::cli
