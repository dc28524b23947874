// SPDX-License-Identifier: MIT
// The hand-written layer of the Node binding: Printer, TavroPosError and the English argument tables.
import {
  Alignment, BarcodeSystem, BarHeight, DataMatrixHeight, DataMatrixWidth, Digits, Dithering, DrawerStatus, Family, Font,
  ImageAlignment, LineSpacing, LinkKind, LogoSize, ModuleWidth, PaperStatus, Pdf417Level, PixelFormat, QrLevel, QrModel,
  Scaling, Status, TextStyle,
} from './index';

export declare const QrCommands: { readonly GsK: 1; readonly EscZ: 2 };
export type QrCommands = (typeof QrCommands)[keyof typeof QrCommands];

/** The printer's condition as state() reads it: each true, false, or null when the family has no request that
 * tells it (family 2 tells only paperOut and drawerOpen). */
export interface PrinterState {
  readonly offline: boolean | null;
  readonly coverOpen: boolean | null;
  readonly paperOut: boolean | null;
  readonly paperNearEnd: boolean | null;
  readonly drawerOpen: boolean | null;
  /** The status bytes as they came, 0-255, null for a request not sent: DLE EOT 1 to 4; for family 2 ESC v 1 and
   * GS r 2. */
  readonly replies: readonly (number | null)[];
}

/** A failed call. `code` is the stable name of the library's reason, e.g. "TAVROPOS_E_CONNECTION_REFUSED". */
export declare class TavroPosError extends Error {
  readonly code: string;
  /** The library's reason code (Reason). */
  readonly reason: number;
  /** "connection": the link or the printer failed; "argument": the call was refused, nothing was sent;
   * "library": the library could not be loaded (code "TAVROPOS_LIBRARY_NOT_FOUND"). */
  readonly category: 'connection' | 'argument' | 'none' | 'library';
  /** The library's own words for the reason. */
  readonly words: string;
  /** The C function that failed. */
  readonly call: string;
  /** The printer's target as it was given, or null. */
  readonly target: string | null;
  /** The job of a printer.job() that rejected with this error. */
  readonly job?: Job;
}

export type Text = string | Uint8Array;
export interface TextOptions { align?: Alignment; font?: Font; spacing?: LineSpacing; bold?: boolean; feed?: number }
export interface BarcodeOptions {
  align?: Alignment; height?: BarHeight; width?: ModuleWidth; digits?: Digits; lengthPrefixed?: boolean;
}
export interface QrOptions { align?: Alignment; size?: number; level?: QrLevel; model?: QrModel; commands?: QrCommands }
export interface Pdf417Options { align?: Alignment; columns?: number; ratio?: number; level?: Pdf417Level }
export interface DataMatrixOptions { align?: Alignment; height?: DataMatrixHeight; width?: DataMatrixWidth; size?: number }

/** A picture's options; the defaults: Floyd-Steinberg, left, scaled down to the paper, not inverted. */
export interface ImageOptions { dithering?: Dithering; align?: ImageAlignment; scale?: Scaling; invert?: boolean }
/** Pixels in memory, the top row first (an ImageData is one): without `format`, told by the bytes a pixel (1 grey,
 * 3 RGB, 4 RGBA); `stride` the bytes from one row to the next (by default packed). */
export interface Pixels {
  width: number; height: number; data: Uint8Array | Uint8ClampedArray; format?: PixelFormat; stride?: number;
}
/** How a cell longer than its width goes: onto more lines, or cut. */
export type Overflow = 'wrap' | 'cut';
export interface LayoutOptions { overflow?: Overflow; font?: Font; bold?: boolean }
export interface ColumnsOptions extends LayoutOptions { widths?: number[]; aligns?: Alignment[] }

/** What a printer prints between beginJob() and end(). */
export declare class Job {
  readonly printer: Printer;
  /** The job's number once ended, else null. */
  readonly id: number | null;
  /** true once wait() proved it printed; false when the family proves only that it processed it (family 2);
   * null before. */
  readonly printed: boolean | null;
  /** Ends the job: its ID goes after everything sent before. Ending twice does nothing. */
  end(): Promise<number>;
  /** Resolves once the printer has printed the job (ending it first); rejects with the reason as soon as it is
   * known. */
  wait(timeoutMs?: number): Promise<void>;
}

/** A printer on its own handle. Each method has a Promise form, run off the event loop, and a ...Sync form. */
export declare class Printer {
  static open(target: string, options?: { family?: Family }): Promise<Printer>;
  static openSync(target: string, options?: { family?: Family }): Printer;
  readonly target: string;
  readonly family: Family;
  readonly closed: boolean;
  readonly linkKind: LinkKind;
  close(): Promise<void>;
  closeSync(): void;

