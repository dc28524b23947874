/*
 * TavroPos — driver library for ESC/POS-style thermal receipt printers.
 *
 * One printer connection per process: a serial port or a TCP link to the
 * printer's raw port 9100. Open it with _AbrePortaSerial or _AbreSocket,
 * call any print, action or status export, close it with _FechaPortaSerial
 * or _FechaSocket. Every print call sends one complete command frame in one
 * write.
 *
 * Results
 *   - Print and action exports return 1 when their whole frame was handed to
 *     the open connection, 0 when no connection is open, when the write or
 *     send failed or timed out, or when the call was refused (an argument
 *     code outside its table, data too long for the frame, a malformed
 *     decimal list). A refused call sends nothing.
 *   - Open and close exports return 1 on success, 0 on failure.
 *   - _Le_Status returns 24, 32, 9 or 5 (see below), or 1 when no status
 *     could be read; _Le_Status_Gaveta returns 1 (drawer open), 2 (closed)
 *     or 0 when no drawer status could be read.
 *
 * Text is sent as its bytes: the text exports select character table 16
 * (Windows-1252), so pass Windows-1252 text.
 *
 * Calls are serialised by one process-wide lock; no call blocks without a
 * bound (serial status reads wait at most 2000 ms, TCP connects 3000 ms).
 * The library never ends, pauses or signals the host process and allocates
 * nothing on the heap.
 */
#ifndef TAVROPOS_H
#define TAVROPOS_H

#include <stdint.h>

#include "TavroPosVersion.h"

#if defined(_WIN32)
#define TAVROPOS_CALL __cdecl
#else
#define TAVROPOS_CALL
#endif

#if defined(TAVROPOS_BUILDING) && !defined(_WIN32)
#define TAVROPOS_API __attribute__((visibility("default")))
#else
/* On Windows the export list lives in TavroPos.def. */
#define TAVROPOS_API
#endif

/* ---- Limits -------------------------------------------------------------
 * Each export builds its whole command in one frame of fixed capacity; a
 * text, code or list that does not fit beside the frame's own command bytes
 * is refused (result 0, nothing sent). These are the limits, in bytes of the
 * text before its NUL.                                                      */

/* Frame capacities. */
#define TAVROPOS_TEXT_FRAME_CAPACITY 8192    /* the five text exports */
#define TAVROPOS_COMMAND_FRAME_CAPACITY 100  /* _ComandoTx */
#define TAVROPOS_BARCODE_FRAME_CAPACITY 100  /* each linear-barcode frame */
#define TAVROPOS_CODE2D_FRAME_CAPACITY 4344  /* the two-dimensional codes */

/* Longest texto of each text export: the capacity less its command bytes. */
#define TAVROPOS_IMPRIMETEXTO_MAX (TAVROPOS_TEXT_FRAME_CAPACITY - 18)          /* 8174 */
#define TAVROPOS_IMPRIMETEXTOLF_MAX (TAVROPOS_TEXT_FRAME_CAPACITY - 20)        /* 8172 */
#define TAVROPOS_IMPRIMETEXTOINVERTIDO_MAX (TAVROPOS_TEXT_FRAME_CAPACITY - 18) /* 8174 */
#define TAVROPOS_IMPRIMETEXTO180_MAX (TAVROPOS_TEXT_FRAME_CAPACITY - 21)       /* 8171 */
#define TAVROPOS_IMPRIMETXFORMATADO_MAX (TAVROPOS_TEXT_FRAME_CAPACITY - 15)    /* 8177 */
/* The longest texto that every text export takes (that of _ImprimeTexto180). */
#define TAVROPOS_TEXT_MAX TAVROPOS_IMPRIMETEXTO180_MAX

/* _ComandoTx: command bytes between its ESC @ and its LF. */
#define TAVROPOS_COMANDOTX_MAX (TAVROPOS_COMMAND_FRAME_CAPACITY - 3) /* 97 */

