// SPDX-License-Identifier: MIT
// Written by bindings/tools/generate.py from the build's manifest of TavroPos.exports.inc; run bindings/regenerate.
// The hand-written layer (Printer, errors, enums of the arguments) is declared in printer.d.ts.

export * from './printer';

export const VERSION: string;
export const TAVROPOS_CODE128C_VALUES: 22;
export const TAVROPOS_MAX_PRINTERS: 64;
export const TAVROPOS_CODE128_AUTO_SET_MAX: 79;
export const TAVROPOS_BARCODE_MAX: 81;
export const TAVROPOS_COMANDOTX_MAX: 97;
export const TAVROPOS_BARCODE_FRAME_CAPACITY: 100;
export const TAVROPOS_COMMAND_FRAME_CAPACITY: 100;
export const TAVROPOS_QRCODE_M1_MAX: 4295;
export const TAVROPOS_QRCODE_MAX: 4295;
export const TAVROPOS_CODE2D_M2_MAX: 4329;
export const TAVROPOS_CODE2D_FRAME_CAPACITY: 4344;
export const TAVROPOS_IMPRIMETEXTO180_MAX: 8171;
export const TAVROPOS_TEXT_MAX: 8171;
export const TAVROPOS_IMPRIMETEXTOLF_MAX: 8172;
export const TAVROPOS_IMPRIMETEXTOINVERTIDO_MAX: 8174;
export const TAVROPOS_IMPRIMETEXTO_MAX: 8174;
export const TAVROPOS_IMPRIMETXFORMATADO_MAX: 8177;
export const TAVROPOS_TEXT_FRAME_CAPACITY: 8192;
export const TAVROPOS_WRITE_MAX: 65536;
export const TAVROPOS_CONFIRM_TIMEOUT_MAX: 600000;
export const TAVROPOS_VERSION_PATCH: 0;
export const TAVROPOS_VERSION_MAJOR: 1;
export const TAVROPOS_VERSION_MINOR: 2;

/** Reason codes of TavroPos_LastError(). */
export declare const Reason: {
  readonly Ok: 0;
  readonly Argument: 1;
  readonly NotOpen: 2;
  readonly UnknownPrinter: 3;
  readonly Address: 4;
  readonly ConnectionRefused: 5;
  readonly ConnectTimeout: 6;
  readonly WriteTimeout: 7;
  readonly LinkTorn: 8;
  readonly HungUp: 9;
  readonly NoReply: 10;
  readonly BadReply: 11;
  readonly Device: 12;
  readonly ConfirmTimeout: 13;
  readonly NotPrintable: 14;
  readonly TooManyPrinters: 15;
  readonly MalformedText: 16;
  readonly Offline: 17;
  readonly PaperOut: 18;
  readonly CoverOpen: 19;
  readonly AlreadyOpen: 20;
  readonly NoStatusRequest: 21;
  readonly Closed: 22;
  readonly Permission: 23;
  readonly InUse: 24;
};
export type Reason = (typeof Reason)[keyof typeof Reason];

/** Results of _Le_Status() and Printer status. */
export declare const Status: {
  readonly None: 1;
  readonly OfflineDrawerLow: 5;
  readonly Offline: 9;
  readonly PaperSensor: 9;
  readonly Online: 24;
  readonly PaperPresent: 24;
  readonly OnlineDrawerLow: 32;
};
export type Status = (typeof Status)[keyof typeof Status];

/** Results of _Le_Status_Gaveta(). */
export declare const DrawerStatus: {
  readonly None: 0;
  readonly Open: 1;
  readonly Closed: 2;
};
export type DrawerStatus = (typeof DrawerStatus)[keyof typeof DrawerStatus];

/** Printer family codes (the modelo argument). */
export declare const Family: {
  readonly Kr4: 0;
  readonly Kr5: 1;
  readonly Kr4d: 2;
  readonly Kr3b: 3;
};
export type Family = (typeof Family)[keyof typeof Family];

/** Results of TavroPos_LinkKind(). */
export declare const LinkKind: {
  readonly None: 0;
  readonly Tcp: 1;
  readonly Serial: 2;
  readonly Device: 3;
  readonly File: 4;
};
export type LinkKind = (typeof LinkKind)[keyof typeof LinkKind];

