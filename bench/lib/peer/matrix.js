// SPDX-License-Identifier: MIT
// The fault matrix's npm peers, each driven as its README shows: a host program that prints the receipts the
// benchmark asks for on standard input ("print N", or "recover N" after the host was killed and restarted:
// the same receipt again, marked REPRINT, since none of them keeps a record of what printed) and answers each
// on standard output with what the library told it: "printed" or "failed".
// Usage: node matrix.js node-thermal-printer|escpos|receiptio PRINTER-IP
"use strict";
const readline = require("readline");

const LINES = 12;

function receiptLines(n, reprint) {
  const tag = "R" + String(n).padStart(4, "0") + (reprint ? " REPRINT" : "");
  const lines = [];
  for (let i = 0; i < LINES; ++i) lines.push(`${tag} linha ${i} ............ 9,99`);
  lines.push("FIM " + tag);
  return lines;
}

// node-thermal-printer: println each line, cut, await execute(); a throw is a failure.
async function nodeThermalPrinter(ip, lines) {
  const { ThermalPrinter, PrinterTypes } = require("node-thermal-printer");
  const printer = new ThermalPrinter({ type: PrinterTypes.EPSON, interface: `tcp://${ip}:9100`, options: { timeout: 5000 } });
  for (const line of lines) printer.println(line);
  printer.cut();
  try {
    await printer.execute();
    return true;
  } catch (e) {
    return false;
  }
}

// escpos with its network adapter: open, text each line, cut, close; the open callback's error is the only
// failure it tells (its adapter calls that callback again on a later socket error, which counts too).
function escpos(ip, lines) {
  const lib = require("escpos");
  lib.Network = require("escpos-network");
  return new Promise((resolve) => {
    const device = new lib.Network(ip, 9100);
    const printer = new lib.Printer(device);
    let settled = false;
    const settle = (ok) => {
      if (!settled) resolve(ok);
      settled = true;
    };
    device.open((error) => {
      if (error) return settle(false);
      for (const line of lines) printer.text(line);
      printer.cut();
      printer.close(() => settle(true));
    });
  });
}

// receiptio: print(markdown, "-d IP -c 42 -t 5") resolves to "success" or the printer's condition.
async function receiptio(ip, lines) {
  const lib = require("receiptio");
  const result = await lib.print(lines.join("\n"), `-d ${ip} -c 42 -t 5`);
  return result === "success";
}

const clients = { "node-thermal-printer": nodeThermalPrinter, escpos, receiptio };

async function main() {
  const [name, ip] = process.argv.slice(2);
  const client = clients[name];
  if (!client || !ip) {
    console.error("usage: node matrix.js node-thermal-printer|escpos|receiptio PRINTER-IP");
    process.exit(2);
  }
  const input = readline.createInterface({ input: process.stdin });
  for await (const line of input) {
    const [verb, number] = line.trim().split(/\s+/);
    if (verb !== "print" && verb !== "recover") continue;
    let ok = false;
    try {
      ok = await client(ip, receiptLines(Number(number), verb === "recover"));
    } catch (e) {
      ok = false;
    }
    process.stdout.write(ok ? "printed\n" : "failed\n");
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
