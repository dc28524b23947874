// SPDX-License-Identifier: MIT
#include "ConnectionPanel.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <array>
#include <utility>

#include "ListCodes.h"

namespace tavropos::demo {
namespace {

// What each state shows: the four connection buttons, the three inputs, the indicator's caption.
struct StateView {
  bool command1;
  bool command2;
  bool command7;
  bool command8;
  bool inputs;  // cbSerial, cbModImp, txbIP
  const char* indicator;
};

constexpr std::array<StateView, 3> kStateViews{{
    /* NoConnection */ {true, false, true, false, true, "Desconectado"},
    /* SerialOpen   */ {false, true, false, false, false, "Conectado"},
    /* TcpOpen      */ {false, false, false, true, false, "Conectado"},
}};

}  // namespace

ConnectionPanel::ConnectionPanel(ConnectionControls controls, PrinterLibrary& library, MessageSink messages)
    : c_(controls), library_(library), messages_(std::move(messages)) {}

void ConnectionPanel::show(State state) {
  const StateView& view = kStateViews[size_t(state)];
  c_.command1->setEnabled(view.command1);
  c_.command2->setEnabled(view.command2);
  c_.command7->setEnabled(view.command7);
  c_.command8->setEnabled(view.command8);
  c_.cbSerial->setEnabled(view.inputs);
  c_.cbModImp->setEnabled(view.inputs);
  c_.txbIP->setEnabled(view.inputs);
  c_.command9->setText(QString::fromLatin1(view.indicator));
}

int32_t ConnectionPanel::familyCode() const {
  return listCode(codes::kPrinterFamilies, trimSpaces(c_.cbModImp->currentText()));
}

QString ConnectionPanel::portName() const { return trimSpaces(c_.cbSerial->currentText()); }

void ConnectionPanel::abrePortaSerial() {
  const int32_t family = familyCode();
  const QString port = portName();
  if (library_.AbrePortaSerial(port, family) >= 1) {
    show(State::SerialOpen);
    messages_(MessageIcon::Information, QStringLiteral("Porta %1 aberta com sucesso.").arg(port));
  } else {
    messages_(MessageIcon::Error, QStringLiteral("Não foi possível abrir a porta %1").arg(port));
  }
}

void ConnectionPanel::fechaPortaSerial() {
  // The port list is disabled while the port is open, so it still names the port that was opened.
  const QString port = portName();
  if (library_.FechaPortaSerial() >= 1) {
    show(State::NoConnection);
    messages_(MessageIcon::Information, QStringLiteral("Porta %1 fechada com sucesso.").arg(port));
  } else {
    messages_(MessageIcon::Error, QStringLiteral("Não foi possível fechar a porta %1").arg(port));
  }
}

void ConnectionPanel::abreSocket() {
  const int32_t family = familyCode();
  const QString address = trimSpaces(c_.txbIP->text());
  // A failed TCP open is silent: the panel simply stays without a connection.
  if (library_.AbreSocket(address, family) == 1) show(State::TcpOpen);
}

void ConnectionPanel::fechaSocket() {
  // Whatever the library reports, no TCP link is left afterwards.
  library_.FechaSocket();
  show(State::NoConnection);
}

}  // namespace tavropos::demo
