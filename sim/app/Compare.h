/* SPDX-License-Identifier: MIT */
// `tavropos-sim compare EXPECTED ACTUAL`: receipts against golden ones. Transcripts are compared as
// text (a unified diff), pictures dot by dot (a diff picture beside the actual one).
#pragma once

namespace tavrosim {

// argv holds what follows "compare". Exit status: 0 all equal (or updated), 1 any differs, 2 error.
int runCompare(int argc, char** argv);

}  // namespace tavrosim
