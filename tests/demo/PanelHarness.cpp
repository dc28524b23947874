// SPDX-License-Identifier: MIT
#include "PanelHarness.h"

#include <dlfcn.h>

#include "LibraryBinding.h"
#include "standin/StandInControl.h"

namespace tavropos::demo::test {
namespace {

// Drives the panel's window in-process and turns what it did into values and text a test can
// compare. Panel puts input into the window's widgets, and the window's messages come back through
// a callback. StandIn resolves the library's control functions by symbol name and rebuilds its
// recording as Call values. The library is opened once, on first use, and its handle is kept for
// the life of the process. A missing library, symbol or widget ends the run through qFatal, so
// callers get no null to check.
void* standInLibrary() {
  static void* library = [] {
    void* handle = dlopen(kLibraryFileName, RTLD_NOW);
    if (handle == nullptr) qFatal("stand-in library not found: %s", dlerror());
    return handle;
  }();
  return library;
}

template <typename Function>
Function* control(const char* name) {
  void* address = dlsym(standInLibrary(), name);
  if (address == nullptr) qFatal("%s is not a stand-in library", kLibraryFileName);
  return reinterpret_cast<Function*>(address);
}

QString describe(const Arg& arg) {
  if (const auto* number = std::get_if<int32_t>(&arg)) return QString::number(*number);
  QString text = QStringLiteral("\"");
  // Bytes are read unsigned so that those from 0x80 up are escaped as two digits. The bytes 1B 40
  // give "\x1b@", and a backslash becomes \x5c, so it can't be mistaken for an escape.
  for (unsigned char c : std::get<std::string>(arg))
    text += c >= 0x20 && c < 0x7F && c != '\\' ? QString(QChar(c))
                                               : QStringLiteral("\\x%1").arg(uint(c), 2, 16, QChar(u'0'));
  return text + u'"';
}

}  // namespace

QString describe(const std::vector<Call>& calls) {
  QStringList lines;
  for (const Call& call : calls) {
    QStringList args;
    for (const Arg& arg : call.args) args << describe(arg);
    lines << QString::fromStdString(call.name) + u'(' + args.join(QStringLiteral(", ")) + u')';
  }
  return lines.isEmpty() ? QStringLiteral("(no call)") : lines.join(u'\n');
}

QString describe(const std::vector<Shown>& messages) {
  QStringList lines;
  for (const Shown& m : messages) {
    const char* icon = m.icon == MessageIcon::Information ? "information"
                       : m.icon == MessageIcon::Error     ? "error"
                                                          : "no icon";
    lines << QStringLiteral("[%1] %2").arg(QLatin1String(icon), m.text);
  }
  return lines.isEmpty() ? QStringLiteral("(no message)") : lines.join(u'\n');
}

void StandIn::reset() { control<void()>("StandIn_reset")(); }
void StandIn::setResult(const char* exportName, int32_t result) {
  control<void(const char*, int32_t)>("StandIn_setResult")(exportName, result);
}

// Walks the recording by call index, then argument index, copying each name and text into the
// result.
std::vector<Call> StandIn::calls() {
  const auto count = control<int32_t()>("StandIn_callCount");
  const auto name = control<const char*(int32_t)>("StandIn_callName");
  const auto argCount = control<int32_t(int32_t)>("StandIn_argCount");
  const auto isText = control<int32_t(int32_t, int32_t)>("StandIn_argIsText");
  const auto number = control<int32_t(int32_t, int32_t)>("StandIn_argNumber");
  const auto text = control<const char*(int32_t, int32_t, int32_t*)>("StandIn_argText");
  std::vector<Call> calls;
  for (int32_t i = 0; i < count(); ++i) {
    Call call{name(i), {}};
    for (int32_t a = 0; a < argCount(i); ++a) {
      if (isText(i, a)) {
        // The length comes back separately, so a text holding zero bytes is kept whole.
        int32_t length = 0;
        const char* bytes = text(i, a, &length);
        call.args.emplace_back(std::string(bytes, size_t(length)));
      } else {
        call.args.emplace_back(number(i, a));
      }
    }
    calls.push_back(std::move(call));
  }
  return calls;
}

// The callback captures this and fills messages, which is declared before window_ and so outlives
// the window.
Panel::Panel(StandInState standIn, const PortSearch& ports)
    : window_(std::make_unique<MainWindow>(
          [this](MessageIcon icon, const QString& text) {
            messages.push_back({icon, text});
          },
          kLibraryFileName, ports)) {
  window_->show();
  // Resetting after show() also drops calls made while the window was built and shown; Untouched
  // keeps them.
  if (standIn == StandInState::Cleared) StandIn::reset();
}

Panel::~Panel() = default;

void Panel::type(const char* name, const QString& text) {
  QWidget* widget = window_->findChild<QWidget*>(QString::fromLatin1(name));
  // A null widget fails both casts and ends in qFatal, like one of another kind.
  if (auto* list = qobject_cast<QComboBox*>(widget)) {
    list->setEditText(text);
  } else if (auto* box = qobject_cast<QLineEdit*>(widget)) {
    box->setText(text);
  } else {
    qFatal("no list or text box %s", name);
  }
}

void Panel::typeKeys(const char* name, const QString& text) {
  // Keyboard focus moves, as on a desktop, only within the active window.
  if (!window_->isActiveWindow()) {
    window_->activateWindow();
    if (!QTest::qWaitForWindowActive(window_.get())) qFatal("the window never became active");
  }
  // The list must be editable, since lineEdit() is null otherwise.
  auto* list = control<QComboBox>(name);
  list->setFocus(Qt::OtherFocusReason);
  if (!list->hasFocus()) qFatal("%s takes no keyboard focus", name);
  list->lineEdit()->selectAll();
  // Backspace deletes the selection, so an empty text still clears the field.
  QTest::keyClick(list->lineEdit(), Qt::Key_Backspace);
  QTest::keyClicks(list->lineEdit(), text);
}

// The click passes through the button's own event handling, so a disabled button does not react.
void Panel::press(const char* button) { QTest::mouseClick(control<QPushButton>(button), Qt::LeftButton); }

}  // namespace tavropos::demo::test
