// SPDX-License-Identifier: MIT
// The frame routines and the raw-command export: byte append, string length, the decimal-list splitter, and
// ComandoTx, which sends the bytes of such a list.
#include <array>
#include <cstdint>

#include "TavroPos.h"
#include "checks.h"
#include "commands.h"
#include "connection.h"
#include "exports.h"
#include "frame.h"
#include "reasons.h"

namespace tavropos::impl {

uint8_t* concat(uint8_t* destino, const uint8_t* origem, uint32_t qtdOrigem, const uint8_t* extra, uint32_t qtdExtra) {
  // Front to back, one byte at a time: copying a frame onto itself leaves it as it is.
  for (uint32_t i = 0; i < qtdOrigem; ++i) destino[i] = origem[i];
  for (uint32_t i = 0; i < qtdExtra; ++i) destino[qtdOrigem + i] = extra[i];
  return destino;
}

int32_t strlen1(const char* texto) {
  if (texto == nullptr) return 0;
  int32_t n = 0;
  while (texto[n] != '\0') ++n;
  return n;
}

int32_t separa(char* lista, int32_t* valores) {
  if (!present(lista, "lista") || !present(valores, "valores")) return 0;
  DecimalList list(lista);
  DecimalList::Token token;
  int32_t count = 0;
  while (list.next(token)) {
    if (token.isNumber) valores[count] = token.value;
    ++count;
  }
  return count;
}

int32_t ComandoTx(Connection& connection, char* lista) {
  // The command ends before the first zero byte; a zero cannot be sent this way.
  constexpr size_t kMaxCommandBytes = TAVROPOS_COMANDOTX_MAX;
  static_assert(cmd::reset().size() + kMaxCommandBytes + cmd::lineFeed().size() == kCommandFrameCapacity);
  if (!present(lista, "lista")) return 0;
  std::array<uint8_t, kMaxCommandBytes> command;
  size_t length = 0;
  bool ended = false;
  DecimalList list(lista);
  DecimalList::Token token;
  while (list.next(token)) {
    if (!token.isNumber) {
      reasons::record(Why::kNotDecimal);
      return 0;
    }
    const auto byte = static_cast<uint8_t>(token.value);
    if (ended) continue;
    if (byte == 0) {
      ended = true;
      continue;
    }
    if (length == kMaxCommandBytes) {
      reasons::record(Why::kListTooLong, static_cast<int64_t>(kMaxCommandBytes));
      return 0;
    }
    command[length++] = byte;
  }

  Frame<kCommandFrameCapacity> frame;
  frame << cmd::reset();
  frame.append(command.data(), length) << cmd::lineFeed();
  return sendFrame(connection, frame);
}

}  // namespace tavropos::impl
