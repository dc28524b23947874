// SPDX-License-Identifier: MIT
// The test panel's sample receipt ("Exemplo Cupom"), once for every test and benchmark that prints or reads it: its
// texts, its seven library calls, and the bytes those calls put on the wire (built here from the printer's command
// set, not by the library). Header-only, standard C++ only, so the virtual printer's tests need no library.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace samplereceipt {

// The NFC-e access key, as the CODE128 set C symbol carries it and as the panel passes it (digit pairs).
inline const std::string kKey = "43160736512947000158650300000223351000223359";
inline const std::string kKeyList = "43,16,07,36,51,29,47,00,01,58,65,03,00,00,02,23,35,10,00,22,33,59";
inline const std::string kHost = "https://www.sefaz.rs.gov.br";
// The consultation address in the QR code: 255 bytes.
inline const std::string kQr =
    kHost +
    "/NFCE/NFCE-COM.aspx?chNFe=43160736512947000158650300000223351000223359&nVersao=100&tpAmb=2"
    "&dhEmi=323031362D30372D30375431333A34303A31372D30333A3030&vNF=3.20&vICMS=0.22"
    "&digVal=4D6450533936736971684E466A39504E55574B4D6735596432526";

// The key in groups of four digits.
inline std::string keyGroups() {
  std::string out;
  for (size_t i = 0; i < kKey.size(); i += 4) out += (i ? " " : "") + kKey.substr(i, 4);
  return out;
}

// A 64-column line with each text starting at its (1-based) column.
inline std::string cols(std::initializer_list<std::pair<int, std::string>> parts) {
  std::string line(64, ' ');
  for (const auto& [start, text] : parts) line.replace(static_cast<size_t>(start - 1), text.size(), text);
  return line;
}

inline std::string lines(const std::vector<std::string>& each) {
  std::string block;
  for (const auto& line : each) block += line + "\n";
  return block;
}

inline const std::string kSeparator(64, '-');

// The three text blocks, in Windows-1252, each line ended by LF: 34, 3 and 12 lines.
inline std::vector<std::string> block1Lines() {
  std::vector<std::string> b = {
      "QUENTARA COMERCIO DE COSMETICOS LTDA",
      "CNPJ: 36.512.947/0001-58 Inscri\xE7\xE3o Estadual: 2870314950",
      "Rua: RUA ARVOREDOS, N\xFAmero: 315 Bairro: CENTRO",
      "Cidade: ALVORADA - RS Fone: (00)0000-0000",
      kSeparator,
      "DOCUMENTO AUXILIAR DA NOTA FISCAL DE CONSUMIDOR ELETRONICA",
      kSeparator,
      cols({{1, "---CODIGO----"}, {15, "DESCRICAO"}, {48, "QNT"}, {52, "UN"}, {55, "UNIT"}, {60, "TOTAL"}}),
      std::string(64, '_')};
  for (int i = 1; i <= 10; ++i) {
    char description[32];
    std::snprintf(description, sizeof description, "ACETONA VALE BRISA%2d", i);
    b.push_back(cols({{1, "7894051627381"}, {15, description}, {50, "1"}, {52, "UN"}, {55, "3,20"}, {61, "3,20"}}));
  }
  for (const std::string& l :
       {kSeparator, cols({{1, "QTD. TOTAL DE ITENS"}, {63, "10"}}), cols({{1, "VALOR TOTAL R$"}, {60, "32,00"}}),
        std::string(), cols({{1, "FORMA DE PAGAMENTO"}, {55, "Valor Pago"}}), cols({{1, "Dinheiro"}, {60, "32,00"}}),
        kSeparator, std::string("EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL"), kSeparator,
        std::string("Numero: 22335 Serie: 30 Emissao: 07/07/2016 13:40:17"), std::string("Via Consumidor"),
        std::string("Consulte pela Chave de Acesso em:"), kHost + "/NFCE/NFCE-COM.aspx", keyGroups(),
        std::string("Protocolo de Autorizacao: 143160000418207 07/07/2016 13:40:54")})
    b.push_back(l);
  return b;
}
inline std::string block1() { return lines(block1Lines()); }
inline std::string block2() { return lines({kSeparator, "CONSUMIDOR NAO IDENTIFICADO", kSeparator}); }
inline std::string block3() {
  return lines({kSeparator, "PROCON: AV. DOS IPES ROXOS, N\xB0 170", "B. CAMPO REAL II, CAMPO VERDE-MT",
                "TELEFONE: (66) 0000 - 0000", "Ope: 01 - ODALINE", kSeparator,
                cols({{1, "Operador: 1 - ODALINE"}, {47, "Emp: 001"}, {57, "PDV: 030"}}), kSeparator, "", "", "", ""});
}

