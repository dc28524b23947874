/* SPDX-License-Identifier: MIT */
// Run-time binding of the TavroPos library. Nothing is loaded at start-up: the first call of any export loads
// the library by its file name (found beside the program through the RUNPATH $ORIGIN, or by the platform's
// ordinary search), and the first call of each export looks it up by its exact name and keeps the entry
// point. A missing file or export is reported once, naming it, and ends the program; the call is not made.
#pragma once

#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "TavroPos.h"

namespace tavropos::demo {

#if defined(_WIN32)
inline constexpr char kLibraryFileName[] = "TavroPos.dll";
#else
inline constexpr char kLibraryFileName[] = "libTavroPos.so.1";
#endif

// Exit status of the program after a binding failure.
inline constexpr int kBindingFailureStatus = 1;

// Every export of the library, from the library's own list, in its order.
enum class Export : size_t {
#define TAVROPOS_EXPORT(result, name, parameters, arguments) k##name,
#include "TavroPos.exports.inc"
#undef TAVROPOS_EXPORT
  Count
};

inline constexpr std::array<std::string_view, size_t(Export::Count)> kExportNames{
#define TAVROPOS_EXPORT(result, name, parameters, arguments) #name,
#include "TavroPos.exports.inc"
#undef TAVROPOS_EXPORT
};

// The entry point of each export, typed as TavroPos.h declares it (the declaration only: nothing of the library is
// linked), so that the compiler checks every call the panel makes against the library's own interface.
template <Export E>
struct ExportEntry;
#define TAVROPOS_EXPORT(result, name, parameters, arguments) \
  template <>                                                \
  struct ExportEntry<Export::k##name> {                      \
    using Type = decltype(&::name);                          \
  };
#include "TavroPos.exports.inc"
#undef TAVROPOS_EXPORT

class LibraryBinding {
 public:
  // Shows the failure to the operator; the binding then ends the program.
  using FailureReport = std::function<void(const QString& message)>;

  LibraryBinding(std::string fileName, FailureReport report);
  // The library stays loaded until the program ends.
  ~LibraryBinding() = default;
  LibraryBinding(const LibraryBinding&) = delete;
  LibraryBinding& operator=(const LibraryBinding&) = delete;

  // Entry point of `e`, loading the library and looking the export up when needed.
  void* entry(Export e);
  const std::string& fileName() const { return fileName_; }

 private:
  [[noreturn]] void fail(const QString& message);

  std::string fileName_;
  FailureReport report_;
  void* library_ = nullptr;
  std::array<void*, size_t(Export::Count)> entries_{};
};

// The declared exports as typed calls. Text goes as a private writable Windows-1252 copy made for the call;
// numbers go as 32-bit integers; every result is read as its low 16 bits, signed.
class PrinterLibrary {
 public:
  explicit PrinterLibrary(LibraryBinding& binding) : binding_(binding) {}

  int16_t AbrePortaSerial(const QString& porta, int32_t modelo);
  int16_t FechaPortaSerial();
  int16_t AbreSocket(const QString& ip, int32_t modelo);
  int16_t FechaSocket();

  int16_t Le_Status();
  int16_t Le_Status_Gaveta();

  int16_t AcionaGuilhotina();
  int16_t Abre_Gaveta();
  int16_t ImprimeAutoTeste();
  int16_t ImprimeLogoNV(int32_t numero, int32_t posicao, int32_t tamanho);
  // The address of the library's own version text, as the library returns it.
  const char* Le_VersaoDLL();

  int16_t ComandoTx(const QString& lista);
  int16_t strlen1(const QString& texto);

  int16_t ImprimeTexto(const QString& texto, int32_t posicao, int32_t fonte, int32_t espaco, int32_t negrito);
  int16_t ImprimeTextoLF(const QString& texto, int32_t posicao, int32_t fonte, int32_t espaco, int32_t negrito,
                         int32_t avanco);
  int16_t ImprimeTextoInvertido(const QString& texto, int32_t posicao, int32_t fonte, int32_t espaco);
  int16_t ImprimeTexto180(const QString& texto, int32_t posicao, int32_t fonte, int32_t espaco, int32_t negrito);
  int16_t ImprimeTxFormatado(const QString& texto, int32_t posicao, int32_t espaco, int32_t formato);

  int16_t ImprimeCodigoBarras(int32_t posicao, int32_t tipo, int32_t altura, int32_t largura, int32_t leitura,
                              const QString& codigo);
  int16_t ImprimeCodigoBarras_C(int32_t posicao, int32_t tipo, int32_t altura, int32_t largura, int32_t leitura,
                                const QString& codigo);
  int16_t ImprimeCode128C(const QString& lista, int32_t posicao, int32_t altura);
  int16_t ImprimeCode128_C(const QString& lista, int32_t posicao, int32_t altura, int32_t largura);

  int16_t ImprimeQRCODE_M1(int32_t posicao, int32_t modeloQR, int32_t tamanho, int32_t nivel, const QString& texto);
  int16_t ImprimeQRCODE_M2(int32_t posicao, int32_t modeloQR, int32_t tamanho, int32_t nivel, const QString& texto);
  int16_t ImprimePDF417_M2(int32_t posicao, int32_t colunas, int32_t relacaoXY, int32_t nivel, const QString& texto);
  int16_t ImprimeDataMatrix_M2(int32_t posicao, int32_t altura, int32_t largura, int32_t tamanho, const QString& texto);

 private:
  template <Export E, typename... Args>
  auto call(Args... args);

  LibraryBinding& binding_;
};

}  // namespace tavropos::demo
