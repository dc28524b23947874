/* SPDX-License-Identifier: MIT */
// `tavropos serve`: the service in the foreground until SIGTERM or SIGINT, or the approval of a pairing code.
#pragma once

namespace tavroserve {

// argv as main's (argv[0] the command's name): `--config FILE` [`--approve CODE`]. 0 when it ran and stopped
// on a signal or approved the code; 2 for a refused command line or configuration; 1 when it could not serve.
int runServe(int argc, char** argv);

}  // namespace tavroserve
