// SPDX-License-Identifier: MIT
#include "help.h"

#include "commands.h"

namespace tavropos::cli {

namespace {

// Builds the help texts as strings and prints nothing; main writes them out or puts them in the
// JSON object. The list of commands and the page of one command share the usage line and take the
// rest from the command table, so a new row needs no change here. The common options are fixed
// text, with defaults such as 10000 written in, and have to be kept in step with the parser by
// hand.
const char kCommonHelp[] =
    "Common options:\n"
    "  --model N       printer family code (default $TAVROPOS_PRINTER_MODEL, else 1): 0, 1 and 3 read\n"
    "                  status with DLE EOT, 2 with ESC v; 3 runs a serial line at 9600 bit/s, others 115200\n"
    "  --confirm       after the job, wait until the printer says it printed it (its job ID came back;\n"
    "                  model 2: processed, not proven printed); exit 1 when it says it is not ready\n"
    "                  (paper out mid-job), 4 when no word comes in time\n"
    "  --timeout MS    how long --confirm waits (10000)\n"
    "  --json          print one JSON object: state fields, reason code and words\n"
    "  --help          this help\n"
    "TARGET is a.b.c.d[:port] (TCP, port 9100 by default), a device path (/dev/ttyUSB0, /dev/usb/lp0,\n"
    "COM3), file:PATH for a capture file (frames appended to it), or tcp:/serial: with either; default\n"
    "$TAVROPOS_PRINTER. Host names are not looked up.\n"
    "Exit codes: 0 done, 1 printer not ready, 2 usage or refused argument, 3 no connection,\n"
    "4 confirmation missing.\n";

// args must be an empty string, not null, for a command without arguments, since its first
// character is read.
std::string usageLine(const Command& c) { return std::string(c.name) + " TARGET" + (c.args[0] ? " " : "") + c.args; }

}  // namespace

std::string usage() {
  std::string out = "usage: tavropos COMMAND [TARGET] [ARGUMENTS] [OPTIONS]\n\nCommands:\n";
  for (const auto& c : commands()) {
    std::string line = "  " + usageLine(c);
    // Only short lines are padded: resize would cut a longer one to 32 characters.
    if (line.size() < 32) line.resize(32, ' ');
    out += line + " " + c.summary + "\n";
  }
  return out + "\n" + kCommonHelp + "\n'tavropos COMMAND --help' tells more about each; man tavropos tells all.\n";
}

std::string commandHelp(const Command& c) {
  return "usage: tavropos " + usageLine(c) + (c.options[0] ? " [OPTIONS]" : "") + "\n\n" + c.help + "\n" + kCommonHelp;
}

}  // namespace tavropos::cli
