// SPDX-License-Identifier: MIT
#include "LibraryBinding.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "AnsiText.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace tavropos::demo {
namespace {

// Loads a shared library on demand and calls its exports through typed function pointers. A
// PrinterLibrary method converts its text, if it has one, to an ANSI buffer and goes through the
// call template, which asks LibraryBinding for the address. The binding keeps the library handle
// and one cached address per export, so later calls skip both searches. Any failure to load or
// find ends the process, so call always receives a usable address. Integer results are then cut to
// 16 bits.
void* openLibrary(const std::string& fileName) {
#if defined(_WIN32)
  return reinterpret_cast<void*>(LoadLibraryA(fileName.c_str()));
#else
  // RTLD_NOW resolves the library's undefined functions at load time, so an unmet dependency gives
  // null here instead of stopping the program in a later call. RTLD_LOCAL keeps its symbols from
  // serving libraries loaded afterwards.
  return dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
}

void* findExport(void* library, std::string_view name) {
  // A string_view need not end in a zero, but both lookup functions expect a C string.
  const std::string zeroTerminated(name);
#if defined(_WIN32)
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), zeroTerminated.c_str()));
#else
  return dlsym(library, zeroTerminated.c_str());
#endif
}

}  // namespace

LibraryBinding::LibraryBinding(std::string fileName, FailureReport report)
    : fileName_(std::move(fileName)), report_(std::move(report)) {}

// The handle and the cached addresses are filled without a lock, so calls must come from one
// thread at a time.
void* LibraryBinding::entry(Export e) {
  if (library_ == nullptr) {
    // Only the first call gets here. Since fail does not return, the code below can rely on a
    // loaded library.
    library_ = openLibrary(fileName_);
    if (library_ == nullptr)
      fail(QStringLiteral("Não foi possível carregar TavroPos: %1").arg(QString::fromStdString(fileName_)));
  }
  // A reference, so that the assignment below fills the cache itself. The enum value indexes both
  // entries_ and kExportNames, which works because both are generated from the same list.
  void*& slot = entries_[size_t(e)];
  if (slot == nullptr) {
    const std::string_view name = kExportNames[size_t(e)];
    slot = findExport(library_, name);
    if (slot == nullptr)
      fail(QStringLiteral("Função %1 não encontrada em %2")
               .arg(QString::fromLatin1(name.data(), qsizetype(name.size())), QString::fromStdString(fileName_)));
  }
  return slot;
}

// An empty report function is allowed: the program then ends without a message. The report must
// come first, because nothing runs after the exit.
void LibraryBinding::fail(const QString& message) {
  if (report_) report_(message);
  // Nothing of the program may run on without the call it needed: end here, as the operating system would
  // end a program whose import is missing.
  std::fflush(nullptr);
  // _Exit runs no destructors and no atexit handlers, and need not write out buffered output,
  // hence the flush before it.
  std::_Exit(kBindingFailureStatus);
}

// The export is chosen at compile time and fixes the pointer type, so a wrong argument count or an
// unconvertible type fails to compile. The return type is deduced from the export's own
// declaration.
template <Export E, typename... Args>
auto PrinterLibrary::call(Args... args) {
  using Entry = typename ExportEntry<E>::Type;
  Entry function;
  void* address = binding_.entry(E);
  // The copy below moves raw pointer bits, which only works where data and function pointers have
  // the same size.
  static_assert(sizeof function == sizeof address);
  // static_cast cannot turn a void* into a function pointer, so the bits are copied instead.
  std::memcpy(&function, &address, sizeof function);
  return function(args...);
}

namespace {
// Results are read as their low 16 bits, signed.
int16_t low16(int32_t result) { return static_cast<int16_t>(result); }
}  // namespace

// The buffer is a local that lives until the method returns, so the pointer is valid for this one
// call only. The other methods taking text work the same way.
int16_t PrinterLibrary::AbrePortaSerial(const QString& porta, int32_t modelo) {
  AnsiText text(porta);
  // Narrowing keeps the sign of the low half: 65535 becomes -1, and 65536 becomes 0.
  return low16(call<Export::k_AbrePortaSerial>(text.data(), modelo));
}
int16_t PrinterLibrary::FechaPortaSerial() { return low16(call<Export::k_FechaPortaSerial>()); }
int16_t PrinterLibrary::AbreSocket(const QString& ip, int32_t modelo) {
  AnsiText text(ip);
  return low16(call<Export::k_AbreSocket>(text.data(), modelo));
}
int16_t PrinterLibrary::FechaSocket() { return low16(call<Export::k_FechaSocket>()); }

int16_t PrinterLibrary::Le_Status() { return low16(call<Export::k_Le_Status>()); }
int16_t PrinterLibrary::Le_Status_Gaveta() { return low16(call<Export::k_Le_Status_Gaveta>()); }

int16_t PrinterLibrary::AcionaGuilhotina() { return low16(call<Export::k_AcionaGuilhotina>()); }
int16_t PrinterLibrary::Abre_Gaveta() { return low16(call<Export::k_Abre_Gaveta>()); }
int16_t PrinterLibrary::ImprimeAutoTeste() { return low16(call<Export::k_ImprimeAutoTeste>()); }
int16_t PrinterLibrary::ImprimeLogoNV(int32_t numero, int32_t posicao, int32_t tamanho) {
  return low16(call<Export::k_ImprimeLogoNV>(numero, posicao, tamanho));
}
// The one result that skips low16, since cutting a pointer to 16 bits would destroy it. The text
// is not copied, so the caller reads the library's own memory.
const char* PrinterLibrary::Le_VersaoDLL() { return call<Export::k_Le_VersaoDLL>(); }

