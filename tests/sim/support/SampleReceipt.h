// The seven library calls of the test panel's sample receipt ("Exemplo Cupom"), as the panel makes them.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "TavroPos.h"

namespace simtest {

// Builds a fixed receipt as text in memory, then sends it to the library in pieces. The constants
// hold one access key in the forms the calls need: plain digits, comma-separated pairs and part of
// a web address. A helper lays text out on 64-column lines, and the print function collects such
// lines into three blocks. It sends them in order, with the key, its barcode and the QR code
// between them.
inline const std::string kSampleKey = "43160736512947000158650300000223351000223359";
inline const std::string kSampleKeyList = "43,16,07,36,51,29,47,00,01,58,65,03,00,00,02,23,35,10,00,22,33,59";
inline const std::string kSampleHost = "https://www.sefaz.rs.gov.br";
// Built from kSampleHost, so it must stay below it: these variables are initialized in the order
// they are defined.
inline const std::string kSampleQr =
    kSampleHost +
    "/NFCE/NFCE-COM.aspx?chNFe=43160736512947000158650300000223351000223359&nVersao=100&tpAmb=2"
    "&dhEmi=323031362D30372D30375431333A34303A31372D30333A3030&vNF=3.20&vICMS=0.22"
    "&digVal=4D6450533936736971684E466A39504E55574B4D6735596432526";

// The seven calls of the panel's sample receipt.
inline std::string cols(std::initializer_list<std::pair<int, std::string>> parts) {
  // Columns count from 1, so a start of 0 wraps to a huge position and replace throws. Text
  // overwrites blanks in place: "32,00" at 60 fills 60 to 64. Text running past 64 would lengthen
  // the line.
  std::string line(64, ' ');
  for (const auto& [start, text] : parts) line.replace(start - 1, text.size(), text);
  return line;
}

inline bool printSampleReceipt() {
  const std::string sep(64, '-');
  std::string key4;
  // Groups the 44 digits by four, giving 11 groups and 10 spaces, 54 characters: "4316 0736 ...".
  for (size_t i = 0; i < 44; i += 4) key4 += (i ? " " : "") + kSampleKey.substr(i, 4);
  std::vector<std::string> b1 = {
      "QUENTARA COMERCIO DE COSMETICOS LTDA",
      "CNPJ: 36.512.947/0001-58 Inscri\xE7\xE3o Estadual: 2870314950",
      "Rua: RUA ARVOREDOS, N\xFAmero: 315 Bairro: CENTRO",
      "Cidade: ALVORADA - RS Fone: (00)0000-0000",
      sep,
      "DOCUMENTO AUXILIAR DA NOTA FISCAL DE CONSUMIDOR ELETRONICA",
      sep,
      cols({{1, "---CODIGO----"}, {15, "DESCRICAO"}, {48, "QNT"}, {52, "UN"}, {55, "UNIT"}, {60, "TOTAL"}}),
      std::string(64, '_')};
  for (int i = 1; i <= 10; ++i) {
    char desc[32];
    // The width of 2 keeps " 1" and "10" equally long.
    std::snprintf(desc, sizeof desc, "ACETONA VALE BRISA%2d", i);
    b1.push_back(cols({{1, "7894051627381"}, {15, desc}, {50, "1"}, {52, "UN"}, {55, "3,20"}, {61, "3,20"}}));
  }
  // A braced list in a range-for needs a single element type, hence the std::string around plain
  // literals.
  for (const std::string& l :
       {sep, cols({{1, "QTD. TOTAL DE ITENS"}, {63, "10"}}), cols({{1, "VALOR TOTAL R$"}, {60, "32,00"}}),
        std::string(), cols({{1, "FORMA DE PAGAMENTO"}, {55, "Valor Pago"}}), cols({{1, "Dinheiro"}, {60, "32,00"}}),
        sep, std::string("EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL"), sep,
        std::string("Numero: 22335 Serie: 30 Emissao: 07/07/2016 13:40:17"), std::string("Via Consumidor"),
        std::string("Consulte pela Chave de Acesso em:"), kSampleHost + "/NFCE/NFCE-COM.aspx", key4,
        std::string("Protocolo de Autorizacao: 143160000418207 07/07/2016 13:40:54")})
    b1.push_back(l);
  const std::vector<std::string> b2 = {sep, "CONSUMIDOR NAO IDENTIFICADO", sep};
  const std::vector<std::string> b3 = {sep,
                                       "PROCON: AV. DOS IPES ROXOS, N\xB0 170",
                                       "B. CAMPO REAL II, CAMPO VERDE-MT",
                                       "TELEFONE: (66) 0000 - 0000",
                                       "Ope: 01 - ODALINE",
                                       sep,
                                       cols({{1, "Operador: 1 - ODALINE"}, {47, "Emp: 001"}, {57, "PDV: 030"}}),
                                       sep,
                                       "",
                                       "",
                                       "",
                                       ""};
  auto block = [](const std::vector<std::string>& lines) {
    std::string s;
    // Every line gets its newline here, so an empty string becomes a blank line.
    for (const auto& l : lines) s += l + "\n";
    return s;
  };
  // 9 heading lines, 10 items and 15 closing lines make 34; any other count returns before
  // anything is printed.
  if (b1.size() != 34) return false;
  _ImprimeTexto(block(b1).c_str(), 1, 1, 6, 0);
  _ImprimeTexto(key4.c_str(), 1, 1, 6, 0);
  // The call gets a writable char pointer, which the const kSampleKeyList can't give, so it works
  // on a copy.
  std::string list = kSampleKeyList;
  _ImprimeCode128C(list.data(), 1, 1);
  _ImprimeTexto(block(b2).c_str(), 1, 1, 6, 0);
  _ImprimeQRCODE_M1(1, 2, 4, 0, kSampleQr.c_str());
  _ImprimeTexto(block(b3).c_str(), 1, 1, 6, 0);
  _AcionaGuilhotina();
  return true;
}

}  // namespace simtest
