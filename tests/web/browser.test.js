// SPDX-License-Identifier: MIT
'use strict';
// The virtual printer's page in a real browser (Debian's chromium, headless, driven by puppeteer-core), with
// the library driven from here through the Node binding (koffi): the page loads clean, a receipt printed
// through the library appears without a reload, the page's buttons change what _Le_Status returns, and a fault
// set from the page tears the library's next frame. Prints the figures it measures.
// Usage: node browser.test.js ADDRESS   (TAVROPOS_SIM, TAVROPOS_LIBRARY, TAVROPOS_ROOT, TAVROPOS_WORK set)

const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const net = require('node:net');
const puppeteer = require('puppeteer-core');

const address = process.argv[2] || '127.0.163.1';
const work = process.env.TAVROPOS_WORK;
const tp = require(path.join(process.env.TAVROPOS_ROOT, 'bindings', 'node'));
const url = `http://${address}:9180/`;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function until(what, test, ms = 5000) {
  const end = Date.now() + ms;
  for (;;) {
    const v = await test();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(5);
  }
}

function startPrinter() {
  const log = [];
  const sim = spawn(process.env.TAVROPOS_SIM,
    ['--headless', '--no-serial', '--listen', `${address}:9100`, '--out', path.join(work, 'receipts')],
    { stdio: ['ignore', 'pipe', 'pipe'] });
  const take = (d) => log.push(...d.toString().split('\n').filter(Boolean));
  sim.stdout.on('data', take);
  sim.stderr.on('data', take);
  return { sim, log, has: (part) => log.some((l) => l.includes(part)) };
}

// A job sent while the paper is out: listed among the events as refused, and there for a page opened later.
async function refusedJobs(page, printer) {
  await page.click('#paper-out');
  await page.waitForSelector('#paper-out[aria-pressed="true"]', { timeout: 2000 });
  await rawJob('Sem papel\n\x1dV\x00');
  await until('the refusal', () => printer.has('printer not ready'));
  await page.waitForFunction(() => [...document.querySelectorAll('#events li.refused')]
    .some((li) => li.textContent.includes('printer not ready')), { timeout: 3000 });
  await page.click('#paper-ok');
  await page.waitForSelector('#paper-ok[aria-pressed="true"]', { timeout: 2000 });
  const later = await page.browser().newPage();
  await later.goto(url, { waitUntil: 'load' });
  await later.waitForFunction(() => document.querySelector('#events li.refused') !== null, { timeout: 3000 });
  await later.close();
}

// Bytes straight to port 9100, as a program that is not the library sends them.
function rawJob(bytes) {
  return new Promise((resolve, reject) => {
    const c = net.connect(9100, address, () => c.end(Buffer.from(bytes, 'latin1')));
    c.on('close', resolve);
    c.on('error', reject);
  });
}

