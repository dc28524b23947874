// SPDX-License-Identifier: MIT
// The hand-written layer of the Node binding: Printer, TavroPosError and the English argument tables.
import {
  Alignment, BarcodeSystem, BarHeight, DataMatrixHeight, DataMatrixWidth, Digits, DrawerStatus, Family, Font,
  LineSpacing, LinkKind, LogoSize, ModuleWidth, PaperStatus, Pdf417Level, QrLevel, QrModel, Status, TextStyle,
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
}

export type Text = string | Uint8Array;
export interface TextOptions { align?: Alignment; font?: Font; spacing?: LineSpacing; bold?: boolean; feed?: number }
export interface BarcodeOptions {
  align?: Alignment; height?: BarHeight; width?: ModuleWidth; digits?: Digits; lengthPrefixed?: boolean;
}
export interface QrOptions { align?: Alignment; size?: number; level?: QrLevel; model?: QrModel; commands?: QrCommands }
export interface Pdf417Options { align?: Alignment; columns?: number; ratio?: number; level?: Pdf417Level }
export interface DataMatrixOptions { align?: Alignment; height?: DataMatrixHeight; width?: DataMatrixWidth; size?: number }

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
  cut(): Promise<void>;
  cutSync(): void;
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
/** The reason code and words of the calling thread's last call (the main thread's; a Promise call's own travel with its error). */
export declare function lastError(): { reason: number; words: string };
