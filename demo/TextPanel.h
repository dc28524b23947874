/* SPDX-License-Identifier: MIT */
// The text frame: prints the typed line in the library's five text styles and shows its length in bytes.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "LibraryBinding.h"
#include "Messages.h"

class QComboBox;
class QLineEdit;

namespace tavropos::demo {

struct TextControls {
  QLineEdit* txbImpTexto;
  QComboBox* cbFonte;
  QComboBox* cbPosTexto;
  QComboBox* cbEspLinha;
  QComboBox* cbNegrito;
  QComboBox* cbTxFormatado;
  QLineEdit* txbAvancoLinha;
};

// The line-feed count typed into txbAvancoLinha: a whole number from -32768 to 32767, blanks around it allowed.
std::optional<int16_t> lineFeedCount(const QString& text);

class TextPanel {
 public:
  TextPanel(TextControls controls, PrinterLibrary& library, MessageSink messages);

  void imprimeTexto();    // btImprimeTexto
  void textoLF();         // btTextoLF
  void textoInvertido();  // btTextoInvertido
  void imprime180();      // btImp180
  void txFormatado();     // btTxFormatado
  void strLen();          // Command22

 private:
  QString line() const;
  int32_t font() const;
  int32_t bold() const;
  int32_t alignment() const;
  int32_t lineSpacing() const;
  int32_t printMode() const;

  TextControls c_;
  PrinterLibrary& library_;
  MessageSink messages_;
};

}  // namespace tavropos::demo
