#include "LibraryBinding.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <utility>

#include "AnsiText.h"

#if defined(_WIN32)
#include <windows.h>
#define TAVROPOS_CALL __cdecl
#else
#include <dlfcn.h>
#define TAVROPOS_CALL
#endif

namespace tavropos::demo {
namespace {

void* openLibrary(const std::string& fileName) {
#if defined(_WIN32)
  return reinterpret_cast<void*>(LoadLibraryA(fileName.c_str()));
#else
  return dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
}

void* findExport(void* library, std::string_view name) {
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

void* LibraryBinding::entry(Export e) {
  if (library_ == nullptr) {
    library_ = openLibrary(fileName_);
    if (library_ == nullptr)
      fail(QStringLiteral("Não foi possível carregar TavroPos: %1").arg(QString::fromStdString(fileName_)));
  }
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

void LibraryBinding::fail(const QString& message) {
  if (report_) report_(message);
  // Nothing of the program may run on without the call it needed: end here, as the operating system would
  // end a program whose import is missing.
  std::fflush(nullptr);
  std::_Exit(kBindingFailureStatus);
}

template <Export E, typename Result, typename... Args>
Result PrinterLibrary::call(Args... args) {
  using Entry = std::conditional_t<std::is_pointer_v<Result>, Result, int32_t>(TAVROPOS_CALL*)(Args...);
  Entry function;
  void* address = binding_.entry(E);
  std::memcpy(&function, &address, sizeof function);
  if constexpr (std::is_pointer_v<Result>) {
    return function(args...);
  } else {
    // Results are read as their low 16 bits, signed.
    return static_cast<int16_t>(function(args...));
  }
}

int16_t PrinterLibrary::AbrePortaSerial(const QString& porta, int32_t modelo) {
  AnsiText text(porta);
  return call<Export::AbrePortaSerial, int16_t>(text.data(), modelo);
}
int16_t PrinterLibrary::FechaPortaSerial() { return call<Export::FechaPortaSerial, int16_t>(); }
int16_t PrinterLibrary::AbreSocket(const QString& ip, int32_t modelo) {
  AnsiText text(ip);
  return call<Export::AbreSocket, int16_t>(text.data(), modelo);
}
int16_t PrinterLibrary::FechaSocket() { return call<Export::FechaSocket, int16_t>(); }

int16_t PrinterLibrary::Le_Status() { return call<Export::Le_Status, int16_t>(); }
int16_t PrinterLibrary::Le_Status_Gaveta() { return call<Export::Le_Status_Gaveta, int16_t>(); }

int16_t PrinterLibrary::AcionaGuilhotina() { return call<Export::AcionaGuilhotina, int16_t>(); }
int16_t PrinterLibrary::Abre_Gaveta() { return call<Export::Abre_Gaveta, int16_t>(); }
int16_t PrinterLibrary::ImprimeAutoTeste() { return call<Export::ImprimeAutoTeste, int16_t>(); }
int16_t PrinterLibrary::ImprimeLogoNV(int32_t numero, int32_t posicao, int32_t tamanho) {
  return call<Export::ImprimeLogoNV, int16_t>(numero, posicao, tamanho);
}
const char* PrinterLibrary::Le_VersaoDLL() { return call<Export::Le_VersaoDLL, const char*>(); }

int16_t PrinterLibrary::ComandoTx(const QString& lista) {
  AnsiText text(lista);
  return call<Export::ComandoTx, int16_t>(text.data());
}
int16_t PrinterLibrary::strlen1(const QString& texto) {
  AnsiText text(texto);
  return call<Export::strlen1, int16_t>(text.data());
}

int16_t PrinterLibrary::ImprimeTexto(const QString& texto, int32_t posicao, int32_t fonte, int32_t espaco,
                                     int32_t negrito) {
  AnsiText text(texto);
  return call<Export::ImprimeTexto, int16_t>(text.data(), posicao, fonte, espaco, negrito);
}
int16_t PrinterLibrary::ImprimeTextoLF(const QString& texto, int32_t posicao, int32_t fonte, int32_t espaco,
                                       int32_t negrito, int32_t avanco) {
  AnsiText text(texto);
  return call<Export::ImprimeTextoLF, int16_t>(text.data(), posicao, fonte, espaco, negrito, avanco);
}
int16_t PrinterLibrary::ImprimeTextoInvertido(const QString& texto, int32_t posicao, int32_t fonte, int32_t espaco) {
  AnsiText text(texto);
  return call<Export::ImprimeTextoInvertido, int16_t>(text.data(), posicao, fonte, espaco);
}
int16_t PrinterLibrary::ImprimeTexto180(const QString& texto, int32_t posicao, int32_t fonte, int32_t espaco,
                                        int32_t negrito) {
  AnsiText text(texto);
  return call<Export::ImprimeTexto180, int16_t>(text.data(), posicao, fonte, espaco, negrito);
}
int16_t PrinterLibrary::ImprimeTxFormatado(const QString& texto, int32_t posicao, int32_t espaco, int32_t formato) {
  AnsiText text(texto);
  return call<Export::ImprimeTxFormatado, int16_t>(text.data(), posicao, espaco, formato);
}

int16_t PrinterLibrary::ImprimeCodigoBarras(int32_t posicao, int32_t tipo, int32_t altura, int32_t largura,
                                            int32_t leitura, const QString& codigo) {
  AnsiText text(codigo);
  return call<Export::ImprimeCodigoBarras, int16_t>(posicao, tipo, altura, largura, leitura, text.data());
}
int16_t PrinterLibrary::ImprimeCodigoBarras_C(int32_t posicao, int32_t tipo, int32_t altura, int32_t largura,
                                              int32_t leitura, const QString& codigo) {
  AnsiText text(codigo);
  return call<Export::ImprimeCodigoBarras_C, int16_t>(posicao, tipo, altura, largura, leitura, text.data());
}
int16_t PrinterLibrary::ImprimeCode128C(const QString& lista, int32_t posicao, int32_t altura) {
  AnsiText text(lista);
  return call<Export::ImprimeCode128C, int16_t>(text.data(), posicao, altura);
}
int16_t PrinterLibrary::ImprimeCode128_C(const QString& lista, int32_t posicao, int32_t altura, int32_t largura) {
  AnsiText text(lista);
  return call<Export::ImprimeCode128_C, int16_t>(text.data(), posicao, altura, largura);
}

int16_t PrinterLibrary::ImprimeQRCODE_M1(int32_t posicao, int32_t modeloQR, int32_t tamanho, int32_t nivel,
                                         const QString& texto) {
  AnsiText text(texto);
  return call<Export::ImprimeQRCODE_M1, int16_t>(posicao, modeloQR, tamanho, nivel, text.data());
}
int16_t PrinterLibrary::ImprimeQRCODE_M2(int32_t posicao, int32_t modeloQR, int32_t tamanho, int32_t nivel,
                                         const QString& texto) {
  AnsiText text(texto);
  return call<Export::ImprimeQRCODE_M2, int16_t>(posicao, modeloQR, tamanho, nivel, text.data());
}
int16_t PrinterLibrary::ImprimePDF417_M2(int32_t posicao, int32_t colunas, int32_t relacaoXY, int32_t nivel,
                                         const QString& texto) {
  AnsiText text(texto);
  return call<Export::ImprimePDF417_M2, int16_t>(posicao, colunas, relacaoXY, nivel, text.data());
}
int16_t PrinterLibrary::ImprimeDataMatrix_M2(int32_t posicao, int32_t altura, int32_t largura, int32_t tamanho,
                                             const QString& texto) {
  AnsiText text(texto);
  return call<Export::ImprimeDataMatrix_M2, int16_t>(posicao, altura, largura, tamanho, text.data());
}

}  // namespace tavropos::demo
