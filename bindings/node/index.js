// SPDX-License-Identifier: MIT
'use strict';
// TavroPos for Node: printers on their own handles, each call in a Promise form that runs off the event loop
// (`await printer.text(...)`) and a synchronous one (`printer.textSync(...)`); errors carry the library's reason.
// `native` holds every C function by its own name, arguments checked.

const fs = require('fs');
const os = require('os');
const path = require('path');
const { Worker } = require('worker_threads');
const declarations = require('./declarations.js');
const {
  TavroPosError, refuse, checkInt, checkText, library, errorOfLastCall, english, convert, lastError,
} = require('./native.js');
const layout = require('./layout.js');

const {
  DECLARATIONS, Reason, Family, LinkKind, Font, Dithering, ImageAlignment, Scaling, PixelFormat, TAVROPOS_IMAGE_INVERT,
  TAVROPOS_PAPER_WIDTH_DEFAULT,
} = declarations;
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
  cut(o) {
    const { partial = false, feed = 0 } = options(o, ['partial', 'feed'], 'cut');
    return ['TavroPos_Cut', 'partial feed', flag(partial, 'partial'), feed];
  },
  feed: (lines = 1) => ['TavroPos_Feed', 'lines', lines],
  textSize: (width = 1, height = width) => ['TavroPos_SetTextSize', 'width height', width, height],
  setPaperWidth: (dots) => ['TavroPos_SetPaperWidth', 'dots', dots],
  openDrawer: () => ['TavroPos_Abre_Gaveta', ''],
  selfTest: () => ['TavroPos_ImprimeAutoTeste', ''],
  confirm: (timeoutMs = 5000) => ['TavroPos_Confirm', 'timeoutMs', timeoutMs],
  status: () => ['TavroPos_Le_Status', ''],
  drawerStatus: () => ['TavroPos_Le_Status_Gaveta', ''],
};
const ANSWERS = new Set(['status', 'drawerStatus']); // a result, not 1 or 0
// What a method keeps on the printer once the library took it: the layout helpers count their columns from it.
const KEEPS = {
  textSize(printer, width = 1, height = width) { printer._textSize = [width, height]; },
  setPaperWidth(printer, dots) { printer._paperWidth = dots; },
};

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
    this._paperWidth = TAVROPOS_PAPER_WIDTH_DEFAULT;
    this._textSize = [1, 1];
  }

  /** The paper's printable width in dots: 576 (80 mm) until setPaperWidth(), 384 for 58 mm. */
  get paperWidth() { return this._paperWidth; }

  /** Characters across the paper in `font` at the text size set. */
  lineColumns(font = Font.A) { return layout.lineColumns(this._paperWidth, font, this._textSize[0]); }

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
    const outcome = this._outcome(method, result,
      () => new TavroPosError(reason, english(words, fn, names), fn, this.target));
    if (KEEPS[method]) KEEPS[method](this, ...args);
    return outcome;
  };
  Printer.prototype[`${method}Sync`] = function (...args) {
    const [fn, names, values] = this._prepare(method, args);
    const result = library()[fn](this._handle, ...values);
    const outcome = this._outcome(method, result, () => errorOfLastCall(fn, this.target, names));
    if (KEEPS[method]) KEEPS[method](this, ...args);
    return outcome;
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

// ---- Pictures ---------------------------------------------------------------------------------------------------
const CHANNELS = { [PixelFormat.Grey]: 1, [PixelFormat.Rgb]: 3, [PixelFormat.Rgba]: 4 };

function member(value, table, name) {
  if (!Object.values(table).includes(value)) throw refuse('TavroPos_PrintImage', `${name} is ${value}, not one of its table`);
  return value;
}

function imageOptions(o) {
  const { dithering = Dithering.FloydSteinberg, align = ImageAlignment.Left, scale = Scaling.ScaleDown, invert = false } =
    options(o, ['dithering', 'align', 'scale', 'invert'], 'image');
  return member(dithering, Dithering, 'dithering') | member(align, ImageAlignment, 'align') |
    member(scale, Scaling, 'scale') | (flag(invert, 'invert') ? TAVROPOS_IMAGE_INVERT : 0);
}

// Pixels in memory, { width, height, data, format?, stride? } (an ImageData too): the C call's arguments after the
// handle. Without a format, it is told by the bytes a pixel: 1 grey, 3 RGB, 4 RGBA.
function pixelArguments(source, opts) {
  const { width, height, data, stride } = source;
  const call = 'TavroPos_PrintImage';
  if (!Number.isInteger(width) || !Number.isInteger(height)) throw refuse(call, 'the pixels need width and height');
  if (!ArrayBuffer.isView(data)) throw refuse(call, 'data is no Uint8Array, Uint8ClampedArray or Buffer');
  const bytes = Buffer.from(data.buffer, data.byteOffset, data.byteLength);
  const perPixel = width > 0 && height > 0 ? bytes.length / (width * height) : 0;
  const format = source.format ?? { 1: PixelFormat.Grey, 3: PixelFormat.Rgb, 4: PixelFormat.Rgba }[perPixel];
  if (format === undefined) throw refuse(call, `${bytes.length} bytes of pixels are no ${width} x ${height} picture`);
  member(format, PixelFormat, 'format');
  const rowBytes = format === PixelFormat.Mono ? (width + 7) >> 3 : width * CHANNELS[format];
  const row = stride ?? rowBytes;
  if (width > 0 && height > 0 && bytes.length < row * (height - 1) + rowBytes) {
    throw refuse(call, `${bytes.length} bytes of pixels do not hold ${height} rows of ${width} pixels ${row} bytes apart`);
  }
  return ['TavroPos_PrintImage', 'pixels width height stride format options', [bytes, width, height, row, format, opts]];
}

// What image() takes, as [C function, names, arguments after the handle, clean-up]: a file's path, a file's bytes
// (held in a temporary file while the library decodes it: one decoder for every binding), or pixels.
function imageCall(source, o) {
  const opts = imageOptions(o);
  if (typeof source === 'string') return ['TavroPos_PrintImageFile', 'path options', [source, opts], () => {}];
  if (source instanceof Uint8Array) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavropos-'));
    const file = path.join(dir, 'picture');
    fs.writeFileSync(file, source);
    return ['TavroPos_PrintImageFile', 'path options', [file, opts], () => fs.rmSync(dir, { recursive: true, force: true })];
  }
  if (source && typeof source === 'object') return [...pixelArguments(source, opts), () => {}];
  throw refuse('TavroPos_PrintImage', 'the picture is no path, Buffer or { width, height, data }');
}

