// SPDX-License-Identifier: MIT
// Written by bindings/tools/generate.py from the build's manifest of TavroPos.exports.inc; run bindings/regenerate.
'use strict';

// name: [result, [[argument, kind, koffi type], ...], form, text, flat export of a twin, result koffi type]
const DECLARATIONS = Object.freeze({
  _AbrePortaSerial: ["int32", [["porta", "text", "const char *"], ["modelo", "int32", "int32_t"]], "flat", null, null, "int32_t"],
  _FechaPortaSerial: ["int32", [], "flat", null, null, "int32_t"],
  _AbreSocket: ["int32", [["ip", "text", "const char *"], ["modelo", "int32", "int32_t"]], "flat", null, null, "int32_t"],
  _FechaSocket: ["int32", [], "flat", null, null, "int32_t"],
  _concat: ["buffer", [["destino", "buffer", "uint8_t *"], ["origem", "bytes", "const uint8_t *"], ["qtdOrigem", "uint32", "uint32_t"], ["extra", "bytes", "const uint8_t *"], ["qtdExtra", "uint32", "uint32_t"]], "flat", null, null, "uint8_t *"],
  _strlen1: ["int32", [["texto", "text", "const char *"]], "flat", null, null, "int32_t"],
  _separa: ["int32", [["lista", "chars", "char *"], ["valores", "int32_array", "int32_t *"]], "flat", null, null, "int32_t"],
  _ComandoTx: ["int32", [["lista", "chars", "char *"]], "printer", "bytes", null, "int32_t"],
  _ImprimeTexto: ["int32", [["texto", "text", "const char *"], ["posicao", "int32", "int32_t"], ["fonte", "int32", "int32_t"], ["espaco", "int32", "int32_t"], ["negrito", "int32", "int32_t"]], "printer", "utf8", null, "int32_t"],
  _ImprimeTextoLF: ["int32", [["texto", "text", "const char *"], ["posicao", "int32", "int32_t"], ["fonte", "int32", "int32_t"], ["espaco", "int32", "int32_t"], ["negrito", "int32", "int32_t"], ["avanco", "int32", "int32_t"]], "printer", "utf8", null, "int32_t"],
  _ImprimeTextoInvertido: ["int32", [["texto", "text", "const char *"], ["posicao", "int32", "int32_t"], ["fonte", "int32", "int32_t"], ["espaco", "int32", "int32_t"]], "printer", "utf8", null, "int32_t"],
  _ImprimeTexto180: ["int32", [["texto", "text", "const char *"], ["posicao", "int32", "int32_t"], ["fonte", "int32", "int32_t"], ["espaco", "int32", "int32_t"], ["negrito", "int32", "int32_t"]], "printer", "utf8", null, "int32_t"],
  _ImprimeTxFormatado: ["int32", [["texto", "text", "const char *"], ["posicao", "int32", "int32_t"], ["espaco", "int32", "int32_t"], ["formato", "int32", "int32_t"]], "printer", "utf8", null, "int32_t"],
  _Le_Status: ["int32", [], "printer", "bytes", null, "int32_t"],
  _Le_Status_Gaveta: ["int32", [], "printer", "bytes", null, "int32_t"],
  _AcionaGuilhotina: ["int32", [], "printer", "bytes", null, "int32_t"],
  _Abre_Gaveta: ["int32", [], "printer", "bytes", null, "int32_t"],
  _ImprimeAutoTeste: ["int32", [], "printer", "bytes", null, "int32_t"],
  _ImprimeLogoNV: ["int32", [["numero", "int32", "int32_t"], ["posicao", "int32", "int32_t"], ["tamanho", "int32", "int32_t"]], "printer", "bytes", null, "int32_t"],
  _Le_VersaoDLL: ["text", [], "flat", null, null, "const char *"],
  _ImprimeCodigoBarras: ["int32", [["posicao", "int32", "int32_t"], ["tipo", "int32", "int32_t"], ["altura", "int32", "int32_t"], ["largura", "int32", "int32_t"], ["leitura", "int32", "int32_t"], ["codigo", "text", "const char *"]], "printer", "bytes", null, "int32_t"],
  _ImprimeCodigoBarras_C: ["int32", [["posicao", "int32", "int32_t"], ["tipo", "int32", "int32_t"], ["altura", "int32", "int32_t"], ["largura", "int32", "int32_t"], ["leitura", "int32", "int32_t"], ["codigo", "text", "const char *"]], "printer", "bytes", null, "int32_t"],
  _ImprimeCode128C: ["int32", [["lista", "chars", "char *"], ["posicao", "int32", "int32_t"], ["altura", "int32", "int32_t"]], "printer", "bytes", null, "int32_t"],
  _ImprimeCode128_C: ["int32", [["lista", "chars", "char *"], ["posicao", "int32", "int32_t"], ["altura", "int32", "int32_t"], ["largura", "int32", "int32_t"]], "printer", "bytes", null, "int32_t"],
  _ImprimeQRCODE_M1: ["int32", [["posicao", "int32", "int32_t"], ["modeloQR", "int32", "int32_t"], ["tamanho", "int32", "int32_t"], ["nivel", "int32", "int32_t"], ["texto", "text", "const char *"]], "printer", "bytes", null, "int32_t"],
  _ImprimeQRCODE_M2: ["int32", [["posicao", "int32", "int32_t"], ["modeloQR", "int32", "int32_t"], ["tamanho", "int32", "int32_t"], ["nivel", "int32", "int32_t"], ["texto", "text", "const char *"]], "printer", "bytes", null, "int32_t"],
  _ImprimePDF417_M2: ["int32", [["posicao", "int32", "int32_t"], ["colunas", "int32", "int32_t"], ["relacaoXY", "int32", "int32_t"], ["nivel", "int32", "int32_t"], ["texto", "text", "const char *"]], "printer", "bytes", null, "int32_t"],
  _ImprimeDataMatrix_M2: ["int32", [["posicao", "int32", "int32_t"], ["altura", "int32", "int32_t"], ["largura", "int32", "int32_t"], ["tamanho", "int32", "int32_t"], ["texto", "text", "const char *"]], "printer", "bytes", null, "int32_t"],
  TavroPos_Open: ["printer", [["target", "text", "const char *"], ["modelo", "int32", "int32_t"]], "function", null, null, "uintptr_t"],
  TavroPos_Close: ["int32", [["printer", "printer", "uintptr_t"]], "function", null, null, "int32_t"],
  TavroPos_LastError: ["int32", [["text", "chars", "char *"], ["size", "int32", "int32_t"]], "function", null, null, "int32_t"],
  TavroPos_Confirm: ["int32", [["printer", "printer", "uintptr_t"], ["timeoutMs", "int32", "int32_t"]], "function", null, null, "int32_t"],
  TavroPos_Write: ["int32", [["printer", "printer", "uintptr_t"], ["bytes", "bytes", "const uint8_t *"], ["count", "int32", "int32_t"]], "function", null, null, "int32_t"],
  TavroPos_LinkKind: ["int32", [["printer", "printer", "uintptr_t"]], "function", null, null, "int32_t"],
  TavroPos_FromUtf8: ["int32", [["utf8", "text", "const char *"], ["text", "chars", "char *"], ["size", "int32", "int32_t"]], "function", null, null, "int32_t"],
  TavroPos_PrintImage: ["int32", [["printer", "printer", "uintptr_t"], ["pixels", "bytes", "const uint8_t *"], ["width", "int32", "int32_t"], ["height", "int32", "int32_t"], ["stride", "int32", "int32_t"], ["format", "int32", "int32_t"], ["options", "int32", "int32_t"]], "function", null, null, "int32_t"],
  TavroPos_PrintImageFile: ["int32", [["printer", "printer", "uintptr_t"], ["path", "text", "const char *"], ["options", "int32", "int32_t"]], "function", null, null, "int32_t"],
  TavroPos_SetPaperWidth: ["int32", [["printer", "printer", "uintptr_t"], ["dots", "int32", "int32_t"]], "function", null, null, "int32_t"],
  TavroPos_Feed: ["int32", [["printer", "printer", "uintptr_t"], ["lines", "int32", "int32_t"]], "function", null, null, "int32_t"],
  TavroPos_Cut: ["int32", [["printer", "printer", "uintptr_t"], ["partial", "int32", "int32_t"], ["feedLines", "int32", "int32_t"]], "function", null, null, "int32_t"],
  TavroPos_SetTextSize: ["int32", [["printer", "printer", "uintptr_t"], ["width", "int32", "int32_t"], ["height", "int32", "int32_t"]], "function", null, null, "int32_t"],
  TavroPos_ReadState: ["int32", [["printer", "printer", "uintptr_t"], ["state", "int32_array", "int32_t *"]], "function", null, null, "int32_t"],
  TavroPos_EndJob: ["int32", [["printer", "printer", "uintptr_t"], ["jobId", "uint32_array", "uint32_t *"]], "function", null, null, "int32_t"],
  TavroPos_WaitJob: ["int32", [["printer", "printer", "uintptr_t"], ["jobId", "uint32", "uint32_t"], ["timeoutMs", "int32", "int32_t"]], "function", null, null, "int32_t"],
  TavroPos_LastPrintedJob: ["int32", [["printer", "printer", "uintptr_t"], ["jobId", "uint32_array", "uint32_t *"]], "function", null, null, "int32_t"],
  TavroPos_SetFirstJobId: ["int32", [["firstJobId", "uint32", "uint32_t"]], "function", null, null, "int32_t"],
  TavroPos_ComandoTx: ["int32", [["printer", "printer", "uintptr_t"], ["lista", "chars", "char *"]], "twin", "bytes", "_ComandoTx", "int32_t"],
  TavroPos_ImprimeTexto: ["int32", [["printer", "printer", "uintptr_t"], ["texto", "text", "const char *"], ["posicao", "int32", "int32_t"], ["fonte", "int32", "int32_t"], ["espaco", "int32", "int32_t"], ["negrito", "int32", "int32_t"]], "twin", "utf8", "_ImprimeTexto", "int32_t"],
  TavroPos_ImprimeTextoLF: ["int32", [["printer", "printer", "uintptr_t"], ["texto", "text", "const char *"], ["posicao", "int32", "int32_t"], ["fonte", "int32", "int32_t"], ["espaco", "int32", "int32_t"], ["negrito", "int32", "int32_t"], ["avanco", "int32", "int32_t"]], "twin", "utf8", "_ImprimeTextoLF", "int32_t"],
  TavroPos_ImprimeTextoInvertido: ["int32", [["printer", "printer", "uintptr_t"], ["texto", "text", "const char *"], ["posicao", "int32", "int32_t"], ["fonte", "int32", "int32_t"], ["espaco", "int32", "int32_t"]], "twin", "utf8", "_ImprimeTextoInvertido", "int32_t"],
  TavroPos_ImprimeTexto180: ["int32", [["printer", "printer", "uintptr_t"], ["texto", "text", "const char *"], ["posicao", "int32", "int32_t"], ["fonte", "int32", "int32_t"], ["espaco", "int32", "int32_t"], ["negrito", "int32", "int32_t"]], "twin", "utf8", "_ImprimeTexto180", "int32_t"],
  TavroPos_ImprimeTxFormatado: ["int32", [["printer", "printer", "uintptr_t"], ["texto", "text", "const char *"], ["posicao", "int32", "int32_t"], ["espaco", "int32", "int32_t"], ["formato", "int32", "int32_t"]], "twin", "utf8", "_ImprimeTxFormatado", "int32_t"],
  TavroPos_Le_Status: ["int32", [["printer", "printer", "uintptr_t"]], "twin", "bytes", "_Le_Status", "int32_t"],
  TavroPos_Le_Status_Gaveta: ["int32", [["printer", "printer", "uintptr_t"]], "twin", "bytes", "_Le_Status_Gaveta", "int32_t"],
  TavroPos_AcionaGuilhotina: ["int32", [["printer", "printer", "uintptr_t"]], "twin", "bytes", "_AcionaGuilhotina", "int32_t"],
  TavroPos_Abre_Gaveta: ["int32", [["printer", "printer", "uintptr_t"]], "twin", "bytes", "_Abre_Gaveta", "int32_t"],
  TavroPos_ImprimeAutoTeste: ["int32", [["printer", "printer", "uintptr_t"]], "twin", "bytes", "_ImprimeAutoTeste", "int32_t"],
  TavroPos_ImprimeLogoNV: ["int32", [["printer", "printer", "uintptr_t"], ["numero", "int32", "int32_t"], ["posicao", "int32", "int32_t"], ["tamanho", "int32", "int32_t"]], "twin", "bytes", "_ImprimeLogoNV", "int32_t"],
  TavroPos_ImprimeCodigoBarras: ["int32", [["printer", "printer", "uintptr_t"], ["posicao", "int32", "int32_t"], ["tipo", "int32", "int32_t"], ["altura", "int32", "int32_t"], ["largura", "int32", "int32_t"], ["leitura", "int32", "int32_t"], ["codigo", "text", "const char *"]], "twin", "bytes", "_ImprimeCodigoBarras", "int32_t"],
  TavroPos_ImprimeCodigoBarras_C: ["int32", [["printer", "printer", "uintptr_t"], ["posicao", "int32", "int32_t"], ["tipo", "int32", "int32_t"], ["altura", "int32", "int32_t"], ["largura", "int32", "int32_t"], ["leitura", "int32", "int32_t"], ["codigo", "text", "const char *"]], "twin", "bytes", "_ImprimeCodigoBarras_C", "int32_t"],
  TavroPos_ImprimeCode128C: ["int32", [["printer", "printer", "uintptr_t"], ["lista", "chars", "char *"], ["posicao", "int32", "int32_t"], ["altura", "int32", "int32_t"]], "twin", "bytes", "_ImprimeCode128C", "int32_t"],
  TavroPos_ImprimeCode128_C: ["int32", [["printer", "printer", "uintptr_t"], ["lista", "chars", "char *"], ["posicao", "int32", "int32_t"], ["altura", "int32", "int32_t"], ["largura", "int32", "int32_t"]], "twin", "bytes", "_ImprimeCode128_C", "int32_t"],
  TavroPos_ImprimeQRCODE_M1: ["int32", [["printer", "printer", "uintptr_t"], ["posicao", "int32", "int32_t"], ["modeloQR", "int32", "int32_t"], ["tamanho", "int32", "int32_t"], ["nivel", "int32", "int32_t"], ["texto", "text", "const char *"]], "twin", "bytes", "_ImprimeQRCODE_M1", "int32_t"],
  TavroPos_ImprimeQRCODE_M2: ["int32", [["printer", "printer", "uintptr_t"], ["posicao", "int32", "int32_t"], ["modeloQR", "int32", "int32_t"], ["tamanho", "int32", "int32_t"], ["nivel", "int32", "int32_t"], ["texto", "text", "const char *"]], "twin", "bytes", "_ImprimeQRCODE_M2", "int32_t"],
  TavroPos_ImprimePDF417_M2: ["int32", [["printer", "printer", "uintptr_t"], ["posicao", "int32", "int32_t"], ["colunas", "int32", "int32_t"], ["relacaoXY", "int32", "int32_t"], ["nivel", "int32", "int32_t"], ["texto", "text", "const char *"]], "twin", "bytes", "_ImprimePDF417_M2", "int32_t"],
  TavroPos_ImprimeDataMatrix_M2: ["int32", [["printer", "printer", "uintptr_t"], ["posicao", "int32", "int32_t"], ["altura", "int32", "int32_t"], ["largura", "int32", "int32_t"], ["tamanho", "int32", "int32_t"], ["texto", "text", "const char *"]], "twin", "bytes", "_ImprimeDataMatrix_M2", "int32_t"],
});

