// SPDX-License-Identifier: MIT
// The commands of tavropos, one row each: name, handler, arguments, own options, summary and help. main looks a
// command up here by its name; the help, the manual page and the bash completion follow these rows.
#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace tavropos::cli {

struct Options;
class Report;

struct Command {
  const char* name;
  int (*run)(const Options&, Report&);  // the exit code
  const char* args;                     // positional arguments after TARGET, as shown in the usage line
  int required;                         // positional arguments after TARGET that must be given
  int optional;                         // further positional arguments that may be given
  const char* options;                  // the command's own options, space-separated (the common ones always go)
  const char* summary;
  const char* help;
};

std::span<const Command> commands();

// A command that reads its own command line (`tavropos serve`, in the builds that have the service): main hands
// it argv from the command's name on, before any other parsing. nullptr for the others; their rows' `run`.
using OwnCommandLine = int (*)(int argc, char** argv);
OwnCommandLine ownCommandLine(std::string_view name);
const Command* findCommand(std::string_view name);

// The command's own options, and whether `option` is one of them.
std::vector<std::string_view> ownOptions(const Command& command);
bool takesOption(const Command& command, std::string_view option);

}  // namespace tavropos::cli
