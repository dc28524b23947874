// SPDX-License-Identifier: MIT
'use strict';
// TavroPos for Node: printers on their own handles, each call in a Promise form that runs off the event loop
// (`await printer.text(...)`) and a synchronous one (`printer.textSync(...)`); errors carry the library's reason.
// `native` holds every C function by its own name, arguments checked.

const path = require('path');
const { Worker } = require('worker_threads');
const declarations = require('./declarations.js');
const {
  TavroPosError, refuse, checkInt, checkText, library, errorOfLastCall, english, convert, lastError,
} = require('./native.js');

const { DECLARATIONS, Reason, Family, LinkKind } = declarations;
const OPEN_NAMES = ['target', 'family'];

/** Which command set prints a QR code: GS ( k, or GS Z / ESC Z. */
const QrCommands = Object.freeze({ GsK: 1, EscZ: 2 });

// ---- The C functions by name -----------------------------------------------------------------------------------
function cFunction(name) {
  const result = DECLARATIONS[name][0];
  return (...args) => {
    const value = library()[name](...convert(name, args, null));
    return result === 'text' ? (value ?? '') : value;
  };
}

const native = {};
for (const name of Object.keys(DECLARATIONS)) native[name] = cFunction(name);
Object.freeze(native);

// ---- Printer ---------------------------------------------------------------------------------------------------
const flag = (v, name) => {
  if (typeof v !== 'boolean') throw refuse('Printer', `${name} is ${typeof v}, not a boolean`);
  return v ? 1 : 0;
};

function options(o, allowed, method) {
  if (o === undefined) return {};
  if (o === null || typeof o !== 'object' || Array.isArray(o)) throw refuse(method, 'the options are no object');
  for (const k of Object.keys(o)) {
    if (!allowed.includes(k)) throw refuse(method, `no option "${k}" (${allowed.join(', ')})`);
  }
  return o;
}

function decimalList(values, call) {
  if (!Array.isArray(values)) return values;
  return values.map((v) => checkInt(v, 'values', call)).join(',');
}

// Each method: (arguments) → [C function, this API's names of its arguments after the handle, those arguments]. The
// names are those the refusals use, the binding's and the library's alike.
const METHODS = {
  text(t, o) {
    const { align = 0, font = 0, spacing = 0, bold = false, feed } =
      options(o, ['align', 'font', 'spacing', 'bold', 'feed'], 'text');
    return feed === undefined
      ? ['TavroPos_ImprimeTexto', 'text align font spacing bold', t, align, font, spacing, flag(bold, 'bold')]
      : ['TavroPos_ImprimeTextoLF', 'text align font spacing bold feed', t, align, font, spacing, flag(bold, 'bold'),
        feed];
  },
  textInverted(t, o) {
    const { align = 0, font = 0, spacing = 0 } = options(o, ['align', 'font', 'spacing'], 'textInverted');
    return ['TavroPos_ImprimeTextoInvertido', 'text align font spacing', t, align, font, spacing];
  },
  textUpsideDown(t, o) {
    const { align = 0, font = 0, spacing = 0, bold = false } =
      options(o, ['align', 'font', 'spacing', 'bold'], 'textUpsideDown');
    return ['TavroPos_ImprimeTexto180', 'text align font spacing bold', t, align, font, spacing, flag(bold, 'bold')];
  },
  textFormatted(t, style, o) {
    const { align = 0, spacing = 0 } = options(o, ['align', 'spacing'], 'textFormatted');
    return ['TavroPos_ImprimeTxFormatado', 'text align spacing style', t, align, spacing, style];
  },
  barcode(data, system, o) {
    const { align = 0, height = 1, width = 0, digits = 2, lengthPrefixed = false } =
      options(o, ['align', 'height', 'width', 'digits', 'lengthPrefixed'], 'barcode');
    const fn = flag(lengthPrefixed, 'lengthPrefixed') ? 'TavroPos_ImprimeCodigoBarras_C' : 'TavroPos_ImprimeCodigoBarras';
    return [fn, 'align system height width digits data', align, system, height, width, digits, data];
  },
  code128c(values, o) {
    const { align = 0, height = 1, width } = options(o, ['align', 'height', 'width'], 'code128c');
    const list = decimalList(values, 'TavroPos_ImprimeCode128C');
    return width === undefined
      ? ['TavroPos_ImprimeCode128C', 'values align height', list, align, height]
      : ['TavroPos_ImprimeCode128_C', 'values align height width', list, align, height, width];
  },
  qrcode(data, o) {
    const { align = 0, size = 4, level = 1, model = 2, commands = 1 } =
      options(o, ['align', 'size', 'level', 'model', 'commands'], 'qrcode');
    return [commands === QrCommands.EscZ ? 'TavroPos_ImprimeQRCODE_M2' : 'TavroPos_ImprimeQRCODE_M1',
      'align model size level data', align, model, size, level, data];
  },
  pdf417(data, o) {
    const { align = 0, columns = 4, ratio = 3, level = 2 } = options(o, ['align', 'columns', 'ratio', 'level'], 'pdf417');
    return ['TavroPos_ImprimePDF417_M2', 'align columns ratio level data', align, columns, ratio, level, data];
  },
  datamatrix(data, o) {
    const { align = 0, height = 0, width = 0, size = 4 } = options(o, ['align', 'height', 'width', 'size'], 'datamatrix');
    return ['TavroPos_ImprimeDataMatrix_M2', 'align height width size data', align, height, width, size, data];
  },
  logo(number, o) {
    const { align = 0, size = 0 } = options(o, ['align', 'size'], 'logo');
    return ['TavroPos_ImprimeLogoNV', 'number align size', number, align, size];
  },
  command: (values) => ['TavroPos_ComandoTx', 'values', decimalList(values, 'TavroPos_ComandoTx')],
  cut: () => ['TavroPos_AcionaGuilhotina', ''],
  openDrawer: () => ['TavroPos_Abre_Gaveta', ''],
  selfTest: () => ['TavroPos_ImprimeAutoTeste', ''],
  confirm: (timeoutMs = 5000) => ['TavroPos_Confirm', 'timeoutMs', timeoutMs],
  status: () => ['TavroPos_Le_Status', ''],
  drawerStatus: () => ['TavroPos_Le_Status_Gaveta', ''],
};
const ANSWERS = new Set(['status', 'drawerStatus']); // a result, not 1 or 0

