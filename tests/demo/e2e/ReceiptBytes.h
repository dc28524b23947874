/* SPDX-License-Identifier: MIT */
// What the real library puts on the wire for the panel's sample receipt, frame by frame, as the printer's
// command set has it: three text frames around the access key, its CODE128 subset C symbol, the QR code and
// the cut.
#pragma once

#include <QByteArray>
#include <string>

#include "sample_receipt.h"

namespace tavropos::demo::test {

inline const std::string& kAccessKey = samplereceipt::kKey;
inline const std::string& kConsultationAddress = samplereceipt::kQr;

// The seven frames of "Exemplo Cupom" with the window's starting texts, concatenated.
QByteArray sampleReceiptWire();

}  // namespace tavropos::demo::test