// The keyboard reaches the controls before any receipt's links; the state buttons say which is pressed; the
// cover and drawer buttons are labelled groups; an error line goes at the next success; axe-core finds no
// serious or critical fault.
async function keyboardAndAccessibility(opened) {
  const page = await opened.browser().newPage();
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => document.body.dataset.live === 'yes', { timeout: 5000 });
  await page.waitForSelector('.receipt[data-loaded="yes"]', { timeout: 5000 });
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Skip to the receipts');
  const order = [];
  for (let i = 0; i < 40; i++) {
    await page.keyboard.press('Tab');
    order.push(await page.evaluate(() => document.activeElement.id || document.activeElement.tagName));
  }
  const form = order.indexOf('fault-kind'), firstLink = order.indexOf('A');
  assert.ok(form >= 0 && (firstLink < 0 || form < firstLink), `tab order: ${order.join(' ')}`);
  assert.deepEqual(await page.$$eval('#paper-ok, #paper-out', (b) => b.map((x) => x.getAttribute('aria-pressed'))),
    ['true', 'false']);
  for (const group of ['cover', 'drawer']) {
    const label = await page.$eval(`#${group}-closed`, (b) => {
      const g = b.closest('[role=group]');
      return g && document.getElementById(g.getAttribute('aria-labelledby')).textContent;
    });
    assert.equal(label, group[0].toUpperCase() + group.slice(1), `the ${group} buttons are a labelled group`);
  }
  await page.select('#fault-kind', 'stall');
  await page.type('#fault-ms', '0');
  await page.click('#fault-set');
  await page.waitForFunction(() => document.querySelector('#error').textContent.includes('ms'), { timeout: 2000 });
  await page.click('#paper-ok');
  await page.waitForFunction(() => document.querySelector('#error').textContent === '', { timeout: 2000 });
  await page.$eval('#fault-ms', (i) => { i.value = ''; });

  await page.addScriptTag({ content: fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8') });
  const found = await page.evaluate(async () => (await axe.run(document)).violations
    .filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .map((v) => `${v.impact} ${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(' ')).join(', ')})`));
  assert.deepEqual(found, [], 'axe-core found serious faults');
  await page.close();
}

// 1000 receipts at once: every one listed soon after the last is written, the ones on screen with picture and
// transcript, the rest as they come near the screen, and no request fails (the caller checks).
async function burst(page, printer) {
  const before = await page.$$eval('.receipt', (a) => a.length);
  const first = await page.$eval('.receipt', (a) => Number(a.dataset.number));
  const count = 1000, last = first + count;
  let job = '';
  for (let i = 1; i <= count; i++) job += `Rajada ${i}\n\x1dV\x00`;
  const sent = Date.now();
  await rawJob(job);
  await until('the last receipt written', () => printer.has(`receipt ${String(last).padStart(4, '0')} written`),
    120000);
  const written = Date.now();
  await page.waitForFunction((n) => document.querySelectorAll('.receipt').length >= n, { timeout: 5000, polling: 50 },
    before + count);
  const listed = Date.now();
  await page.waitForFunction((n) => document.querySelector(`.receipt[data-number="${n}"]`)?.dataset.loaded === 'yes',
    { timeout: 5000 }, last);
  const topShown = Date.now();
  console.log(`figure: 1000-receipt burst: written in ${written - sent} ms, all listed ${listed - written} ms ` +
    `after the last, the newest shown ${topShown - written} ms after it`);
  assert.ok(topShown - written <= 5000, 'the burst took longer than 5 s to show');
  // The oldest of the burst, once scrolled to.
  await page.$eval(`.receipt[data-number="${first + 1}"]`, (a) => a.scrollIntoView());
  await page.waitForFunction((n) => document.querySelector(`.receipt[data-number="${n}"]`)?.dataset.loaded === 'yes',
    { timeout: 10000 }, first + 1);
  assert.equal(await page.$$eval('.receipt[data-loaded="failed"]', (a) => a.length), 0);
  await page.evaluate(() => window.scrollTo(0, 0));
}

function eventStream() {
  return new Promise((resolve) => {
    const c = net.connect(9180, address, () =>
      c.write(`GET /api/events HTTP/1.1\r\nHost: ${address}:9180\r\n\r\n`));
    c.once('data', (d) => resolve({ c, ok: d.toString().startsWith('HTTP/1.1 200') }));
    c.on('error', () => resolve({ c, ok: false }));
  });
}

// Five pages open and a sixth still goes live; a page refused its event stream (every stream of this client
// taken) says it is not live, and goes live by itself once there is room, with the receipts printed meanwhile.
async function manyPages(browser, first) {
  const pages = [];
  for (let i = 0; i < 4; i++) {
    const p = await browser.newPage();
    await p.goto(url, { waitUntil: 'load' });
    await p.waitForFunction(() => document.body.dataset.live === 'yes', { timeout: 5000 });
    pages.push(p);
  }
  const sixth = await browser.newPage();
  await sixth.goto(url, { waitUntil: 'load' });
  await sixth.waitForFunction(() => document.body.dataset.live === 'yes', { timeout: 5000 });
  pages.push(sixth);
  // A browser has six connections to one server: the five go, so that the next page's requests are sent at all.
  for (const p of pages) await p.close();

  const hogs = [];
  for (let i = 0; i < 40; i++) {
    const s = await eventStream();
    hogs.push(s.c);
    if (!s.ok) break;
  }
  const late = await browser.newPage();
  await late.goto(url, { waitUntil: 'load' });
  await late.waitForFunction(() => document.body.dataset.live === 'no' &&
    document.querySelector('#live').textContent.includes('not live'), { timeout: 5000 });
  const number = await first.$eval('.receipt', (a) => Number(a.dataset.number)) + 1;
  await rawJob('Enquanto surdo\n\x1dV\x00');
  for (const c of hogs) c.destroy();
  await late.waitForFunction(() => document.body.dataset.live === 'yes', { timeout: 20000 });
  await late.waitForSelector(`.receipt[data-number="${number}"]`, { timeout: 5000 });
  await late.close();
}

async function main() {
  const printer = startPrinter();
  const problems = [];
  let browser;
  let page;
  try {
    await until('the virtual printer', () => printer.has('tavropos-sim: ready'), 10000);
    assert.ok(printer.has(`page and control API on ${url}`), printer.log.join('\n'));

    const args = ['--disable-dev-shm-usage', '--disable-gpu'];
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');  // chromium refuses root otherwise
    try {
      browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true,
        args, userDataDir: path.join(work, 'profile') });
    } catch (e) {
      throw new Error(`chromium did not start: ${e.message}`);
    }
    page = await browser.newPage();
    page.on('console', (m) => { if (m.type() === 'error') problems.push(`console: ${m.text()}`); });
    page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
    page.on('requestfailed', (r) => {
      // The event stream is cut when the page goes away at the end; nothing else may fail.
      if (!r.url().endsWith('/api/events')) problems.push(`request failed: ${r.url()} ${r.failure()?.errorText}`);
    });
    page.on('response', (r) => { if (r.status() >= 400) problems.push(`HTTP ${r.status()}: ${r.url()}`); });
    page.on('request', (r) => {
      if (!r.url().startsWith(url) && !r.url().startsWith('data:')) problems.push(`off-printer request: ${r.url()}`);
    });

    await page.goto(url, { waitUntil: 'load' });
    await page.waitForFunction(() => document.body.dataset.live === 'yes', { timeout: 5000 });
    await page.waitForSelector('#paper-ok[aria-pressed="true"]', { timeout: 5000 });

    // A receipt through the library, seen without a reload.
    assert.equal(tp.native._AbreSocket(address, 1), 1, 'the library could not connect');
    const navigations = [];
    page.on('framenavigated', (f) => { if (f === page.mainFrame()) navigations.push(f.url()); });
    const cutAt = Date.now();
    assert.equal(tp.native._ImprimeTexto('Recibo no navegador', 1, 0, 0, 1), 1);
    assert.equal(tp.native._AcionaGuilhotina(), 1);
    const shown = await page.waitForFunction(() => {
      const a = document.querySelector('.receipt[data-number="1"]');
      const img = a && a.querySelector('img');
      if (!a || !a.dataset.shownAt || !img.complete || img.naturalWidth === 0) return null;
      const box = img.getBoundingClientRect();
      return { shownAt: Number(a.dataset.shownAt), written: Date.parse(a.dataset.time), width: img.naturalWidth,
        boxHeight: box.height, text: a.querySelector('pre').textContent };
    }, { timeout: 3000, polling: 'raf' }).then((h) => h.jsonValue());
    const cutToShown = shown.shownAt - cutAt;
    const writtenToShown = shown.shownAt - shown.written;
    assert.ok(shown.width >= 576, `the picture is ${shown.width} dots wide`);
    assert.ok(shown.boxHeight > 10, 'the picture takes no room on the page');
    await until('the transcript', () => page.$eval('.receipt[data-number="1"] pre', (p) => p.textContent.length > 0));
    assert.match(await page.$eval('.receipt[data-number="1"] pre', (p) => p.textContent), /Recibo no navegador/);
    assert.ok(cutToShown <= 500, `the receipt appeared ${cutToShown} ms after the cut (bound 500 ms)`);
    assert.deepEqual(navigations, [], 'the page reloaded');
    console.log(`figure: receipt written -> shown on the open page: ${writtenToShown} ms`);
    console.log(`figure: library cut call -> shown on the open page: ${cutToShown} ms`);

    // A receipt with a diagnostic (an unknown command, ESC 7F) comes first, marked, its line highlighted.
    assert.equal(tp.native._ComandoTx('27,127'), 1);
    assert.equal(tp.native._AcionaGuilhotina(), 1);
    await page.waitForSelector('.receipt.diagnosed[data-number="2"] pre .diag', { timeout: 3000 });
    assert.deepEqual(await page.$$eval('.receipt', (all) => all.map((a) => Number(a.dataset.number))), [2, 1],
      'newest first');
    assert.match(await page.$eval('.receipt[data-number="2"] .badge', (b) => b.textContent), /1 diagnostic/);
    assert.deepEqual(await page.$$eval('.receipt[data-number="2"] .meta a', (l) => l.map((a) => a.textContent)),
      ['.png', '.txt']);

    // The page's paper buttons, seen by the library's next status request.
    assert.equal(tp.native._Le_Status(), 24);
    await page.click('#paper-out');
    await page.waitForSelector('#paper-out[aria-pressed="true"]', { timeout: 2000 });
    assert.equal(tp.native._Le_Status(), 9, 'paper out from the page');
    await page.click('#paper-ok');
    await page.waitForSelector('#paper-ok[aria-pressed="true"]', { timeout: 2000 });
    assert.equal(tp.native._Le_Status(), 24, 'paper ok from the page');

    // A drawer pulse through the library: listed among the events as it happens, and the drawer shown open;
    // the page's drawer button closes it again.
    assert.equal(tp.native._Abre_Gaveta(), 1);
    await page.waitForFunction(() => document.querySelector('#events').textContent.includes('drawer pulse'),
      { timeout: 2000 });
    await page.waitForSelector('#drawer-open[aria-pressed="true"]', { timeout: 2000 });
    assert.equal(tp.native._Le_Status(), 32, 'drawer open');
    await page.click('#drawer-closed');
    await page.waitForSelector('#drawer-closed[aria-pressed="true"]', { timeout: 2000 });
    assert.equal(tp.native._Le_Status(), 24, 'drawer closed from the page');

    // A fault set from the page: the printer hangs up, and the library's next frame is torn.
    await page.select('#fault-kind', 'hang-up');
    await page.type('#fault-afterBytes', '0');
    await page.click('#fault-set');
    await until('the printer hanging up', () => printer.has('fault: hung up'));
    await page.waitForFunction(() => document.querySelector('#faults').textContent.includes('none'),
      { timeout: 2000 });
    await sleep(50);
    assert.equal(tp.native._ImprimeTexto('Depois da falha', 0, 0, 0, 0), 0, 'the frame after the hang-up went out');
    // The library says why: the printer hung up (seen before the frame, or as the reset of its send).
    const why = tp.lastError();
    assert.equal(tp.REASONS[why.reason].code, 'TAVROPOS_E_HUNG_UP', `the reason was ${why.reason}: ${why.words}`);
    assert.match(why.words, /closed the connection|reset/, why.words);
    assert.equal(tp.native._Le_Status(), 1, 'a torn link gives no status');
    tp.native._FechaSocket();

    await refusedJobs(page, printer);
    await keyboardAndAccessibility(page);
    await burst(page, printer);
    assert.deepEqual(problems, [], 'the page had errors');
    await manyPages(browser, page);

    // A stopped printer is shown as stopped, not as ready.
    printer.sim.kill('SIGTERM');
    await page.waitForFunction(() => document.querySelector('#ready').textContent === 'stopped' &&
      document.body.dataset.live === 'no', { timeout: 5000 });
    await browser.close();
    browser = null;
    console.log('browser test passed');
  } catch (e) {
    if (page) {
      try {
        await page.screenshot({ path: path.join(work, 'failure.png'), fullPage: true });
        console.error(`screenshot: ${path.join(work, 'failure.png')}`);
      } catch (_) { /* the page is gone */ }
    }
    console.error(e.stack || e.message);
    if (problems.length) console.error('page problems:\n  ' + problems.join('\n  '));
    console.error('--- virtual printer log\n' + printer.log.join('\n'));
    process.exitCode = 1;
  } finally {
    // The printer goes first, so that nothing below can leave it running.
    printer.sim.kill('SIGTERM');
    if (browser) await browser.close().catch(() => {});
    try { tp.native._FechaSocket(); } catch (_) { /* the binding did not load */ }
    await new Promise((r) => printer.sim.exitCode !== null ? r() : printer.sim.on('exit', r));
  }
}

main();
