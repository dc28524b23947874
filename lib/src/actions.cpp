// Device actions: fixed commands with at most three patched bytes, and the version text.
#include "TavroPos.h"
#include "connection.h"
#include "exports.h"
#include "frame.h"

namespace tavropos {
namespace {

constexpr std::array<uint8_t, 3> kCut{0x1D, 0x56, 0x00};                      // GS V 0, full cut
constexpr std::array<uint8_t, 5> kDrawerPulse{0x1B, 0x70, 0x00, 0x3C, 0x78};  // ESC p: pin 2, 120 ms on, 240 ms off
constexpr std::array<uint8_t, 4> kSelfTest{0x1B, 0x40, 0x12, 0x54};           // ESC @, DC2 T
//                                            ESC @       ESC a n           FS p n m
constexpr std::array<uint8_t, 9> kStoredLogo{0x1B, 0x40, 0x1B, 0x61, 0x00, 0x1C, 0x70, 0x00, 0x00};
constexpr size_t kLogoAlignmentAt = 4;
constexpr size_t kLogoNumberAt = 7;
constexpr size_t kLogoModeAt = 8;

constexpr char kVersion[] = TAVROPOS_VERSION_TEXT;  // the same version as the library's file version
char versionText[sizeof kVersion] = TAVROPOS_VERSION_TEXT;

template <size_t N>
int32_t sendCommand(const std::array<uint8_t, N>& command) {
  Frame<N> frame;
  frame << command;
  return sendFrame(frame);
}

}  // namespace
}  // namespace tavropos

using namespace tavropos;

namespace tavropos::impl {

int32_t _AcionaGuilhotina(void) { return sendCommand(kCut); }

int32_t _Abre_Gaveta(void) { return sendCommand(kDrawerPulse); }

int32_t _ImprimeAutoTeste(void) { return sendCommand(kSelfTest); }

int32_t _ImprimeLogoNV(int32_t numero, int32_t posicao, int32_t tamanho) {
  // Every argument goes in as its low byte, unmapped.
  auto command = kStoredLogo;
  command[kLogoAlignmentAt] = static_cast<uint8_t>(posicao);
  command[kLogoNumberAt] = static_cast<uint8_t>(numero);
  command[kLogoModeAt] = static_cast<uint8_t>(tamanho);
  return sendCommand(command);
}

const char* _Le_VersaoDLL(void) {
  // The text is restored should a caller have written into it; otherwise it is left alone, so that threads reading
  // it never see a write.
  LockedConnection lock;
  for (size_t i = 0; i < sizeof kVersion; ++i)
    if (versionText[i] != kVersion[i]) versionText[i] = kVersion[i];
  return versionText;
}

}  // namespace tavropos::impl
