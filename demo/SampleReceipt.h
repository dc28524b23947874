/* SPDX-License-Identifier: MIT */
// The sample consumer receipt (the auxiliary document of an NFC-e in the test environment), laid out for the
// 64 columns of font B: three text blocks, the access key, its CODE128 subset C symbol, the QR code of the
// consultation address and the cut. Only the symbol data come from the window.
#pragma once

#include <QString>

#include "LibraryBinding.h"

class QLineEdit;

namespace tavropos::demo {

inline constexpr int kReceiptColumns = 64;
inline constexpr char kConsultationHost[] = "www.sefaz.rs.gov.br";
inline constexpr char kAccessKeyInGroups[] = "4316 0736 5129 4700 0158 6503 0000 0223 3510 0022 3359";

// Each block: its lines, every one (the last included) followed by one LF.
QString receiptBlock1();
QString receiptBlock2();
QString receiptBlock3();

struct ReceiptControls {
  QLineEdit* txbCod128C;
  QLineEdit* txbQRCode;
};

class SampleReceipt {
 public:
  SampleReceipt(ReceiptControls controls, PrinterLibrary& library);

  void print();  // btExCupom

 private:
  ReceiptControls c_;
  PrinterLibrary& library_;
};

}  // namespace tavropos::demo
