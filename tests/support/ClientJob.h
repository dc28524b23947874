/* SPDX-License-Identifier: MIT */
// A point-of-sale client's receipt of about 4 kB, as such programs send it: a centred double-size
// title, 48-column item lines, an EAN-13, a CODE128, a QR code, a PDF417, a small raster image (128 × 64) and a
// cut. Receipt `n` differs from the others in its numbers.
#pragma once

#include <cstdio>
#include <string>

namespace tavrotest {

inline std::string gsParenK(char cn, char fn, const std::string& params) {
  const size_t len = params.size() + 2;
  return std::string("\x1d(k", 3) + static_cast<char>(len & 0xFF) + static_cast<char>(len >> 8) + cn + fn + params;
}

inline std::string clientReceipt(int n) {
  using namespace std::string_literals;
  char num[16];
  std::snprintf(num, sizeof num, "%06d", n);
  std::string s =
      "\x1b@\x1b\x74\x10\x1b\x61\x01\x1b!\x30LOJA EXEMPLO\n\x1b!\x00"s + "Pedido " + num + "\n\x1b\x61\x00"s;
  for (int i = 1; i <= 55; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "%02d ITEM %-22s %4d UN %9.2f\n", i, num, i, i * 1.25);
    s += line;
  }
  s += "\x1b\x45\x01TOTAL                                   1025,00\n\x1b\x45\x00"s;
  s += "\x1d\x68\x50\x1d\x48\x02\x1d\x6b\x43\x0c"s + "789" + std::string(num).substr(0, 6) + "123";
  const std::string code = "{BPEDIDO-"s + num;
  s += "\x1d\x6b\x49"s + static_cast<char>(code.size()) + code;
  const std::string url = "https://exemplo.com.br/nfce?p=" + std::string(num) + "|2|1|1|ABCDEF0123456789";
  s += gsParenK('1', 'A', "2\0"s) + gsParenK('1', 'C', "\x04") + gsParenK('1', 'E', "1") +
       gsParenK('1', 'P', "0" + url) + gsParenK('1', 'Q', "0");
  s += gsParenK('0', 'C', "\x03") + gsParenK('0', 'D', "\x03") + gsParenK('0', 'P', "0PEDIDO " + std::string(num)) +
       gsParenK('0', 'Q', "0");
  // A 128 x 64 raster: a frame.
  s += "\x1d\x76\x30\x00\x10\x00\x40\x00"s;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 16; ++x)
      s += static_cast<char>((y < 2 || y > 61) ? 0xFF : x == 0 ? 0xC0 : x == 15 ? 0x03 : 0x00);
  s += "\n\x1d\x56\x00"s;
  return s;
}

inline std::string clientJob(int receipts) {
  std::string s;
  for (int i = 1; i <= receipts; ++i) s += clientReceipt(i);
  return s;
}

}  // namespace tavrotest
