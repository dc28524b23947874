#!/usr/bin/env node
// SPDX-License-Identifier: MIT
'use strict';
// Prints one short receipt to the printer at the address given as the first argument, then its status.
const { Printer, TavroPosError } = require('./index.js');

function main(argv) {
  if (argv.length !== 1) {
    console.error('usage: example.js PRINTER-ADDRESS');
    return 2;
  }
  const printer = Printer.openSocket(argv[0], 1);
  try {
    printer.text('Impressão de teste — ção ÁÉÍ', { align: 0 });
    printer.barcode('TAVROPOS-128', 8, { align: 1, height: 1, width: 0, hri: 2 });
    printer.qrcode('https://example.com/tavropos', { align: 1, size: 4, level: 1 });
    printer.cut();
    console.log(`_Le_Status: ${printer.status()}`);
  } finally {
    printer.close();
  }
  return 0;
}

try {
  process.exitCode = main(process.argv.slice(2));
} catch (e) {
  if (!(e instanceof TavroPosError)) throw e;
  console.error(`example: ${e.message}`);
  process.exitCode = 1;
}
