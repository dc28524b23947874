/* SPDX-License-Identifier: MIT */
// The connection frame: opens and closes the serial port or the TCP link with the family code of the chosen
// printer model, and keeps the connection buttons, the inputs and the indicator in step with the connection.
#pragma once

#include <cstdint>

#include "LibraryBinding.h"
#include "Messages.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace tavropos::demo {

struct ConnectionControls {
  QComboBox* cbModImp;
  QComboBox* cbSerial;
  QLineEdit* txbIP;
  QPushButton* command1;  // AbrePortaSerial
  QPushButton* command2;  // FechaPortaSerial
  QPushButton* command7;  // AbreSocket
  QPushButton* command8;  // FechaSocket
  QPushButton* command9;  // the indicator
};

class ConnectionPanel {
 public:
  enum class State { NoConnection, SerialOpen, TcpOpen };

  ConnectionPanel(ConnectionControls controls, PrinterLibrary& library, MessageSink messages);

  void abrePortaSerial();   // Command1
  void fechaPortaSerial();  // Command2
  void abreSocket();        // Command7
  void fechaSocket();       // Command8

  // Start-up shows the panel with no connection.
  void show(State state);

 private:
  int32_t familyCode() const;
  QString portName() const;

  ConnectionControls c_;
  PrinterLibrary& library_;
  MessageSink messages_;
};

}  // namespace tavropos::demo