const TAVROPOS_MODULE_SIZE_MIN = 1;
const TAVROPOS_PDF417_COLUMNS_MIN = 1;
const TAVROPOS_PDF417_RATIO_MIN = 1;
const TAVROPOS_PDF417_RATIO_MAX = 6;
const TAVROPOS_MODULE_SIZE_MAX = 7;
const TAVROPOS_PAPER_WIDTH_MIN = 8;
const TAVROPOS_CODE128C_VALUES = 22;
const TAVROPOS_PDF417_COLUMNS_MAX = 30;
const TAVROPOS_MAX_PRINTERS = 64;
const TAVROPOS_CODE128_AUTO_SET_MAX = 79;
const TAVROPOS_BARCODE_MAX = 81;
const TAVROPOS_COMANDOTX_MAX = 97;
const TAVROPOS_BARCODE_FRAME_CAPACITY = 100;
const TAVROPOS_COMMAND_FRAME_CAPACITY = 100;
const TAVROPOS_PAPER_WIDTH_58MM = 384;
const TAVROPOS_PAPER_WIDTH_DEFAULT = 576;
const TAVROPOS_PAPER_WIDTH_MAX = 832;
const TAVROPOS_IMAGE_FRAME_CAPACITY = 4096;
const TAVROPOS_QRCODE_M1_MAX = 4295;
const TAVROPOS_QRCODE_MAX = 4295;
const TAVROPOS_CODE2D_M2_MAX = 4329;
const TAVROPOS_CODE2D_FRAME_CAPACITY = 4344;
const TAVROPOS_IMPRIMETEXTO180_MAX = 8171;
const TAVROPOS_TEXT_MAX = 8171;
const TAVROPOS_IMPRIMETEXTOLF_MAX = 8172;
const TAVROPOS_IMPRIMETEXTOINVERTIDO_MAX = 8174;
const TAVROPOS_IMPRIMETEXTO_MAX = 8174;
const TAVROPOS_IMPRIMETXFORMATADO_MAX = 8177;
const TAVROPOS_TEXT_FRAME_CAPACITY = 8192;
const TAVROPOS_IMAGE_HEIGHT_MAX = 65535;
const TAVROPOS_WRITE_MAX = 65536;
const TAVROPOS_CONFIRM_TIMEOUT_MAX = 600000;
const TAVROPOS_IMAGE_FILE_PIXELS_MAX = 16777216;
const TAVROPOS_VERSION_PATCH = 0;
const TAVROPOS_VERSION_MAJOR = 1;
const TAVROPOS_VERSION_MINOR = 2;
const LIMITS = Object.freeze({ TAVROPOS_MODULE_SIZE_MIN, TAVROPOS_PDF417_COLUMNS_MIN, TAVROPOS_PDF417_RATIO_MIN, TAVROPOS_PDF417_RATIO_MAX, TAVROPOS_MODULE_SIZE_MAX, TAVROPOS_PAPER_WIDTH_MIN, TAVROPOS_CODE128C_VALUES, TAVROPOS_PDF417_COLUMNS_MAX, TAVROPOS_MAX_PRINTERS, TAVROPOS_CODE128_AUTO_SET_MAX, TAVROPOS_BARCODE_MAX, TAVROPOS_COMANDOTX_MAX, TAVROPOS_BARCODE_FRAME_CAPACITY, TAVROPOS_COMMAND_FRAME_CAPACITY, TAVROPOS_PAPER_WIDTH_58MM, TAVROPOS_PAPER_WIDTH_DEFAULT, TAVROPOS_PAPER_WIDTH_MAX, TAVROPOS_IMAGE_FRAME_CAPACITY, TAVROPOS_QRCODE_M1_MAX, TAVROPOS_QRCODE_MAX, TAVROPOS_CODE2D_M2_MAX, TAVROPOS_CODE2D_FRAME_CAPACITY, TAVROPOS_IMPRIMETEXTO180_MAX, TAVROPOS_TEXT_MAX, TAVROPOS_IMPRIMETEXTOLF_MAX, TAVROPOS_IMPRIMETEXTOINVERTIDO_MAX, TAVROPOS_IMPRIMETEXTO_MAX, TAVROPOS_IMPRIMETXFORMATADO_MAX, TAVROPOS_TEXT_FRAME_CAPACITY, TAVROPOS_IMAGE_HEIGHT_MAX, TAVROPOS_WRITE_MAX, TAVROPOS_CONFIRM_TIMEOUT_MAX, TAVROPOS_IMAGE_FILE_PIXELS_MAX, TAVROPOS_VERSION_PATCH, TAVROPOS_VERSION_MAJOR, TAVROPOS_VERSION_MINOR });
const TAVROPOS_IMAGE_INVERT = 256;