let nextId = 1;

/**
 * A printer opened on its own handle: "a.b.c.d[:port]" over TCP, anything else a device path ("tcp:" and
 * "serial:" in front name the kind). `await Printer.open(target)` or `Printer.openSync(target)`.
 */
class Printer {
  constructor(handle, target, family) {
    this._handle = handle;
    this._closed = false;
    this.target = target;
    this.family = family;
    this._worker = null;
    this._pending = new Map();
  }

  static openSync(target, { family = Family.Kr5 } = {}) {
    const [t, f] = openArgs(target, family);
    const handle = library().TavroPos_Open(t, f);
    if (!handle) throw errorOfLastCall('TavroPos_Open', target, OPEN_NAMES);
    return new Printer(handle, target, family);
  }

  /** Opens the printer off the event loop (a TCP connect may take up to 3 s). */
  static async open(target, { family = Family.Kr5 } = {}) {
    const [t, f] = openArgs(target, family);
    library(); // loaded here, so that a missing library is the TavroPosError of this thread
    const printer = new Printer(0, target, family);
    const { result, reason, words } = await printer._post('TavroPos_Open', [t, f]);
    if (!result) {
      printer._stopWorker();
      throw new TavroPosError(reason, english(words, 'TavroPos_Open', OPEN_NAMES), 'TavroPos_Open', target);
    }
    printer._handle = result;
    return printer;
  }

  get closed() { return this._closed; }

  _open(call) {
    if (this._closed) {
      throw new TavroPosError(Reason.UnknownPrinter, 'the printer is closed', call, this.target);
    }
  }

  _prepare(method, args) {
    const [fn, words, ...rest] = METHODS[method](...args);
    this._open(fn);
    const names = words.split(' ').filter(Boolean);
    return [fn, names, convert(fn, rest, this.target, true, names)];
  }

  _outcome(method, result, error) {
    if (ANSWERS.has(method)) return result;
    if (result !== 1) throw error();
    return undefined;
  }

  _post(name, args) {
    if (!this._worker) {
      this._worker = new Worker(path.join(__dirname, 'worker.js'));
      this._worker.on('message', (m) => {
        const p = this._pending.get(m.id);
        this._pending.delete(m.id);
        if (this._pending.size === 0) this._worker.unref();
        if (m.failure) p.reject(new Error(m.failure));
        else p.resolve(m);
      });
      this._worker.on('error', (e) => {
        for (const p of this._pending.values()) p.reject(e);
        this._pending.clear();
      });
    }
    const id = nextId++;
    this._worker.ref(); // a call in flight keeps the program alive, an idle printer does not
    return new Promise((resolve, reject) => {
      this._pending.set(id, { resolve, reject, name });
      this._worker.postMessage({ id, name, args });
    });
  }

  _stopWorker() {
    if (this._worker) this._worker.terminate();
    this._worker = null;
    // Calls still queued when closeSync() closed the handle never run.
    for (const p of this._pending.values()) {
      p.reject(new TavroPosError(Reason.UnknownPrinter, 'the printer was closed before the call ran', p.name,
        this.target));
    }
    this._pending.clear();
  }

