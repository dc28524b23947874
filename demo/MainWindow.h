/* SPDX-License-Identifier: MIT */
// The panel's one window, Form1: the controls of MainWindow.ui, the start-up that fills every list and picks
// its default entry, and the wiring of each button to its handler.
#pragma once

#include <QWidget>
#include <memory>
#include <string_view>

#include "DevicePorts.h"
#include "LibraryBinding.h"
#include "Messages.h"

namespace Ui {
class Form1;
}

namespace tavropos::demo {

class CodePanels;
class ConnectionPanel;
class DevicePanel;
class SampleReceipt;
class TextPanel;

// The caption: the library file the panel binds, the word size of its build and the build platform.
// "Exemplo - TavroPos.dll - 32 bits - ..." for the 32-bit Windows build.
QString windowCaption(std::string_view libraryFile, int bits, std::string_view platform);
// The caption of this build.
QString windowCaption();

class MainWindow : public QWidget {
  Q_OBJECT

 public:
  // Messages go to `messages`, or to modal boxes over this window when it is empty; the library is
  // looked up as `libraryFileName`; the ports present are looked for as `ports` says.
  explicit MainWindow(MessageSink messages = {}, std::string libraryFileName = kLibraryFileName,
                      const PortSearch& ports = PortSearch::system());
  ~MainWindow() override;

 private:
  void fitFontToLayout();
  void fillLists(const PortSearch& ports);
  void matchListsCaseSensitively();
  void showTextsFromTheStart();
  void limitTexts();
  void connectButtons();

  std::unique_ptr<Ui::Form1> ui_;
  MessageSink messages_;
  LibraryBinding binding_;
  PrinterLibrary library_;
  std::unique_ptr<ConnectionPanel> connection_;
  std::unique_ptr<TextPanel> text_;
  std::unique_ptr<DevicePanel> device_;
  std::unique_ptr<CodePanels> codes_;
  std::unique_ptr<SampleReceipt> receipt_;
};

}  // namespace tavropos::demo
