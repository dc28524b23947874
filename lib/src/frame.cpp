#include "frame.h"

#include <cstdint>

#include "TavroPos.h"
#include "connection.h"

namespace tavropos {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

bool parseDecimal(const char* text, int32_t& value) {
  const char* p = text;
  while (isSpace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (*p < '0' || *p > '9') return false;
  int64_t magnitude = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    magnitude = magnitude * 10 + (*p - '0');
    if (magnitude > int64_t{INT32_MAX} + 1) return false;
  }
  while (isSpace(*p)) ++p;
  if (*p != '\0') return false;
  const int64_t signedValue = negative ? -magnitude : magnitude;
  if (signedValue > INT32_MAX) return false;
  value = static_cast<int32_t>(signedValue);
  return true;
}

bool DecimalList::next(Token& token) {
  if (next_ == nullptr) return false;
  while (*next_ == ',') ++next_;
  if (*next_ == '\0') {
    next_ = nullptr;
    return false;
  }
  char* start = next_;
  while (*next_ != '\0' && *next_ != ',') ++next_;
  if (*next_ == ',') {
    *next_++ = '\0';
  } else {
    next_ = nullptr;
  }
  token.isNumber = parseDecimal(start, token.value);
  return true;
}

}  // namespace tavropos

using namespace tavropos;

extern "C" {

TAVROPOS_API uint8_t* TAVROPOS_CALL _concat(uint8_t* destino, const uint8_t* origem, uint32_t qtdOrigem,
                                            const uint8_t* extra, uint32_t qtdExtra) {
  // Front to back, one byte at a time: copying a frame onto itself leaves it as it is.
  for (uint32_t i = 0; i < qtdOrigem; ++i) destino[i] = origem[i];
  for (uint32_t i = 0; i < qtdExtra; ++i) destino[qtdOrigem + i] = extra[i];
  return destino;
}

TAVROPOS_API int32_t TAVROPOS_CALL _strlen1(const char* texto) {
  if (texto == nullptr) return 0;
  int32_t n = 0;
  while (texto[n] != '\0') ++n;
  return n;
}

TAVROPOS_API int32_t TAVROPOS_CALL _separa(char* lista, int32_t* valores) {
  DecimalList list(lista);
  DecimalList::Token token;
  int32_t count = 0;
  while (list.next(token)) {
    if (token.isNumber) valores[count] = token.value;
    ++count;
  }
  return count;
}

TAVROPOS_API int32_t TAVROPOS_CALL _ComandoTx(char* lista) {
  // The command ends before the first zero byte; a zero cannot be sent this way.
  constexpr size_t kMaxCommandBytes = kCommandFrameCapacity - 3;
  if (lista == nullptr) return 0;
  std::array<uint8_t, kMaxCommandBytes> command;
  size_t length = 0;
  bool ended = false;
  DecimalList list(lista);
  DecimalList::Token token;
  while (list.next(token)) {
    if (!token.isNumber) return 0;
    const auto byte = static_cast<uint8_t>(token.value);
    if (ended) continue;
    if (byte == 0) {
      ended = true;
      continue;
    }
    if (length == kMaxCommandBytes) return 0;
    command[length++] = byte;
  }

  Frame<kCommandFrameCapacity> frame;
  frame << uint8_t{0x1B} << uint8_t{0x40};
  frame.append(command.data(), length) << uint8_t{0x0A};
  return sendFrame(frame);
}

}  // extern "C"
