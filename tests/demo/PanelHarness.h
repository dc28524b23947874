/* SPDX-License-Identifier: MIT */
// What the panel's in-process tests share: the window under test with its messages taken instead of shown, and
// the calls the stand-in library recorded, reached through the library the panel itself loaded.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "MainWindow.h"
#include "Messages.h"

namespace tavropos::demo::test {

using Arg = std::variant<int32_t, std::string>;  // a number, or a text's bytes as the library received them

struct Call {
  std::string name;
  std::vector<Arg> args;
  bool operator==(const Call&) const = default;
};

struct Shown {
  MessageIcon icon;
  QString text;
  bool operator==(const Shown&) const = default;
};

QString describe(const std::vector<Call>& calls);
QString describe(const std::vector<Shown>& messages);

// The stand-in library's recording, loaded by the same file name the panel's binding uses.
class StandIn {
 public:
  static void reset();
  static void setResult(const char* exportName, int32_t result);
  static std::vector<Call> calls();
};

// A fresh window whose message boxes are recorded, with the stand-in's recording cleared.
class Panel {
 public:
  enum class StandInState { Cleared, Untouched };
  // The window finds the ports `ports` names: by default none, so the port list holds its fixed entries
  // whatever devices the machine running the tests has.
  explicit Panel(StandInState standIn = StandInState::Cleared, const PortSearch& ports = {});
  ~Panel();

  MainWindow& window() { return *window_; }
  template <typename T>
  T* control(const char* name) {
    T* found = window_->findChild<T*>(QString::fromLatin1(name));
    if (found == nullptr) qFatal("no control %s of the expected kind", name);
    return found;
  }
  // Types into a list's text field or sets a text box's text.
  void type(const char* control, const QString& text);
  // Types `text` key by key into a list, as an operator does, replacing what it showed.
  void typeKeys(const char* list, const QString& text);
  void press(const char* button);

  std::vector<Shown> messages;

 private:
  std::unique_ptr<MainWindow> window_;
};

}  // namespace tavropos::demo::test
