// SPDX-License-Identifier: MIT
#include "ReceiptBytes.h"

namespace tavropos::demo::test {

QByteArray sampleReceiptWire() { return QByteArray::fromStdString(samplereceipt::wire()); }

}  // namespace tavropos::demo::test