/** Reason codes of TavroPos_LastError(). */
const Reason = Object.freeze({
  Ok: 0,
  Argument: 1,
  NotOpen: 2,
  UnknownPrinter: 3,
  Address: 4,
  ConnectionRefused: 5,
  ConnectTimeout: 6,
  WriteTimeout: 7,
  LinkTorn: 8,
  HungUp: 9,
  NoReply: 10,
  BadReply: 11,
  Device: 12,
  ConfirmTimeout: 13,
  NotPrintable: 14,
  TooManyPrinters: 15,
  MalformedText: 16,
  Offline: 17,
  PaperOut: 18,
  CoverOpen: 19,
  AlreadyOpen: 20,
  NoStatusRequest: 21,
  Closed: 22,
  Permission: 23,
  InUse: 24,
  NoRaster: 25,
  BadImage: 26,
  ImageTooLarge: 27,
  ProcessedNotPrinted: 28,
  JobTimeout: 29,
  UnknownJob: 30,
  CannotKnow: 31,
});

/** Results of _Le_Status() for families 0, 1 and 3 (DLE EOT 1). */
const Status = Object.freeze({
  None: 1,
  OfflineDrawerLow: 5,
  Offline: 9,
  Online: 24,
  OnlineDrawerLow: 32,
});

/** Results of _Le_Status() for family 2 (ESC v 1, the paper sensor). */
const PaperStatus = Object.freeze({
  None: 1,
  PaperSensor: 9,
  PaperPresent: 24,
});

