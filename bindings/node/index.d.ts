// SPDX-License-Identifier: MIT
// TavroPos for Node: the driver library's 28 exports and the Printer layer.
// A text argument is a string (encoded to Windows-1252, "?" for what it lacks) or a Buffer / Uint8Array (its
// bytes, passed as they are); null passes NULL, which the library refuses with 0.

export type Text = string | Buffer | Uint8Array | null;

// ---- Connection ----
export function _AbrePortaSerial(porta: Text, modelo: number): number;
export function _FechaPortaSerial(): number;
export function _AbreSocket(ip: Text, modelo: number): number;
export function _FechaSocket(): number;

// ---- Frame routines and raw commands ----
/** Copies qtdOrigem bytes of origem, then qtdExtra bytes of extra, into destino; returns destino's address. */
export function _concat(destino: Buffer, origem: Buffer | Uint8Array | null, qtdOrigem: number,
                        extra: Buffer | Uint8Array | null, qtdExtra: number): bigint;
export function _strlen1(texto: Text): number;
/** Splits the comma-separated decimal list (a private copy); count of non-empty tokens and one value per token. */
export function _separa(lista: Text): { count: number; values: number[] };
export function _ComandoTx(lista: Text): number;

// ---- Text ----
export function _ImprimeTexto(texto: Text, posicao: number, fonte: number, espaco: number, negrito: number): number;
export function _ImprimeTextoLF(texto: Text, posicao: number, fonte: number, espaco: number, negrito: number,
                                avanco: number): number;
export function _ImprimeTextoInvertido(texto: Text, posicao: number, fonte: number, espaco: number): number;
export function _ImprimeTexto180(texto: Text, posicao: number, fonte: number, espaco: number, negrito: number): number;
export function _ImprimeTxFormatado(texto: Text, posicao: number, espaco: number, formato: number): number;

// ---- Status ----
export function _Le_Status(): number;
export function _Le_Status_Gaveta(): number;

// ---- Device actions ----
export function _AcionaGuilhotina(): number;
export function _Abre_Gaveta(): number;
export function _ImprimeAutoTeste(): number;
export function _ImprimeLogoNV(numero: number, posicao: number, tamanho: number): number;
/** The library's version text, "1.2.0.0". */
export function _Le_VersaoDLL(): string;

// ---- Linear barcodes ----
export function _ImprimeCodigoBarras(posicao: number, tipo: number, altura: number, largura: number, leitura: number,
                                     codigo: Text): number;
export function _ImprimeCodigoBarras_C(posicao: number, tipo: number, altura: number, largura: number,
                                       leitura: number, codigo: Text): number;
export function _ImprimeCode128C(lista: Text, posicao: number, altura: number): number;
export function _ImprimeCode128_C(lista: Text, posicao: number, altura: number, largura: number): number;

// ---- Two-dimensional codes ----
export function _ImprimeQRCODE_M1(posicao: number, modeloQR: number, tamanho: number, nivel: number,
                                  texto: Text): number;
export function _ImprimeQRCODE_M2(posicao: number, modeloQR: number, tamanho: number, nivel: number,
                                  texto: Text): number;
export function _ImprimePDF417_M2(posicao: number, colunas: number, relacaoXY: number, nivel: number,
                                  texto: Text): number;
export function _ImprimeDataMatrix_M2(posicao: number, altura: number, largura: number, tamanho: number,
                                      texto: Text): number;

// ---- Helpers ----
/** The declaration table: [name, result type, argument types], one entry per export of TavroPos.h. */
export const EXPORTS: ReadonlyArray<readonly [string, string, readonly string[]]>;
/** The bound functions, loading the library on first use ($TAVROPOS_LIBRARY, beside the package, the system). */
export function library(): Record<string, (...args: unknown[]) => unknown>;
/** NUL-terminated Windows-1252 bytes of the text, "?" for every character the code page lacks. */
export function toWindows1252(text: Text | undefined): Buffer | null;

// ---- The idiomatic layer ----
export const Status: Readonly<{
  NoStatus: 1;
  OfflineDrawerLow: 5;
  Offline: 9;
  Online: 24;
  OnlineDrawerLow: 32;
  PaperPresent: 24;
  PaperSensor: 9;
}>;
export type StatusCode = (typeof Status)[keyof typeof Status];

export const DrawerStatus: Readonly<{ NoStatus: 0; Open: 1; Closed: 2 }>;
export type DrawerStatusCode = (typeof DrawerStatus)[keyof typeof DrawerStatus];

/** A call the library answered with 0. */
export class TavroPosError extends Error {
  /** The export's name, e.g. "_ImprimeTexto". */
  readonly call: string;
  /** What 0 means for that call. */
  readonly reason: string;
  constructor(call: string, reason: string);
}

export type Alignment = 0 | 1 | 2;

/** One printer connection; the library keeps one per process. Every method throws TavroPosError on 0. */
export class Printer {
  static openSocket(ip: string, modelo?: number): Printer;
  static openSerial(porta: string, modelo?: number): Printer;
  static version(): string;
  readonly modelo: number;
  readonly isOpen: boolean;
  /** Closes the connection; closing twice does nothing. */
  close(): void;
  text(text: Text, options?: { align?: Alignment; font?: 0 | 1; spacing?: number; bold?: boolean; feed?: number }): void;
  textInverted(text: Text, options?: { align?: Alignment; font?: 0 | 1; spacing?: number }): void;
  textUpsideDown(text: Text, options?: { align?: Alignment; font?: 0 | 1; spacing?: number; bold?: boolean }): void;
  textFormatted(text: Text, formato: number, options?: { align?: Alignment; spacing?: number }): void;
  barcode(data: Text, tipo: number,
          options?: { align?: Alignment; height?: number; width?: number; hri?: number; lengthPrefixed?: boolean }): void;
  code128c(values: string | number[], options?: { align?: Alignment; height?: number; width?: number }): void;
  qrcode(data: Text, options?: { align?: Alignment; size?: number; level?: number; model?: number; commandSet?: 1 | 2 }): void;
  pdf417(data: Text, options?: { align?: Alignment; columns?: number; ratio?: number; level?: number }): void;
  datamatrix(data: Text, options?: { align?: Alignment; height?: number; width?: number; size?: number }): void;
  logo(numero: number, options?: { align?: Alignment; size?: number }): void;
  command(lista: Text): void;
  cut(): void;
  openDrawer(): void;
  selfTest(): void;
  /** The printer status (Status.NoStatus when none could be read). */
  status(): StatusCode;
  drawerStatus(): DrawerStatusCode;
}
