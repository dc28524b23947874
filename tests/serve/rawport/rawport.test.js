// SPDX-License-Identifier: MIT
// Two unmodified clients at once on one raw port of `tavropos serve` and one virtual printer: node-thermal-printer
// (its connection check, its receipt in one write, then its paper status request GS r 1 with waitForResponse) and
// the library's flat exports (a line a call, slowly, around it). Each receipt must come out whole, each status
// request be answered from the printer's state, and the connection check make no job.
// Usage: node rawport.test.js ADDRESS   (TAVROPOS_SIM, TAVROPOS_SERVE, TAVROPOS_RAW_FLAT, TAVROPOS_WORK set)
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { ThermalPrinter, PrinterTypes } = require('node-thermal-printer');

const address = process.argv[2];
const work = process.env.TAVROPOS_WORK;
const receipts = path.join(work, 'receipts');
const children = [];

function start(program, args) {
  const child = spawn(program, args, { stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  child.stdout.on('data', (d) => { output += d; });
  child.stderr.on('data', (d) => { output += d; });
  const done = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
  children.push(child);
  return { child, done, has: (text) => output.includes(text), output: () => output };
}

async function until(what, test, ms = 10000) {
  const end = Date.now() + ms;
  while (!test()) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 20));
  }
}

function receiptTexts() {
  if (!fs.existsSync(receipts)) return [];
  return fs.readdirSync(receipts).filter((f) => /^receipt-\d+\.txt$/.test(f)).sort()
    .map((f) => fs.readFileSync(path.join(receipts, f), 'utf8'));
}

async function main() {
  const printer = start(process.env.TAVROPOS_SIM,
    ['--headless', '--no-serial', '--listen', `${address}:9100`, '--no-web', '--out', receipts]);
  await until('the virtual printer', () => printer.has('tavropos-sim: ready'));
  const config = path.join(work, 'serve.json');
  fs.writeFileSync(config, JSON.stringify({
    listen: `${address}:9190`, journal: path.join(work, 'jobs.db'),
    printers: { counter: { target: `${address}:9100`, model: 1 } }, ports: { 9101: 'counter' },
  }));
  const serve = start(process.env.TAVROPOS_SERVE, ['--config', config]);
  await until('the service', () => serve.has(`raw port ${address}:9101 for counter`));

  const lines = 12;
  const flat = start(process.env.TAVROPOS_RAW_FLAT, [`${address}:9101`, 'FLAT', String(lines), '60']);
  await new Promise((r) => setTimeout(r, 250));  // the flat client is halfway through its receipt
  const node = new ThermalPrinter({ type: PrinterTypes.EPSON, interface: `tcp://${address}:9101` });
  // Its check opens a connection and closes it with nothing sent: no job.
  const connected = await node.isPrinterConnected();
  for (let i = 1; i <= lines; ++i) node.println(`NODE line ${i}`);
  node.cut();
  await node.execute();
  const ask = new ThermalPrinter({ type: PrinterTypes.EPSON, interface: `tcp://${address}:9101` });
  await ask.getStatus();
  const reply = await ask.execute({ waitForResponse: true });
  const flatStatus = await flat.done;

  const failures = [];
  if (flatStatus !== 0) failures.push(`the flat client failed (${flatStatus}): ${flat.output()}`);
  if (connected !== true) failures.push('node-thermal-printer does not see the port connected');
  if (!flat.has('status 24')) failures.push(`the flat client's status is not online: ${flat.output()}`);
  if (!Buffer.isBuffer(reply) || reply.length !== 1 || reply[0] !== 0x00)
    failures.push(`node-thermal-printer's GS r 1 got ${Buffer.isBuffer(reply) ? reply.toString('hex') : reply}, not 00`);

  await until('two receipts', () => receiptTexts().length >= 2).catch(() => {});
  const paper = receiptTexts();
  for (const label of ['FLAT', 'NODE']) {
    let whole = '';
    for (let i = 1; i <= lines; ++i) whole += `${label} line ${i}\n`;
    if (!paper.some((r) => r.startsWith(whole) && r.endsWith('[cut full]\n') && !r.includes(label === 'FLAT' ? 'NODE' : 'FLAT')))
      failures.push(`${label}'s receipt is not whole on one receipt`);
  }
  if (paper.length !== 2) failures.push(`${paper.length} receipts, not 2`);
  if (failures.length) {
    console.error(`FAIL:\n  ${failures.join('\n  ')}\npaper:\n${paper.join('----\n')}\nservice:\n${serve.output()}`);
    process.exitCode = 1;
  } else {
    console.log('ok: two unmodified clients at once on one raw port, each receipt whole, status answered');
  }
}

main().catch((e) => {
  console.error('FAIL:', e);
  process.exitCode = 1;
}).finally(() => {
  for (const c of children) if (c.exitCode === null) c.kill('SIGTERM');
});