/** Results of _Le_Status_Gaveta(). */
const DrawerStatus = Object.freeze({
  None: 0,
  Open: 1,
  Closed: 2,
});

/** Printer family codes (the modelo argument). */
const Family = Object.freeze({
  Kr4: 0,
  Kr5: 1,
  Kr4d: 2,
  Kr3b: 3,
});

/** Results of TavroPos_LinkKind(). */
const LinkKind = Object.freeze({
  None: 0,
  Tcp: 1,
  Serial: 2,
  Device: 3,
  File: 4,
});

/** Justification. */
const Alignment = Object.freeze({
  Left: 0,
  Center: 1,
  Right: 2,
});

/** Fonts. */
const Font = Object.freeze({
  A: 0,
  B: 1,
});

/** Line spacing in dots. */
const LineSpacing = Object.freeze({
  Dots32: 0,
  Dots40: 1,
  Dots48: 2,
  Dots53: 3,
  Dots64: 4,
  Dots69: 5,
  Dots21: 6,
});

/** Print modes of formatted text (ESC ! 01, 02, 08, 10, 30, 80). */
const TextStyle = Object.freeze({
  FontB: 1,
  ModeBit1: 2,
  Bold: 3,
  DoubleHeight: 4,
  DoubleSize: 5,
  Underline: 6,
});

