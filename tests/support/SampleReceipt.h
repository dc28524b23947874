/* SPDX-License-Identifier: MIT */
// The test panel's sample receipt ("Exemplo Cupom") printed through the library: its seven calls, as the shared
// fixture tests/vectors/sample_receipt.h lists them.
#pragma once

#include <string>
#include <variant>

#include "TavroPos.h"
#include "sample_receipt.h"

namespace tavrotest {

// Makes the seven calls; false when one of them is not a call this receipt makes.
inline bool printSampleReceipt() {
  for (const auto& c : samplereceipt::calls()) {
    std::vector<std::string> texts;
    for (const auto& a : c.args)
      if (std::holds_alternative<std::string>(a)) texts.push_back(std::get<std::string>(a));
    const auto n = [&c](size_t i) { return std::get<int32_t>(c.args[i]); };
    if (c.name == "_ImprimeTexto") {
      _ImprimeTexto(texts[0].c_str(), n(1), n(2), n(3), n(4));
    } else if (c.name == "_ImprimeCode128C") {
      _ImprimeCode128C(texts[0].data(), n(1), n(2));
    } else if (c.name == "_ImprimeQRCODE_M1") {
      _ImprimeQRCODE_M1(n(0), n(1), n(2), n(3), texts[0].c_str());
    } else if (c.name == "_AcionaGuilhotina") {
      _AcionaGuilhotina();
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace tavrotest