int16_t PrinterLibrary::ComandoTx(const QString& lista) {
  AnsiText text(lista);
  return low16(call<Export::k_ComandoTx>(text.data()));
}
int16_t PrinterLibrary::strlen1(const QString& texto) {
  AnsiText text(texto);
  return low16(call<Export::k_strlen1>(text.data()));
}

int16_t PrinterLibrary::ImprimeTexto(const QString& texto, int32_t posicao, int32_t fonte, int32_t espaco,
                                     int32_t negrito) {
  AnsiText text(texto);
  return low16(call<Export::k_ImprimeTexto>(text.data(), posicao, fonte, espaco, negrito));
}
// Takes the arguments of ImprimeTexto plus avanco at the end.
int16_t PrinterLibrary::ImprimeTextoLF(const QString& texto, int32_t posicao, int32_t fonte, int32_t espaco,
                                       int32_t negrito, int32_t avanco) {
  AnsiText text(texto);
  return low16(call<Export::k_ImprimeTextoLF>(text.data(), posicao, fonte, espaco, negrito, avanco));
}
int16_t PrinterLibrary::ImprimeTextoInvertido(const QString& texto, int32_t posicao, int32_t fonte, int32_t espaco) {
  AnsiText text(texto);
  return low16(call<Export::k_ImprimeTextoInvertido>(text.data(), posicao, fonte, espaco));
}
int16_t PrinterLibrary::ImprimeTexto180(const QString& texto, int32_t posicao, int32_t fonte, int32_t espaco,
                                        int32_t negrito) {
  AnsiText text(texto);
  return low16(call<Export::k_ImprimeTexto180>(text.data(), posicao, fonte, espaco, negrito));
}
// Here espaco comes directly after posicao, while the other text calls have fonte in that place.
// All are int32_t, so a mix-up would compile.
int16_t PrinterLibrary::ImprimeTxFormatado(const QString& texto, int32_t posicao, int32_t espaco, int32_t formato) {
  AnsiText text(texto);
  return low16(call<Export::k_ImprimeTxFormatado>(text.data(), posicao, espaco, formato));
}

// Text goes last here and in the QR, PDF417 and DataMatrix calls, but first in the text and
// Code128 calls.
int16_t PrinterLibrary::ImprimeCodigoBarras(int32_t posicao, int32_t tipo, int32_t altura, int32_t largura,
                                            int32_t leitura, const QString& codigo) {
  AnsiText text(codigo);
  return low16(call<Export::k_ImprimeCodigoBarras>(posicao, tipo, altura, largura, leitura, text.data()));
}
int16_t PrinterLibrary::ImprimeCodigoBarras_C(int32_t posicao, int32_t tipo, int32_t altura, int32_t largura,
                                              int32_t leitura, const QString& codigo) {
  AnsiText text(codigo);
  return low16(call<Export::k_ImprimeCodigoBarras_C>(posicao, tipo, altura, largura, leitura, text.data()));
}
int16_t PrinterLibrary::ImprimeCode128C(const QString& lista, int32_t posicao, int32_t altura) {
  AnsiText text(lista);
  return low16(call<Export::k_ImprimeCode128C>(text.data(), posicao, altura));
}
// A separate export from ImprimeCode128C, despite the similar name: this one also takes largura.
int16_t PrinterLibrary::ImprimeCode128_C(const QString& lista, int32_t posicao, int32_t altura, int32_t largura) {
  AnsiText text(lista);
  return low16(call<Export::k_ImprimeCode128_C>(text.data(), posicao, altura, largura));
}

int16_t PrinterLibrary::ImprimeQRCODE_M1(int32_t posicao, int32_t modeloQR, int32_t tamanho, int32_t nivel,
                                         const QString& texto) {
  AnsiText text(texto);
  return low16(call<Export::k_ImprimeQRCODE_M1>(posicao, modeloQR, tamanho, nivel, text.data()));
}
int16_t PrinterLibrary::ImprimeQRCODE_M2(int32_t posicao, int32_t modeloQR, int32_t tamanho, int32_t nivel,
                                         const QString& texto) {
  AnsiText text(texto);
  return low16(call<Export::k_ImprimeQRCODE_M2>(posicao, modeloQR, tamanho, nivel, text.data()));
}
int16_t PrinterLibrary::ImprimePDF417_M2(int32_t posicao, int32_t colunas, int32_t relacaoXY, int32_t nivel,
                                         const QString& texto) {
  AnsiText text(texto);
  return low16(call<Export::k_ImprimePDF417_M2>(posicao, colunas, relacaoXY, nivel, text.data()));
}
// Height comes before width, as in the barcode calls.
int16_t PrinterLibrary::ImprimeDataMatrix_M2(int32_t posicao, int32_t altura, int32_t largura, int32_t tamanho,
                                             const QString& texto) {
  AnsiText text(texto);
  return low16(call<Export::k_ImprimeDataMatrix_M2>(posicao, altura, largura, tamanho, text.data()));
}

}  // namespace tavropos::demo
