// SPDX-License-Identifier: MIT
// Linear barcode exports: GS k in function A (NUL-ended data) and function B (length-prefixed data), and the
// CODE128 code set C symbols of a 44-digit key given as 22 decimal digit pairs.
#include <cstring>

#include "TavroPos.h"
#include "checks.h"
#include "codes.h"
#include "commands.h"
#include "connection.h"
#include "exports.h"
#include "frame.h"

namespace tavropos {
namespace {

using namespace cmd;

// The settings every barcode frame starts with: reset, justification, module width, height, digits.
struct BarcodeSettings {
  std::optional<uint8_t> alignment;
  std::optional<uint8_t> width;
  std::optional<uint8_t> height;
  std::optional<uint8_t> hri;

  bool accepted() const { return allMapped(alignment, width, height, hri); }
};

// The settings of the two general barcode exports, each argument through its table (in this order, so the trace
// names the first that is refused the same way every time).
BarcodeSettings mappedSettings(int32_t posicao, int32_t altura, int32_t largura, int32_t leitura) {
  return {mapCode(kAlignment, "posicao", posicao), mapCode(kModuleWidth, "largura", largura),
          mapCode(kBarHeight, "altura", altura), mapCode(kHriPosition, "leitura", leitura)};
}

void barcodeHead(FrameBuffer& frame, const BarcodeSettings& s) {
  frame << reset() << align(*s.alignment) << barWidth(*s.width) << barHeight(*s.height) << hriPosition(*s.hri);
}
constexpr size_t kHeadSize =
    reset().size() + align(0).size() + barWidth(0).size() + barHeight(0).size() + hriPosition(0).size();
static_assert(kHeadSize + barcodeA(0).size() + 2 + TAVROPOS_BARCODE_MAX == kBarcodeFrameCapacity);
static_assert(kHeadSize + kBarcodeBHeaderSize + lineFeed().size() + TAVROPOS_BARCODE_MAX == kBarcodeFrameCapacity);

// CODE93, CODE128 and GS1-128 exist only in function B; a CODE128 symbol must start by choosing its code set.
constexpr int32_t kFirstFunctionBOnlySystem = 7;
constexpr int32_t kCode128System = 8;
constexpr char kCode128DefaultSet[] = "{B";
static_assert(TAVROPOS_BARCODE_MAX - (sizeof kCode128DefaultSet - 1) == TAVROPOS_CODE128_AUTO_SET_MAX);

bool selectsCode128Set(const char* data) {
  return data[0] == '{' && (data[1] == 'A' || data[1] == 'B' || data[1] == 'C');
}

// The CODE128 code set C symbols: m = 73 (CODE128), "{C" then the digit pairs; the half-key symbols of
// _ImprimeCode128_C start with "{B" and switch to "{C" at once.
constexpr uint8_t kCode128 = 0x49;
constexpr size_t kKeyPairs = TAVROPOS_CODE128C_VALUES;
constexpr size_t kHalfKeyPairs = kKeyPairs / 2;
constexpr uint8_t kFixedModuleWidth = 0x02;
constexpr uint8_t kNoHri = 0x00;

// The first 22 values of a decimal list as bytes (their low 8 bits). Later values are split off and ignored.
bool readKeyPairs(char* lista, std::array<uint8_t, kKeyPairs>& pairs) {
  if (!present(lista, "lista")) return false;
  DecimalList list(lista);
  DecimalList::Token token;
  size_t count = 0;
  while (list.next(token)) {
    if (count == kKeyPairs) continue;
    if (!token.isNumber) {
      reasons::record(Why::kNotDecimal);
      return false;
    }
    pairs[count++] = static_cast<uint8_t>(token.value);
  }
  if (count == kKeyPairs) return true;
  reasons::record(Why::kListCount, static_cast<int64_t>(count), static_cast<int64_t>(kKeyPairs));
  return false;
}

}  // namespace
}  // namespace tavropos

