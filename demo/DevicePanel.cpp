// SPDX-License-Identifier: MIT
#include "DevicePanel.h"

#include <QComboBox>
#include <QLineEdit>
#include <array>
#include <utility>

#include "ListCodes.h"

namespace tavropos::demo {
namespace {

// Turns the operator's device requests into library calls and, for the two status requests, turns
// the numeric answer into a message. Each status query passes its result through a fixed table,
// and the text found goes to the message sink with no icon. The other handlers ignore the
// library's result and show nothing. The logo handler first maps its list texts to codes, and the
// raw command handler passes on its trimmed text.
struct StatusMessage {
  int16_t status;
  const char* text;  // UTF-8
};

constexpr std::array<StatusMessage, 5> kPrinterStatusMessages{{
    {1, "Erro de comunicação / Impressora OFFLINE."},
    {5, "Gaveta Aberta / Tampa Aberta / Sem Papel."},
    {9, "Tampa aberta / Sem Papel."},
    {24, "Impressora ONLINE."},
    {32, "Gaveta Aberta."},
}};

constexpr std::array<StatusMessage, 2> kDrawerStatusMessages{{
    {1, "Gaveta Aberta."},
    {2, "Gaveta Fechada."},
}};
// Any other drawer result means no status could be read.
constexpr char kNoDrawerStatus[] = "Erro de comunicação / Impressora OFFLINE.";

}  // namespace

// Codes are matched as whole values, not as bit masks: 9 finds its own entry, while 8 finds none
// and gives an empty optional.
std::optional<QString> printerStatusMessage(int16_t status) {
  for (const StatusMessage& m : kPrinterStatusMessages)
    if (m.status == status) return QString::fromUtf8(m.text);
  return std::nullopt;
}

// Unlike the printer lookup, this one has a text for every value: 2 gives the closed-drawer text,
// and 0 or a negative result falls through to the communication error.
QString drawerStatusMessage(int16_t status) {
  for (const StatusMessage& m : kDrawerStatusMessages)
    if (m.status == status) return QString::fromUtf8(m.text);
  return QString::fromUtf8(kNoDrawerStatus);
}

DevicePanel::DevicePanel(DeviceControls controls, PrinterLibrary& library, MessageSink messages)
    : c_(controls), library_(library), messages_(std::move(messages)) {}

void DevicePanel::acionaGuilhotina() { library_.AcionaGuilhotina(); }
void DevicePanel::abreGaveta() { library_.Abre_Gaveta(); }
void DevicePanel::autoteste() { library_.ImprimeAutoTeste(); }

void DevicePanel::leStatus() {
  // A status outside the table shows no message at all.
  if (const std::optional<QString> message = printerStatusMessage(library_.Le_Status()))
    messages_(MessageIcon::None, *message);
}

void DevicePanel::leStatusGaveta() { messages_(MessageIcon::None, drawerStatusMessage(library_.Le_Status_Gaveta())); }

void DevicePanel::imprimeLogo() {
  // The logo lists are compared as shown, without trimming.
  const int32_t number = listCode(codes::kLogoNumbers, c_.cbNLogo->currentText());
  // Logo numbers run from 1 to 5, so 0 above means no match, but here 0 is also the code of
  // "Esquerda".
  const int32_t alignment = listCode(codes::kAlignments, c_.cbPosicao->currentText());
  const int32_t size = listCode(codes::kLogoSizes, c_.cbTam->currentText());
  library_.ImprimeLogoNV(number, alignment, size);
}

void DevicePanel::comandoTx() { library_.ComandoTx(trimSpaces(c_.txbComandoTx->text())); }

}  // namespace tavropos::demo
