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

// An 8-bit grey PNG of pixel(x, y), written here with zlib alone.
function png(width, height, pixel) {
  const zlib = require('zlib');
  const rows = [];
  for (let y = 0; y < height; y++) {
    rows.push(Buffer.from([0, ...Array.from({ length: width }, (_, x) => pixel(x, y))]));
  }
  const crc = (buf) => {
    let c = ~0;
    for (const b of buf) {
      c ^= b;
      for (let k = 0; k < 8; k++) c = (c >>> 1) ^ (0xedb88320 & -(c & 1));
    }
    return ~c >>> 0;
  };
  const chunk = (kind, data) => {
    const head = Buffer.alloc(4);
    head.writeUInt32BE(data.length);
    const tail = Buffer.alloc(4);
    tail.writeUInt32BE(crc(Buffer.concat([Buffer.from(kind), data])));
    return Buffer.concat([head, Buffer.from(kind), data, tail]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr[8] = 8; // 8-bit grey
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', ihdr),
    chunk('IDAT', zlib.deflateSync(Buffer.concat(rows))), chunk('IEND', Buffer.alloc(0))]);
}
const checkers = (x, y) => (((x >> 2) + (y >> 2)) % 2 ? 0 : 255);

async function postFault(fields) {
  const answer = await fetch(`${WEB2}/api/faults`, {
    method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(fields),
  });
  assert.strictEqual(answer.status, 201);
}

function transcripts(folder) {
  return fs.readdirSync(folder).filter((f) => /^receipt-\d+\.txt$/.test(f)).sort()
    .map((f) => fs.readFileSync(path.join(folder, f), 'utf8'));
}

test('a job printed, then waited; a torn link, then only what did not print again', { skip: (printers || !WEB2) && 'two virtual printers and a control API are needed' }, async () => {
  const receipt = (printer, line) => printer.job(async () => {
    await printer.text(line);
    await printer.cut();
  }, { timeoutMs: 5000 });
  let printer = await tp.Printer.open(ADDRESS2);
  let first;
  let second;
  try {
    first = await receipt(printer, 'node job first');
    assert.ok(Number.isInteger(first.id) && first.id > 0, String(first.id));
    assert.strictEqual(first.printed, true);
    await postFault({ fault: 'hang-up', afterBytes: 0 }); // the printer closes this connection at once
    // Its request meets the hang-up (or the library saw it first): torn from here on.
    await assert.rejects(printer.state(), (e) => ['TAVROPOS_E_HUNG_UP', 'TAVROPOS_E_LINK_TORN'].includes(e.code));
    await assert.rejects(receipt(printer, 'node job second'), (e) => {
      second = e.job;
      return ['TAVROPOS_E_HUNG_UP', 'TAVROPOS_E_LINK_TORN'].includes(e.code) && e.words.length > 0;
    });
    assert.ok(second instanceof tp.Job);
  } finally {
    await printer.close();
  }
  printer = await tp.Printer.open(ADDRESS2); // reopened: which jobs of the old connection printed?
  try {
    const last = await printer.lastPrintedJob();
    assert.strictEqual(last, first.id);
    assert.ok(second.id === null || second.id > last);
    const again = await receipt(printer, 'REPRINT node job second');
    assert.ok(again.id > first.id);
  } finally {
    await printer.close();
  }
  const texts = transcripts(RECEIPTS[1]);
  assert.strictEqual(texts.filter((t) => t.includes('node job first')).length, 1);
  assert.deepStrictEqual(texts.filter((t) => t.includes('node job second')).map((t) => t.includes('REPRINT')), [true]);
});

test('family 2 proves a job processed only', { skip: !ADDRESS && 'no address' }, async () => {
  const printer = await tp.Printer.open(ADDRESS, { family: tp.Family.Kr4d });
  try {
    const job = await printer.job(async () => { await printer.text('node family 2 job'); });
    assert.strictEqual(job.printed, false);
  } finally {
    await printer.close();
  }
});

test('image(): a PNG from a path and from a Buffer, and pixel arrays, print as rasters', { skip: !ADDRESS && 'no address' }, async () => {
  const data = png(40, 20, checkers);
  const dir = fs.mkdtempSync(path.join(require('os').tmpdir(), 'tavropos-node-'));
  const file = path.join(dir, 'checkers.png');
  fs.writeFileSync(file, data);
  const grey = Uint8Array.from({ length: 40 * 20 }, (_, i) => checkers(i % 40, Math.floor(i / 40)));
  const rgba = new Uint8ClampedArray(24 * 10 * 4).fill(0).map((v, i) => (i % 4 === 3 ? 255 : 0)); // ImageData-like
  const printer = await tp.Printer.open(ADDRESS);
  try {
    await printer.text('node picture test');
    await printer.image(file, { dithering: tp.Dithering.Threshold });
    await printer.image(data, { align: tp.ImageAlignment.Center, scale: tp.Scaling.NoScale });
    await printer.image({ width: 40, height: 20, data: grey, format: tp.PixelFormat.Grey }, { invert: true });
    printer.imageSync({ width: 24, height: 10, data: rgba });
    await printer.cut();
    await printer.confirm();
  } finally {
    await printer.close();
    fs.rmSync(dir, { recursive: true });
  }
  const text = await receiptHolding(RECEIPTS[0], 'node picture test');
  assert.strictEqual(text.split('[image 40x20]').length - 1, 3, text);
  assert.match(text, /\[image 24x10\]/);
});