/* Linear barcodes: longest codigo. CODE128 through _ImprimeCodigoBarras
 * without a code set of its own ("{A", "{B", "{C") gets "{B" put in front,
 * which leaves room for two bytes less. */
#define TAVROPOS_BARCODE_MAX (TAVROPOS_BARCODE_FRAME_CAPACITY - 19)  /* 81 */
#define TAVROPOS_CODE128_AUTO_SET_MAX (TAVROPOS_BARCODE_MAX - 2)     /* 79 */
/* The CODE128 code set C exports read this many values (a 44-digit key as
 * digit pairs); _ImprimeCode128_C prints half of them in each symbol. */
#define TAVROPOS_CODE128C_VALUES 22

/* Two-dimensional codes: longest texto. */
#define TAVROPOS_QRCODE_M1_MAX (TAVROPOS_CODE2D_FRAME_CAPACITY - 49)  /* 4295, _ImprimeQRCODE_M1 */
#define TAVROPOS_CODE2D_M2_MAX (TAVROPOS_CODE2D_FRAME_CAPACITY - 15)  /* 4329, the three ESC Z exports */
/* The longest texto both QR exports take. */
#define TAVROPOS_QRCODE_MAX TAVROPOS_QRCODE_M1_MAX

/* ---- Printer family codes (modelo) ----------------------------------- */
#define TAVROPOS_FAMILY_KR4 0  /* KR4-A, KR4-B, KR4-C, KR6-C, KR7-C, KR0-C: 115200 bit/s, DLE EOT 1 */
#define TAVROPOS_FAMILY_KR5 1  /* KR1-A, KR2-A, KR5, KM5: 115200 bit/s, DLE EOT 1 */
#define TAVROPOS_FAMILY_KR4D 2 /* KR4-D: 115200 bit/s, paper sensor ESC v 1 */
#define TAVROPOS_FAMILY_KR3B 3 /* KR1-B, KR3-B: 9600 bit/s, DLE EOT 1 */

/* ---- Status results -------------------------------------------------- */
/* _Le_Status */
#define TAVROPOS_STATUS_ONLINE 24            /* online, drawer signal high (DLE EOT 1 reply 16) */
#define TAVROPOS_STATUS_ONLINE_DRAWER_LOW 32 /* online, drawer signal low (12) */
#define TAVROPOS_STATUS_OFFLINE 9            /* offline, drawer signal high (1E) */
#define TAVROPOS_STATUS_OFFLINE_DRAWER_LOW 5 /* offline, drawer signal low (1A) */
#define TAVROPOS_STATUS_PAPER_PRESENT 24     /* family 2: paper sensor clear (ESC v 1 reply 00) */
#define TAVROPOS_STATUS_PAPER_SENSOR 9       /* family 2: paper sensor set (04) */
#define TAVROPOS_STATUS_NONE 1               /* no status could be read */
/* _Le_Status_Gaveta */
#define TAVROPOS_DRAWER_OPEN 1   /* GS r 2 reply 00: connector signal low, the drawer is open */
#define TAVROPOS_DRAWER_CLOSED 2 /* reply 01: connector signal high, the drawer is closed */
#define TAVROPOS_DRAWER_NONE 0   /* no drawer status could be read */

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Connection ---------------------------------------------------------
 * modelo is the printer family code: 3 runs the serial line at 9600 bit/s,
 * every other value at 115200; 0, 1 and 3 read status with DLE EOT 1, 2 with
 * ESC v 1.                                                                  */

/* Opens serial device `porta` (its name is used unchanged, e.g. "/dev/ttyUSB0"
 * or "COM4") for exclusive use, 8N1, no flow control. A port already open is
 * closed first. 1 when open and configured, 0 otherwise. */
