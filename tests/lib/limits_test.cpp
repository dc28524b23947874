// SPDX-License-Identifier: MIT
// The limits TavroPos.h publishes are the library's own: each export takes a text, code or list of exactly its
// published length, filling its frame to the published capacity, and refuses one byte (or value) more. The frames
// go to a capture file, so every accepted call returns 1 and its bytes can be counted.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "TavroPos.h"

namespace {

// Fixture that points the library's port at an empty file, so a frame's length can be read as file
// growth. The process id in the name keeps two test processes running at once from writing into
// one file; tests within a process run in turn and reuse the path.
class Limits : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = std::filesystem::temp_directory_path() / ("tavropos-limits-" + std::to_string(::getpid()) + ".bin");
    // The file has to exist before the open, which refuses a missing path. Opening the stream also
    // empties a leftover file, and the temporary stream closes it at the end of this statement.
    std::ofstream(path_, std::ios::binary).flush();
    // A failure here skips the test body. With no port open, print calls return 0, and the checks
    // for refusal would pass without testing a limit.
    ASSERT_EQ(_AbrePortaSerial(path_.c_str(), TAVROPOS_FAMILY_KR4), 1);
  }
  // Runs even when SetUp failed, so the result of the close is ignored. The port is closed before
  // its file is removed.
  void TearDown() override {
    _FechaPortaSerial();
    std::filesystem::remove(path_);
  }
  // Bytes the call added to the capture.
  uintmax_t bytesOf(const std::function<int32_t()>& call, int32_t& result) {
    // The sizes are unsigned: if the file shrank during the call, the difference would wrap to a
    // huge number and fail the comparison rather than pass as 0.
    const uintmax_t before = std::filesystem::file_size(path_);
    result = call();
    return std::filesystem::file_size(path_) - before;
  }

  std::filesystem::path path_;
};

// A digit is one byte of text, so n characters are n bytes, and it is valid data for the barcode
// types tried here.
std::string digits(size_t n) { return std::string(n, '1'); }

// A decimal list of n values 1.
std::string ones(size_t n) {
  std::string list;
  // The comma goes before each value except the first: n = 3 gives "1,1,1", which is 2n - 1
  // characters, and n = 0 gives an empty list.
  for (size_t i = 0; i < n; ++i) list += i ? ",1" : "1";
  return list;
}

