// SPDX-License-Identifier: MIT
'use strict';
// TavroPos for Node: the driver library's 28 exports (over koffi) and a small Printer layer over them.
// Texts: the library takes Windows-1252 bytes. A text argument may be a string, encoded to Windows-1252 with
// "?" for every character that code page lacks, or a Buffer / Uint8Array, passed as its bytes.

const fs = require('fs');
const path = require('path');

// name, result, arguments — one line per prototype of TavroPos.h, in its order.
const EXPORTS = Object.freeze([
  ['_AbrePortaSerial', 'int32_t', ['const char *', 'int32_t']],
  ['_FechaPortaSerial', 'int32_t', []],
  ['_AbreSocket', 'int32_t', ['const char *', 'int32_t']],
  ['_FechaSocket', 'int32_t', []],
  ['_concat', 'uint8_t *', ['uint8_t *', 'const uint8_t *', 'uint32_t', 'const uint8_t *', 'uint32_t']],
  ['_strlen1', 'int32_t', ['const char *']],
  ['_separa', 'int32_t', ['char *', 'int32_t *']],
  ['_ComandoTx', 'int32_t', ['char *']],
  ['_ImprimeTexto', 'int32_t', ['const char *', 'int32_t', 'int32_t', 'int32_t', 'int32_t']],
  ['_ImprimeTextoLF', 'int32_t', ['const char *', 'int32_t', 'int32_t', 'int32_t', 'int32_t', 'int32_t']],
  ['_ImprimeTextoInvertido', 'int32_t', ['const char *', 'int32_t', 'int32_t', 'int32_t']],
  ['_ImprimeTexto180', 'int32_t', ['const char *', 'int32_t', 'int32_t', 'int32_t', 'int32_t']],
  ['_ImprimeTxFormatado', 'int32_t', ['const char *', 'int32_t', 'int32_t', 'int32_t']],
  ['_Le_Status', 'int32_t', []],
  ['_Le_Status_Gaveta', 'int32_t', []],
  ['_AcionaGuilhotina', 'int32_t', []],
  ['_Abre_Gaveta', 'int32_t', []],
  ['_ImprimeAutoTeste', 'int32_t', []],
  ['_ImprimeLogoNV', 'int32_t', ['int32_t', 'int32_t', 'int32_t']],
  ['_Le_VersaoDLL', 'const char *', []],
  ['_ImprimeCodigoBarras', 'int32_t', ['int32_t', 'int32_t', 'int32_t', 'int32_t', 'int32_t', 'const char *']],
  ['_ImprimeCodigoBarras_C', 'int32_t', ['int32_t', 'int32_t', 'int32_t', 'int32_t', 'int32_t', 'const char *']],
  ['_ImprimeCode128C', 'int32_t', ['char *', 'int32_t', 'int32_t']],
  ['_ImprimeCode128_C', 'int32_t', ['char *', 'int32_t', 'int32_t', 'int32_t']],
  ['_ImprimeQRCODE_M1', 'int32_t', ['int32_t', 'int32_t', 'int32_t', 'int32_t', 'const char *']],
  ['_ImprimeQRCODE_M2', 'int32_t', ['int32_t', 'int32_t', 'int32_t', 'int32_t', 'const char *']],
  ['_ImprimePDF417_M2', 'int32_t', ['int32_t', 'int32_t', 'int32_t', 'int32_t', 'const char *']],
  ['_ImprimeDataMatrix_M2', 'int32_t', ['int32_t', 'int32_t', 'int32_t', 'int32_t', 'const char *']],
].map(Object.freeze));

// Windows-1252 bytes 0x80..0x9F; the five holes (0x81, 0x8D, 0x8F, 0x90, 0x9D) have no character.
const HIGH = [0x20ac, 0, 0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021, 0x02c6, 0x2030, 0x0160, 0x2039, 0x0152, 0,
  0x017d, 0, 0, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014, 0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0,
  0x017e, 0x0178];
const FROM_UNICODE = new Map(HIGH.map((cp, i) => [cp, 0x80 + i]).filter(([cp]) => cp !== 0));

