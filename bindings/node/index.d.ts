// SPDX-License-Identifier: MIT
// Written by bindings/tools/generate.py from the build's manifest of TavroPos.exports.inc; run bindings/regenerate.
// The hand-written layer (Printer, errors, enums of the arguments) is declared in printer.d.ts.

export * from './printer';

export const VERSION: string;
export const TAVROPOS_MODULE_SIZE_MIN: 1;
export const TAVROPOS_PDF417_COLUMNS_MIN: 1;
export const TAVROPOS_PDF417_RATIO_MIN: 1;
export const TAVROPOS_PDF417_RATIO_MAX: 6;
export const TAVROPOS_MODULE_SIZE_MAX: 7;
export const TAVROPOS_PAPER_WIDTH_MIN: 8;
export const TAVROPOS_CODE128C_VALUES: 22;
export const TAVROPOS_PDF417_COLUMNS_MAX: 30;
export const TAVROPOS_MAX_PRINTERS: 64;
export const TAVROPOS_CODE128_AUTO_SET_MAX: 79;
export const TAVROPOS_BARCODE_MAX: 81;
export const TAVROPOS_COMANDOTX_MAX: 97;
export const TAVROPOS_BARCODE_FRAME_CAPACITY: 100;
export const TAVROPOS_COMMAND_FRAME_CAPACITY: 100;
export const TAVROPOS_PAPER_WIDTH_58MM: 384;
export const TAVROPOS_PAPER_WIDTH_DEFAULT: 576;
export const TAVROPOS_PAPER_WIDTH_MAX: 832;
export const TAVROPOS_IMAGE_FRAME_CAPACITY: 4096;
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
export const TAVROPOS_IMAGE_HEIGHT_MAX: 65535;
export const TAVROPOS_WRITE_MAX: 65536;
export const TAVROPOS_CONFIRM_TIMEOUT_MAX: 600000;
export const TAVROPOS_IMAGE_FILE_PIXELS_MAX: 16777216;
export const TAVROPOS_VERSION_PATCH: 0;
export const TAVROPOS_VERSION_MAJOR: 1;
export const TAVROPOS_VERSION_MINOR: 2;
export const TAVROPOS_IMAGE_INVERT: 256;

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
  readonly NoRaster: 25;
  readonly BadImage: 26;
  readonly ImageTooLarge: 27;
  readonly ProcessedNotPrinted: 28;
  readonly JobTimeout: 29;
  readonly UnknownJob: 30;
  readonly CannotKnow: 31;
};
export type Reason = (typeof Reason)[keyof typeof Reason];

/** Results of _Le_Status() for families 0, 1 and 3 (DLE EOT 1). */
export declare const Status: {
  readonly None: 1;
  readonly OfflineDrawerLow: 5;
  readonly Offline: 9;
  readonly Online: 24;
  readonly OnlineDrawerLow: 32;
};
export type Status = (typeof Status)[keyof typeof Status];

/** Results of _Le_Status() for family 2 (ESC v 1, the paper sensor). */
export declare const PaperStatus: {
  readonly None: 1;
  readonly PaperSensor: 9;
  readonly PaperPresent: 24;
};
export type PaperStatus = (typeof PaperStatus)[keyof typeof PaperStatus];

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

/** Justification. */
export declare const Alignment: {
  readonly Left: 0;
  readonly Center: 1;
  readonly Right: 2;
};
export type Alignment = (typeof Alignment)[keyof typeof Alignment];

/** Fonts. */
export declare const Font: {
  readonly A: 0;
  readonly B: 1;
};
export type Font = (typeof Font)[keyof typeof Font];

/** Line spacing in dots. */
export declare const LineSpacing: {
  readonly Dots32: 0;
  readonly Dots40: 1;
  readonly Dots48: 2;
  readonly Dots53: 3;
  readonly Dots64: 4;
  readonly Dots69: 5;
  readonly Dots21: 6;
};
export type LineSpacing = (typeof LineSpacing)[keyof typeof LineSpacing];

