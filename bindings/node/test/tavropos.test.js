// SPDX-License-Identifier: MIT
'use strict';
// Tests of the Node binding against two virtual printers: $TAVROPOS_TEST_ADDRESS and $TAVROPOS_TEST_ADDRESS2,
// writing their receipts to $TAVROPOS_TEST_RECEIPTS and $TAVROPOS_TEST_RECEIPTS2; $TAVROPOS_TEST_SILENT is a
// loopback address where this test itself listens and never answers.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const net = require('net');
const path = require('path');
const tp = require('..');

const ADDRESS = process.env.TAVROPOS_TEST_ADDRESS;
const ADDRESS2 = process.env.TAVROPOS_TEST_ADDRESS2;
const RECEIPTS = [process.env.TAVROPOS_TEST_RECEIPTS, process.env.TAVROPOS_TEST_RECEIPTS2];
const SILENT = process.env.TAVROPOS_TEST_SILENT;
const PAPER_OUT = process.env.TAVROPOS_TEST_PAPER_OUT; // a virtual printer whose paper is out
const WEB2 = process.env.TAVROPOS_TEST_WEB2; // the control API of ADDRESS2
const NOWHERE = '127.0.0.1:1'; // nothing listens on port 1
const printers = !(ADDRESS && ADDRESS2) && 'two virtual printers are needed';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function receiptHolding(folder, marker) {
  for (let i = 0; i < 100; i++) {
    const files = fs.existsSync(folder) ? fs.readdirSync(folder).filter((f) => /^receipt-\d+\.txt$/.test(f)).sort() : [];
    for (const f of files) {
      const text = fs.readFileSync(path.join(folder, f), 'utf8');
      if (text.includes(marker)) return text;
    }
    await sleep(50);
  }
  throw new Error(`no receipt holding "${marker}" in ${folder}`);
}

test('bad arguments throw the argument error before anything is called', () => {
  const cases = [
    ['beyond 32 bits', ['wrap', 2 ** 32 + 1, 0, 0, 0]],
    ['NaN', ['wrap', NaN, 0, 0, 0]],
    ['Infinity', ['wrap', Infinity, 0, 0, 0]],
    ['null as integer', ['wrap', null, 0, 0, 0]],
    ['1.9', ['wrap', 1.9, 0, 0, 0]],
    ['"2"', ['wrap', '2', 0, 0, 0]],
    ['a missing argument', ['wrap', 0, 0, 0]],
    ['a number as text', [12, 0, 0, 0, 0]],
    ['an array as text', [['a'], 0, 0, 0, 0]],
    ['an object as text', [{}, 0, 0, 0, 0]],
    ['a NUL inside', ['cut\0here', 0, 0, 0, 0]],
    ['a lone surrogate', ['half \ud800 a pair', 0, 0, 0, 0]],
  ];
  for (const [what, args] of cases) {
    assert.throws(() => tp.native._ImprimeTexto(...args), (e) => {
      assert.ok(e instanceof tp.TavroPosError, what);
      assert.strictEqual(e.code, 'TAVROPOS_E_ARGUMENT', what);
      assert.strictEqual(e.category, 'argument', what);
      assert.strictEqual(e.call, '_ImprimeTexto', what);
      return true;
    }, what);
  }
  const values = new Int32Array(3);
  assert.strictEqual(tp.native._separa('27,105,10', values), 3);
  assert.deepStrictEqual([...values], [27, 105, 10]);
  assert.throws(() => tp.native._separa('27,105,10', [0, 0, 0]), { code: 'TAVROPOS_E_ARGUMENT' });
  const text = Buffer.alloc(64);
  const n = tp.native.TavroPos_FromUtf8('Ação', text, text.length);
  assert.deepStrictEqual([...text.subarray(0, n)], [0x41, 0xe7, 0xe3, 0x6f]); // Windows-1252, the flat text exports' bytes
  assert.strictEqual(tp.version(), tp.VERSION);
});