/** string → Windows-1252 bytes (NUL-terminated Buffer), "?" for every character it lacks. */
function toWindows1252(text) {
  if (text === null || text === undefined) return null;
  if (Buffer.isBuffer(text)) return Buffer.concat([text, Buffer.alloc(1)]);
  if (text instanceof Uint8Array) return Buffer.concat([Buffer.from(text), Buffer.alloc(1)]);
  const s = String(text);
  const out = [];
  for (const ch of s) {  // by code point: a character outside the BMP is one "?"
    const cp = ch.codePointAt(0);
    if (cp < 0x80 || (cp >= 0xa0 && cp <= 0xff)) out.push(cp);
    else out.push(FROM_UNICODE.get(cp) ?? 0x3f);
  }
  out.push(0);
  return Buffer.from(out);
}

function libraryCandidates() {
  const base = process.platform === 'win32' ? 'TavroPos.dll' : 'libTavroPos.so.1';
  const list = [];
  if (process.env.TAVROPOS_LIBRARY) list.push({ name: process.env.TAVROPOS_LIBRARY, explicit: true });
  list.push({ name: path.join(__dirname, base), beside: true });
  list.push({ name: base });  // the system loader: PATH / LD_LIBRARY_PATH, ld.so.cache
  return list;
}

let native = null;

/** The 28 bound functions, loading the library on first use; throws naming every place tried. */
function library() {
  if (native) return native;
  const koffi = require('koffi');
  const tried = [];
  for (const c of libraryCandidates()) {
    if ((c.beside || c.explicit) && !fs.existsSync(c.name)) {
      tried.push(`${c.name} (missing)`);
      if (c.explicit) break;
      continue;
    }
    let lib;
    try {
      lib = koffi.load(c.name);
    } catch (e) {
      tried.push(`${c.name} (${e.message})`);
      if (c.explicit) break;
      continue;
    }
    const fns = {};
    for (const [name, result, args] of EXPORTS) fns[name] = lib.func('__cdecl', name, result, args);
    // The reason of this thread's last call, for the Printer layer's errors.
    fns.TavroPos_LastError = lib.func('__cdecl', 'TavroPos_LastError', 'int32_t', ['void *', 'int32_t']);
    native = fns;
    return native;
  }
  throw new Error('TavroPos library not found; tried: ' + tried.join('; '));
}

const i32 = (v) => v | 0;
const text = toWindows1252;

