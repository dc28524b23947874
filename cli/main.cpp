// SPDX-License-Identifier: MIT
// tavropos: drives a receipt printer from the command line through the library's printer handles. main reads the
// command line, looks the command up in the table of commands and runs it; whatever the outcome, --json prints
// one object. Exit codes: 0 done, 1 printer not ready, 2 usage or a refused argument, 3 no connection, 4 no
// confirmation.
#include <TavroPos.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "help.h"
#include "options.h"
#include "report.h"

#if defined(_WIN32)
#include <windows.h>
// clang-format off
#include <shellapi.h>
// clang-format on
#endif

namespace {

using namespace tavropos::cli;

std::vector<std::string> arguments(int argc, char** argv) {
  std::vector<std::string> args;
#if defined(_WIN32)
  // The command line in UTF-8, whatever the console's code page.
  int n = 0;
  if (LPWSTR* w = CommandLineToArgvW(GetCommandLineW(), &n)) {
    for (int i = 1; i < n; ++i) {
      const int len = WideCharToMultiByte(CP_UTF8, 0, w[i], -1, nullptr, 0, nullptr, nullptr);
      std::string s(len > 0 ? static_cast<size_t>(len - 1) : 0, '\0');
      if (len > 1) WideCharToMultiByte(CP_UTF8, 0, w[i], -1, s.data(), len, nullptr, nullptr);
      args.push_back(s);
    }
    LocalFree(w);
    return args;
  }
#endif
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return args;
}

std::optional<std::string> variable(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::optional<std::string>(v) : std::nullopt;
}

// The fields every object starts with, as far as the command line said them.
void commonFields(const Options& o, Report& report) {
  Report::Json& j = report.fields();
  j["command"] = o.command ? Report::Json(o.command->name) : o.commandWord ? Report::Json(*o.commandWord) : nullptr;
  j["target"] = o.target ? Report::Json(*o.target) : nullptr;
  j["model"] = o.model ? Report::Json(*o.model) : nullptr;
}

// The command's own options, or the commands, as a list.
void helpFields(const Command* command, Report::Json& j) {
  if (!command) {
    j["commands"] = Report::Json::array();
    for (const auto& c : commands()) j["commands"].push_back(c.name);
    return;
  }
  j["options"] = Report::Json::array();
  for (const auto name : ownOptions(*command)) j["options"].push_back(name);
}

int run(const Options& o, Report& report) {
  if (o.version) {
    const std::string text = std::string("tavropos ") + TAVROPOS_VERSION_TEXT + " (library " + _Le_VersaoDLL() + ")";
    report.fields()["version"] = text;
    if (!o.json) std::cout << text << "\n";
    return report.finish(kDone, {});
  }
  if (o.help) {
    const std::string text = o.command ? commandHelp(*o.command) : usage();
    report.fields()["help"] = text;
    helpFields(o.command, report.fields());
    if (!o.json) std::cout << text;
    return report.finish(kDone, {});
  }
  return o.command->run(o, report);
}

}  // namespace

int main(int argc, char** argv) {
  const auto args = arguments(argc, argv);
  // A command that reads its own command line gets it whole; its --help is the table's.
  if (const auto own = args.empty() ? nullptr : ownCommandLine(args[0]))
    if (std::find(args.begin(), args.end(), "--help") == args.end()) return own(argc - 1, argv + 1);
  Options o;
  for (const auto& a : args)
    if (a == "--json") o.json = true;
  Report report;
  try {
    parse(args, {variable("TAVROPOS_PRINTER"), variable("TAVROPOS_PRINTER_MODEL")}, o);
    commonFields(o, report);
    run(o, report);
  } catch (const UsageError& e) {
    commonFields(o, report);
    report.fail(kUsage, e.message, {e.code, e.message});
    std::cerr << "try 'tavropos " << (o.command ? std::string(o.command->name) + " " : "") << "--help'\n";
  } catch (const std::exception& e) {
    // The system refused this program something (memory, a file): the run still ends with its object.
    commonFields(o, report);
    report.fail(kNoConnection, std::string("cannot go on: ") + e.what(), lastReason());
  }
  if (o.json) report.print(std::cout);
  return report.exitCode();
}