/** Print modes of formatted text (ESC ! 01, 02, 08, 10, 30, 80). */
export declare const TextStyle: {
  readonly FontB: 1;
  readonly ModeBit1: 2;
  readonly Bold: 3;
  readonly DoubleHeight: 4;
  readonly DoubleSize: 5;
  readonly Underline: 6;
};
export type TextStyle = (typeof TextStyle)[keyof typeof TextStyle];

/** Sizes of a stored logo. */
export declare const LogoSize: {
  readonly Normal: 0;
  readonly DoubleWidth: 1;
  readonly DoubleHeight: 2;
  readonly DoubleSize: 3;
};
export type LogoSize = (typeof LogoSize)[keyof typeof LogoSize];

/** Linear barcode systems. */
export declare const BarcodeSystem: {
  readonly UpcA: 0;
  readonly UpcE: 1;
  readonly Ean13: 2;
  readonly Ean8: 3;
  readonly Code39: 4;
  readonly Itf: 5;
  readonly Codabar: 6;
  readonly Code93: 7;
  readonly Code128: 8;
  readonly Gs1128: 9;
};
export type BarcodeSystem = (typeof BarcodeSystem)[keyof typeof BarcodeSystem];

/** Bar height in dots. */
export declare const BarHeight: {
  readonly Dots32: 0;
  readonly Dots50: 1;
  readonly Dots80: 2;
};
export type BarHeight = (typeof BarHeight)[keyof typeof BarHeight];

/** Module width of a linear barcode. */
export declare const ModuleWidth: {
  readonly Default: 0;
  readonly Narrow: 1;
  readonly Medium: 2;
  readonly Wide: 3;
};
export type ModuleWidth = (typeof ModuleWidth)[keyof typeof ModuleWidth];

/** Where a linear barcode's human-readable digits go. */
export declare const Digits: {
  readonly None: 0;
  readonly Above: 1;
  readonly Below: 2;
  readonly Both: 3;
};
export type Digits = (typeof Digits)[keyof typeof Digits];

/** QR models; Automatic (the printer picks the version) with the GS Z / ESC Z command set only. */
export declare const QrModel: {
  readonly Model1: 1;
  readonly Model2: 2;
  readonly Automatic: 3;
};
export type QrModel = (typeof QrModel)[keyof typeof QrModel];

/** QR error correction. */
export declare const QrLevel: {
  readonly L: 0;
  readonly M: 1;
  readonly Q: 2;
  readonly H: 3;
};
export type QrLevel = (typeof QrLevel)[keyof typeof QrLevel];

/** PDF417 error correction levels. */
export declare const Pdf417Level: {
  readonly Level0: 0;
  readonly Level1: 1;
  readonly Level2: 2;
  readonly Level3: 3;
  readonly Level4: 4;
  readonly Level5: 5;
  readonly Level6: 6;
  readonly Level7: 7;
  readonly Level8: 8;
};
export type Pdf417Level = (typeof Pdf417Level)[keyof typeof Pdf417Level];

/** DataMatrix height codes. */
export declare const DataMatrixHeight: {
  readonly Automatic: 0;
  readonly Code1: 1;
  readonly Code2: 2;
  readonly Code3: 3;
  readonly Code4: 4;
};
export type DataMatrixHeight = (typeof DataMatrixHeight)[keyof typeof DataMatrixHeight];

/** DataMatrix width in modules. */
export declare const DataMatrixWidth: {
  readonly Automatic: 0;
  readonly Modules8: 1;
  readonly Modules9: 2;
  readonly Modules10: 3;
  readonly Modules11: 4;
};
export type DataMatrixWidth = (typeof DataMatrixWidth)[keyof typeof DataMatrixWidth];

/** How a picture's greys become dots. */
export declare const Dithering: {
  readonly FloydSteinberg: 0;
  readonly Atkinson: 1;
  readonly Ordered: 2;
  readonly Threshold: 3;
};
export type Dithering = (typeof Dithering)[keyof typeof Dithering];