TEST_F(Limits, EachPublishedLimitFillsItsFrameAndOneMoreIsRefused) {
  using Text = std::function<int32_t(std::string&)>;
  const struct {
    const char* name;
    size_t limit;
    size_t capacity;
    // Left null in the _ComandoTx row, which marks a limit counted in list values instead of
    // characters.
    Text call;  // with a text of the given length
  } cases[] = {
      {"_ImprimeTexto", TAVROPOS_IMPRIMETEXTO_MAX, TAVROPOS_TEXT_FRAME_CAPACITY,
       [](std::string& t) { return _ImprimeTexto(t.c_str(), 0, 0, 0, 0); }},
      {"_ImprimeTextoLF", TAVROPOS_IMPRIMETEXTOLF_MAX, TAVROPOS_TEXT_FRAME_CAPACITY,
       [](std::string& t) { return _ImprimeTextoLF(t.c_str(), 0, 0, 0, 0, 1); }},
      {"_ImprimeTextoInvertido", TAVROPOS_IMPRIMETEXTOINVERTIDO_MAX, TAVROPOS_TEXT_FRAME_CAPACITY,
       [](std::string& t) { return _ImprimeTextoInvertido(t.c_str(), 0, 0, 0); }},
      {"_ImprimeTexto180", TAVROPOS_IMPRIMETEXTO180_MAX, TAVROPOS_TEXT_FRAME_CAPACITY,
       [](std::string& t) { return _ImprimeTexto180(t.c_str(), 0, 0, 0, 0); }},
      {"_ImprimeTxFormatado", TAVROPOS_IMPRIMETXFORMATADO_MAX, TAVROPOS_TEXT_FRAME_CAPACITY,
       [](std::string& t) { return _ImprimeTxFormatado(t.c_str(), 0, 0, 1); }},
      {"_ImprimeCodigoBarras CODE39", TAVROPOS_BARCODE_MAX, TAVROPOS_BARCODE_FRAME_CAPACITY,
       [](std::string& t) { return _ImprimeCodigoBarras(0, 4, 0, 1, 0, t.c_str()); }},
      {"_ImprimeCodigoBarras CODE93", TAVROPOS_BARCODE_MAX, TAVROPOS_BARCODE_FRAME_CAPACITY,
       [](std::string& t) { return _ImprimeCodigoBarras(0, 7, 0, 1, 0, t.c_str()); }},
      {"_ImprimeCodigoBarras CODE128, {B put in front", TAVROPOS_CODE128_AUTO_SET_MAX, TAVROPOS_BARCODE_FRAME_CAPACITY,
       [](std::string& t) { return _ImprimeCodigoBarras(0, 8, 0, 1, 0, t.c_str()); }},
      {"_ImprimeCodigoBarras_C", TAVROPOS_BARCODE_MAX, TAVROPOS_BARCODE_FRAME_CAPACITY,
       [](std::string& t) { return _ImprimeCodigoBarras_C(0, 8, 0, 1, 0, t.c_str()); }},
      {"_ImprimeQRCODE_M1", TAVROPOS_QRCODE_M1_MAX, TAVROPOS_CODE2D_FRAME_CAPACITY,
       [](std::string& t) { return _ImprimeQRCODE_M1(1, 2, 4, 0, t.c_str()); }},
      {"_ImprimeQRCODE_M2", TAVROPOS_CODE2D_M2_MAX, TAVROPOS_CODE2D_FRAME_CAPACITY,
       [](std::string& t) { return _ImprimeQRCODE_M2(1, 2, 4, 0, t.c_str()); }},
      {"_ImprimePDF417_M2", TAVROPOS_CODE2D_M2_MAX, TAVROPOS_CODE2D_FRAME_CAPACITY,
       [](std::string& t) { return _ImprimePDF417_M2(1, 10, 3, 2, t.c_str()); }},
      {"_ImprimeDataMatrix_M2", TAVROPOS_CODE2D_M2_MAX, TAVROPOS_CODE2D_FRAME_CAPACITY,
       [](std::string& t) { return _ImprimeDataMatrix_M2(1, 2, 3, 4, t.c_str()); }},
      // _ComandoTx counts command bytes: a list of that many values.
      {"_ComandoTx", TAVROPOS_COMANDOTX_MAX, TAVROPOS_COMMAND_FRAME_CAPACITY, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty std::function compares equal to nullptr. Calling it would throw, so the loop picks
    // the replacement below first.
    const bool list = c.call == nullptr;
    std::string longest = list ? ones(c.limit) : digits(c.limit);
    std::string tooLong = list ? ones(c.limit + 1) : digits(c.limit + 1);
    // _ComandoTx is given a writable buffer through data(), which is why Text takes a non-const
    // string.
    const Text call = list ? Text([](std::string& l) { return _ComandoTx(l.data()); }) : c.call;
    int32_t result = -1;
    // Equality ties the two published numbers together. For _ImprimeTexto, with the 17 header
    // bytes and the line feed shown in peers.h, the capacity must be the limit plus 18.
    EXPECT_EQ(bytesOf([&] { return call(longest); }, result), c.capacity);
    EXPECT_EQ(result, 1);
    // A refused call must add no bytes at all, so neither a shortened text nor a lone header may
    // go out.
    EXPECT_EQ(bytesOf([&] { return call(tooLong); }, result), 0u);
    EXPECT_EQ(result, 0);
  }
}

TEST_F(Limits, TheSharedLimitsSuitEveryExportTheyCover) {
  // One length goes to all five text exports, so it may not exceed the smallest of their own
  // limits. Only acceptance is checked, since a shared limit need not fill every frame.
  std::string text = digits(TAVROPOS_TEXT_MAX);
  EXPECT_EQ(_ImprimeTexto(text.c_str(), 0, 0, 0, 0), 1);
  EXPECT_EQ(_ImprimeTextoLF(text.c_str(), 0, 0, 0, 0, 1), 1);
  EXPECT_EQ(_ImprimeTextoInvertido(text.c_str(), 0, 0, 0), 1);
  EXPECT_EQ(_ImprimeTexto180(text.c_str(), 0, 0, 0, 0), 1);
  EXPECT_EQ(_ImprimeTxFormatado(text.c_str(), 0, 0, 1), 1);
  std::string qr = digits(TAVROPOS_QRCODE_MAX);
  EXPECT_EQ(_ImprimeQRCODE_M1(1, 2, 4, 0, qr.c_str()), 1);
  EXPECT_EQ(_ImprimeQRCODE_M2(1, 2, 4, 0, qr.c_str()), 1);
}

TEST_F(Limits, TheCode128ExportsReadExactlyTheirValueCount) {
  // The unary plus turns each lambda into a plain function pointer. Without it the two would have
  // different types and the braced list could not be looped over.
  for (auto* call :
       {+[](char* l) { return _ImprimeCode128C(l, 1, 1); }, +[](char* l) { return _ImprimeCode128_C(l, 1, 1, 2); }}) {
    std::string enough = ones(TAVROPOS_CODE128C_VALUES);
    std::string tooFew = ones(TAVROPOS_CODE128C_VALUES - 1);
    EXPECT_EQ(call(enough.data()), 1);
    // One value short is refused, not padded.
    EXPECT_EQ(call(tooFew.data()), 0);
  }
}

}  // namespace
