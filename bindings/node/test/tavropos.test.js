// SPDX-License-Identifier: MIT
'use strict';
// Tests of the Node binding. The declarations are compared with lib/include/TavroPos.h ($TAVROPOS_HEADER); the
// calls run against a virtual printer listening on $TAVROPOS_TEST_ADDRESS:9100 (skipped when it is not set).
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const tp = require('..');

const HEADER = process.env.TAVROPOS_HEADER || path.join(__dirname, '..', '..', '..', 'lib', 'include', 'TavroPos.h');
const ADDRESS = process.env.TAVROPOS_TEST_ADDRESS;

// { name: number of arguments } of every prototype; comments and preprocessor lines are skipped.
function headerExports(file) {
  const text = fs.readFileSync(file, 'utf8')
    .replace(/\/\*[\s\S]*?\*\//g, ' ')
    .replace(/\/\/[^\n]*/g, ' ')
    .replace(/^[ \t]*#(?:[^\n]*\\\n)*[^\n]*/gm, ' ');
  const exports = {};
  for (const m of text.matchAll(/\b(_[A-Za-z][A-Za-z0-9_]*)\s*\(([^()]*)\)\s*;/g)) {
    const args = m[2].trim();
    exports[m[1]] = args === '' || args === 'void' ? 0 : args.split(',').length;
  }
  return exports;
}

test('the 28 declarations match the header', () => {
  const want = headerExports(HEADER);
  assert.strictEqual(Object.keys(want).length, 28, HEADER);
  const got = Object.fromEntries(tp.EXPORTS.map(([name, , args]) => [name, args.length]));
  assert.strictEqual(Object.keys(got).length, tp.EXPORTS.length, 'an export declared twice');
  assert.deepStrictEqual(got, want);
  for (const [name, count] of Object.entries(want)) {
    assert.strictEqual(typeof tp[name], 'function', name);
    // _separa sizes its values array itself and returns them
    assert.strictEqual(tp[name].length, name === '_separa' ? 1 : count, `${name}: arguments of the wrapper`);
  }
  // index.d.ts declares each export with the header's number of arguments (_separa: its list only)
  const dts = fs.readFileSync(path.join(__dirname, '..', 'index.d.ts'), 'utf8');
  const declared = {};
  for (const m of dts.matchAll(/^export function (_[A-Za-z0-9_]+)\(([^)]*)\)/gm)) {
    declared[m[1]] = m[2].trim() === '' ? 0 : m[2].split(',').length;
  }
  assert.deepStrictEqual(declared, { ...want, _separa: 1 }, 'index.d.ts');
  for (const [name, result, args] of tp.EXPORTS) {
    for (const t of [result, ...args]) {
      assert.ok(/^(u?int32_t|(const )?(char|uint8_t) \*|int32_t \*)$/.test(t), `${name}: type ${t}`);
    }
  }
});

test('the status codes match the header', () => {
  const text = fs.readFileSync(HEADER, 'utf8');
  for (const [codes, group] of [[tp.Status, 'STATUS'], [tp.DrawerStatus, 'DRAWER']]) {
    const defines = Object.fromEntries([...text.matchAll(new RegExp(`#define\\s+TAVROPOS_${group}_([A-Z_]+)\\s+(\\d+)`, 'g'))]
      .map((m) => [m[1], Number(m[2])]));
    assert.ok(Object.keys(defines).length > 0, group);
    for (const [name, value] of Object.entries(codes)) {
      const suffix = name === 'NoStatus' ? 'NONE' : name.replace(/([a-z])([A-Z])/g, '$1_$2').toUpperCase();
      assert.strictEqual(defines[suffix], value, `${group} ${name}`);
    }
  }
});

test('texts are encoded to Windows-1252, "?" for what it lacks', () => {
  const cases = [
    ['Impressão ÁÉÍ', [0x49, 0x6d, 0x70, 0x72, 0x65, 0x73, 0x73, 0xe3, 0x6f, 0x20, 0xc1, 0xc9, 0xcd]],
    ['— € ‚ Ÿ ž', [0x97, 0x20, 0x80, 0x20, 0x82, 0x20, 0x9f, 0x20, 0x9e]],
    ['\u0081Ж中\u{1F600}!', [0x3f, 0x3f, 0x3f, 0x3f, 0x21]],  // none of these exists in Windows-1252
    ['', []],
    [Buffer.from([0xe7]), [0xe7]],  // a Buffer goes through as its bytes
  ];
  for (const [text, bytes] of cases) {
    assert.deepStrictEqual([...tp.toWindows1252(text)], [...bytes, 0], JSON.stringify(String(text)));
  }
  assert.strictEqual(tp.toWindows1252(null), null);
  assert.strictEqual(tp._strlen1('çãõ€—'), 5);
  assert.deepStrictEqual(tp._separa('27,105,10'), { count: 3, values: [27, 105, 10] });
  assert.match(tp._Le_VersaoDLL(), /^\d+\.\d+\.\d+\.\d+$/);
  const dest = Buffer.alloc(6);
  tp._concat(dest, Buffer.from('abc'), 3, Buffer.from('de'), 2);
  assert.deepStrictEqual([...dest], [...Buffer.from('abcde'), 0]);
  assert.throws(() => tp._concat(Buffer.alloc(2), Buffer.from('abc'), 3, null, 0), RangeError);
});

test('over a connection: a refused call gives 0, Printer throws naming it', { skip: !ADDRESS && 'TAVROPOS_TEST_ADDRESS is not set' }, () => {
  assert.strictEqual(tp._AbreSocket(ADDRESS, 1), 1);
  try {
    assert.strictEqual(tp._ImprimeTexto('Texto aceito', 0, 0, 0, 0), 1);
    assert.strictEqual(tp._ImprimeTexto('Texto recusado', 7, 0, 0, 0), 0);
    assert.strictEqual(tp._ImprimeCodigoBarras(0, 42, 1, 0, 2, '123'), 0);
    assert.strictEqual(tp._ImprimeTexto(null, 0, 0, 0, 0), 0);
    assert.strictEqual(tp._ComandoTx('27,105'), 1);
  } finally {
    assert.strictEqual(tp._FechaSocket(), 1);
  }

  const printer = tp.Printer.openSocket(ADDRESS);
  try {
    printer.text('Texto aceito', { align: 1, bold: true });
    assert.throws(() => printer.qrcode('https://example.com', { size: 9 }), (e) => {
      assert.ok(e instanceof tp.TavroPosError);
      assert.strictEqual(e.call, '_ImprimeQRCODE_M1');
      assert.match(e.reason, /refused/);
      assert.match(e.message, /^_ImprimeQRCODE_M1 failed: /);
      return true;
    });
    assert.strictEqual(printer.status(), tp.Status.Online);
    printer.cut();
  } finally {
    printer.close();
  }
  assert.strictEqual(printer.isOpen, false);
  assert.throws(() => printer.cut(), { call: '_AcionaGuilhotina', reason: 'the printer is closed' });
  printer.close();
  assert.throws(() => tp.Printer.openSocket('não é um endereço'), { call: '_AbreSocket' });
});
