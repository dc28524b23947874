// SPDX-License-Identifier: MIT
// A stand-in TavroPos library for the panel's tests: the same export names as the real one, each recording its
// name and arguments and returning what the test asked for. The decimal-list exports split their text in place
// as the real ones do, so a panel that passed anything but a private writable copy would be caught.
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "StandInControl.h"
#include "TavroPos.h"

namespace {

using Arg = std::variant<int32_t, std::string>;
// One recorded call. The arguments are owned copies in parameter order, so they stay as they were
// even when the caller's buffer is changed or freed afterwards.
struct Call {
  std::string name;
  std::vector<Arg> args;
};

// The exports write this list and the StandIn_ functions read it. As a function-local static it is
// built on first use, whatever the order of static initialization.
std::vector<Call>& calls() {
  static std::vector<Call> recorded;
  return recorded;
}
// Holds only the results a test has set; a name that is absent means the export's own fallback
// applies.
std::map<std::string, int32_t>& results() {
  static std::map<std::string, int32_t> set;
  return set;
}

// Copies the bytes up to the first NUL. A null pointer is recorded as an empty text, so the two
// look the same to a test.
Arg text(const char* s) { return std::string(s == nullptr ? "" : s); }

// Logs the call, then picks the result. Callers pass __func__, so the recorded name is the export
// name with its underscore. _Le_Status gives 1 by default and 24 after
// StandIn_setResult("_Le_Status", 24).
int32_t record(const char* name, std::vector<Arg> args, int32_t otherwise = 1) {
  // Growing the list can move its elements, so pointers handed out by StandIn_callName and
  // StandIn_argText hold only until the next export call or reset.
  calls().push_back({name, std::move(args)});
  const auto set = results().find(name);
  return set == results().end() ? otherwise : set->second;
}

// What the real library does to a decimal list: every comma becomes a NUL.
void splitInPlace(char* list) {
  // The step past each written NUL comes before the next end test, so the loop goes on to the
  // original end: "43,16,07" becomes three texts in one buffer. A null list is left alone.
  for (char* p = list; p != nullptr && *p != '\0'; ++p)
    if (*p == ',') *p = '\0';
}

// Gives null for a negative index or one past the end, which the accessors below turn into an
// empty text or 0. The sign is tested before the cast to size_t.
const Call* callAt(int32_t i) { return i >= 0 && size_t(i) < calls().size() ? &calls()[size_t(i)] : nullptr; }
const Arg* argAt(int32_t call, int32_t arg) {
  const Call* c = callAt(call);
  return c != nullptr && arg >= 0 && size_t(arg) < c->args.size() ? &c->args[size_t(arg)] : nullptr;
}

}  // namespace