test('image() refusals carry the library reason to the program', { skip: !ADDRESS && 'no address' }, async () => {
  const printer = await tp.Printer.open(ADDRESS);
  try {
    const cases = [ // source, options, code
      [Buffer.from('not a picture at all'), undefined, 'TAVROPOS_E_BAD_IMAGE'],
      [png(40, 20, checkers).subarray(0, 60), undefined, 'TAVROPOS_E_BAD_IMAGE'],
      ['/nonexistent/logo.png', undefined, 'TAVROPOS_E_DEVICE'],
      [png(700, 2, checkers), { scale: tp.Scaling.NoScale }, 'TAVROPOS_E_IMAGE_TOO_LARGE'],
      [{ width: 40, height: 20, data: new Uint8Array(10) }, undefined, 'TAVROPOS_E_ARGUMENT'],
      [png(8, 8, checkers), { dithering: 9 }, 'TAVROPOS_E_ARGUMENT'],
    ];
    for (const [source, options, code] of cases) {
      await assert.rejects(printer.image(source, options), (e) => {
        assert.strictEqual(e.code, code, e.message);
        assert.ok(e.words.length > 0);
        return true;
      });
    }
  } finally {
    await printer.close();
  }
});

test('the width of each kind of character', () => {
  const cases = [ // text, columns
    ['a', 1], ['é', 1], ['e\u0301', 1], ['Ä\u0308\u0301', 1], ['漢', 2], ['漢字', 4], ['ｱ', 1], ['Ａ', 2],
    ['\u200b', 0], ['\u00ad', 1], ['한', 2], ['\u1100\u1161', 2], ['😀', 2], ['Ω', 1], ['\u{20000}', 2],
    ['\u{3fffd}', 2], ['\ufe0f', 0], ['', 0],
  ];
  for (const [text, columns] of cases) assert.strictEqual(tp.textWidth(text), columns, JSON.stringify(text));
});

test('lines of columns, left and right, rules', () => {
  const { Left: L, Right: R, Center: C } = tp.Alignment;
  const cases = [ // cells, widths, aligns, line, overflow, lines
    [['Café', '3,50'], [10, 6], [L, R], 16, 'wrap', ['Café        3,50']],
    [['漢字', '9'], [6, 2], [L, R], 8, 'wrap', ['漢字   9']],
    [['a long item name', '1,00'], [8, 5], [L, R], 13, 'wrap', ['a long   1,00', 'item', 'name']],
    [['a long item name', '1,00'], [8, 5], [L, R], 13, 'cut', ['a long i 1,00']],
    [['漢字漢字', 'x'], [5, 1], [L, L], 6, 'cut', ['漢字 x']],
    [['e\u0301e\u0301e\u0301', '|'], [2, 1], [L, L], 3, 'cut', ['e\u0301e\u0301|']],
    [['mid'], [7], [C], 7, 'wrap', ['  mid']],
    [['abcdefgh'], [3], [L], 3, 'wrap', ['abc', 'def', 'gh']],
  ];
  for (const [cells, widths, aligns, line, overflow, lines] of cases) {
    const got = tp.layout.columns(cells, widths, aligns, line, overflow);
    assert.deepStrictEqual(got, lines, JSON.stringify(cells));
    assert.ok(got.every((g) => tp.textWidth(g) <= line));
  }
  assert.deepStrictEqual(tp.layout.leftRight('Total', '12,50', 16), ['Total      12,50']);
  assert.strictEqual(tp.layout.rule(5, '='), '=====');
  assert.deepStrictEqual([tp.layout.lineColumns(576, tp.Font.A), tp.layout.lineColumns(576, tp.Font.B),
    tp.layout.lineColumns(384, tp.Font.A, 2)], [48, 64, 16]);
  for (const args of [[['a', 'b'], [3, 3], undefined, 5], [['a'], [2], undefined, 5, 'fold'], [[], undefined, undefined, 5]]) {
    assert.throws(() => tp.layout.columns(...args), { code: 'TAVROPOS_E_ARGUMENT' });
  }
});

test('two columns with accents and a wide character on the paper', { skip: !ADDRESS && 'no address' }, async () => {
  const { Left: L, Right: R } = tp.Alignment;
  const printer = await tp.Printer.open(ADDRESS);
  let accents;
  let wide;
  let halves;
  try {
    await printer.setPaperWidth(384); // 58 mm paper: 32 columns of font A
    assert.strictEqual(printer.lineColumns(), 32);
    await printer.text('node columns test');
    accents = await printer.columns(['Café crème brûlée', '3,50'], { widths: [26, 6], aligns: [L, R] });
    wide = await printer.leftRight('Rāmen 漢字', '12,00');
    await printer.rule();
    await printer.textSize(2, 1);
    halves = await printer.leftRight('Big', '9,99');
    await printer.textSize(1, 1);
    await printer.cut();
    await printer.confirm();
  } finally {
    await printer.close();
  }
  const lines = (await receiptHolding(RECEIPTS[0], 'node columns test')).split('\n');
  assert.deepStrictEqual(accents, [`Café crème brûlée${' '.repeat(11)}3,50`]);
  assert.ok(lines.includes(accents[0]));
  assert.deepStrictEqual(wide, [`Rāmen 漢字${' '.repeat(17)}12,00`]);
  assert.strictEqual(tp.textWidth(wide[0]), 32);
  // The library prints a character its tables lack as "?", one column: the line comes one column short for each
  // wide character on it.
  assert.ok(lines.includes(wide[0].replace('漢字', '??')), lines.join('\n'));
  assert.ok(lines.includes('-'.repeat(32)));
  assert.deepStrictEqual(halves, [`Big${' '.repeat(9)}9,99`]); // 16 columns of double width
  assert.ok(lines.includes(halves[0]));
});