/** Sizes of a stored logo. */
const LogoSize = Object.freeze({
  Normal: 0,
  DoubleWidth: 1,
  DoubleHeight: 2,
  DoubleSize: 3,
});

/** Linear barcode systems. */
const BarcodeSystem = Object.freeze({
  UpcA: 0,
  UpcE: 1,
  Ean13: 2,
  Ean8: 3,
  Code39: 4,
  Itf: 5,
  Codabar: 6,
  Code93: 7,
  Code128: 8,
  Gs1128: 9,
});

/** Bar height in dots. */
const BarHeight = Object.freeze({
  Dots32: 0,
  Dots50: 1,
  Dots80: 2,
});

/** Module width of a linear barcode. */
const ModuleWidth = Object.freeze({
  Default: 0,
  Narrow: 1,
  Medium: 2,
  Wide: 3,
});

/** Where a linear barcode's human-readable digits go. */
const Digits = Object.freeze({
  None: 0,
  Above: 1,
  Below: 2,
  Both: 3,
});

/** QR models; Automatic (the printer picks the version) with the GS Z / ESC Z command set only. */
const QrModel = Object.freeze({
  Model1: 1,
  Model2: 2,
  Automatic: 3,
});

/** QR error correction. */
const QrLevel = Object.freeze({
  L: 0,
  M: 1,
  Q: 2,
  H: 3,
});