TAVROPOS_API int32_t TAVROPOS_CALL _AbrePortaSerial(const char* porta, int32_t modelo);
/* 1 when an open port was closed, 0 when none was open. */
TAVROPOS_API int32_t TAVROPOS_CALL _FechaPortaSerial(void);
/* Connects to `ip` (dotted IPv4 text), port 9100, within 3000 ms. 1 when
 * connected; 0 when already connected, when `ip` is not a dotted IPv4
 * address or when the connection failed. While connected, every frame goes
 * to the socket even if a serial port is open too. */
TAVROPOS_API int32_t TAVROPOS_CALL _AbreSocket(const char* ip, int32_t modelo);
/* 1 when a TCP connection was shut, 0 when none was active. Frames go to the
 * serial port again if one is open. */
TAVROPOS_API int32_t TAVROPOS_CALL _FechaSocket(void);

/* ---- Frame routines and raw commands --------------------------------- */

/* Copies qtdOrigem bytes of origem to destino, then qtdExtra bytes of extra
 * right after them, front to back; returns destino. Unbounded: destino must
 * hold qtdOrigem + qtdExtra bytes. */
TAVROPOS_API uint8_t* TAVROPOS_CALL _concat(uint8_t* destino, const uint8_t* origem, uint32_t qtdOrigem,
                                            const uint8_t* extra, uint32_t qtdExtra);
/* Number of bytes before the first NUL. */
TAVROPOS_API int32_t TAVROPOS_CALL _strlen1(const char* texto);
/* Splits the comma-separated decimal list in place (commas become NUL) and
 * stores token i in valores[i]; returns the number of non-empty tokens. A
 * token that is not a decimal 32-bit number counts but leaves its element
 * unchanged. valores must hold one element per token. */
TAVROPOS_API int32_t TAVROPOS_CALL _separa(char* lista, int32_t* valores);
/* Sends ESC @, the low bytes of the listed values up to the first zero byte
 * (at most 97), then LF. Splits `lista` in place. */
TAVROPOS_API int32_t TAVROPOS_CALL _ComandoTx(char* lista);

/* ---- Text ---------------------------------------------------------------
 * posicao 0 left, 1 centre, 2 right; fonte 0 A, 1 B; negrito 0 off, 1 on;
 * espaco 0..6 → line spacing 32, 40, 48, 53, 64, 69, 21 dots.               */

TAVROPOS_API int32_t TAVROPOS_CALL _ImprimeTexto(const char* texto, int32_t posicao, int32_t fonte, int32_t espaco,
                                                 int32_t negrito);
/* As _ImprimeTexto, then feeds `avanco` lines (its low byte). */
TAVROPOS_API int32_t TAVROPOS_CALL _ImprimeTextoLF(const char* texto, int32_t posicao, int32_t fonte, int32_t espaco,
                                                   int32_t negrito, int32_t avanco);
/* White on black. */
TAVROPOS_API int32_t TAVROPOS_CALL _ImprimeTextoInvertido(const char* texto, int32_t posicao, int32_t fonte,
                                                          int32_t espaco);
/* Upside down. */
TAVROPOS_API int32_t TAVROPOS_CALL _ImprimeTexto180(const char* texto, int32_t posicao, int32_t fonte, int32_t espaco,
                                                    int32_t negrito);
/* formato 1..6 → ESC ! 01, 02, 08, 10, 30, 80 (font B, -, bold, double
 * height, double height and width, underline). */
TAVROPOS_API int32_t TAVROPOS_CALL _ImprimeTxFormatado(const char* texto, int32_t posicao, int32_t espaco,
                                                       int32_t formato);

/* ---- Status ------------------------------------------------------------
 * _Le_Status: 24 online (drawer signal high) or paper present, 32 online
 * (drawer signal low), 9 offline (signal high) or paper sensor set,
 * 5 offline (signal low), 1 no status.                                      */

TAVROPOS_API int32_t TAVROPOS_CALL _Le_Status(void);
TAVROPOS_API int32_t TAVROPOS_CALL _Le_Status_Gaveta(void);