Printer.prototype.image = async function (source, o) {
  this._open('TavroPos_PrintImage');
  const [fn, words, args, done] = imageCall(source, o);
  try {
    const names = words.split(' ');
    const values = convert(fn, args, this.target, true, names);
    const { result, reason, words: why } = await this._post(fn, [this._handle, ...values]);
    if (result !== 1) throw new TavroPosError(reason, english(why, fn, names), fn, this.target);
  } finally {
    done();
  }
};
Printer.prototype.imageSync = function (source, o) {
  this._open('TavroPos_PrintImage');
  const [fn, words, args, done] = imageCall(source, o);
  try {
    const names = words.split(' ');
    if (library()[fn](this._handle, ...convert(fn, args, this.target, true, names)) !== 1) {
      throw errorOfLastCall(fn, this.target, names);
    }
  } finally {
    done();
  }
};

// ---- Layout ----------------------------------------------------------------------------------------------------
function layoutOptions(o, method) {
  return options(o, ['widths', 'aligns', 'overflow', 'font', 'bold'], method);
}

Printer.prototype.columns = async function (cells, o) {
  const { widths, aligns, overflow = 'wrap', font = Font.A, bold = false } = layoutOptions(o, 'columns');
  const lines = layout.columns(cells, widths, aligns, this.lineColumns(font), overflow);
  for (const line of lines) await this.text(line, { font, bold });
  return lines;
};
Printer.prototype.leftRight = async function (left, right, o) {
  const { overflow = 'wrap', font = Font.A, bold = false } = layoutOptions(o, 'leftRight');
  const lines = layout.leftRight(left, right, this.lineColumns(font), overflow);
  for (const line of lines) await this.text(line, { font, bold });
  return lines;
};
Printer.prototype.rule = async function (char = '-', o) {
  const { font = Font.A } = layoutOptions(o, 'rule');
  const line = layout.rule(this.lineColumns(font), char);
  await this.text(line, { font });
  return line;
};

