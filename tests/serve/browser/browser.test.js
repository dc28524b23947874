// SPDX-License-Identifier: MIT
'use strict';
// tavropos serve's web client in a real browser (Debian's chromium, headless, driven by puppeteer-core): a page
// from an allowed loopback origin prints through /v1/client.js and its promise resolves once the virtual printer
// has printed; it sees the printer's paper run out in the service's events; a page from an origin that is not
// allowed is refused with a pairing code and prints nothing.
// Usage: node browser.test.js ADDRESS   (TAVROPOS_SIM, TAVROPOS_SERVE, TAVROPOS_WORK set)
// ADDRESS.x: the printer and the service on ADDRESS, the pages on the next two addresses, port 8080.

const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const puppeteer = require('puppeteer-core');

const address = process.argv[2] || '127.0.96.20';
const [a, b, c, d] = address.split('.').map(Number);
const allowedHost = `${a}.${b}.${c}.${d + 1}`;
const refusedHost = `${a}.${b}.${c}.${d + 2}`;
const work = process.env.TAVROPOS_WORK;
const receipts = path.join(work, 'receipts');
const service = `http://${address}:9190`;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function until(what, test, ms = 10000) {
  const end = Date.now() + ms;
  for (;;) {
    const v = await test();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(10);
  }
}

function start(program, args) {
  const log = [];
  const child = spawn(program, args, { stdio: ['ignore', 'pipe', 'pipe'] });
  const take = (chunk) => log.push(...chunk.toString().split('\n').filter(Boolean));
  child.stdout.on('data', take);
  child.stderr.on('data', take);
  return { child, log, has: (part) => log.some((l) => l.includes(part)) };
}

// The till's page: prints one receipt through the service's client and keeps how it ended.
const page = (line) => `<!doctype html><meta charset="utf-8"><title>till</title>
<script type="module">
import { tavropos } from '${service}/v1/client.js';
window.events = [];
tavropos.events((name, data) => window.events.push({ name, data }));
window.result = tavropos.print('counter', {operations: [{text: ${JSON.stringify(line)}, bold: true}, {cut: true}]})
  .then((job) => ({ ok: true, job }), (e) => ({ ok: false, message: e.message, pairing: e.pairing, status: e.status }));
</script>`;

function servePage(host, line) {
  const server = http.createServer((req, res) => {
    res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    res.end(page(line));
  });
  return new Promise((resolve) => server.listen(8080, host, () => resolve(server)));
}

// The virtual printer's paper, through its control API.
function setPaper(paper) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: address, port: 9180, method: 'PUT', path: '/api/state',
      headers: { 'Content-Type': 'application/json' } }, (res) => {
      res.resume();
      res.on('end', () => (res.statusCode === 200 ? resolve() : reject(new Error(`PUT /api/state: ${res.statusCode}`))));
    });
    req.on('error', reject);
    req.end(JSON.stringify({ paper }));
  });
}

const receiptFiles = () =>
  (fs.existsSync(receipts) ? fs.readdirSync(receipts) : []).filter((f) => /^receipt-\d+\.txt$/.test(f)).sort();

async function main() {
  const printer = start(process.env.TAVROPOS_SIM,
    ['--headless', '--no-serial', '--listen', `${address}:9100`, '--web', `${address}:9180`, '--out', receipts]);
  const config = path.join(work, 'serve.json');
  fs.writeFileSync(config, JSON.stringify({
    listen: `${address}:9190`,
    journal: path.join(work, 'jobs.db'),
    printers: { counter: { target: `${address}:9100` } },
    origins: [`http://${allowedHost}:8080`],
  }));
  let serve;
  let browser;
  const pages = [];
  try {
    await until('the virtual printer', () => printer.has('tavropos-sim: ready'));
    serve = start(process.env.TAVROPOS_SERVE, ['serve', '--config', config]);
    await until('the service', () => serve.has('listening on'));
    pages.push(await servePage(allowedHost, 'Mesa 4: 2 x cha'), await servePage(refusedHost, 'Not from here'));
    browser = await puppeteer.launch({
      executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
      headless: true,
      args: ['--no-sandbox', '--disable-dev-shm-usage'],
    });

    // Allowed: resolves with the job printed, and the paper is there when it does.
    const till = await browser.newPage();
    const errors = [];
    till.on('pageerror', (e) => errors.push(e.message));
    const began = Date.now();
    await till.goto(`http://${allowedHost}:8080/`, { waitUntil: 'load' });
    const result = await till.waitForFunction(() => window.result, { timeout: 20000 })
      .then(() => till.evaluate(() => window.result));
    const files = receiptFiles();
    assert.equal(result.ok, true, `the allowed page's print was refused: ${JSON.stringify(result)}`);
    assert.equal(result.job.state, 'printed');
    assert.equal(files.length, 1, 'the promise resolved before the virtual printer printed');
    // The paper, without the printer's notes of the job IDs it reached.
    const paper = fs.readFileSync(path.join(receipts, files[0]), 'utf8').replace(/^\[process-id\] .*\n/gm, '');
    assert.equal(paper, 'Mesa 4: 2 x cha\n[cut full]\n');
    assert.deepEqual(errors, []);
    console.log(`figure: page to printed receipt through client.js: ${Date.now() - began} ms`);

    // The paper runs out (the virtual printer's control API): the page hears of it from the service.
    const out = Date.now();
    await setPaper('out');
    await till.waitForFunction(() => window.events.some((e) => e.name === 'printer' && e.data.name === 'counter' &&
      e.data.state === 'offline' && /paper/i.test(e.data.words)), { timeout: 10000 });
    console.log(`figure: paper out to the page's event: ${Date.now() - out} ms`);
    await setPaper('ok');

    // Not allowed: rejected with the pairing code, nothing printed.
    const stranger = await browser.newPage();
    await stranger.goto(`http://${refusedHost}:8080/`, { waitUntil: 'load' });
    const refused = await stranger.waitForFunction(() => window.result, { timeout: 20000 })
      .then(() => stranger.evaluate(() => window.result));
    assert.equal(refused.ok, false, 'a page of an origin not allowed printed');
    assert.equal(refused.status, 403, JSON.stringify(refused));
    assert.match(refused.pairing || '', /^[A-Z2-9]{4}-[A-Z2-9]{4}$/, JSON.stringify(refused));
    assert.match(refused.message, /not allowed/);
    await sleep(300);
    assert.equal(receiptFiles().length, 1, 'the refused page printed');
    console.log('serve browser: allowed origin printed, unknown origin refused with a pairing code');
  } catch (e) {
    if (serve) console.error(serve.log.join('\n'));
    console.error(printer.log.join('\n'));
    throw e;
  } finally {
    if (browser) await browser.close();
    for (const p of pages) p.close();
    if (serve) serve.child.kill('SIGTERM');
    printer.child.kill('SIGTERM');
  }
}

main().then(() => process.exit(0), (e) => {
  console.error(`FAIL: ${e.stack || e}`);
  process.exit(1);
});
