#!/usr/bin/env node
// SPDX-License-Identifier: MIT
'use strict';
// Prints the test receipt on each printer given, both at the same time (two concurrent async jobs), and confirms
// it; then shows an error of each kind as the program catches it.
const { Printer, TavroPosError, Alignment, BarcodeSystem } = require('./index.js');

async function receipt(address) {
  const printer = await Printer.open(address);
  try {
    await printer.text('Impressão de teste — ção ÁÉÍ');
    await printer.text('Καλημέρα — Привет');
    await printer.barcode('TAVROPOS-128', BarcodeSystem.Code128, { align: Alignment.Center });
    await printer.qrcode('https://example.com/tavropos', { align: Alignment.Center });
    await printer.cut();
    await printer.confirm();
    const status = await printer.status();
    console.log(`${address}: confirmed, status ${status === 24 ? 'ONLINE' : status}`);
  } finally {
    await printer.close();
  }
}

async function main(argv) {
  if (argv.length < 1 || argv.length > 2) {
    console.error('usage: example.js ADDRESS [ADDRESS2]');
    return 2;
  }
  const jobs = await Promise.allSettled(argv.map(receipt));
  for (const j of jobs) if (j.status === 'rejected') console.error(`example: ${j.reason.message}`);

  try {
    await Printer.open('127.0.0.1:1');
  } catch (e) {
    if (!(e instanceof TavroPosError) || e.category !== 'connection') throw e;
    console.log(`error: connection: ${e.words}`);
  }
  const printer = await Printer.open(argv[0]);
  try {
    await printer.text('never printed', { align: 7 });
  } catch (e) {
    if (!(e instanceof TavroPosError) || e.category !== 'argument') throw e;
    console.log(`error: argument: ${e.words}`);
  } finally {
    await printer.close();
  }
  return jobs.every((j) => j.status === 'fulfilled') ? 0 : 1;
}

main(process.argv.slice(2)).then((code) => { process.exitCode = code; });