/** PDF417 error correction levels. */
const Pdf417Level = Object.freeze({
  Level0: 0,
  Level1: 1,
  Level2: 2,
  Level3: 3,
  Level4: 4,
  Level5: 5,
  Level6: 6,
  Level7: 7,
  Level8: 8,
});

/** DataMatrix height codes. */
const DataMatrixHeight = Object.freeze({
  Automatic: 0,
  Code1: 1,
  Code2: 2,
  Code3: 3,
  Code4: 4,
});

/** DataMatrix width in modules. */
const DataMatrixWidth = Object.freeze({
  Automatic: 0,
  Modules8: 1,
  Modules9: 2,
  Modules10: 3,
  Modules11: 4,
});

/** How a picture's greys become dots. */
const Dithering = Object.freeze({
  FloydSteinberg: 0,
  Atkinson: 1,
  Ordered: 2,
  Threshold: 3,
});

/** Pixel formats of a picture. */
const PixelFormat = Object.freeze({
  Grey: 1,
  Rgb: 2,
  Rgba: 3,
  Mono: 4,
});

/** A picture's place on the paper. */
const ImageAlignment = Object.freeze({
  Left: 0,
  Center: 16,
  Right: 32,
});

/** How a picture is fitted to the paper. */
const Scaling = Object.freeze({
  ScaleDown: 0,
  NoScale: 64,
  ScaleUp: 128,
});

