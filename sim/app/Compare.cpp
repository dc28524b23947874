// SPDX-License-Identifier: MIT
#include "Compare.h"

namespace tavrosim {

int runCompare(int, char**) { return 2; }

}  // namespace tavrosim