/** Pixel formats of a picture. */
export declare const PixelFormat: {
  readonly Grey: 1;
  readonly Rgb: 2;
  readonly Rgba: 3;
  readonly Mono: 4;
};
export type PixelFormat = (typeof PixelFormat)[keyof typeof PixelFormat];

/** A picture's place on the paper. */
export declare const ImageAlignment: {
  readonly Left: 0;
  readonly Center: 16;
  readonly Right: 32;
};
export type ImageAlignment = (typeof ImageAlignment)[keyof typeof ImageAlignment];

/** How a picture is fitted to the paper. */
export declare const Scaling: {
  readonly ScaleDown: 0;
  readonly NoScale: 64;
  readonly ScaleUp: 128;
};
export type Scaling = (typeof Scaling)[keyof typeof Scaling];

/** The C function names of the library. */
export type CFunctionName = "_AbrePortaSerial" | "_FechaPortaSerial" | "_AbreSocket" | "_FechaSocket" | "_concat" | "_strlen1" | "_separa" | "_ComandoTx" | "_ImprimeTexto" | "_ImprimeTextoLF" | "_ImprimeTextoInvertido" | "_ImprimeTexto180" | "_ImprimeTxFormatado" | "_Le_Status" | "_Le_Status_Gaveta" | "_AcionaGuilhotina" | "_Abre_Gaveta" | "_ImprimeAutoTeste" | "_ImprimeLogoNV" | "_Le_VersaoDLL" | "_ImprimeCodigoBarras" | "_ImprimeCodigoBarras_C" | "_ImprimeCode128C" | "_ImprimeCode128_C" | "_ImprimeQRCODE_M1" | "_ImprimeQRCODE_M2" | "_ImprimePDF417_M2" | "_ImprimeDataMatrix_M2" | "TavroPos_Open" | "TavroPos_Close" | "TavroPos_LastError" | "TavroPos_Confirm" | "TavroPos_Write" | "TavroPos_LinkKind" | "TavroPos_FromUtf8" | "TavroPos_PrintImage" | "TavroPos_PrintImageFile" | "TavroPos_SetPaperWidth" | "TavroPos_Feed" | "TavroPos_Cut" | "TavroPos_SetTextSize" | "TavroPos_ReadState" | "TavroPos_EndJob" | "TavroPos_WaitJob" | "TavroPos_LastPrintedJob" | "TavroPos_SetFirstJobId" | "TavroPos_ComandoTx" | "TavroPos_ImprimeTexto" | "TavroPos_ImprimeTextoLF" | "TavroPos_ImprimeTextoInvertido" | "TavroPos_ImprimeTexto180" | "TavroPos_ImprimeTxFormatado" | "TavroPos_Le_Status" | "TavroPos_Le_Status_Gaveta" | "TavroPos_AcionaGuilhotina" | "TavroPos_Abre_Gaveta" | "TavroPos_ImprimeAutoTeste" | "TavroPos_ImprimeLogoNV" | "TavroPos_ImprimeCodigoBarras" | "TavroPos_ImprimeCodigoBarras_C" | "TavroPos_ImprimeCode128C" | "TavroPos_ImprimeCode128_C" | "TavroPos_ImprimeQRCODE_M1" | "TavroPos_ImprimeQRCODE_M2" | "TavroPos_ImprimePDF417_M2" | "TavroPos_ImprimeDataMatrix_M2";
/** What a binding passes: int32, uint32, text, chars, bytes, buffer, int32_array, uint32_array, printer. */
export type ArgumentKind = "int32" | "uint32" | "text" | "chars" | "bytes" | "buffer" | "int32_array" | "uint32_array" | "printer";
/** [result kind, [[argument, kind, koffi type], ...], form, text, flat export of a twin, result koffi type] */
export type Declaration = readonly [ArgumentKind, ReadonlyArray<readonly [string, ArgumentKind, string]>,
  'flat' | 'printer' | 'function' | 'twin', 'utf8' | 'bytes' | null, string | null, string];
