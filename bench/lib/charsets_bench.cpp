// SPDX-License-Identifier: MIT
// The UTF-8 converter alone: the cost of one 40-character line in Windows-1252, in one switched run (Greek) and
// switching table several times, without I/O. The converter is built into this program, since the library does not
// export it.
#include <benchmark/benchmark.h>

#include "charsets.h"

namespace {

void convertLine(benchmark::State& state, const char* line) {
  char out[256];
  for (auto _ : state) {
    const tavropos::TextConversion result = tavropos::fromUtf8(line, out, sizeof out);
    benchmark::DoNotOptimize(result);
    benchmark::DoNotOptimize(out);
  }
}

// 40 characters each.
BENCHMARK_CAPTURE(convertLine, portuguese, "Pão de queijo — coração, açúcar e maçãs!");
BENCHMARK_CAPTURE(convertLine, greek, "Καλημέρα κόσμε, ένα τεστ εκτύπωσης σήμερ");
BENCHMARK_CAPTURE(convertLine, mixed, "Café Ζήτα йод é ğüz ő ų Łódź ıİ Привет 1");
BENCHMARK_CAPTURE(convertLine, ascii, "Teste de Impressao. Comando imprimeTxt!!");

}  // namespace

BENCHMARK_MAIN();