test('a refused connection is a connection error, in both forms', async () => {
  const check = (e) => {
    assert.ok(e instanceof tp.TavroPosError);
    assert.strictEqual(e.code, 'TAVROPOS_E_CONNECTION_REFUSED');
    assert.strictEqual(e.category, 'connection');
    assert.strictEqual(e.target, NOWHERE);
    assert.strictEqual(e.message.split(NOWHERE).length - 1, 1, e.message);
    return true;
  };
  assert.throws(() => tp.Printer.openSync(NOWHERE), check);
  await assert.rejects(tp.Printer.open(NOWHERE), check);
});

test('a printer out of paper is a connection error at confirm', { skip: !PAPER_OUT && 'no printer out of paper' }, async () => {
  const printer = await tp.Printer.open(PAPER_OUT);
  try {
    await printer.text('onto no paper');
    await assert.rejects(printer.confirm(2000),
      { code: 'TAVROPOS_E_PAPER_OUT', category: 'connection', call: 'TavroPos_Confirm' });
  } finally {
    await printer.close();
  }
});

test('a code outside its table is an argument error; the printer goes on', { skip: printers }, async () => {
  const printer = await tp.Printer.open(ADDRESS);
  try {
    await assert.rejects(printer.text('never printed', { align: 7 }), (e) => {
      assert.strictEqual(e.code, 'TAVROPOS_E_ARGUMENT');
      assert.strictEqual(e.category, 'argument');
      assert.strictEqual(e.call, 'TavroPos_ImprimeTexto');
      assert.match(e.words, /7/);
      return true;
    });
    assert.throws(() => printer.textSync('never printed', { align: 7 }), { code: 'TAVROPOS_E_ARGUMENT' });
    await assert.rejects(printer.text('never printed', { alignment: 1 }), { code: 'TAVROPOS_E_ARGUMENT' });
    await printer.text('after the refusal');
    await printer.cut();
    await printer.confirm();
  } finally {
    await printer.close();
  }
  assert.doesNotMatch(await receiptHolding(RECEIPTS[0], 'after the refusal'), /never printed/);
});

test('two printers, two concurrent async jobs, each receipt whole on its own printer', { skip: printers }, async () => {
  const lines = 40;
  const job = async (address, name) => {
    const printer = await tp.Printer.open(address);
    try {
      for (let i = 0; i < lines; i++) await printer.text(`${name} line ${String(i).padStart(2, '0')}`);
      await printer.cut();
      await printer.confirm();
    } finally {
      await printer.close();
    }
  };
  await Promise.all([job(ADDRESS, 'north'), job(ADDRESS2, 'south')]);
  for (const [folder, name, other] of [[RECEIPTS[0], 'north', 'south'], [RECEIPTS[1], 'south', 'north']]) {
    const text = await receiptHolding(folder, `${name} line ${lines - 1}`);
    const got = text.split('\n').filter((l) => l.includes(' line '));
    assert.deepStrictEqual(got, [...Array(lines).keys()].map((i) => `${name} line ${String(i).padStart(2, '0')}`));
    assert.ok(!text.includes(other));
  }
});

test('closing one printer leaves the other; use after close throws', { skip: printers }, async () => {
  const first = tp.Printer.openSync(ADDRESS);
  const second = await tp.Printer.open(ADDRESS2);
  const queued = first.text('queued before the close'); // not awaited: closeSync() comes first
  first.closeSync();
  assert.strictEqual(first.closed, true);
  await assert.rejects(queued, { code: 'TAVROPOS_E_UNKNOWN_PRINTER' });
  assert.throws(() => first.textSync('after close'), { code: 'TAVROPOS_E_UNKNOWN_PRINTER', message: /closed/ });
  await assert.rejects(first.text('after close'), { code: 'TAVROPOS_E_UNKNOWN_PRINTER' });
  first.closeSync();
  await second.text('the other printer still prints');
  await second.cut();
  await second.confirm();
  assert.strictEqual(await second.status(), tp.Status.Online);
  await second.close();
  await receiptHolding(RECEIPTS[1], 'the other printer still prints');
});

