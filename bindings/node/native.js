// SPDX-License-Identifier: MIT
'use strict';
// Loads the library with koffi and calls its C functions by name, each argument checked against its kind in the
// generated declarations first: an integer must be a Number that is an integer within 32 bits, a text a string
// (sent as UTF-8) or bytes without a NUL inside; anything else throws TavroPosError before the library is called.
// Used by the main thread and by each printer's worker thread alike.

const fs = require('fs');
const path = require('path');
const { DECLARATIONS, REASONS, Reason } = require('./declarations.js');

/** The `code` of the error that says the library could not be loaded (its reason is Reason.Device). */
const LIBRARY_NOT_FOUND = 'TAVROPOS_LIBRARY_NOT_FOUND';

/** A failed call: `code` is the stable name of the library's reason ("TAVROPOS_E_CONNECTION_REFUSED"). */
class TavroPosError extends Error {
  constructor(reason, words, call, target, code) {
    const where = target === undefined || target === null || words.includes(target) ? '' : `${target}: `;
    super(`${where}${call}: ${words}`);
    const known = REASONS[reason];
    this.name = 'TavroPosError';
    this.code = code ?? (known ? known.code : `TAVROPOS_E_${reason}`);
    this.reason = reason;
    // A code newer than this binding: the call failed for a reason outside the program.
    this.category = code === LIBRARY_NOT_FOUND ? 'library' : known ? known.category : 'connection';
    this.words = words;
    this.call = call;
    this.target = target ?? null;
  }
}

function refuse(call, what, target) {
  return new TavroPosError(Reason.Argument, `refused: ${what}`, call, target);
}

function describe(v) {
  if (v === null) return 'null';
  if (Array.isArray(v)) return 'an array';
  if (typeof v === 'number') return String(v);
  return typeof v === 'object' ? 'an object' : `a ${typeof v}`;
}

function checkInt(v, name, call, target, low = -0x80000000, high = 0x7fffffff) {
  if (typeof v !== 'number' || !Number.isInteger(v)) {
    throw refuse(call, `${name} is ${describe(v)}, not an integer`, target);
  }
  if (v < low || v > high) throw refuse(call, `${name} ${v} is outside ${low}..${high}`, target);
  return v;
}

/** A string as its UTF-8 bytes, bytes as they are; each NUL-terminated. null stays null (NULL, refused by the library). */
const LONE_SURROGATE = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/;

function checkText(v, name, call, target, nullable = true) {
  if (v === null && nullable) return null;
  let bytes;
  if (typeof v === 'string') {
    // Buffer.from would put U+FFFD in place of a lone surrogate: refuse the text instead of changing it.
    if (LONE_SURROGATE.test(v)) {
      throw refuse(call, `${name} is not well-formed Unicode (a lone surrogate)`, target);
    }
    bytes = Buffer.from(v, 'utf8');
  }
  else if (v instanceof Uint8Array) bytes = Buffer.from(v.buffer, v.byteOffset, v.byteLength);
  else throw refuse(call, `${name} is ${describe(v)}, not a text`, target);
  const nul = bytes.indexOf(0);
  if (nul >= 0) throw refuse(call, `${name} holds a NUL at byte ${nul} (the library would cut it there)`, target);
  return Buffer.concat([bytes, Buffer.alloc(1)]);
}

/** Bytes as they are (binary: NULs allowed); null only where the library takes NULL. */
function bytesOf(v, name, call, target, nullable) {
  if (v === null && nullable) return null;
  if (!(v instanceof Uint8Array)) throw refuse(call, `${name} is ${describe(v)}, not a Buffer or Uint8Array`, target);
  return v;
}

function libraryCandidates() {
  const base = process.platform === 'win32' ? 'TavroPos.dll' : 'libTavroPos.so.1';
  const list = [];
  if (process.env.TAVROPOS_LIBRARY) list.push({ name: process.env.TAVROPOS_LIBRARY, explicit: true });
  list.push({ name: path.join(__dirname, base), beside: true });
  list.push({ name: base }); // the system loader: PATH / LD_LIBRARY_PATH, ld.so.cache
  return list;
}

let bound = null;

