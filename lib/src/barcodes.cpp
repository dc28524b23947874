// Linear barcode exports: GS k in function A (NUL-ended data) and function B (length-prefixed data), and the
// CODE128 code set C symbols of a 44-digit key given as 22 decimal digit pairs.
#include <cstring>

#include "TavroPos.h"
#include "codes.h"
#include "connection.h"
#include "exports.h"
#include "frame.h"

namespace tavropos {
namespace {

// Settings shared by every barcode frame:  ESC @       ESC a n           GS w n            GS h n
constexpr std::array<uint8_t, 16> kBarcodeHead{0x1B, 0x40, 0x1B, 0x61, 0x00, 0x1D, 0x77, 0x00, 0x1D, 0x68, 0x00,
                                               //  GS H n       GS k
                                               0x1D, 0x48, 0x00, 0x1D, 0x6B};
constexpr size_t kAlignmentAt = 4;
constexpr size_t kModuleWidthAt = 7;
constexpr size_t kBarHeightAt = 10;
constexpr size_t kHriAt = 13;

// The longest data that fits a frame beside its 19 command bytes; anything longer overflows the frame.
constexpr size_t kMaxBarcodeData = kBarcodeFrameCapacity - 19;

constexpr std::array<uint8_t, 2> kFunctionATrailer{0x00, 0x0A};  // NUL ends the data, LF prints
constexpr std::array<uint8_t, 1> kFunctionBTrailer{0x0A};
constexpr std::array<uint8_t, 2> kCode128Trailer{0x0D, 0x0A};

// GS k m for the systems that only have a function B form.
constexpr int32_t kFirstFunctionBOnlySystem = 7;  // CODE93, CODE128, GS1-128
constexpr int32_t kCode128System = 8;
constexpr std::array<uint8_t, 2> kCode128DefaultSet{'{', 'B'};

// 22 digit pairs in code set C: m = 73 (CODE128), n = 24 bytes, "{C", then the pairs.
constexpr std::array<uint8_t, 4> kCode128CSymbol{0x49, 0x18, '{', 'C'};
// Half a key, 11 pairs: n = 15 bytes, "{B" then "{C" at once.
constexpr std::array<uint8_t, 6> kCode128HalfSymbol{0x49, 0x0F, '{', 'B', '{', 'C'};
constexpr size_t kKeyPairs = 22;
constexpr size_t kHalfKeyPairs = kKeyPairs / 2;
constexpr uint8_t kFixedModuleWidth = 0x02;
constexpr uint8_t kNoHri = 0x00;

std::optional<std::array<uint8_t, 16>> barcodeHead(int32_t posicao, std::optional<uint8_t> moduleWidth, int32_t altura,
                                                   std::optional<uint8_t> hri) {
  const auto alignment = kAlignment[posicao];
  const auto height = kBarHeight[altura];
  if (!allMapped(alignment, moduleWidth, height, hri)) return std::nullopt;
  auto head = kBarcodeHead;
  head[kAlignmentAt] = *alignment;
  head[kModuleWidthAt] = *moduleWidth;
  head[kBarHeightAt] = *height;
  head[kHriAt] = *hri;
  return head;
}

bool selectsCode128Set(const char* data) {
  return data[0] == '{' && (data[1] == 'A' || data[1] == 'B' || data[1] == 'C');
}

// Function B form: m, the data length, the data. Data too long for the frame makes the frame refuse it.
template <size_t Capacity>
void appendFunctionB(Frame<Capacity>& frame, uint8_t system, const char* data, size_t length, bool addCode128Set) {
  const size_t total = length + (addCode128Set ? kCode128DefaultSet.size() : 0);
  frame << system << static_cast<uint8_t>(total);
  if (addCode128Set) frame << kCode128DefaultSet;
  frame.append(data, length) << kFunctionBTrailer;
}

// The first 22 values of a decimal list as bytes (their low 8 bits). Later values are split off and ignored.
bool readKeyPairs(char* lista, std::array<uint8_t, kKeyPairs>& pairs) {
  if (lista == nullptr) return false;
  DecimalList list(lista);
  DecimalList::Token token;
  size_t count = 0;
  while (list.next(token)) {
    if (count == kKeyPairs) continue;
    if (!token.isNumber) return false;
    pairs[count++] = static_cast<uint8_t>(token.value);
  }
  return count == kKeyPairs;
}

}  // namespace
}  // namespace tavropos

using namespace tavropos;

namespace tavropos::impl {

int32_t _ImprimeCodigoBarras(int32_t posicao, int32_t tipo, int32_t altura, int32_t largura, int32_t leitura,
                             const char* codigo) {
  const auto head = barcodeHead(posicao, kModuleWidth[largura], altura, kHriPosition[leitura]);
  const auto system = kBarcodeSystemB[tipo];
  if (!head || !system || codigo == nullptr) return 0;
  const size_t length = ::strnlen(codigo, kMaxBarcodeData + 1);

  Frame<kBarcodeFrameCapacity> frame;
  frame << *head;
  if (tipo < kFirstFunctionBOnlySystem) {
    frame << *kBarcodeSystemA[tipo];
    frame.append(codigo, length) << kFunctionATrailer;
  } else {
    // CODE93, CODE128 and GS1-128 exist only in function B; a CODE128 symbol must start by choosing its code set.
    const bool addSet = tipo == kCode128System && !selectsCode128Set(codigo);
    appendFunctionB(frame, *system, codigo, length, addSet);
  }
  return sendFrame(frame);
}

int32_t _ImprimeCodigoBarras_C(int32_t posicao, int32_t tipo, int32_t altura, int32_t largura, int32_t leitura,
                               const char* codigo) {
  const auto head = barcodeHead(posicao, kModuleWidth[largura], altura, kHriPosition[leitura]);
  const auto system = kBarcodeSystemB[tipo];
  if (!head || !system || codigo == nullptr) return 0;
  Frame<kBarcodeFrameCapacity> frame;
  frame << *head;
  appendFunctionB(frame, *system, codigo, ::strnlen(codigo, kMaxBarcodeData + 1), false);
  return sendFrame(frame);
}

int32_t _ImprimeCode128C(char* lista, int32_t posicao, int32_t altura) {
  std::array<uint8_t, kKeyPairs> pairs;
  if (!readKeyPairs(lista, pairs)) return 0;
  const auto head = barcodeHead(posicao, kFixedModuleWidth, altura, kNoHri);
  if (!head) return 0;
  Frame<kBarcodeFrameCapacity> frame;
  frame << *head << kCode128CSymbol << pairs << kCode128Trailer;
  return sendFrame(frame);
}

int32_t _ImprimeCode128_C(char* lista, int32_t posicao, int32_t altura, int32_t largura) {
  std::array<uint8_t, kKeyPairs> pairs;
  if (!readKeyPairs(lista, pairs)) return 0;
  const auto head = barcodeHead(posicao, kModuleWidth[largura], altura, kNoHri);
  if (!head) return 0;
  Frame<kBarcodeFrameCapacity> first;
  Frame<kBarcodeFrameCapacity> second;
  first << *head << kCode128HalfSymbol;
  first.append(pairs.data(), kHalfKeyPairs) << kCode128Trailer;
  second << *head << kCode128HalfSymbol;
  second.append(pairs.data() + kHalfKeyPairs, kHalfKeyPairs) << kCode128Trailer;
  return sendFrame(first, second);
}

}  // namespace tavropos::impl
