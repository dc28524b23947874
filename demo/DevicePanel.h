/* SPDX-License-Identifier: MIT */
// The "Outros Comandos" frame: cut, drawer pulse, printer and drawer status, self-test, stored logo and raw
// command bytes.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "LibraryBinding.h"
#include "Messages.h"

class QComboBox;
class QLineEdit;

namespace tavropos::demo {

struct DeviceControls {
  QComboBox* cbNLogo;
  QComboBox* cbPosicao;
  QComboBox* cbTam;
  QLineEdit* txbComandoTx;
};

// The operator's message for a printer status code; none for a code outside the table.
std::optional<QString> printerStatusMessage(int16_t status);
// The operator's message for a drawer status result.
QString drawerStatusMessage(int16_t status);

class DevicePanel {
 public:
  DevicePanel(DeviceControls controls, PrinterLibrary& library, MessageSink messages);

  void acionaGuilhotina();  // Command3
  void abreGaveta();        // Command4
  void leStatus();          // Command5
  void leStatusGaveta();    // Command6
  void autoteste();         // Command15
  void imprimeLogo();       // Command13
  void comandoTx();         // Command17

 private:
  DeviceControls c_;
  PrinterLibrary& library_;
  MessageSink messages_;
};

}  // namespace tavropos::demo
