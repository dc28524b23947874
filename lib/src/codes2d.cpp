// Two-dimensional code exports: QR with the GS ( k functions, and QR, PDF417 and DataMatrix with GS Z / ESC Z.
#include <cstring>

#include "TavroPos.h"
#include "codes.h"
#include "connection.h"
#include "exports.h"
#include "frame.h"

namespace tavropos {
namespace {

// ---- GS ( k --------------------------------------------------------------------------------------------------
//                                          ESC @       ESC a n           function 165: select the model
constexpr std::array<uint8_t, 14> kQrHead{0x1B, 0x40, 0x1B, 0x61, 0x00, 0x1D, 0x28,
                                          0x6B, 0x04, 0x00, 0x31, 0x41, 0x00, 0x00};
constexpr size_t kQrAlignmentAt = 4;
constexpr size_t kQrModelAt = 12;
constexpr std::array<uint8_t, 8> kQrModuleSizeFunction{0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x43, 0x00};  // function 167
constexpr std::array<uint8_t, 8> kQrErrorLevelFunction{0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x45, 0x00};  // function 169
constexpr std::array<uint8_t, 8> kQrStore{0x1D, 0x28, 0x6B, 0x00, 0x00, 0x31, 0x50, 0x30};               // function 180
constexpr size_t kQrStoreLengthAt = 3;  // pL pH count 31 50 30 with the data
constexpr size_t kQrStoreOwnBytes = 3;
// Function 181, print the stored symbol; then two NUL bytes and LF.
constexpr std::array<uint8_t, 11> kQrPrint{0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x51, 0x30, 0x00, 0x00, 0x0A};

// ---- GS Z / ESC Z -------------------------------------------------------------------------------------------
//                                             ESC @       ESC a n           GS Z T            ESC Z m
constexpr std::array<uint8_t, 11> kSymbolHead{0x1B, 0x40, 0x1B, 0x61, 0x00, 0x1D, 0x5A, 0x00, 0x1B, 0x5A, 0x00};
constexpr size_t kSymbolAlignmentAt = 4;
constexpr size_t kSymbolTypeAt = 7;
constexpr size_t kSymbolMAt = 10;
enum SymbolType : uint8_t { kPdf417 = 0x00, kDataMatrix = 0x01, kQrCode = 0x02 };

// Low byte first.
std::array<uint8_t, 2> lengthBytes(size_t length) {
  return {static_cast<uint8_t>(length % 256), static_cast<uint8_t>(length / 256 % 256)};
}

// Bounded read of the text: anything longer than a frame is refused by the frame itself.
size_t textLength(const char* texto) { return ::strnlen(texto, kCode2dFrameCapacity + 1); }

// ESC Z m n k dL dH data, after GS Z T.
int32_t printSymbol(SymbolType type, int32_t posicao, std::optional<uint8_t> m, std::optional<uint8_t> n,
                    std::optional<uint8_t> k, const char* texto) {
  const auto alignment = kAlignment[posicao];
  if (texto == nullptr || !allMapped(alignment, m, n, k)) return 0;
  auto head = kSymbolHead;
  head[kSymbolAlignmentAt] = *alignment;
  head[kSymbolTypeAt] = type;
  head[kSymbolMAt] = *m;
  const size_t length = textLength(texto);

  Frame<kCode2dFrameCapacity> frame;
  frame << head << *n << *k << lengthBytes(length);
  frame.append(texto, length);
  return sendFrame(frame);
}

}  // namespace
}  // namespace tavropos

using namespace tavropos;

namespace tavropos::impl {

int32_t _ImprimeQRCODE_M1(int32_t posicao, int32_t modeloQR, int32_t tamanho, int32_t nivel, const char* texto) {
  const auto alignment = kAlignment[posicao];
  const auto model = kQrModelGsk[modeloQR];
  const auto size = kQrModuleSize[tamanho];
  const auto level = kQrLevelGsk[nivel];
  if (texto == nullptr || !allMapped(alignment, model, size, level)) return 0;
  auto head = kQrHead;
  head[kQrAlignmentAt] = *alignment;
  head[kQrModelAt] = *model;
  auto moduleSize = kQrModuleSizeFunction;
  moduleSize.back() = *size;
  auto errorLevel = kQrErrorLevelFunction;
  errorLevel.back() = *level;
  const size_t length = textLength(texto);
  auto store = kQrStore;
  const auto storeLength = lengthBytes(length + kQrStoreOwnBytes);
  store[kQrStoreLengthAt] = storeLength[0];
  store[kQrStoreLengthAt + 1] = storeLength[1];

  Frame<kCode2dFrameCapacity> frame;
  frame << head << moduleSize << errorLevel << store;
  frame.append(texto, length) << kQrPrint;
  return sendFrame(frame);
}

int32_t _ImprimeQRCODE_M2(int32_t posicao, int32_t modeloQR, int32_t tamanho, int32_t nivel, const char* texto) {
  return printSymbol(kQrCode, posicao, kQrModelEscZ[modeloQR], kQrLevelEscZ[nivel], kQrModuleSize[tamanho], texto);
}

int32_t _ImprimePDF417_M2(int32_t posicao, int32_t colunas, int32_t relacaoXY, int32_t nivel, const char* texto) {
  return printSymbol(kPdf417, posicao, kPdfColumns[colunas], kPdfLevel[nivel], kPdfRatio[relacaoXY], texto);
}

int32_t _ImprimeDataMatrix_M2(int32_t posicao, int32_t altura, int32_t largura, int32_t tamanho, const char* texto) {
  return printSymbol(kDataMatrix, posicao, kMatrixHeight[altura], kMatrixWidth[largura], kMatrixSize[tamanho], texto);
}

}  // namespace tavropos::impl
