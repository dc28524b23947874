// SPDX-License-Identifier: MIT
// The hand-written layer of the Node binding: Printer, TavroPosError and the English argument tables.
import { Family, LinkKind, Status, DrawerStatus } from './index';

export declare const Alignment: { readonly Left: 0; readonly Center: 1; readonly Right: 2 };
export type Alignment = (typeof Alignment)[keyof typeof Alignment];
export declare const Font: { readonly A: 0; readonly B: 1 };
export type Font = (typeof Font)[keyof typeof Font];
/** Line spacing in dots. */
export declare const LineSpacing: {
  readonly Dots32: 0; readonly Dots40: 1; readonly Dots48: 2; readonly Dots53: 3; readonly Dots64: 4;
  readonly Dots69: 5; readonly Dots21: 6;
};
export type LineSpacing = (typeof LineSpacing)[keyof typeof LineSpacing];
export declare const TextStyle: {
  readonly FontB: 1; readonly ModeBit1: 2; readonly Bold: 3; readonly DoubleHeight: 4; readonly DoubleSize: 5;
  readonly Underline: 6;
};
export type TextStyle = (typeof TextStyle)[keyof typeof TextStyle];
export declare const LogoSize: { readonly Normal: 0; readonly DoubleWidth: 1; readonly DoubleHeight: 2; readonly DoubleSize: 3 };
export type LogoSize = (typeof LogoSize)[keyof typeof LogoSize];
export declare const BarcodeSystem: {
  readonly UpcA: 0; readonly UpcE: 1; readonly Ean13: 2; readonly Ean8: 3; readonly Code39: 4; readonly Itf: 5;
  readonly Codabar: 6; readonly Code93: 7; readonly Code128: 8; readonly Gs1128: 9;
};
export type BarcodeSystem = (typeof BarcodeSystem)[keyof typeof BarcodeSystem];
/** Bar height in dots. */
export declare const BarHeight: { readonly Dots32: 0; readonly Dots50: 1; readonly Dots80: 2 };
export type BarHeight = (typeof BarHeight)[keyof typeof BarHeight];
export declare const ModuleWidth: { readonly Default: 0; readonly Narrow: 1; readonly Medium: 2; readonly Wide: 3 };
export type ModuleWidth = (typeof ModuleWidth)[keyof typeof ModuleWidth];
export declare const Digits: { readonly None: 0; readonly Above: 1; readonly Below: 2; readonly Both: 3 };
export type Digits = (typeof Digits)[keyof typeof Digits];
export declare const QrModel: { readonly Model1: 1; readonly Model2: 2; readonly Automatic: 3 };
export type QrModel = (typeof QrModel)[keyof typeof QrModel];
export declare const QrLevel: { readonly L: 0; readonly M: 1; readonly Q: 2; readonly H: 3 };
export type QrLevel = (typeof QrLevel)[keyof typeof QrLevel];
export declare const QrCommands: { readonly GsK: 1; readonly EscZ: 2 };
export type QrCommands = (typeof QrCommands)[keyof typeof QrCommands];
export declare const Pdf417Level: {
  readonly Level0: 0; readonly Level1: 1; readonly Level2: 2; readonly Level3: 3; readonly Level4: 4;
  readonly Level5: 5; readonly Level6: 6; readonly Level7: 7; readonly Level8: 8;
};
export type Pdf417Level = (typeof Pdf417Level)[keyof typeof Pdf417Level];
export declare const DataMatrixHeight: { readonly Automatic: 0; readonly Code1: 1; readonly Code2: 2; readonly Code3: 3; readonly Code4: 4 };
export type DataMatrixHeight = (typeof DataMatrixHeight)[keyof typeof DataMatrixHeight];
export declare const DataMatrixWidth: {
  readonly Automatic: 0; readonly Modules8: 1; readonly Modules9: 2; readonly Modules10: 3; readonly Modules11: 4;
};
export type DataMatrixWidth = (typeof DataMatrixWidth)[keyof typeof DataMatrixWidth];

/** A failed call. `code` is the stable name of the library's reason, e.g. "TAVROPOS_E_CONNECTION_REFUSED". */
export declare class TavroPosError extends Error {
  readonly code: string;
  /** The library's reason code (Reason). */
  readonly reason: number;
  /** "connection": the link or the printer failed; "argument": the call was refused, nothing was sent. */
  readonly category: 'connection' | 'argument' | 'none';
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
  /** Status.None when no status could be read: an answer, not an error. */
  status(): Promise<Status>;
  statusSync(): Status;
  drawerStatus(): Promise<DrawerStatus>;
  drawerStatusSync(): DrawerStatus;
}

export declare function version(): string;
/** The reason code and words of the calling thread's last call (the main thread's; a Promise call's own travel with its error). */
export declare function lastError(): { reason: number; words: string };