/** Reason code → the stable `code` of the error it raises, and its category. */
const REASONS = Object.freeze({
  0: Object.freeze({ code: "TAVROPOS_OK", category: "none" }),
  1: Object.freeze({ code: "TAVROPOS_E_ARGUMENT", category: "argument" }),
  2: Object.freeze({ code: "TAVROPOS_E_NOT_OPEN", category: "connection" }),
  3: Object.freeze({ code: "TAVROPOS_E_UNKNOWN_PRINTER", category: "argument" }),
  4: Object.freeze({ code: "TAVROPOS_E_ADDRESS", category: "argument" }),
  5: Object.freeze({ code: "TAVROPOS_E_CONNECTION_REFUSED", category: "connection" }),
  6: Object.freeze({ code: "TAVROPOS_E_CONNECT_TIMEOUT", category: "connection" }),
  7: Object.freeze({ code: "TAVROPOS_E_WRITE_TIMEOUT", category: "connection" }),
  8: Object.freeze({ code: "TAVROPOS_E_LINK_TORN", category: "connection" }),
  9: Object.freeze({ code: "TAVROPOS_E_HUNG_UP", category: "connection" }),
  10: Object.freeze({ code: "TAVROPOS_E_NO_REPLY", category: "connection" }),
  11: Object.freeze({ code: "TAVROPOS_E_BAD_REPLY", category: "connection" }),
  12: Object.freeze({ code: "TAVROPOS_E_DEVICE", category: "connection" }),
  13: Object.freeze({ code: "TAVROPOS_E_CONFIRM_TIMEOUT", category: "connection" }),
  14: Object.freeze({ code: "TAVROPOS_E_NOT_PRINTABLE", category: "none" }),
  15: Object.freeze({ code: "TAVROPOS_E_TOO_MANY_PRINTERS", category: "connection" }),
  16: Object.freeze({ code: "TAVROPOS_E_MALFORMED_TEXT", category: "argument" }),
  17: Object.freeze({ code: "TAVROPOS_E_OFFLINE", category: "connection" }),
  18: Object.freeze({ code: "TAVROPOS_E_PAPER_OUT", category: "connection" }),
  19: Object.freeze({ code: "TAVROPOS_E_COVER_OPEN", category: "connection" }),
  20: Object.freeze({ code: "TAVROPOS_E_ALREADY_OPEN", category: "connection" }),
  21: Object.freeze({ code: "TAVROPOS_E_NO_STATUS_REQUEST", category: "argument" }),
  22: Object.freeze({ code: "TAVROPOS_E_CLOSED", category: "connection" }),
  23: Object.freeze({ code: "TAVROPOS_E_PERMISSION", category: "connection" }),
  24: Object.freeze({ code: "TAVROPOS_E_IN_USE", category: "connection" }),
  25: Object.freeze({ code: "TAVROPOS_E_NO_RASTER", category: "argument" }),
  26: Object.freeze({ code: "TAVROPOS_E_BAD_IMAGE", category: "argument" }),
  27: Object.freeze({ code: "TAVROPOS_E_IMAGE_TOO_LARGE", category: "argument" }),
  28: Object.freeze({ code: "TAVROPOS_E_PROCESSED_NOT_PRINTED", category: "none" }),
  29: Object.freeze({ code: "TAVROPOS_E_JOB_TIMEOUT", category: "connection" }),
  30: Object.freeze({ code: "TAVROPOS_E_UNKNOWN_JOB", category: "argument" }),
  31: Object.freeze({ code: "TAVROPOS_E_CANNOT_KNOW", category: "connection" }),
});

