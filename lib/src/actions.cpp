// SPDX-License-Identifier: MIT
// Device actions: the cut, the drawer pulse, the self-test page and a stored logo, and the version text.
#include "TavroPos.h"
#include "commands.h"
#include "connection.h"
#include "exports.h"
#include "frame.h"

namespace tavropos {
namespace {

using namespace cmd;

constexpr char kVersion[] = TAVROPOS_VERSION_TEXT;  // the same version as the library's file version
char versionText[sizeof kVersion] = TAVROPOS_VERSION_TEXT;
ConnectionLock versionLock;  // the version text's own: reading the version never waits for a printer

// A frame of exactly the command's own length.
template <size_t... N>
int32_t sendCommand(Connection& connection, const Bytes<N>&... commands) {
  Frame<(N + ...)> frame;
  (frame << ... << commands);
  return sendFrame(connection, frame);
}

}  // namespace
}  // namespace tavropos

namespace tavropos::impl {

using namespace cmd;

// The cut and the drawer pulse do not reset the printer: they act on what was printed before.
int32_t AcionaGuilhotina(Connection& connection) { return sendCommand(connection, fullCut()); }

// Pin 2, 120 ms on, 240 ms off.
int32_t Abre_Gaveta(Connection& connection) { return sendCommand(connection, drawerPulse(0x00, 0x3C, 0x78)); }

int32_t ImprimeAutoTeste(Connection& connection) { return sendCommand(connection, reset(), selfTest()); }

int32_t ImprimeLogoNV(Connection& connection, int32_t numero, int32_t posicao, int32_t tamanho) {
  // Every argument goes in as its low byte, unmapped.
  return sendCommand(connection, reset(), align(static_cast<uint8_t>(posicao)),
                     printStoredLogo(static_cast<uint8_t>(numero), static_cast<uint8_t>(tamanho)));
}

const char* Le_VersaoDLL(void) {
  // The text is restored should a caller have written into it; otherwise it is left alone, so that threads reading
  // it never see a write.
  versionLock.lock();
  for (size_t i = 0; i < sizeof kVersion; ++i)
    if (versionText[i] != kVersion[i]) versionText[i] = kVersion[i];
  versionLock.unlock();
  return versionText;
}

}  // namespace tavropos::impl