test('Greek and Cyrillic reach the paper', { skip: printers }, async () => {
  const lines = ['Καλημέρα κόσμε', 'Привет, мир', 'Olá, ção ÁÉÍ'];
  const printer = tp.Printer.openSync(ADDRESS2);
  try {
    for (const l of lines) printer.textSync(l);
    printer.cutSync();
    printer.confirmSync();
  } finally {
    printer.closeSync();
  }
  const text = (await receiptHolding(RECEIPTS[1], 'Привет')).split('\n');
  for (const l of lines) assert.ok(text.includes(l), l);
});

test('an async status to a printer that never answers leaves the event loop running', { skip: !SILENT && 'no address' }, async () => {
  const sockets = [];
  const server = net.createServer((s) => sockets.push(s)); // accepts, reads nothing back, never replies
  await new Promise((r) => server.listen(9100, SILENT, r));
  try {
    const printer = await tp.Printer.open(SILENT);
    const ticks = [];
    const start = Date.now();
    const timer = setInterval(() => ticks.push(Date.now() - start), 100);
    let status;
    try {
      status = await printer.status();
    } finally {
      clearInterval(timer);
      await printer.close();
    }
    const took = Date.now() - start;
    assert.strictEqual(status, tp.Status.None);
    assert.ok(took >= 1500, `the status came back after ${took} ms, before the library's bound`);
    // A blocked loop would run the timer once, after the call; a free one every 100 ms throughout. The bound on
    // the gaps leaves room for a loaded machine and still tells the two apart (a blocked loop gaps 2000 ms).
    assert.ok(ticks.length >= 10, `${ticks.length} ticks in ${took} ms: ${ticks}`);
    const gaps = ticks.map((t, i) => t - (i ? ticks[i - 1] : 0));
    assert.ok(Math.max(...gaps) < 400, `the timer paused ${Math.max(...gaps)} ms: ${ticks}`);
  } finally {
    for (const s of sockets) s.destroy();
    server.close();
  }
});

test('a refusal names the argument as this API does, in both forms, with the library reason', { skip: !ADDRESS && 'no address' }, async () => {
  const cases = [ // method, arguments, the words, the C name they must not hold
    ['text', ['x', { align: 7 }], 'align 7 is outside 0..2', 'posicao'],
    ['text', ['x', { spacing: 9 }], 'spacing 9 is outside 0..6', 'espaco'],
    ['textFormatted', ['x', 9], 'style 9 is outside 1..6', 'formato'],
    ['barcode', ['1', 42], 'system 42 is outside 0..9', 'tipo'],
    ['qrcode', ['x', { size: 9 }], 'size 9 is outside 1..7', 'tamanho'],
    ['pdf417', ['x', { columns: 31 }], 'columns 31 is outside 1..30', 'colunas'],
    ['text', ['x', { align: 1.5 }], 'align is 1.5, not an integer', 'posicao'],
  ];
  const printer = await tp.Printer.open(ADDRESS);
  try {
    for (const [method, args, words, cName] of cases) {
      for (const form of [method, `${method}Sync`]) {
        let caught;
        try { await printer[form](...args); } catch (e) { caught = e; }
        assert.ok(caught instanceof tp.TavroPosError, `${form}: ${caught}`);
        assert.strictEqual(caught.code, 'TAVROPOS_E_ARGUMENT', form);
        assert.ok(caught.words.includes(words), `${form}: "${caught.words}" lacks "${words}"`);
        assert.ok(!caught.message.includes(cName), `${form}: "${caught.message}" names ${cName}`);
      }
    }
  } finally {
    await printer.close();
  }
});

test('a missing library is a TavroPosError with its own code, naming the paths and TAVROPOS_LIBRARY', () => {
  const { execFileSync } = require('child_process');
  const out = execFileSync(process.execPath, ['-e', `
    const tp = require(${JSON.stringify(path.join(__dirname, '..'))});
    tp.Printer.open('127.0.0.1').then(() => process.exit(3), (e) => {
      if (!(e instanceof tp.TavroPosError) || e.code !== 'TAVROPOS_LIBRARY_NOT_FOUND' || e.category !== 'library') {
        console.error(e); process.exit(4);
      }
      console.log(e.words);
    });`], { env: { ...process.env, TAVROPOS_LIBRARY: '/nonexistent/libTavroPos.so.1' }, encoding: 'utf8' });
  assert.match(out, /\/nonexistent\/libTavroPos\.so\.1 \(missing\)/);
  assert.match(out, /TAVROPOS_LIBRARY/);
});