  /** Closes the printer once the calls before it have run; closing twice does nothing. */
  async close() {
    if (this._closed) return;
    this._closed = true;
    if (this._worker) {
      await this._post('TavroPos_Close', [this._handle]);
      this._stopWorker();
    } else {
      library().TavroPos_Close(this._handle);
    }
  }

  closeSync() {
    if (this._closed) return;
    this._closed = true;
    library().TavroPos_Close(this._handle);
    this._stopWorker();
  }

  /** The link kind (LinkKind), LinkKind.None once closed. */
  get linkKind() { return this._closed ? LinkKind.None : library().TavroPos_LinkKind(this._handle); }
}

function openArgs(target, family) {
  return [checkText(target, 'target', 'TavroPos_Open', target, false), checkInt(family, 'family', 'TavroPos_Open', target)];
}

for (const method of Object.keys(METHODS)) {
  Printer.prototype[method] = async function (...args) {
    const [fn, names, values] = this._prepare(method, args);
    const { result, reason, words } = await this._post(fn, [this._handle, ...values]);
    return this._outcome(method, result, () => new TavroPosError(reason, english(words, fn, names), fn, this.target));
  };
  Printer.prototype[`${method}Sync`] = function (...args) {
    const [fn, names, values] = this._prepare(method, args);
    const result = library()[fn](this._handle, ...values);
    return this._outcome(method, result, () => errorOfLastCall(fn, this.target, names));
  };
}

function writeArgs(printer, bytes) {
  printer._open('TavroPos_Write');
  if (!(bytes instanceof Uint8Array)) throw refuse('TavroPos_Write', 'bytes is no Buffer or Uint8Array', printer.target);
  return [printer._handle, Buffer.from(bytes), bytes.length];
}
Printer.prototype.write = async function (bytes) {
  const { result, reason, words } = await this._post('TavroPos_Write', writeArgs(this, bytes));
  if (result !== 1) throw new TavroPosError(reason, words, 'TavroPos_Write', this.target);
};
Printer.prototype.writeSync = function (bytes) {
  if (library().TavroPos_Write(...writeArgs(this, bytes)) !== 1) throw errorOfLastCall('TavroPos_Write', this.target);
};

// ---- The state reading ----------------------------------------------------------------------------------------
// TavroPos_State as Int32Array: size, offline, cover open, paper out, paper near end, drawer open, four replies.
const STATE_FIELDS = 10;
const UNKNOWN = -1; // TAVROPOS_STATE_UNKNOWN: the family has no request that tells it

// Shared memory, so that the worker's call fills the caller's array.
function stateFields() {
  const fields = new Int32Array(new SharedArrayBuffer(4 * STATE_FIELDS));
  fields[0] = fields.byteLength;
  return fields;
}

function stateOf(f) {
  const condition = (v) => (v === UNKNOWN ? null : v !== 0);
  return Object.freeze({
    offline: condition(f[1]),
    coverOpen: condition(f[2]),
    paperOut: condition(f[3]),
    paperNearEnd: condition(f[4]),
    drawerOpen: condition(f[5]),
    replies: Object.freeze(Array.from(f.subarray(6), (v) => (v === UNKNOWN ? null : v))),
  });
}

Printer.prototype.state = async function () {
  this._open('TavroPos_ReadState');
  const fields = stateFields();
  const { result, reason, words } = await this._post('TavroPos_ReadState', [this._handle, fields]);
  if (result !== 1) {
    throw new TavroPosError(reason, english(words, 'TavroPos_ReadState', ['state']), 'TavroPos_ReadState',
      this.target);
  }
  return stateOf(fields);
};
Printer.prototype.stateSync = function () {
  this._open('TavroPos_ReadState');
  const fields = stateFields();
  if (library().TavroPos_ReadState(this._handle, fields) !== 1) {
    throw errorOfLastCall('TavroPos_ReadState', this.target, ['state']);
  }
  return stateOf(fields);
};

// `await using printer = await Printer.open(...)` closes it where the engine has explicit resource management.
if (typeof Symbol.asyncDispose === 'symbol') Printer.prototype[Symbol.asyncDispose] = Printer.prototype.close;
if (typeof Symbol.dispose === 'symbol') Printer.prototype[Symbol.dispose] = Printer.prototype.closeSync;

/** The library's version text, "1.2.0.0". */
function version() { return native._Le_VersaoDLL(); }

// Every name a shorthand property (and the declarations' through their own module.exports): Node's CommonJS export
// detection then offers each one as a named ES import, `import { Printer } from 'tavropos'`.
module.exports = {
  ...require('./declarations.js'),
  Printer, TavroPosError, native, lastError, QrCommands, version,
};