const api = {
  _AbrePortaSerial: (porta, modelo) => library()._AbrePortaSerial(text(porta), i32(modelo)),
  _FechaPortaSerial: () => library()._FechaPortaSerial(),
  _AbreSocket: (ip, modelo) => library()._AbreSocket(text(ip), i32(modelo)),
  _FechaSocket: () => library()._FechaSocket(),
  _concat(destino, origem, qtdOrigem, extra, qtdExtra) {
    if (!Buffer.isBuffer(destino) || destino.length < qtdOrigem + qtdExtra) {
      throw new RangeError('destino must be a Buffer of at least qtdOrigem + qtdExtra bytes');
    }
    if ((origem && origem.length < qtdOrigem) || (extra && extra.length < qtdExtra)) {
      throw new RangeError('origem / extra hold fewer bytes than asked for');
    }
    return library()._concat(destino, origem, qtdOrigem >>> 0, extra, qtdExtra >>> 0);
  },
  _strlen1: (texto) => library()._strlen1(text(texto)),
  /** Splits the decimal list; returns { count, values } (one element per token). */
  _separa(lista) {
    const buf = text(lista);
    const tokens = buf ? buf.toString('latin1').split(',').length : 1;
    const values = new Int32Array(tokens);
    const count = library()._separa(buf, values);
    return { count, values: Array.from(values) };
  },
  _ComandoTx: (lista) => library()._ComandoTx(text(lista)),
  _ImprimeTexto: (texto, posicao, fonte, espaco, negrito) =>
    library()._ImprimeTexto(text(texto), i32(posicao), i32(fonte), i32(espaco), i32(negrito)),
  _ImprimeTextoLF: (texto, posicao, fonte, espaco, negrito, avanco) =>
    library()._ImprimeTextoLF(text(texto), i32(posicao), i32(fonte), i32(espaco), i32(negrito), i32(avanco)),
  _ImprimeTextoInvertido: (texto, posicao, fonte, espaco) =>
    library()._ImprimeTextoInvertido(text(texto), i32(posicao), i32(fonte), i32(espaco)),
  _ImprimeTexto180: (texto, posicao, fonte, espaco, negrito) =>
    library()._ImprimeTexto180(text(texto), i32(posicao), i32(fonte), i32(espaco), i32(negrito)),
  _ImprimeTxFormatado: (texto, posicao, espaco, formato) =>
    library()._ImprimeTxFormatado(text(texto), i32(posicao), i32(espaco), i32(formato)),
  _Le_Status: () => library()._Le_Status(),
  _Le_Status_Gaveta: () => library()._Le_Status_Gaveta(),
  _AcionaGuilhotina: () => library()._AcionaGuilhotina(),
  _Abre_Gaveta: () => library()._Abre_Gaveta(),
  _ImprimeAutoTeste: () => library()._ImprimeAutoTeste(),
  _ImprimeLogoNV: (numero, posicao, tamanho) => library()._ImprimeLogoNV(i32(numero), i32(posicao), i32(tamanho)),
  /** The version text ("1.2.0.0"; ASCII, so decoding it as UTF-8 is exact). */
  _Le_VersaoDLL: () => library()._Le_VersaoDLL() ?? '',
  _ImprimeCodigoBarras: (posicao, tipo, altura, largura, leitura, codigo) =>
    library()._ImprimeCodigoBarras(i32(posicao), i32(tipo), i32(altura), i32(largura), i32(leitura), text(codigo)),
  _ImprimeCodigoBarras_C: (posicao, tipo, altura, largura, leitura, codigo) =>
    library()._ImprimeCodigoBarras_C(i32(posicao), i32(tipo), i32(altura), i32(largura), i32(leitura),
      text(codigo)),
  _ImprimeCode128C: (lista, posicao, altura) => library()._ImprimeCode128C(text(lista), i32(posicao), i32(altura)),
  _ImprimeCode128_C: (lista, posicao, altura, largura) =>
    library()._ImprimeCode128_C(text(lista), i32(posicao), i32(altura), i32(largura)),
  _ImprimeQRCODE_M1: (posicao, modeloQR, tamanho, nivel, texto) =>
    library()._ImprimeQRCODE_M1(i32(posicao), i32(modeloQR), i32(tamanho), i32(nivel), text(texto)),
  _ImprimeQRCODE_M2: (posicao, modeloQR, tamanho, nivel, texto) =>
    library()._ImprimeQRCODE_M2(i32(posicao), i32(modeloQR), i32(tamanho), i32(nivel), text(texto)),
  _ImprimePDF417_M2: (posicao, colunas, relacaoXY, nivel, texto) =>
    library()._ImprimePDF417_M2(i32(posicao), i32(colunas), i32(relacaoXY), i32(nivel), text(texto)),
  _ImprimeDataMatrix_M2: (posicao, altura, largura, tamanho, texto) =>
    library()._ImprimeDataMatrix_M2(i32(posicao), i32(altura), i32(largura), i32(tamanho), text(texto)),
};

// ---- The idiomatic layer ----------------------------------------------------------------------------------

/** Results of _Le_Status. */
const Status = Object.freeze({
  NoStatus: 1,          // no reply: communication error or printer offline
  OfflineDrawerLow: 5,  // offline, drawer connector signal low
  Offline: 9,           // offline (drawer signal high), or a paper sensor set (family 2)
  Online: 24,           // online (drawer signal high), or paper present (family 2)
  OnlineDrawerLow: 32,  // online, drawer connector signal low
  PaperPresent: 24,     // family 2 (ESC v 1): paper sensor clear — the same code as Online
  PaperSensor: 9,       // family 2: paper sensor set, paper near its end or out — the code of Offline
});

/** Results of _Le_Status_Gaveta. */
const DrawerStatus = Object.freeze({ NoStatus: 0, Open: 1, Closed: 2 });

/** The error of this thread's last call, in the library's own words (TavroPos_LastError). */
function failure(call) {
  const words = Buffer.alloc(256);
  const code = library().TavroPos_LastError(words, words.length);
  const end = words.indexOf(0);
  const error = new TavroPosError(call, words.toString('utf8', 0, end < 0 ? words.length : end));
  error.code = code;
  return error;
}

/** A call the library answered with 0: `call` is the export's name, `reason` what 0 means for it. */
class TavroPosError extends Error {
  constructor(call, reason) {
    super(`${call} failed: ${reason}`);
    this.name = 'TavroPosError';
    this.call = call;
    this.reason = reason;
  }
}

