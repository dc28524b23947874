/* SPDX-License-Identifier: MIT */
// The panel's one way of telling the operator something: a modal box with OK as its only button, titled with
// the application title, with an information icon, an error icon or none. Every handler reports through a
// MessageSink, so a test can take the messages instead of a person.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace tavropos::demo {

inline constexpr char kApplicationTitle[] = "Project1";

enum class MessageIcon { None, Information, Error };

using MessageSink = std::function<void(MessageIcon icon, const QString& text)>;

// The operator's sink: a QMessageBox over `parent`, shown until OK is pressed.
MessageSink modalMessageBox(QWidget* parent);

}  // namespace tavropos::demo