/** The flat exports and the handle functions by their C names: arguments checked, texts as UTF-8 strings or bytes. */
export declare const native: {
  _AbrePortaSerial(porta: string | Uint8Array | null, modelo: number): number;
  _FechaPortaSerial(): number;
  _AbreSocket(ip: string | Uint8Array | null, modelo: number): number;
  _FechaSocket(): number;
  _concat(destino: Uint8Array, origem: Uint8Array | null, qtdOrigem: number, extra: Uint8Array | null, qtdExtra: number): unknown;
  _strlen1(texto: string | Uint8Array | null): number;
  _separa(lista: string | Uint8Array | null, valores: Int32Array): number;
  _ComandoTx(lista: string | Uint8Array | null): number;
  _ImprimeTexto(texto: string | Uint8Array | null, posicao: number, fonte: number, espaco: number, negrito: number): number;
  _ImprimeTextoLF(texto: string | Uint8Array | null, posicao: number, fonte: number, espaco: number, negrito: number, avanco: number): number;
  _ImprimeTextoInvertido(texto: string | Uint8Array | null, posicao: number, fonte: number, espaco: number): number;
  _ImprimeTexto180(texto: string | Uint8Array | null, posicao: number, fonte: number, espaco: number, negrito: number): number;
  _ImprimeTxFormatado(texto: string | Uint8Array | null, posicao: number, espaco: number, formato: number): number;
  _Le_Status(): number;
  _Le_Status_Gaveta(): number;
  _AcionaGuilhotina(): number;
  _Abre_Gaveta(): number;
  _ImprimeAutoTeste(): number;
  _ImprimeLogoNV(numero: number, posicao: number, tamanho: number): number;
  _Le_VersaoDLL(): string;
  _ImprimeCodigoBarras(posicao: number, tipo: number, altura: number, largura: number, leitura: number, codigo: string | Uint8Array | null): number;
  _ImprimeCodigoBarras_C(posicao: number, tipo: number, altura: number, largura: number, leitura: number, codigo: string | Uint8Array | null): number;
  _ImprimeCode128C(lista: string | Uint8Array | null, posicao: number, altura: number): number;
  _ImprimeCode128_C(lista: string | Uint8Array | null, posicao: number, altura: number, largura: number): number;
  _ImprimeQRCODE_M1(posicao: number, modeloQR: number, tamanho: number, nivel: number, texto: string | Uint8Array | null): number;
  _ImprimeQRCODE_M2(posicao: number, modeloQR: number, tamanho: number, nivel: number, texto: string | Uint8Array | null): number;
  _ImprimePDF417_M2(posicao: number, colunas: number, relacaoXY: number, nivel: number, texto: string | Uint8Array | null): number;
  _ImprimeDataMatrix_M2(posicao: number, altura: number, largura: number, tamanho: number, texto: string | Uint8Array | null): number;
  TavroPos_Open(target: string | Uint8Array | null, modelo: number): number;
  TavroPos_Close(printer: number): number;
  TavroPos_LastError(text: string | Uint8Array | null, size: number): number;
  TavroPos_Confirm(printer: number, timeoutMs: number): number;
  TavroPos_Write(printer: number, bytes: Uint8Array | null, count: number): number;
  TavroPos_LinkKind(printer: number): number;
  TavroPos_FromUtf8(utf8: string | Uint8Array | null, text: string | Uint8Array | null, size: number): number;
  TavroPos_ComandoTx(printer: number, lista: string | Uint8Array | null): number;
  TavroPos_ImprimeTexto(printer: number, texto: string | Uint8Array | null, posicao: number, fonte: number, espaco: number, negrito: number): number;
  TavroPos_ImprimeTextoLF(printer: number, texto: string | Uint8Array | null, posicao: number, fonte: number, espaco: number, negrito: number, avanco: number): number;
  TavroPos_ImprimeTextoInvertido(printer: number, texto: string | Uint8Array | null, posicao: number, fonte: number, espaco: number): number;
  TavroPos_ImprimeTexto180(printer: number, texto: string | Uint8Array | null, posicao: number, fonte: number, espaco: number, negrito: number): number;
  TavroPos_ImprimeTxFormatado(printer: number, texto: string | Uint8Array | null, posicao: number, espaco: number, formato: number): number;
  TavroPos_Le_Status(printer: number): number;
  TavroPos_Le_Status_Gaveta(printer: number): number;
  TavroPos_AcionaGuilhotina(printer: number): number;
  TavroPos_Abre_Gaveta(printer: number): number;
  TavroPos_ImprimeAutoTeste(printer: number): number;
  TavroPos_ImprimeLogoNV(printer: number, numero: number, posicao: number, tamanho: number): number;
  TavroPos_ImprimeCodigoBarras(printer: number, posicao: number, tipo: number, altura: number, largura: number, leitura: number, codigo: string | Uint8Array | null): number;
  TavroPos_ImprimeCodigoBarras_C(printer: number, posicao: number, tipo: number, altura: number, largura: number, leitura: number, codigo: string | Uint8Array | null): number;
  TavroPos_ImprimeCode128C(printer: number, lista: string | Uint8Array | null, posicao: number, altura: number): number;
  TavroPos_ImprimeCode128_C(printer: number, lista: string | Uint8Array | null, posicao: number, altura: number, largura: number): number;
  TavroPos_ImprimeQRCODE_M1(printer: number, posicao: number, modeloQR: number, tamanho: number, nivel: number, texto: string | Uint8Array | null): number;
  TavroPos_ImprimeQRCODE_M2(printer: number, posicao: number, modeloQR: number, tamanho: number, nivel: number, texto: string | Uint8Array | null): number;
  TavroPos_ImprimePDF417_M2(printer: number, posicao: number, colunas: number, relacaoXY: number, nivel: number, texto: string | Uint8Array | null): number;
  TavroPos_ImprimeDataMatrix_M2(printer: number, posicao: number, altura: number, largura: number, tamanho: number, texto: string | Uint8Array | null): number;
};