  text(text: Text, options?: TextOptions): Promise<void>;
  textSync(text: Text, options?: TextOptions): void;
  textInverted(text: Text, options?: Omit<TextOptions, 'bold' | 'feed'>): Promise<void>;
  textInvertedSync(text: Text, options?: Omit<TextOptions, 'bold' | 'feed'>): void;
  textUpsideDown(text: Text, options?: Omit<TextOptions, 'feed'>): Promise<void>;
  textUpsideDownSync(text: Text, options?: Omit<TextOptions, 'feed'>): void;
  textFormatted(text: Text, style: TextStyle, options?: { align?: Alignment; spacing?: LineSpacing }): Promise<void>;
  textFormattedSync(text: Text, style: TextStyle, options?: { align?: Alignment; spacing?: LineSpacing }): void;
  barcode(data: Text, system: BarcodeSystem, options?: BarcodeOptions): Promise<void>;
  barcodeSync(data: Text, system: BarcodeSystem, options?: BarcodeOptions): void;
  /** CODE128 code set C of a 44-digit key: 22 digit pairs; with `width`, as two symbols. */
  code128c(values: string | number[], options?: { align?: Alignment; height?: BarHeight; width?: ModuleWidth }): Promise<void>;
  code128cSync(values: string | number[], options?: { align?: Alignment; height?: BarHeight; width?: ModuleWidth }): void;
  qrcode(data: Text, options?: QrOptions): Promise<void>;
  qrcodeSync(data: Text, options?: QrOptions): void;
  pdf417(data: Text, options?: Pdf417Options): Promise<void>;
  pdf417Sync(data: Text, options?: Pdf417Options): void;
  datamatrix(data: Text, options?: DataMatrixOptions): Promise<void>;
  datamatrixSync(data: Text, options?: DataMatrixOptions): void;
  logo(number: number, options?: { align?: Alignment; size?: LogoSize }): Promise<void>;
  logoSync(number: number, options?: { align?: Alignment; size?: LogoSize }): void;
  /** Command bytes as a decimal list "27,105" or numbers, framed by ESC @ and LF. */
  command(values: string | number[]): Promise<void>;
  commandSync(values: string | number[]): void;
  /** The bytes as they are, in one write. */
  write(bytes: Uint8Array): Promise<void>;
  writeSync(bytes: Uint8Array): void;
  /** Feeds `feed` lines, then the paper to the cutter, and cuts it (partially: one point left). */
  cut(options?: { partial?: boolean; feed?: number }): Promise<void>;
  cutSync(options?: { partial?: boolean; feed?: number }): void;
  /** Prints what the printer holds and feeds lines, 0..255. */
  feed(lines?: number): Promise<void>;
  feedSync(lines?: number): void;
  /** Characters 1..8 times as wide and as tall (height: as wide when left out), kept for later texts. */
  textSize(width?: number, height?: number): Promise<void>;
  textSizeSync(width?: number, height?: number): void;
  /** The paper's printable width in dots: 576 (80 mm) until set, 384 for 58 mm. */
  readonly paperWidth: number;
  setPaperWidth(dots: number): Promise<void>;
  setPaperWidthSync(dots: number): void;

  /** A picture as raster bands: a file's path (PNG, JPEG, BMP, GIF), such a file's bytes, or pixels. */
  image(source: string | Uint8Array | Pixels, options?: ImageOptions): Promise<void>;
  imageSync(source: string | Uint8Array | Pixels, options?: ImageOptions): void;

  /** Characters across the paper in `font` at the text size set. */
  lineColumns(font?: Font): number;
  /** Prints one row of cells, each in its width of columns and alignment; resolves to the lines printed. */
  columns(cells: string[], options?: ColumnsOptions): Promise<string[]>;
  /** Prints `left` at the start of the line and `right` at its end; resolves to the lines printed. */
  leftRight(left: string, right: string, options?: LayoutOptions): Promise<string[]>;
  /** Prints a line of `char` across the paper; resolves to it. */
  rule(char?: string, options?: { font?: Font }): Promise<string>;

  /** Runs `print`, ends the job and resolves to it once the printer has printed it; the error it rejects with
   * carries the job as `job`. */
  job(print: (job: Job) => Promise<void> | void, options?: { timeoutMs?: number }): Promise<Job>;
  beginJob(): Job;
  /** Right after a reopen: the latest job the printer printed before this connection. */
  lastPrintedJob(): Promise<number>;
  openDrawer(): Promise<void>;
  openDrawerSync(): void;
  selfTest(): Promise<void>;
  selfTestSync(): void;
  /** Resolves once the printer has processed everything sent before and is ready. */
  confirm(timeoutMs?: number): Promise<void>;
  confirmSync(timeoutMs?: number): void;
  /** In the family's terms: a PaperStatus for family 2 (the paper sensor), a Status for the others; None (1) when
   * no status could be read: an answer, not an error. */
  status(): Promise<Status | PaperStatus>;
  statusSync(): Status | PaperStatus;
  drawerStatus(): Promise<DrawerStatus>;
  drawerStatusSync(): DrawerStatus;
  /** The full reading: each condition apart, with the raw replies; rejects when a request went unanswered. */
  state(): Promise<PrinterState>;
  stateSync(): PrinterState;
}

export declare function version(): string;
/** The columns a text takes on the paper: East Asian wide characters 2, combining and zero-width ones 0. */
export declare function textWidth(text: string): number;
/** The layout helpers as pure text functions, for a line of `line` columns. */
export declare const layout: {
  codePointWidth(codePoint: number): number;
  textWidth(text: string): number;
  lineColumns(paperWidth: number, font?: Font, widthTimes?: number): number;
  columns(cells: string[], widths: number[] | undefined, aligns: Alignment[] | undefined, line: number,
    overflow?: Overflow): string[];
  leftRight(left: string, right: string, line: number, overflow?: Overflow): string[];
  rule(line: number, char?: string): string;
};
/** The reason code and words of the calling thread's last call (the main thread's; a Promise call's own travel with its error). */
export declare function lastError(): { reason: number; words: string };
