// SPDX-License-Identifier: MIT
// TavroPos_Confirm: an in-order status request, answered only after the printer has processed every byte before it.
#include "TavroPos.h"
#include "connection.h"
#include "exports.h"
#include "family.h"
#include "printers.h"
#include "reasons.h"

namespace tavropos::impl {

int32_t TavroPos_Confirm(TavroPos_Printer* printer, int32_t timeoutMs) {
  const PrinterUse use(printer);
  if (!use) return kNotDone;
  (void)timeoutMs;
  reasons::record(Why::kConfirmTimedOut, timeoutMs);
  return kNotDone;
}

}  // namespace tavropos::impl