const VERSION = "1.2.0.0";

module.exports = {
  VERSION, DECLARATIONS, LIMITS, REASONS,
  TAVROPOS_MODULE_SIZE_MIN,
  TAVROPOS_PDF417_COLUMNS_MIN,
  TAVROPOS_PDF417_RATIO_MIN,
  TAVROPOS_PDF417_RATIO_MAX,
  TAVROPOS_MODULE_SIZE_MAX,
  TAVROPOS_PAPER_WIDTH_MIN,
  TAVROPOS_CODE128C_VALUES,
  TAVROPOS_PDF417_COLUMNS_MAX,
  TAVROPOS_MAX_PRINTERS,
  TAVROPOS_CODE128_AUTO_SET_MAX,
  TAVROPOS_BARCODE_MAX,
  TAVROPOS_COMANDOTX_MAX,
  TAVROPOS_BARCODE_FRAME_CAPACITY,
  TAVROPOS_COMMAND_FRAME_CAPACITY,
  TAVROPOS_PAPER_WIDTH_58MM,
  TAVROPOS_PAPER_WIDTH_DEFAULT,
  TAVROPOS_PAPER_WIDTH_MAX,
  TAVROPOS_IMAGE_FRAME_CAPACITY,
  TAVROPOS_QRCODE_M1_MAX,
  TAVROPOS_QRCODE_MAX,
  TAVROPOS_CODE2D_M2_MAX,
  TAVROPOS_CODE2D_FRAME_CAPACITY,
  TAVROPOS_IMPRIMETEXTO180_MAX,
  TAVROPOS_TEXT_MAX,
  TAVROPOS_IMPRIMETEXTOLF_MAX,
  TAVROPOS_IMPRIMETEXTOINVERTIDO_MAX,
  TAVROPOS_IMPRIMETEXTO_MAX,
  TAVROPOS_IMPRIMETXFORMATADO_MAX,
  TAVROPOS_TEXT_FRAME_CAPACITY,
  TAVROPOS_IMAGE_HEIGHT_MAX,
  TAVROPOS_WRITE_MAX,
  TAVROPOS_CONFIRM_TIMEOUT_MAX,
  TAVROPOS_IMAGE_FILE_PIXELS_MAX,
  TAVROPOS_VERSION_PATCH,
  TAVROPOS_VERSION_MAJOR,
  TAVROPOS_VERSION_MINOR,
  TAVROPOS_IMAGE_INVERT,
  Reason,
  Status,
  PaperStatus,
  DrawerStatus,
  Family,
  LinkKind,
  Alignment,
  Font,
  LineSpacing,
  TextStyle,
  LogoSize,
  BarcodeSystem,
  BarHeight,
  ModuleWidth,
  Digits,
  QrModel,
  QrLevel,
  Pdf417Level,
  DataMatrixHeight,
  DataMatrixWidth,
  Dithering,
  PixelFormat,
  ImageAlignment,
  Scaling,
};
