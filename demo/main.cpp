// SPDX-License-Identifier: MIT
// TavroPosExemplo: the test panel of the TavroPos library.
#include <QApplication>

#include "MainWindow.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QCoreApplication::setApplicationName(QString::fromLatin1(tavropos::demo::kApplicationTitle));
  tavropos::demo::MainWindow window;
  window.show();
  return QApplication::exec();
}