test('no enum gives one value two names', () => {
  for (const [name, value] of Object.entries(tp)) {
    if (!value || typeof value !== 'object' || !Object.isFrozen(value) || name === name.toUpperCase()) continue;
    const values = Object.values(value);
    if (!values.every((v) => typeof v === 'number')) continue;
    assert.strictEqual(new Set(values).size, values.length, `${name}: ${JSON.stringify(value)}`);
  }
  assert.strictEqual(tp.Status.Online, 24);
  assert.strictEqual(tp.PaperStatus.PaperPresent, 24);
  assert.strictEqual(tp.Status.PaperPresent, undefined);
});

test('the library refuses control characters in a text but tab, LF and CR', { skip: !ADDRESS && 'no address' }, async () => {
  const printer = await tp.Printer.open(ADDRESS);
  try {
    for (const text of ['bell \x07 here', 'escape \x1b@', 'delete \x7f']) {
      await assert.rejects(printer.text(text), (e) => e.code === 'TAVROPOS_E_MALFORMED_TEXT', JSON.stringify(text));
    }
    await printer.text('tab\tand\r\nline ends pass');
  } finally {
    await printer.close();
  }
});

test('state() reads each condition apart, with its replies, async and sync', { skip: (printers || !WEB2) && 'two virtual printers and a control API are needed' }, async () => {
  const ready = await tp.Printer.open(ADDRESS);
  try {
    const state = await ready.state();
    assert.deepStrictEqual([state.offline, state.coverOpen, state.paperOut, state.paperNearEnd, state.drawerOpen],
      [false, false, false, false, false]);
    assert.strictEqual(state.replies.length, 4);
    for (const r of state.replies) assert.strictEqual(r & 0x93, 0x12, `reply ${r}`);
    assert.deepStrictEqual(ready.stateSync(), state);
  } finally {
    await ready.close();
  }
  const putState = async (fields) => {
    const answer = await fetch(`${WEB2}/api/state`, {
      method: 'PUT', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(fields),
    });
    assert.strictEqual(answer.status, 200);
  };
  const cases = [ // the printer's state through its control API, and what state() reads
    [{ paper: 'out', cover: 'closed', drawer: 'closed' },
      { offline: true, coverOpen: false, paperOut: true, paperNearEnd: true, drawerOpen: false }],
    [{ paper: 'near-end', cover: 'open', drawer: 'open' },
      { offline: true, coverOpen: true, paperOut: false, paperNearEnd: true, drawerOpen: true }],
    [{ paper: 'ok', cover: 'closed', drawer: 'open' },
      { offline: false, coverOpen: false, paperOut: false, paperNearEnd: false, drawerOpen: true }],
  ];
  const printer = await tp.Printer.open(ADDRESS2);
  try {
    for (const [fields, expected] of cases) {
      await putState(fields);
      for (const state of [await printer.state(), printer.stateSync()]) {
        const { replies, ...conditions } = state;
        assert.deepStrictEqual(conditions, expected, JSON.stringify(fields));
      }
    }
    await printer.close();
    await assert.rejects(printer.state(), { code: 'TAVROPOS_E_UNKNOWN_PRINTER', call: 'TavroPos_ReadState' });
    assert.throws(() => printer.stateSync(), { code: 'TAVROPOS_E_UNKNOWN_PRINTER' });
  } finally {
    await putState({ paper: 'ok', cover: 'closed', drawer: 'closed' });
    await printer.close();
  }
});

test('state() of family 2 leaves what it cannot tell null', { skip: !ADDRESS && 'no address' }, async () => {
  const printer = tp.Printer.openSync(ADDRESS, { family: tp.Family.Kr4d });
  try {
    const state = await printer.state();
    assert.deepStrictEqual([state.offline, state.coverOpen, state.paperNearEnd, state.replies[2], state.replies[3]],
      [null, null, null, null, null]);
    assert.deepStrictEqual([state.paperOut, state.drawerOpen], [false, false]);
  } finally {
    printer.closeSync();
  }
});
