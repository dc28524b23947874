// SPDX-License-Identifier: MIT
// Drives the real TavroPosExemplo program from inside, for the tests that must run it as its own process:
// preloaded into it, this waits for the window, reports it, presses the button named by
// TAVROPOS_DRIVER_PRESS, and answers every message box, reporting its title, icon and text on stdout.
// The program itself reads no environment; only this test aid does.
#include <dlfcn.h>

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

namespace {

const char* iconName(QMessageBox::Icon icon) {
  switch (icon) {
    case QMessageBox::Information:
      return "information";
    case QMessageBox::Critical:
      return "error";
    case QMessageBox::NoIcon:
      return "none";
    default:
      return "other";
  }
}

void report(const QString& line) {
  std::fputs(qPrintable(line + u'\n'), stdout);
  std::fflush(stdout);
}

QWidget* panelWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("Form1") && w->isVisible()) return w;
  return nullptr;
}

void answerBoxes() {
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (box == nullptr) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if ((box = qobject_cast<QMessageBox*>(w)) != nullptr && box->isVisible()) break;
    if (box != nullptr && !box->isVisible()) box = nullptr;
  }
  if (box == nullptr) return;
  QStringList buttons;
  for (QAbstractButton* b : box->buttons()) buttons << b->text().remove(u'&');
  report(QStringLiteral("BOX|%1|%2|%3|%4")
             .arg(box->windowTitle(), QLatin1String(iconName(box->icon())), buttons.join(u','), box->text()));
  box->accept();
}

void start() {
  auto* poll = new QTimer(QCoreApplication::instance());
  poll->setInterval(20);
  QObject::connect(poll, &QTimer::timeout, [] {
    static bool pressed = false;
    answerBoxes();
    if (pressed) return;
    QWidget* window = panelWindow();
    if (window == nullptr) return;
    pressed = true;
    const bool loaded = dlopen("libTavroPos.so.1", RTLD_NOW | RTLD_NOLOAD) != nullptr;
    report(QStringLiteral("WINDOW|%1|lists=%2|loaded=%3")
               .arg(window->windowTitle())
               .arg(window->findChildren<QComboBox*>().size())
               .arg(loaded ? 1 : 0));
    const QString name = QString::fromLocal8Bit(qgetenv("TAVROPOS_DRIVER_PRESS"));
    auto* button = window->findChild<QPushButton*>(name);
    if (button == nullptr) {
      report(QStringLiteral("NO BUTTON|%1").arg(name));
      std::_Exit(99);
    }
    // Pressed from the event loop, not from this timer, so the boxes the press opens are answered meanwhile.
    QTimer::singleShot(0, button, [button] {
      button->click();
      report(QStringLiteral("RETURNED"));
      QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    });
  });
  poll->start();
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(start)
