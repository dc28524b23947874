// SPDX-License-Identifier: MIT
#include "Messages.h"

#include <QMessageBox>
#include <QPointer>

namespace tavropos::demo {
namespace {

// Turns each message into a modal box with a matching icon, run until the operator dismisses it.
QMessageBox::Icon boxIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information:
      return QMessageBox::Information;
    case MessageIcon::Error:
      return QMessageBox::Critical;
    case MessageIcon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

MessageSink modalMessageBox(QWidget* parent) {
  // QPointer turns null when the parent is destroyed, so a later message opens a box without an
  // owner.
  return [owner = QPointer<QWidget>(parent)](MessageIcon icon, const QString& text) {
    QMessageBox box(boxIcon(icon), QString::fromLatin1(kApplicationTitle), text, QMessageBox::Ok, owner.data());
    box.exec();
  };
}

}  // namespace tavropos::demo