/* ---- Device actions ---------------------------------------------------- */

TAVROPOS_API int32_t TAVROPOS_CALL _AcionaGuilhotina(void);
TAVROPOS_API int32_t TAVROPOS_CALL _Abre_Gaveta(void);
TAVROPOS_API int32_t TAVROPOS_CALL _ImprimeAutoTeste(void);
/* Prints stored logo `numero` (low byte); tamanho 0 normal, 1 double width,
 * 2 double height, 3 both (low byte). */
TAVROPOS_API int32_t TAVROPOS_CALL _ImprimeLogoNV(int32_t numero, int32_t posicao, int32_t tamanho);
/* "1.2.0.0"; the text belongs to the library and stays valid while it is
 * loaded. */
TAVROPOS_API const char* TAVROPOS_CALL _Le_VersaoDLL(void);

/* ---- Linear barcodes ---------------------------------------------------
 * altura 0, 1, 2 → 32, 50, 80 dots; largura 0..3 → module 3, 1, 2, 3;
 * leitura 0 no digits, 1 above, 2 below, 3 both.                            */

/* tipo 0 UPC-A, 1 UPC-E, 2 EAN-13, 3 EAN-8, 4 CODE39, 5 ITF, 6 CODABAR,
 * 7 CODE93, 8 CODE128 ("{B" is put in front when the data selects no code
 * set), 9 GS1-128. codigo at most 81 bytes. */
TAVROPOS_API int32_t TAVROPOS_CALL _ImprimeCodigoBarras(int32_t posicao, int32_t tipo, int32_t altura, int32_t largura,
                                                        int32_t leitura, const char* codigo);
/* Same systems, always in the length-prefixed form; data used as given. */
TAVROPOS_API int32_t TAVROPOS_CALL _ImprimeCodigoBarras_C(int32_t posicao, int32_t tipo, int32_t altura,
                                                          int32_t largura, int32_t leitura, const char* codigo);
/* CODE128 code set C from the first 22 values of a comma-separated list
 * (a 44-digit key as digit pairs). Splits `lista` in place. */
TAVROPOS_API int32_t TAVROPOS_CALL _ImprimeCode128C(char* lista, int32_t posicao, int32_t altura);
/* The same 22 values as two CODE128 symbols of 11 values each. */
TAVROPOS_API int32_t TAVROPOS_CALL _ImprimeCode128_C(char* lista, int32_t posicao, int32_t altura, int32_t largura);

/* ---- Two-dimensional codes --------------------------------------------- */

/* QR with GS ( k: modeloQR 1|2, tamanho 1..7 dots, nivel 0..3 = L, M, Q, H. */
TAVROPOS_API int32_t TAVROPOS_CALL _ImprimeQRCODE_M1(int32_t posicao, int32_t modeloQR, int32_t tamanho, int32_t nivel,
                                                     const char* texto);
/* QR with GS Z / ESC Z: modeloQR 1|2|3, tamanho 1..7, nivel 0..3. */
TAVROPOS_API int32_t TAVROPOS_CALL _ImprimeQRCODE_M2(int32_t posicao, int32_t modeloQR, int32_t tamanho, int32_t nivel,
                                                     const char* texto);
/* PDF417: colunas 1..30, relacaoXY 1..6, nivel 0..8. */
TAVROPOS_API int32_t TAVROPOS_CALL _ImprimePDF417_M2(int32_t posicao, int32_t colunas, int32_t relacaoXY, int32_t nivel,
                                                     const char* texto);
/* DataMatrix: altura 0..4, largura 0..4, tamanho 1..7. */
TAVROPOS_API int32_t TAVROPOS_CALL _ImprimeDataMatrix_M2(int32_t posicao, int32_t altura, int32_t largura,
                                                         int32_t tamanho, const char* texto);

#ifdef __cplusplus
}
#endif

#endif /* TAVROPOS_H */
