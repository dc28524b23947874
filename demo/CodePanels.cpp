// SPDX-License-Identifier: MIT
#include "CodePanels.h"

#include <QComboBox>
#include <QLineEdit>

#include "ListCodes.h"

namespace tavropos::demo {

// Both QR buttons send the same five arguments from the same controls.
struct CodePanels::QrArguments {
  QString data;
  int32_t alignment;
  int32_t model;
  int32_t size;
  int32_t level;
};

// The controls are copied as a struct of pointers and the library is held by reference, so the
// widgets and the library must outlive this panel.
CodePanels::CodePanels(CodeControls controls, PrinterLibrary& library) : c_(controls), library_(library) {}

void CodePanels::imprimeCodigoBarras() {
  // Only typed data is trimmed. List texts go to listCode exactly as shown, so "CODE39 " with a
  // trailing space would match nothing and give 0.
  const QString data = trimSpaces(c_.txbCodigo->text());
  const int32_t alignment = listCode(codes::kAlignments, c_.cbPosCodBarras->currentText());
  // "EAN-13" gives 2 and "CODE128" gives 8. Text outside the table gives 0, which is also the code
  // of "UPC-A".
  const int32_t symbology = listCode(codes::kSymbologies, c_.cbModCod->currentText());
  const int32_t height = listCode(codes::kBarHeights, c_.cbAltCod->currentText());
  const int32_t width = listCode(codes::kBarWidths, c_.cblargCod->currentText());
  const int32_t digits = listCode(codes::kHumanReadable, c_.cbLehumana->currentText());
  // The data goes last here, after five integers of one type, so the compiler cannot notice two of
  // them swapped. The result is not used.
  library_.ImprimeCodigoBarras(alignment, symbology, height, width, digits, data);
}

void CodePanels::imprimeCode128C() {
  // Always centred, bar height code 1; the digit pairs go as typed, the library splits them.
  library_.ImprimeCode128C(trimSpaces(c_.txbCod128C->text()), 1, 1);
}

// Reads the controls anew on each call, so both QR handlers send what is shown at that moment.
CodePanels::QrArguments CodePanels::qrArguments() const {
  // The values fill the struct by position, so they must stay in the order of its fields: data,
  // alignment, model, size, level.
  return {trimSpaces(c_.txbQRCode->text()), listCode(codes::kAlignments, c_.cbPosQR->currentText()),
          listCode(codes::kQrModels, c_.cbModQR->currentText()), listCode(codes::kQrSizes, c_.cbTamQR->currentText()),
          listCode(codes::kQrLevels, c_.cbNCQR->currentText())};
}

void CodePanels::imprimeQrM1() {
  const QrArguments qr = qrArguments();
  library_.ImprimeQRCODE_M1(qr.alignment, qr.model, qr.size, qr.level, qr.data);
}

void CodePanels::imprimeQrM2() {
  const QrArguments qr = qrArguments();
  library_.ImprimeQRCODE_M2(qr.alignment, qr.model, qr.size, qr.level, qr.data);
}

void CodePanels::imprimePdf417() {
  const QString data = trimSpaces(c_.txbPDF->text());
  const int32_t alignment = listCode(codes::kAlignments, c_.cbPosPDF->currentText());
  // Columns run from 1 to 30: "12" gives 12, while "31" and "07" give 0.
  const int32_t columns = listCode(codes::kPdfColumns, c_.cbNCarLinha->currentText());
  const int32_t ratio = listCode(codes::kPdfRatios, c_.cbXYPDF->currentText());
  const int32_t level = listCode(codes::kPdfLevels, c_.cbNCPDF->currentText());
  library_.ImprimePDF417_M2(alignment, columns, ratio, level, data);
}

void CodePanels::imprimeDataMatrix() {
  const QString data = trimSpaces(c_.txbDMX->text());
  const int32_t alignment = listCode(codes::kAlignments, c_.cbPosDMX->currentText());
  const int32_t height = listCode(codes::kDmxHeights, c_.cbAltDMX->currentText());
  const int32_t width = listCode(codes::kDmxWidths, c_.cbLargDMX->currentText());
  // Sizes start at 1, so a 0 here means the text named no entry; for height and width 0 is an
  // entry of its own.
  const int32_t size = listCode(codes::kDmxSizes, c_.cbTamDMX->currentText());
  library_.ImprimeDataMatrix_M2(alignment, height, width, size, data);
}

}  // namespace tavropos::demo