/** One printer connection. The library keeps one per process, so keep one Printer at a time. */
class Printer {
  constructor(kind, modelo) {
    this._kind = kind;
    this.modelo = modelo;
  }

  static openSocket(ip, modelo = 1) {
    if (api._AbreSocket(ip, modelo) !== 1) throw failure('_AbreSocket');
    return new Printer('socket', modelo);
  }

  static openSerial(porta, modelo = 1) {
    if (api._AbrePortaSerial(porta, modelo) !== 1) throw failure('_AbrePortaSerial');
    return new Printer('serial', modelo);
  }

  get isOpen() { return this._kind !== null; }

  /** Closes the connection; closing twice does nothing. */
  close() {
    const kind = this._kind;
    this._kind = null;
    if (kind === 'socket') api._FechaSocket();
    else if (kind === 'serial') api._FechaPortaSerial();
  }

  _call(name, ...args) {
    if (this._kind === null) throw new TavroPosError(name, 'the printer is closed');
    if (api[name](...args) !== 1) throw failure(name);
  }

  text(t, { align = 0, font = 0, spacing = 0, bold = false, feed } = {}) {
    if (feed === undefined) this._call('_ImprimeTexto', t, align, font, spacing, bold ? 1 : 0);
    else this._call('_ImprimeTextoLF', t, align, font, spacing, bold ? 1 : 0, feed);
  }
  textInverted(t, { align = 0, font = 0, spacing = 0 } = {}) {
    this._call('_ImprimeTextoInvertido', t, align, font, spacing);
  }
  textUpsideDown(t, { align = 0, font = 0, spacing = 0, bold = false } = {}) {
    this._call('_ImprimeTexto180', t, align, font, spacing, bold ? 1 : 0);
  }
  textFormatted(t, formato, { align = 0, spacing = 0 } = {}) {
    this._call('_ImprimeTxFormatado', t, align, spacing, formato);
  }
  barcode(data, tipo, { align = 0, height = 1, width = 0, hri = 2, lengthPrefixed = false } = {}) {
    this._call(lengthPrefixed ? '_ImprimeCodigoBarras_C' : '_ImprimeCodigoBarras', align, tipo, height, width, hri,
      data);
  }
  code128c(values, { align = 0, height = 1, width } = {}) {
    const lista = Array.isArray(values) ? values.join(',') : values;
    if (width === undefined) this._call('_ImprimeCode128C', lista, align, height);
    else this._call('_ImprimeCode128_C', lista, align, height, width);
  }
  qrcode(data, { align = 0, size = 4, level = 1, model = 2, commandSet = 1 } = {}) {
    this._call(commandSet === 1 ? '_ImprimeQRCODE_M1' : '_ImprimeQRCODE_M2', align, model, size, level, data);
  }
  pdf417(data, { align = 0, columns = 4, ratio = 3, level = 2 } = {}) {
    this._call('_ImprimePDF417_M2', align, columns, ratio, level, data);
  }
  datamatrix(data, { align = 0, height = 0, width = 0, size = 4 } = {}) {
    this._call('_ImprimeDataMatrix_M2', align, height, width, size, data);
  }
  logo(numero, { align = 0, size = 0 } = {}) { this._call('_ImprimeLogoNV', numero, align, size); }
  command(lista) { this._call('_ComandoTx', lista); }
  cut() { this._call('_AcionaGuilhotina'); }
  openDrawer() { this._call('_Abre_Gaveta'); }
  selfTest() { this._call('_ImprimeAutoTeste'); }

  /** The printer status: one of Status' values (1 when no status could be read). */
  status() {
    if (this._kind === null) throw new TavroPosError('_Le_Status', 'the printer is closed');
    return api._Le_Status();
  }
  drawerStatus() {
    if (this._kind === null) throw new TavroPosError('_Le_Status_Gaveta', 'the printer is closed');
    return api._Le_Status_Gaveta();
  }
  static version() { return api._Le_VersaoDLL(); }
}

// `using printer = Printer.openSocket(...)` closes it where the engine has explicit resource management.
if (typeof Symbol.dispose === 'symbol') Printer.prototype[Symbol.dispose] = Printer.prototype.close;

module.exports = {
  ...api, EXPORTS, library, toWindows1252, Printer, TavroPosError, Status, DrawerStatus,
};
