/* SPDX-License-Identifier: MIT */
// The serial and printer-class devices present when the window opens, put in front of the port list so the
// operator picks a port instead of typing its path.
#pragma once

#include <QString>
#include <QStringList>

namespace tavropos::demo {

// Where the window looks for ports.
struct PortSearch {
  QString deviceFolder;        // searched for ttyUSB*, ttyACM* and usb/lp*; empty: nothing is searched
  QString virtualPrinterLink;  // the virtual printer's serial link; empty: none

  // The system's devices under /dev, and the virtual printer's link: the one TAVROPOS_SIM_SERIAL names (scripts/run
  // sets it), else $XDG_RUNTIME_DIR/ttyTavroPos, where the virtual printer started from the desktop menu links it.
  static PortSearch system();
};

// The ports present now: the virtual printer's link when it leads to something, then the USB serial adapters
// (ttyUSBn), the USB modems and CDC adapters (ttyACMn) and the USB printer-class devices (usb/lpn), each kind
// in the order of its number.
QStringList presentPorts(const PortSearch& search);

// The port list's entries: the present ports, then the fixed entries that are not among them.
QStringList portEntries(const QStringList& present, const QStringList& fixed);

}  // namespace tavropos::demo