// One library call: the export and its arguments, a number or a text's bytes.
using Arg = std::variant<int32_t, std::string>;
struct Call {
  std::string name;
  std::vector<Arg> args;
};

// The seven calls, in order: the texts centred in font B at 21-dot line spacing, the key as text and as a CODE128
// set C symbol, the QR code (model 2, module 4, level L, centred) and the cut.
inline std::vector<Call> calls(const std::string& keyList = kKeyList, const std::string& qr = kQr) {
  return {
      {"_ImprimeTexto", {block1(), 1, 1, 6, 0}},
      {"_ImprimeTexto", {keyGroups(), 1, 1, 6, 0}},
      {"_ImprimeCode128C", {keyList, 1, 1}},
      {"_ImprimeTexto", {block2(), 1, 1, 6, 0}},
      {"_ImprimeQRCODE_M1", {1, 2, 4, 0, qr}},
      {"_ImprimeTexto", {block3(), 1, 1, 6, 0}},
      {"_AcionaGuilhotina", {}},
  };
}

// The bytes the seven calls put on the wire, frame after frame.
inline std::string wire() {
  const auto bytes = [](std::initializer_list<int> v) {
    std::string s;
    for (int b : v) s += static_cast<char>(b);
    return s;
  };
  // ESC @, centred, 21 dots, code table 16, bold off, font B; the text; LF.
  const auto text = [&](const std::string& t) {
    return bytes({0x1B, 0x40, 0x1B, 0x61, 1, 0x1B, 0x33, 0x15, 0x1B, 0x74, 0x10, 0x1B, 0x45, 0, 0x1B, 0x4D, 1}) + t +
           "\n";
  };
  std::string code128 = bytes(
      {0x1B, 0x40, 0x1B, 0x61, 1, 0x1D, 0x77, 2, 0x1D, 0x68, 0x32, 0x1D, 0x48, 0, 0x1D, 0x6B, 0x49, 24, '{', 'C'});
  for (size_t i = 0; i < kKey.size(); i += 2) code128 += static_cast<char>(std::atoi(kKey.substr(i, 2).c_str()));
  code128 += "\r\n";
  const size_t stored = kQr.size() + 3;
  const std::string qrCode = bytes({0x1B,
                                    0x40,
                                    0x1B,
                                    0x61,
                                    1,
                                    0x1D,
                                    0x28,
                                    0x6B,
                                    4,
                                    0,
                                    0x31,
                                    0x41,
                                    0x32,
                                    0,
                                    0x1D,
                                    0x28,
                                    0x6B,
                                    3,
                                    0,
                                    0x31,
                                    0x43,
                                    4,
                                    0x1D,
                                    0x28,
                                    0x6B,
                                    3,
                                    0,
                                    0x31,
                                    0x45,
                                    0x30,
                                    0x1D,
                                    0x28,
                                    0x6B,
                                    static_cast<int>(stored % 256),
                                    static_cast<int>(stored / 256),
                                    0x31,
                                    0x50,
                                    0x30}) +
                             kQr + bytes({0x1D, 0x28, 0x6B, 3, 0, 0x31, 0x51, 0x30, 0, 0, 0x0A});
  return text(block1()) + text(keyGroups()) + code128 + text(block2()) + qrCode + text(block3()) +
         bytes({0x1D, 0x56, 0});
}

}  // namespace samplereceipt