// ---- Jobs ------------------------------------------------------------------------------------------------------
/**
 * What a printer prints between printer.beginJob() and end(). `id` is its number once ended; `printed` is true
 * once wait() proved it printed, false when the family proves only that it processed it (family 2).
 */
class Job {
  constructor(printer) {
    this.printer = printer;
    this.id = null;
    this.printed = null;
    this._proven = true;
  }

  /** Ends the job (its ID goes after everything sent before); resolves to the ID. Ending twice does nothing. */
  async end() {
    if (this.id !== null) return this.id;
    const p = this.printer;
    p._open('TavroPos_EndJob');
    const id = new Uint32Array(new SharedArrayBuffer(4));
    const { result, reason, words } = await p._post('TavroPos_EndJob', [p._handle, id]);
    if (result !== 1) throw new TavroPosError(reason, english(words, 'TavroPos_EndJob', ['job']), 'TavroPos_EndJob', p.target);
    this.id = id[0];
    this._proven = reason !== Reason.ProcessedNotPrinted;
    return this.id;
  }

  /** Resolves once the printer has printed the job (ending it first); rejects with the reason otherwise, as soon
   * as it is known: for the printer's state (paper out...) the printer holds the job, wait again once it is fixed;
   * for a torn link or a time-out reopen and ask lastPrintedJob() before printing it again. */
  async wait(timeoutMs = 30000) {
    const id = await this.end();
    const p = this.printer;
    p._open('TavroPos_WaitJob');
    const args = convert('TavroPos_WaitJob', [id, timeoutMs], p.target, true, ['job', 'timeoutMs']);
    const { result, reason, words } = await p._post('TavroPos_WaitJob', [p._handle, ...args]);
    if (result !== 1) {
      throw new TavroPosError(reason, english(words, 'TavroPos_WaitJob', ['job', 'timeoutMs']), 'TavroPos_WaitJob',
        p.target);
    }
    this.printed = this._proven;
  }
}

Printer.prototype.beginJob = function () { return new Job(this); };

/** Runs `print(job)`, ends the job and resolves to it once the printer has printed it (`timeoutMs` the wait's
 * bound); a `print` that throws ends nothing. The error it rejects with carries the job as `job`, so the program
 * knows which job to ask lastPrintedJob() about. */
Printer.prototype.job = async function (print, { timeoutMs = 30000 } = {}) {
  const job = new Job(this);
  try {
    await print(job);
    await job.wait(timeoutMs);
  } catch (e) {
    if (e instanceof Error) e.job = job;
    throw e;
  }
  return job;
};

/** Right after a reopen: the latest job the printer printed before this connection (every later job of the old
 * connection did not print); rejects with TAVROPOS_E_CANNOT_KNOW when the printer lost the record. */
Printer.prototype.lastPrintedJob = async function () {
  this._open('TavroPos_LastPrintedJob');
  const id = new Uint32Array(new SharedArrayBuffer(4));
  const { result, reason, words } = await this._post('TavroPos_LastPrintedJob', [this._handle, id]);
  if (result !== 1) {
    throw new TavroPosError(reason, english(words, 'TavroPos_LastPrintedJob', ['job']), 'TavroPos_LastPrintedJob',
      this.target);
  }
  return id[0];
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
  Printer, Job, TavroPosError, native, lastError, QrCommands, version, layout,
  textWidth: layout.textWidth,
};
