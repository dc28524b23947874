/* SPDX-License-Identifier: MIT */
// The stand-in TavroPos library's own interface, next to the 28 export names it shares with the real library:
// the calls it recorded and the results it is told to give. Tests reach it through dlsym on the library the
// panel has loaded, so the panel's binding path stays the one under test.
#pragma once

#include <stdint.h>

extern "C" {
// Forgets every recorded call and every result set.
void StandIn_reset(void);
// From now on `exportName` returns `result`. Without it every export returns 1 (_strlen1: the text's length).
void StandIn_setResult(const char* exportName, int32_t result);

int32_t StandIn_callCount(void);
const char* StandIn_callName(int32_t call);
int32_t StandIn_argCount(int32_t call);
// 1 for a text argument (bytes as they were at the call, before any in-place split), 0 for a number.
int32_t StandIn_argIsText(int32_t call, int32_t arg);
int32_t StandIn_argNumber(int32_t call, int32_t arg);
const char* StandIn_argText(int32_t call, int32_t arg, int32_t* length);
}
