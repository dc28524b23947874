// SPDX-License-Identifier: MIT
// Two-dimensional code exports: QR with the GS ( k functions, and QR, PDF417 and DataMatrix with GS Z / ESC Z.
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

constexpr Bytes<3> kQrTrailer{NUL, NUL, LF};  // after the print function: two NUL bytes, then LF

// The longest GS ( k frame fills the capacity exactly: 2 + 3 + 9 + 8 + 8 + 8 + 8 + 3 = 49 command
// bytes plus the longest text. Adding a command or raising the text limit without adjusting the
// capacity stops the build here.
static_assert(reset().size() + align(0).size() + qrModel(0).size() + qrModuleSize(0).size() + qrErrorLevel(0).size() +
                  kQrStoreHeaderSize + qrPrint().size() + kQrTrailer.size() + TAVROPOS_QRCODE_M1_MAX ==
              kCode2dFrameCapacity);
// Here the commands take 2 + 3 + 3 + 7 = 15 bytes, so the same capacity leaves room for a text 34
// bytes longer than the GS ( k limit.
static_assert(reset().size() + align(0).size() + symbolType(Symbol::kQrCode).size() + kSymbolHeaderSize +
                  TAVROPOS_CODE2D_M2_MAX ==
              kCode2dFrameCapacity);

// True when the justification and every setting are mapped and the text is there and fits `limit`, its length
// in `length`; otherwise false, the reason recorded.
template <typename... Setting>
bool symbolAccepted(const std::optional<uint8_t>& alignment, const char* texto, size_t limit, size_t& length,
                    const Setting&... settings) {
  return allMapped(alignment, settings...) && present(texto, "texto") && fits(texto, "texto", limit, length);
}

// GS Z T, then ESC Z m n k dL dH and the data.
int32_t printSymbol(Connection& connection, Symbol type, int32_t posicao, std::optional<uint8_t> m,
                    std::optional<uint8_t> n, std::optional<uint8_t> k, const char* texto) {
  const auto alignment = mapCode(kAlignment, "posicao", posicao);
  size_t length = 0;
  if (!symbolAccepted(alignment, texto, TAVROPOS_CODE2D_M2_MAX, length, m, n, k)) return 0;
  Frame<kCode2dFrameCapacity> frame;
  frame << reset() << align(*alignment) << symbolType(type);
  cmd::printSymbol(frame, *m, *n, *k, texto, length);
  return sendFrame(connection, frame);
}

}  // namespace
}  // namespace tavropos

namespace tavropos::impl {

using namespace cmd;

int32_t ImprimeQRCODE_M1(Connection& connection, int32_t posicao, int32_t modeloQR, int32_t tamanho, int32_t nivel,
                         const char* texto) {
  const auto alignment = mapCode(kAlignment, "posicao", posicao);
  const auto model = mapCode(kQrModelGsk, "modeloQR", modeloQR);
  const auto size = mapCode(kQrModuleSize, "tamanho", tamanho);
  const auto level = mapCode(kQrLevelGsk, "nivel", nivel);
  size_t length = 0;
  if (!symbolAccepted(alignment, texto, TAVROPOS_QRCODE_M1_MAX, length, model, size, level)) return 0;
  Frame<kCode2dFrameCapacity> frame;
  frame << reset() << align(*alignment) << qrModel(*model) << qrModuleSize(*size) << qrErrorLevel(*level);
  qrStore(frame, texto, length);
  frame << qrPrint() << kQrTrailer;
  return sendFrame(connection, frame);
}

int32_t ImprimeQRCODE_M2(Connection& connection, int32_t posicao, int32_t modeloQR, int32_t tamanho, int32_t nivel,
                         const char* texto) {
  return printSymbol(connection, Symbol::kQrCode, posicao, mapCode(kQrModelEscZ, "modeloQR", modeloQR),
                     mapCode(kQrLevelEscZ, "nivel", nivel), mapCode(kQrModuleSize, "tamanho", tamanho), texto);
}

int32_t ImprimePDF417_M2(Connection& connection, int32_t posicao, int32_t colunas, int32_t relacaoXY, int32_t nivel,
                         const char* texto) {
  return printSymbol(connection, Symbol::kPdf417, posicao, mapCode(kPdfColumns, "colunas", colunas),
                     mapCode(kPdfLevel, "nivel", nivel), mapCode(kPdfRatio, "relacaoXY", relacaoXY), texto);
}

int32_t ImprimeDataMatrix_M2(Connection& connection, int32_t posicao, int32_t altura, int32_t largura, int32_t tamanho,
                             const char* texto) {
  return printSymbol(connection, Symbol::kDataMatrix, posicao, mapCode(kMatrixHeight, "altura", altura),
                     mapCode(kMatrixWidth, "largura", largura), mapCode(kMatrixSize, "tamanho", tamanho), texto);
}

}  // namespace tavropos::impl