extern "C" {

// Clears both stores, so neither calls nor set results carry over into the next test.
void StandIn_reset(void) {
  calls().clear();
  results().clear();
}
// The name has to match the export exactly, underscore included; setting it again replaces the
// earlier result.
void StandIn_setResult(const char* exportName, int32_t result) { results()[exportName] = result; }
int32_t StandIn_callCount(void) { return int32_t(calls().size()); }
const char* StandIn_callName(int32_t call) { return callAt(call) ? callAt(call)->name.c_str() : ""; }
int32_t StandIn_argCount(int32_t call) { return callAt(call) ? int32_t(callAt(call)->args.size()) : 0; }
// Gives 0 for a number and also for an index out of range, so StandIn_argCount is what tells the
// two apart.
int32_t StandIn_argIsText(int32_t call, int32_t arg) {
  const Arg* a = argAt(call, arg);
  return a != nullptr && std::holds_alternative<std::string>(*a);
}
int32_t StandIn_argNumber(int32_t call, int32_t arg) {
  const Arg* a = argAt(call, arg);
  return a != nullptr && std::holds_alternative<int32_t>(*a) ? std::get<int32_t>(*a) : 0;
}
// `length` is written on both paths and must point to valid storage. The returned text belongs to
// the record, not to the caller.
const char* StandIn_argText(int32_t call, int32_t arg, int32_t* length) {
  const Arg* a = argAt(call, arg);
  if (a == nullptr || !std::holds_alternative<std::string>(*a)) {
    *length = 0;
    return "";
  }
  const std::string& s = std::get<std::string>(*a);
  *length = int32_t(s.size());
  return s.data();
}

// ---- the 28 exports ----------------------------------------------------------------------------------------

int32_t _AbrePortaSerial(const char* porta, int32_t modelo) { return record(__func__, {text(porta), modelo}); }
int32_t _FechaPortaSerial(void) { return record(__func__, {}); }
int32_t _AbreSocket(const char* ip, int32_t modelo) { return record(__func__, {text(ip), modelo}); }
int32_t _FechaSocket(void) { return record(__func__, {}); }

// Records the two counts but not the bytes, and returns `destino` whatever result was set.
// `destino` needs room for both counts together. memmove allows `origem` to overlap it; `extra`
// must not overlap the place it is copied to.
uint8_t* _concat(uint8_t* destino, const uint8_t* origem, uint32_t qtdOrigem, const uint8_t* extra, uint32_t qtdExtra) {
  record(__func__, {int32_t(qtdOrigem), int32_t(qtdExtra)});
  std::memmove(destino, origem, qtdOrigem);
  std::memcpy(destino + qtdOrigem, extra, qtdExtra);
  return destino;
}
// The fallback is the real length, so a test sees 37 for the panel's starting text without setting
// a result.
int32_t _strlen1(const char* texto) { return record(__func__, {text(texto)}, int32_t(std::strlen(texto))); }
int32_t _separa(char* lista, int32_t* /*valores*/) {
  // Recording has to come before the split. Afterwards the copy would stop at the first NUL, and
  // "27,105" would be recorded as "27". The other list exports keep the same order.
  const int32_t result = record(__func__, {text(lista)}, 0);
  splitInPlace(lista);
  return result;
}
int32_t _ComandoTx(char* lista) {
  const int32_t result = record(__func__, {text(lista)});
  splitInPlace(lista);
  return result;
}

int32_t _ImprimeTexto(const char* texto, int32_t posicao, int32_t fonte, int32_t espaco, int32_t negrito) {
  return record(__func__, {text(texto), posicao, fonte, espaco, negrito});
}
int32_t _ImprimeTextoLF(const char* texto, int32_t posicao, int32_t fonte, int32_t espaco, int32_t negrito,
                        int32_t avanco) {
  return record(__func__, {text(texto), posicao, fonte, espaco, negrito, avanco});
}
int32_t _ImprimeTextoInvertido(const char* texto, int32_t posicao, int32_t fonte, int32_t espaco) {
  return record(__func__, {text(texto), posicao, fonte, espaco});
}
int32_t _ImprimeTexto180(const char* texto, int32_t posicao, int32_t fonte, int32_t espaco, int32_t negrito) {
  return record(__func__, {text(texto), posicao, fonte, espaco, negrito});
}
int32_t _ImprimeTxFormatado(const char* texto, int32_t posicao, int32_t espaco, int32_t formato) {
  return record(__func__, {text(texto), posicao, espaco, formato});
}

int32_t _Le_Status(void) { return record(__func__, {}); }
int32_t _Le_Status_Gaveta(void) { return record(__func__, {}); }

#ifndef STANDIN_WITHOUT_ACIONAGUILHOTINA
// Defining the macro drops this one symbol, so a lookup of the name fails while the other exports
// still resolve.
int32_t _AcionaGuilhotina(void) { return record(__func__, {}); }
#endif
int32_t _Abre_Gaveta(void) { return record(__func__, {}); }
int32_t _ImprimeAutoTeste(void) { return record(__func__, {}); }
int32_t _ImprimeLogoNV(int32_t numero, int32_t posicao, int32_t tamanho) {
  return record(__func__, {numero, posicao, tamanho});
}
// The call is recorded, but the text is fixed: a set result has no effect here.
const char* _Le_VersaoDLL(void) {
  record(__func__, {});
  return "stand-in";
}

int32_t _ImprimeCodigoBarras(int32_t posicao, int32_t tipo, int32_t altura, int32_t largura, int32_t leitura,
                             const char* codigo) {
  return record(__func__, {posicao, tipo, altura, largura, leitura, text(codigo)});
}
int32_t _ImprimeCodigoBarras_C(int32_t posicao, int32_t tipo, int32_t altura, int32_t largura, int32_t leitura,
                               const char* codigo) {
  return record(__func__, {posicao, tipo, altura, largura, leitura, text(codigo)});
}
int32_t _ImprimeCode128C(char* lista, int32_t posicao, int32_t altura) {
  const int32_t result = record(__func__, {text(lista), posicao, altura});
  splitInPlace(lista);
  return result;
}
// Takes a width that _ImprimeCode128C does not have, so its record holds four arguments instead of
// three.
int32_t _ImprimeCode128_C(char* lista, int32_t posicao, int32_t altura, int32_t largura) {
  const int32_t result = record(__func__, {text(lista), posicao, altura, largura});
  splitInPlace(lista);
  return result;
}

int32_t _ImprimeQRCODE_M1(int32_t posicao, int32_t modeloQR, int32_t tamanho, int32_t nivel, const char* texto) {
  return record(__func__, {posicao, modeloQR, tamanho, nivel, text(texto)});
}
int32_t _ImprimeQRCODE_M2(int32_t posicao, int32_t modeloQR, int32_t tamanho, int32_t nivel, const char* texto) {
  return record(__func__, {posicao, modeloQR, tamanho, nivel, text(texto)});
}
int32_t _ImprimePDF417_M2(int32_t posicao, int32_t colunas, int32_t relacaoXY, int32_t nivel, const char* texto) {
  return record(__func__, {posicao, colunas, relacaoXY, nivel, text(texto)});
}
int32_t _ImprimeDataMatrix_M2(int32_t posicao, int32_t altura, int32_t largura, int32_t tamanho, const char* texto) {
  return record(__func__, {posicao, altura, largura, tamanho, text(texto)});
}

}  // extern "C"
