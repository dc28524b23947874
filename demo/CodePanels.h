/* SPDX-License-Identifier: MIT */
// The symbol frames: linear barcode, CODE128 subset C, QR code (both command sets), PDF417 and DataMatrix.
#pragma once

#include "LibraryBinding.h"

class QComboBox;
class QLineEdit;

namespace tavropos::demo {

struct CodeControls {
  // " Código de Barras "
  QLineEdit* txbCodigo;
  QComboBox* cbPosCodBarras;
  QComboBox* cbModCod;
  QComboBox* cbAltCod;
  QComboBox* cblargCod;
  QComboBox* cbLehumana;
  // " Code128C-S@T "
  QLineEdit* txbCod128C;
  // " Comandos QRCode "
  QComboBox* cbPosQR;
  QComboBox* cbModQR;
  QComboBox* cbTamQR;
  QComboBox* cbNCQR;
  QLineEdit* txbQRCode;
  // "  Comando PDF417 - KR1  "
  QComboBox* cbPosPDF;
  QComboBox* cbNCarLinha;
  QComboBox* cbXYPDF;
  QComboBox* cbNCPDF;
  QLineEdit* txbPDF;
  // "  Comando DataMatrix - KR1 "
  QComboBox* cbPosDMX;
  QComboBox* cbAltDMX;
  QComboBox* cbLargDMX;
  QComboBox* cbTamDMX;
  QLineEdit* txbDMX;
};

class CodePanels {
 public:
  CodePanels(CodeControls controls, PrinterLibrary& library);

  void imprimeCodigoBarras();  // Command16
  void imprimeCode128C();      // Command10
  void imprimeQrM1();          // btImpQR_M1
  void imprimeQrM2();          // btImpQR_M2
  void imprimePdf417();        // btImpPDF
  void imprimeDataMatrix();    // btImpDMX

 private:
  struct QrArguments;
  QrArguments qrArguments() const;

  CodeControls c_;
  PrinterLibrary& library_;
};

}  // namespace tavropos::demo