/** Every C function, bound on first use; throws naming every place tried. */
function library() {
  if (bound) return bound;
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
    for (const [name, [, args, , , , result]] of Object.entries(DECLARATIONS)) {
      try {
        fns[name] = lib.func('__cdecl', name, result, args.map((a) => a[2]));
      } catch (e) {
        // A library older than these declarations: its flat exports still serve.
        fns[name] = () => { throw new Error(`${c.name} has no ${name}: the library is older than this binding`); };
      }
    }
    bound = fns;
    return bound;
  }
  const base = libraryCandidates().at(-1).name;
  throw new TavroPosError(Reason.Device, `the TavroPos library could not be loaded; tried: ${tried.join('; ')}. ` +
    `Set TAVROPOS_LIBRARY to the path of ${base}`, 'load', null, LIBRARY_NOT_FOUND);
}

/** { reason, words } of the calling thread's last call. */
function lastError() {
  const buf = Buffer.alloc(512);
  const reason = library().TavroPos_LastError(buf, buf.length);
  const end = buf.indexOf(0);
  return { reason, words: buf.toString('utf8', 0, end < 0 ? buf.length : end) };
}

/** The library's words with each C argument name of `call` (after the handle) replaced by the caller's own. */
function english(words, call, names) {
  if (!names || !names.length) return words;
  const cNames = DECLARATIONS[call][1].filter((p) => p[1] !== 'printer').map((p) => p[0]);
  const mapping = new Map(cNames.map((c, i) => [c, names[i]]).filter(([c, e]) => e && c !== e));
  if (!mapping.size) return words;
  const pattern = new RegExp(`\\b(${[...mapping.keys()].join('|')})\\b`, 'g');
  return words.replace(pattern, (c) => mapping.get(c));
}

function errorOfLastCall(call, target, names) {
  const { reason, words } = lastError();
  return new TavroPosError(reason, english(words, call, names), call, target);
}

/** The C function's arguments, checked and converted (the flat text exports' strings by TavroPos_FromUtf8). */
function convert(name, args, target, skipPrinter = false, names = []) {
  const decl = DECLARATIONS[name];
  if (!decl) throw new TypeError(`no C function ${name}`);
  const [, params, form, text] = decl;
  const wanted = skipPrinter ? params.filter((p) => p[1] !== 'printer') : params;
  if (args.length !== wanted.length) {
    throw refuse(name, `takes ${wanted.length} arguments, ${args.length} given`, target);
  }
  const out = wanted.map(([cName, kind], i) => {
    const v = args[i];
    const arg = names[i] ?? cName;
    switch (kind) {
      case 'int32': return checkInt(v, arg, name, target);
      case 'uint32': return checkInt(v, arg, name, target, 0, 0xffffffff);
      case 'text': return checkText(v, arg, name, target);
      // A list the library splits in place (a private copy of a string), or the caller's room for its output.
      case 'chars': return v instanceof Uint8Array ? v : checkText(v, arg, name, target);
      case 'bytes': case 'buffer': return bytesOf(v, arg, name, target, kind === 'bytes');
      case 'int32_array':
        if (!(v instanceof Int32Array)) throw refuse(name, `${arg} is ${describe(v)}, not an Int32Array`, target);
        return v;
      case 'uint32_array':
        if (!(v instanceof Uint32Array)) throw refuse(name, `${arg} is ${describe(v)}, not a Uint32Array`, target);
        return v;
      case 'printer': return checkInt(v, arg, name, target, 0, Number.MAX_SAFE_INTEGER);
      default: throw new TypeError(`${name}: ${arg} (${kind}) has no automatic conversion`);
    }
  });
  // The flat text exports take the printer's bytes: the library converts a string, once the rest has passed.
  if (form === 'printer' && text === 'utf8' && typeof args[0] === 'string') out[0] = fromUtf8(out[0], name);
  return out;
}

function fromUtf8(utf8, call) {
  const size = 4 * utf8.length + 64;
  const buf = Buffer.alloc(size);
  const n = library().TavroPos_FromUtf8(utf8, buf, size);
  if (n < 0) throw errorOfLastCall(call);
  return Buffer.concat([buf.subarray(0, n), Buffer.alloc(1)]);
}

module.exports = {
  TavroPosError, LIBRARY_NOT_FOUND, refuse, checkInt, checkText, bytesOf, library, lastError, errorOfLastCall, english,
  convert,
};