namespace tavropos::impl {

using namespace cmd;

int32_t ImprimeCodigoBarras(Connection& connection, int32_t posicao, int32_t tipo, int32_t altura, int32_t largura,
                            int32_t leitura, const char* codigo) {
  const BarcodeSettings settings = mappedSettings(posicao, altura, largura, leitura);
  const auto system = mapCode(kBarcodeSystemB, "tipo", tipo);
  if (!settings.accepted() || !system || !present(codigo, "codigo")) return 0;
  const bool functionA = tipo < kFirstFunctionBOnlySystem;
  const bool addSet = tipo == kCode128System && !selectsCode128Set(codigo);
  size_t length = 0;
  if (!fits(codigo, "codigo", addSet ? TAVROPOS_CODE128_AUTO_SET_MAX : TAVROPOS_BARCODE_MAX, length)) return 0;

  Frame<kBarcodeFrameCapacity> frame;
  barcodeHead(frame, settings);
  if (functionA) {
    frame << barcodeA(*kBarcodeSystemA[tipo]);
    frame.append(codigo, length) << NUL << lineFeed();
  } else {
    barcodeB(frame, *system, addSet ? kCode128DefaultSet : "", codigo, length);
    frame << lineFeed();
  }
  return sendFrame(connection, frame);
}

int32_t ImprimeCodigoBarras_C(Connection& connection, int32_t posicao, int32_t tipo, int32_t altura, int32_t largura,
                              int32_t leitura, const char* codigo) {
  const BarcodeSettings settings = mappedSettings(posicao, altura, largura, leitura);
  const auto system = mapCode(kBarcodeSystemB, "tipo", tipo);
  if (!settings.accepted() || !system || !present(codigo, "codigo")) return 0;
  size_t length = 0;
  if (!fits(codigo, "codigo", TAVROPOS_BARCODE_MAX, length)) return 0;

  Frame<kBarcodeFrameCapacity> frame;
  barcodeHead(frame, settings);
  barcodeB(frame, *system, "", codigo, length);
  frame << lineFeed();
  return sendFrame(connection, frame);
}

int32_t ImprimeCode128C(Connection& connection, char* lista, int32_t posicao, int32_t altura) {
  std::array<uint8_t, kKeyPairs> pairs;
  if (!readKeyPairs(lista, pairs)) return 0;
  const BarcodeSettings settings{mapCode(kAlignment, "posicao", posicao), kFixedModuleWidth,
                                 mapCode(kBarHeight, "altura", altura), kNoHri};
  if (!settings.accepted()) return 0;
  Frame<kBarcodeFrameCapacity> frame;
  barcodeHead(frame, settings);
  barcodeB(frame, kCode128, "{C", reinterpret_cast<const char*>(pairs.data()), kKeyPairs);
  frame << carriageReturnLineFeed();
  return sendFrame(connection, frame);
}

int32_t ImprimeCode128_C(Connection& connection, char* lista, int32_t posicao, int32_t altura, int32_t largura) {
  std::array<uint8_t, kKeyPairs> pairs;
  if (!readKeyPairs(lista, pairs)) return 0;
  const BarcodeSettings settings{mapCode(kAlignment, "posicao", posicao), mapCode(kModuleWidth, "largura", largura),
                                 mapCode(kBarHeight, "altura", altura), kNoHri};
  if (!settings.accepted()) return 0;
  Frame<kBarcodeFrameCapacity> first;
  Frame<kBarcodeFrameCapacity> second;
  const auto halfSymbol = [&settings](FrameBuffer& frame, const uint8_t* half) {
    barcodeHead(frame, settings);
    barcodeB(frame, kCode128, "{B{C", reinterpret_cast<const char*>(half), kHalfKeyPairs);
    frame << carriageReturnLineFeed();
  };
  halfSymbol(first, pairs.data());
  halfSymbol(second, pairs.data() + kHalfKeyPairs);
  return sendFrame(connection, first, second);
}

}  // namespace tavropos::impl