/** Every C function: its result, its arguments and their kinds. */
export declare const DECLARATIONS: { readonly [name in CFunctionName]: Declaration };
/** The limits above, by name. */
export declare const LIMITS: {
  readonly TAVROPOS_MODULE_SIZE_MIN: 1;
  readonly TAVROPOS_PDF417_COLUMNS_MIN: 1;
  readonly TAVROPOS_PDF417_RATIO_MIN: 1;
  readonly TAVROPOS_PDF417_RATIO_MAX: 6;
  readonly TAVROPOS_MODULE_SIZE_MAX: 7;
  readonly TAVROPOS_PAPER_WIDTH_MIN: 8;
  readonly TAVROPOS_CODE128C_VALUES: 22;
  readonly TAVROPOS_PDF417_COLUMNS_MAX: 30;
  readonly TAVROPOS_MAX_PRINTERS: 64;
  readonly TAVROPOS_CODE128_AUTO_SET_MAX: 79;
  readonly TAVROPOS_BARCODE_MAX: 81;
  readonly TAVROPOS_COMANDOTX_MAX: 97;
  readonly TAVROPOS_BARCODE_FRAME_CAPACITY: 100;
  readonly TAVROPOS_COMMAND_FRAME_CAPACITY: 100;
  readonly TAVROPOS_PAPER_WIDTH_58MM: 384;
  readonly TAVROPOS_PAPER_WIDTH_DEFAULT: 576;
  readonly TAVROPOS_PAPER_WIDTH_MAX: 832;
  readonly TAVROPOS_IMAGE_FRAME_CAPACITY: 4096;
  readonly TAVROPOS_QRCODE_M1_MAX: 4295;
  readonly TAVROPOS_QRCODE_MAX: 4295;
  readonly TAVROPOS_CODE2D_M2_MAX: 4329;
  readonly TAVROPOS_CODE2D_FRAME_CAPACITY: 4344;
  readonly TAVROPOS_IMPRIMETEXTO180_MAX: 8171;
  readonly TAVROPOS_TEXT_MAX: 8171;
  readonly TAVROPOS_IMPRIMETEXTOLF_MAX: 8172;
  readonly TAVROPOS_IMPRIMETEXTOINVERTIDO_MAX: 8174;
  readonly TAVROPOS_IMPRIMETEXTO_MAX: 8174;
  readonly TAVROPOS_IMPRIMETXFORMATADO_MAX: 8177;
  readonly TAVROPOS_TEXT_FRAME_CAPACITY: 8192;
  readonly TAVROPOS_IMAGE_HEIGHT_MAX: 65535;
  readonly TAVROPOS_WRITE_MAX: 65536;
  readonly TAVROPOS_CONFIRM_TIMEOUT_MAX: 600000;
  readonly TAVROPOS_IMAGE_FILE_PIXELS_MAX: 16777216;
  readonly TAVROPOS_VERSION_PATCH: 0;
  readonly TAVROPOS_VERSION_MAJOR: 1;
  readonly TAVROPOS_VERSION_MINOR: 2;
};
/** Reason code → the stable `code` of the error it raises, and its category. */
export declare const REASONS: {
  readonly [reason: number]: { readonly code: string; readonly category: 'connection' | 'argument' | 'none' };
};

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
  TavroPos_PrintImage(printer: number, pixels: Uint8Array | null, width: number, height: number, stride: number, format: number, options: number): number;
  TavroPos_PrintImageFile(printer: number, path: string | Uint8Array | null, options: number): number;
  TavroPos_SetPaperWidth(printer: number, dots: number): number;
  TavroPos_Feed(printer: number, lines: number): number;
  TavroPos_Cut(printer: number, partial: number, feedLines: number): number;
  TavroPos_SetTextSize(printer: number, width: number, height: number): number;
  TavroPos_ReadState(printer: number, state: Int32Array): number;
  TavroPos_EndJob(printer: number, jobId: Uint32Array): number;
  TavroPos_WaitJob(printer: number, jobId: number, timeoutMs: number): number;
  TavroPos_LastPrintedJob(printer: number, jobId: Uint32Array): number;
  TavroPos_SetFirstJobId(firstJobId: number): number;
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
