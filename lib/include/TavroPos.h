/* SPDX-License-Identifier: MIT */
/**
 * @file TavroPos.h
 * @brief TavroPos: driver library for ESC/POS-style thermal receipt printers.
 *
 * @section connection Connection model
 * The library has two interfaces on the same frames.
 * - The 28 flat exports share one printer connection per process: a serial
 *   line (or a printer-class device or capture file opened the same way) and
 *   a TCP link to the printer's raw printing port, 9100 unless the address
 *   names another. Open it with _AbrePortaSerial() or _AbreSocket(), passing
 *   the printer family code (TAVROPOS_FAMILY_*), call any print, action or
 *   status export, and close it with _FechaPortaSerial() or _FechaSocket().
 *   While a TCP link is open every frame goes to it, even when a serial port
 *   is open too; when it closes, frames go to the serial port again.
 * - Printer handles (TavroPos_Open(), see "Printer handles" below): each
 *   handle is a printer of its own, up to TAVROPOS_MAX_PRINTERS at once,
 *   independent of every other handle and of the flat connection. Every flat
 *   export that talks to the printer has a twin, TavroPos_ and its name
 *   without the leading underscore, that takes the handle first and sends the
 *   same bytes; the text twins take UTF-8.
 * Every print and action call builds its whole command in one frame and
 * hands it over in one write.
 *
 * @section results Results
 * - Print and action exports return 1 when their whole frame was handed to
 *   the open connection, and 0 when the call was refused (a missing text or
 *   list, an argument code outside its table, data longer than the frame
 *   holds, a list value that is no decimal number; then nothing is sent),
 *   when no connection is open, or when the write or send failed or timed
 *   out.
 * - A frame that went out only in part (the printer stopped reading) tears
 *   the link: the rest of that frame would be read as the start of the next
 *   command, so nothing more is sent on it. Every later print and status call
 *   fails at once until the link is reopened; a torn TCP link is shut at the
 *   moment of the tear, so that the printer drops the torn job. The close
 *   exports still return 1 for a torn link.
 * - Open and close exports return 1 on success and 0 on failure.
 * - _Le_Status() returns a TAVROPOS_STATUS_* code, _Le_Status_Gaveta() a
 *   TAVROPOS_DRAWER_* code.
 *
 * @section bounds Bounds
 * No call blocks without a bound: a TCP connect waits at most 3000 ms, a
 * status reply 2000 ms, a write of n bytes 1000 + n ms. Each export's frame
 * has a fixed capacity; the longest text, code and list each export takes are
 * the TAVROPOS_*_MAX constants below. The library never ends, pauses or
 * signals the host process and allocates nothing on the heap.
 *
 * @section text Text
 * The flat text exports send a text as its bytes, up to its first NUL, and
 * select character table 16 (Windows-1252), so pass them Windows-1252 text
 * (TavroPos_FromUtf8() converts UTF-8 for them). They send control bytes as
 * they stand: a text from an untrusted source (a customer name from a web
 * form) can cut the paper, open the drawer or switch the character table
 * through them, so give such text to the twins. The text twins take UTF-8
 * and convert it themselves, switching to another character table around
 * characters Windows-1252 lacks. Their text takes no commands: a C0 control
 * byte other than tab, line feed and carriage return (which print as a tab
 * and line breaks), or DEL, is refused with its offset like malformed UTF-8
 * (TAVROPOS_E_MALFORMED_TEXT, nothing sent); commands go out through
 * TavroPos_Write() or _ComandoTx(). Decomposed characters (a letter and
 * combining marks) are composed where a table holds the result; the
 * byte-order mark and the zero-width characters U+200B-U+200D, U+2060 and
 * U+FEFF print as nothing. Every print
 * frame starts with ESC @, so no setting carries over from one call to the
 * next; the cut, drawer and status commands do not reset the printer.
 *
 * @section threads Threads
 * Any thread may call any export. Calls on the flat exports' connection are
 * serialised by its lock, so frames never interleave on the wire. A call
 * waits for the one before it, which is bounded as above. Each printer
 * handle has a lock of its own: calls on two handles (and on a handle and the
 * flat connection) run at the same time, and a stalled printer holds up only
 * calls on itself. TavroPos_Close() ends a call in progress on its handle
 * (that call returns 0 with TAVROPOS_E_CLOSED) and returns within a few tens
 * of milliseconds. Reasons are kept per thread. A call uses at most about
 * 12 KiB of its thread's stack (a text twin's converted text, up to 8 KiB;
 * the text frames live beside their connection), so a thread of 16 KiB,
 * the smallest a POSIX system gives, can make every call.
 *
 * @section replies Status replies
 * A reply is matched to the request that asked for it by its fixed bits
 * (DLE EOT replies 0xx1xx10, GS r and ESC v replies 0xx0xxxx) and its place:
 * the printer answers each kind in the order it was asked. A status call or
 * TavroPos_Confirm() that ran out of time still owes its replies; when they
 * come late, a later call counts them off before it takes its own, so no
 * call ever takes an earlier call's reply for its own. A real-time reply
 * still missing when the link has been silent for 2000 ms after its request
 * is taken for lost. A byte that fits no reply, or that no request owes or
 * waits for (also one right behind the reply, as from a device that streams
 * or echoes), is refused as TAVROPOS_E_BAD_REPLY. Opening the link again
 * forgets what it owed.
 *
 * @section trace Trace
 * With the environment variable TAVROPOS_TRACE set to a file path (or to
 * "stderr"; on Windows also "debug" for OutputDebugString), every export call
 * appends one line to it: time, export, arguments (texts shortened), result,
 * for a failure the reason in words ("refused: posicao 5 is outside 0..2",
 * "no status reply within 2000 ms", "write timed out after 120 of 4344
 * bytes") and the first 64 bytes of each frame with its length. The variable
 * is read once, when the library is loaded. Unset or empty, nothing is
 * opened or written. The trace never changes a result and never waits: a
 * FIFO without a reader means no trace, a line the sink cannot take at once
 * is dropped and the next line that gets through says "n lines dropped".
 * "stderr" is the descriptor standard error had at load (none if it was
 * closed then), never whatever takes its number later.
 *
 * @section bytes Bytes
 * Bytes are written in hexadecimal. "n" stands for a byte taken from an
 * argument, "d..." for the bytes of a text or list.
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
/* On Windows the export list is the .def file the build writes. */
#define TAVROPOS_API
#endif

/**
 * @defgroup limits Limits
 * Each export builds its whole command in one frame of fixed capacity; a
 * text, code or list that does not fit beside the frame's own command bytes
 * is refused (result 0, nothing sent). Lengths count the bytes before the
 * text's NUL.
 * @{
 */
#define TAVROPOS_TEXT_FRAME_CAPACITY 8192   /**< Frame of the five text exports. */
#define TAVROPOS_COMMAND_FRAME_CAPACITY 100 /**< Frame of _ComandoTx(). */
#define TAVROPOS_BARCODE_FRAME_CAPACITY 100 /**< Each linear-barcode frame. */
#define TAVROPOS_CODE2D_FRAME_CAPACITY 4344 /**< Frame of the two-dimensional codes. */

#define TAVROPOS_IMPRIMETEXTO_MAX (TAVROPOS_TEXT_FRAME_CAPACITY - 18)          /**< 8174: _ImprimeTexto() */
#define TAVROPOS_IMPRIMETEXTOLF_MAX (TAVROPOS_TEXT_FRAME_CAPACITY - 20)        /**< 8172: _ImprimeTextoLF() */
#define TAVROPOS_IMPRIMETEXTOINVERTIDO_MAX (TAVROPOS_TEXT_FRAME_CAPACITY - 18) /**< 8174: _ImprimeTextoInvertido() */
#define TAVROPOS_IMPRIMETEXTO180_MAX (TAVROPOS_TEXT_FRAME_CAPACITY - 21)       /**< 8171: _ImprimeTexto180() */
#define TAVROPOS_IMPRIMETXFORMATADO_MAX (TAVROPOS_TEXT_FRAME_CAPACITY - 15)    /**< 8177: _ImprimeTxFormatado() */
/** 8171: the longest texto every text export takes (that of _ImprimeTexto180()). */
#define TAVROPOS_TEXT_MAX TAVROPOS_IMPRIMETEXTO180_MAX

/** 97: command bytes _ComandoTx() sends between its ESC @ and its LF. */
#define TAVROPOS_COMANDOTX_MAX (TAVROPOS_COMMAND_FRAME_CAPACITY - 3)

/** 81: longest codigo of _ImprimeCodigoBarras() and _ImprimeCodigoBarras_C(). */
#define TAVROPOS_BARCODE_MAX (TAVROPOS_BARCODE_FRAME_CAPACITY - 19)
/** 79: CODE128 through _ImprimeCodigoBarras() when codigo selects no code set
 *  of its own ("{A", "{B", "{C"): "{B" is put in front of it. */
#define TAVROPOS_CODE128_AUTO_SET_MAX (TAVROPOS_BARCODE_MAX - 2)
/** 22: values the CODE128 code set C exports read from their list (a
 *  44-digit key as digit pairs); _ImprimeCode128_C() prints 11 in each of
 *  its two symbols. */
#define TAVROPOS_CODE128C_VALUES 22

/** 4295: longest texto of _ImprimeQRCODE_M1(). */
#define TAVROPOS_QRCODE_M1_MAX (TAVROPOS_CODE2D_FRAME_CAPACITY - 49)
/** 4329: longest texto of the three ESC Z exports (_ImprimeQRCODE_M2(),
 *  _ImprimePDF417_M2(), _ImprimeDataMatrix_M2()). */
#define TAVROPOS_CODE2D_M2_MAX (TAVROPOS_CODE2D_FRAME_CAPACITY - 15)
/** 4295: the longest texto both QR exports take. */
#define TAVROPOS_QRCODE_MAX TAVROPOS_QRCODE_M1_MAX

/** 65536: the most bytes one TavroPos_Write() takes, so that its bound, 1000 + count ms, stays near a minute;
 *  a longer job goes out in several calls. */
#define TAVROPOS_WRITE_MAX 65536
/** 600000: the longest timeoutMs TavroPos_Confirm() takes (ten minutes). */
#define TAVROPOS_CONFIRM_TIMEOUT_MAX 600000
/** @} */

/**
 * @defgroup families Printer family codes
 * The `modelo` argument of _AbrePortaSerial() and _AbreSocket(). It decides
 * the serial line speed and the request _Le_Status() sends. Any other value
 * runs the line at 115200 bit/s and reads no status.
 * @{
 */
#define TAVROPOS_FAMILY_KR4 0  /**< KR4-A, KR4-B, KR4-C, KR6-C, KR7-C, KR0-C: 115200 bit/s, DLE EOT 1. */
#define TAVROPOS_FAMILY_KR5 1  /**< KR1-A, KR2-A, KR5, KM5: 115200 bit/s, DLE EOT 1. */
#define TAVROPOS_FAMILY_KR4D 2 /**< KR4-D: 115200 bit/s, paper sensor status ESC v 1. */
#define TAVROPOS_FAMILY_KR3B 3 /**< KR1-B, KR3-B: 9600 bit/s, DLE EOT 1. */
/** @} */

/**
 * @defgroup status Status results
 * @{
 */
#define TAVROPOS_STATUS_ONLINE 24            /**< Online, drawer connector signal high (DLE EOT 1 reply 16). */
#define TAVROPOS_STATUS_ONLINE_DRAWER_LOW 32 /**< Online, drawer connector signal low (reply 12). */
#define TAVROPOS_STATUS_OFFLINE 9            /**< Offline (cover open, paper out), signal high (reply 1E). */
#define TAVROPOS_STATUS_OFFLINE_DRAWER_LOW 5 /**< Offline, signal low (reply 1A). */
#define TAVROPOS_STATUS_PAPER_PRESENT 24     /**< Family 2: paper sensor clear (ESC v 1 reply 00). */
#define TAVROPOS_STATUS_PAPER_SENSOR 9       /**< Family 2: paper sensor set, paper near its end or out (reply 04). */
#define TAVROPOS_STATUS_NONE 1               /**< No status could be read. */

#define TAVROPOS_DRAWER_OPEN 1   /**< GS r 2 reply 00: connector signal low, the drawer is open. */
#define TAVROPOS_DRAWER_CLOSED 2 /**< GS r 2 reply 01: connector signal high, the drawer is closed. */
#define TAVROPOS_DRAWER_NONE 0   /**< No drawer status could be read. */
/** @} */

/**
 * @defgroup reasons Reason codes
 * Every call, flat export or handle function, records for its own thread a
 * reason code and the same words the trace writes; TavroPos_LastError()
 * reads them. TAVROPOS_OK after a call that did what it was asked (and
 * TAVROPOS_E_NOT_PRINTABLE after a text call that printed, with some
 * characters as "?"). The codes never change their meaning; new ones are
 * added at the end. Each code, its meaning, its category and the command
 * line's exit code for it are one row of TavroPos.reasons.inc.
 * @{
 */
enum {
#define TAVROPOS_REASON(code, name, category, exit, words) TAVROPOS_##name = code,
#include "TavroPos.reasons.inc"
#undef TAVROPOS_REASON
};
/** @} */

/**
 * @defgroup links Link kinds and handle limits
 * @{
 */
#define TAVROPOS_MAX_PRINTERS 64 /**< Handles open at once; the next TavroPos_Open() is refused. */
#define TAVROPOS_LINK_NONE 0     /**< TavroPos_LinkKind(): not a live handle. */
#define TAVROPOS_LINK_TCP 1      /**< A TCP link to the printer's raw port. */
#define TAVROPOS_LINK_SERIAL 2   /**< A terminal: serial line or USB serial adapter, with line settings. */
#define TAVROPOS_LINK_DEVICE 3   /**< A printer-class, parallel or other character device. */
#define TAVROPOS_LINK_FILE 4     /**< An existing regular file that frames are appended to (a capture). */
/** @} */

/**
 * @defgroup images Pictures, paper and text size
 * The arguments of TavroPos_PrintImage(), TavroPos_PrintImageFile(),
 * TavroPos_SetPaperWidth() and TavroPos_SetTextSize().
 * @{
 */
#define TAVROPOS_PAPER_WIDTH_DEFAULT 576 /**< Dots across 80 mm paper at 203 dpi (72 mm printed). */
#define TAVROPOS_PAPER_WIDTH_58MM 384    /**< Dots across 58 mm paper (48 mm printed). */
#define TAVROPOS_PAPER_WIDTH_MIN 8       /**< Narrowest paper width TavroPos_SetPaperWidth() takes. */
#define TAVROPOS_PAPER_WIDTH_MAX 832     /**< Widest: 104 mm printed, the widest common head. */

/* Pixel formats; rows are `stride` bytes apart, top row first. */
#define TAVROPOS_IMAGE_GREY 1 /**< One byte a pixel, 0 black to 255 white. */
#define TAVROPOS_IMAGE_RGB 2  /**< Three bytes a pixel, red, green, blue. */
#define TAVROPOS_IMAGE_RGBA 3 /**< Four bytes a pixel, red, green, blue, alpha: composited on white paper. */
#define TAVROPOS_IMAGE_MONO 4 /**< One bit a pixel, 8 to a byte, leftmost in bit 7; a 1 bit is a black dot. */

/* Options, or-ed; 0 is Floyd-Steinberg, left, scaled down to the paper. One dithering: */
#define TAVROPOS_DITHER_FLOYD_STEINBERG 0x00 /**< Error diffusion to four neighbours (the default). */
#define TAVROPOS_DITHER_ATKINSON 0x01        /**< Error diffusion of 6/8 of the error: more contrast. */
#define TAVROPOS_DITHER_ORDERED 0x02         /**< Bayer 8 x 8 threshold matrix. */
#define TAVROPOS_DITHER_THRESHOLD 0x03       /**< Black below mid-grey, no dithering (line art, logos). */
#define TAVROPOS_DITHER_MASK 0x0F
/* One alignment on the paper (ESC a): */
#define TAVROPOS_IMAGE_LEFT 0x00
#define TAVROPOS_IMAGE_CENTER 0x10
#define TAVROPOS_IMAGE_RIGHT 0x20
#define TAVROPOS_IMAGE_ALIGN_MASK 0x30
/* Scaling, by area averaging: by default a picture wider than the paper is scaled down to its width (the
 * height in proportion) and a narrower one prints at its own size. */
#define TAVROPOS_IMAGE_SCALE_DOWN 0x00 /**< Scale a picture wider than the paper down to its width (the default). */
#define TAVROPOS_IMAGE_NO_SCALE 0x40   /**< Never scale: a picture wider than the paper is refused. */
#define TAVROPOS_IMAGE_SCALE_UP 0x80   /**< Scale to the paper's width, also up. */
#define TAVROPOS_IMAGE_INVERT 0x100    /**< Black for white: dots where the picture is light. */
#define TAVROPOS_IMAGE_OPTIONS 0x1FF   /**< Every option bit; any other is refused. */

/** Each raster band's frame: ESC @ and ESC a (first band only), GS v 0 and whole rows of the picture. */
#define TAVROPOS_IMAGE_FRAME_CAPACITY 4096
/** Tallest picture printed, in dots after scaling (8 m of paper). */
#define TAVROPOS_IMAGE_HEIGHT_MAX 65535
/** Largest picture file decoded, in pixels (a 4096 x 4096 picture). */
#define TAVROPOS_IMAGE_FILE_PIXELS_MAX 16777216
/** @} */

/**
 * @defgroup codes Argument codes
 * The codes the exports' arguments take, by name; each export's own
 * documentation gives the bytes each code is sent as. A code outside its
 * list refuses the call (0, nothing sent).
 * @{
 */
#define TAVROPOS_ALIGN_LEFT 0   /**< posicao: left. */
#define TAVROPOS_ALIGN_CENTER 1 /**< posicao: centre. */
#define TAVROPOS_ALIGN_RIGHT 2  /**< posicao: right. */

#define TAVROPOS_FONT_A 0 /**< fonte: font A. */
#define TAVROPOS_FONT_B 1 /**< fonte: font B. */

#define TAVROPOS_SPACING_DOTS_32 0 /**< espaco: 32 dots (ESC 3 20). */
#define TAVROPOS_SPACING_DOTS_40 1 /**< espaco: 40 dots (ESC 3 28). */
#define TAVROPOS_SPACING_DOTS_48 2 /**< espaco: 48 dots (ESC 3 30). */
#define TAVROPOS_SPACING_DOTS_53 3 /**< espaco: 53 dots (ESC 3 35). */
#define TAVROPOS_SPACING_DOTS_64 4 /**< espaco: 64 dots (ESC 3 40). */
#define TAVROPOS_SPACING_DOTS_69 5 /**< espaco: 69 dots (ESC 3 45). */
#define TAVROPOS_SPACING_DOTS_21 6 /**< espaco: 21 dots (ESC 3 15). */

#define TAVROPOS_FORMAT_FONT_B 1        /**< formato of _ImprimeTxFormatado(): font B (ESC ! 01). */
#define TAVROPOS_FORMAT_MODE_BIT_1 2    /**< formato: print mode bit 1 (ESC ! 02). */
#define TAVROPOS_FORMAT_BOLD 3          /**< formato: bold (ESC ! 08). */
#define TAVROPOS_FORMAT_DOUBLE_HEIGHT 4 /**< formato: double height (ESC ! 10). */
#define TAVROPOS_FORMAT_DOUBLE_SIZE 5   /**< formato: double height and width (ESC ! 30). */
#define TAVROPOS_FORMAT_UNDERLINE 6     /**< formato: underline (ESC ! 80). */

#define TAVROPOS_LOGO_NORMAL 0        /**< tamanho of _ImprimeLogoNV(): normal. */
#define TAVROPOS_LOGO_DOUBLE_WIDTH 1  /**< tamanho: double width. */
#define TAVROPOS_LOGO_DOUBLE_HEIGHT 2 /**< tamanho: double height. */
#define TAVROPOS_LOGO_DOUBLE_SIZE 3   /**< tamanho: double width and height. */

#define TAVROPOS_BARCODE_UPC_A 0   /**< tipo: UPC-A. */
#define TAVROPOS_BARCODE_UPC_E 1   /**< tipo: UPC-E. */
#define TAVROPOS_BARCODE_EAN13 2   /**< tipo: EAN-13. */
#define TAVROPOS_BARCODE_EAN8 3    /**< tipo: EAN-8. */
#define TAVROPOS_BARCODE_CODE39 4  /**< tipo: CODE39. */
#define TAVROPOS_BARCODE_ITF 5     /**< tipo: ITF. */
#define TAVROPOS_BARCODE_CODABAR 6 /**< tipo: CODABAR. */
#define TAVROPOS_BARCODE_CODE93 7  /**< tipo: CODE93. */
#define TAVROPOS_BARCODE_CODE128 8 /**< tipo: CODE128. */
#define TAVROPOS_BARCODE_GS1_128 9 /**< tipo: GS1-128. */

#define TAVROPOS_BAR_HEIGHT_DOTS_32 0 /**< altura of a linear barcode: 32 dots. */
#define TAVROPOS_BAR_HEIGHT_DOTS_50 1 /**< altura: 50 dots. */
#define TAVROPOS_BAR_HEIGHT_DOTS_80 2 /**< altura: 80 dots. */

#define TAVROPOS_MODULE_WIDTH_DEFAULT 0 /**< largura of a linear barcode: the default, 3. */
#define TAVROPOS_MODULE_WIDTH_NARROW 1  /**< largura: 1. */
#define TAVROPOS_MODULE_WIDTH_MEDIUM 2  /**< largura: 2. */
#define TAVROPOS_MODULE_WIDTH_WIDE 3    /**< largura: 3. */

#define TAVROPOS_DIGITS_NONE 0  /**< leitura: no human-readable digits. */
#define TAVROPOS_DIGITS_ABOVE 1 /**< leitura: digits above the bars. */
#define TAVROPOS_DIGITS_BELOW 2 /**< leitura: digits below the bars. */
#define TAVROPOS_DIGITS_BOTH 3  /**< leitura: digits above and below. */

#define TAVROPOS_QR_MODEL_1 1         /**< modeloQR: model 1. */
#define TAVROPOS_QR_MODEL_2 2         /**< modeloQR: model 2. */
#define TAVROPOS_QR_MODEL_AUTOMATIC 3 /**< modeloQR of _ImprimeQRCODE_M2() only: the printer picks. */

#define TAVROPOS_QR_LEVEL_L 0 /**< nivel of a QR code: error correction L. */
#define TAVROPOS_QR_LEVEL_M 1 /**< nivel: M. */
#define TAVROPOS_QR_LEVEL_Q 2 /**< nivel: Q. */
#define TAVROPOS_QR_LEVEL_H 3 /**< nivel: H. */

#define TAVROPOS_MODULE_SIZE_MIN 1 /**< tamanho of a QR code or DataMatrix symbol, in dots: at least 1, */
#define TAVROPOS_MODULE_SIZE_MAX 7 /**< at most 7. */

#define TAVROPOS_PDF417_COLUMNS_MIN 1 /**< colunas of _ImprimePDF417_M2(): 1 to */
#define TAVROPOS_PDF417_COLUMNS_MAX 30
#define TAVROPOS_PDF417_RATIO_MIN 1 /**< relacaoXY: 1 to */
#define TAVROPOS_PDF417_RATIO_MAX 6
#define TAVROPOS_PDF417_LEVEL_0 0 /**< nivel of _ImprimePDF417_M2(): error correction level 0 to 8. */
#define TAVROPOS_PDF417_LEVEL_1 1
#define TAVROPOS_PDF417_LEVEL_2 2
#define TAVROPOS_PDF417_LEVEL_3 3
#define TAVROPOS_PDF417_LEVEL_4 4
#define TAVROPOS_PDF417_LEVEL_5 5
#define TAVROPOS_PDF417_LEVEL_6 6
#define TAVROPOS_PDF417_LEVEL_7 7
#define TAVROPOS_PDF417_LEVEL_8 8

#define TAVROPOS_DATAMATRIX_HEIGHT_AUTOMATIC 0 /**< altura of _ImprimeDataMatrix_M2(): automatic (00). */
#define TAVROPOS_DATAMATRIX_HEIGHT_CODE_1 1    /**< altura: height code 1. */
#define TAVROPOS_DATAMATRIX_HEIGHT_CODE_2 2    /**< altura: height code 2. */
#define TAVROPOS_DATAMATRIX_HEIGHT_CODE_3 3    /**< altura: height code 3. */
#define TAVROPOS_DATAMATRIX_HEIGHT_CODE_4 4    /**< altura: height code 4. */

#define TAVROPOS_DATAMATRIX_WIDTH_AUTOMATIC 0  /**< largura of _ImprimeDataMatrix_M2(): automatic (00). */
#define TAVROPOS_DATAMATRIX_WIDTH_MODULES_8 1  /**< largura: 8 modules (08). */
#define TAVROPOS_DATAMATRIX_WIDTH_MODULES_9 2  /**< largura: 9 modules (09). */
#define TAVROPOS_DATAMATRIX_WIDTH_MODULES_10 3 /**< largura: 10 modules (0A). */
#define TAVROPOS_DATAMATRIX_WIDTH_MODULES_11 4 /**< largura: 11 modules (0B). */
/** @} */

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Connection --------------------------------------------------------- */

/**
 * @brief Opens a serial port, printer-class device or capture file.
 *
 * A port already open is closed first, also when this open then fails.
 * The device is opened for exclusive use. A terminal (a serial line, a
 * USB serial adapter) is set to 8 data bits, no parity, one stop bit, no
 * flow control, DTR and RTS low, at the family's line speed. A device that
 * is not a terminal is used as it is, without line settings: a printer-class
 * or parallel device (/dev/usb/lp0) or another character device, or an
 * existing regular file, to which the frames are appended (a capture).
 *
 * @param porta  Device name, used unchanged: "/dev/ttyUSB0", "/dev/usb/lp0",
 *               a capture file's path, or "COM4" on Windows. NULL is refused.
 * @param modelo Printer family code (TAVROPOS_FAMILY_*): 3 runs the line at
 *               9600 bit/s, every other value at 115200. Kept for
 *               _Le_Status() whatever the outcome of this call.
 * @return 1 when the device is open (and a terminal configured);
 *         0 when porta is NULL, the device cannot be opened, its line
 *         settings cannot be applied (it is closed again) or it is neither a
 *         terminal, a character device nor a regular file (closed again).
 *
 * Sends nothing.
 */
TAVROPOS_API int32_t TAVROPOS_CALL _AbrePortaSerial(const char* porta, int32_t modelo);

/**
 * @brief Closes the serial port, device or capture file.
 *
 * Frames keep going to the TCP link if one is open.
 *
 * @return 1 when an open port was closed (a torn one too); 0 when none was
 *         open or the close failed.
 */
TAVROPOS_API int32_t TAVROPOS_CALL _FechaPortaSerial(void);

/**
 * @brief Connects to a printer's raw printing port over TCP.
 *
 * The connection is made within 3000 ms. While it is open, every frame goes
 * to it, even if a serial port is open too.
 *
 * @param ip     Dotted IPv4 address, "192.168.0.50", optionally with a port
 *               of 1 to 65535, "192.168.0.50:9101"; without one, port 9100.
 *               Names are refused (a name lookup cannot be bounded), as are
 *               port 0, ports above 65535, anything after the digits, and
 *               NULL.
 * @param modelo Printer family code (TAVROPOS_FAMILY_*), kept for
 *               _Le_Status() whatever the outcome of this call.
 * @return 1 when connected; 0 when a TCP connection is already open, when ip
 *         is refused, or when the connection was refused, failed or timed
 *         out.
 *
 * Sends nothing.
 */
TAVROPOS_API int32_t TAVROPOS_CALL _AbreSocket(const char* ip, int32_t modelo);

/**
 * @brief Shuts the TCP link.
 *
 * Frames go to the serial port again if one is open.
 *
 * @return 1 when a TCP link was shut (a torn one too); 0 when none was open.
 */
TAVROPOS_API int32_t TAVROPOS_CALL _FechaSocket(void);

/* ---- Frame routines and raw commands ------------------------------------ */

/**
 * @brief Appends two byte runs, front to back.
 *
 * Copies qtdOrigem bytes of origem to destino, then qtdExtra bytes of extra
 * right after them, one byte at a time from the front, so a frame may be
 * its own origem (destino == origem) to have extra appended to it.
 *
 * @param destino   Where the bytes go; must hold qtdOrigem + qtdExtra bytes
 *                  (not checked).
 * @param origem    First run; may be NULL when qtdOrigem is 0.
 * @param qtdOrigem Its length.
 * @param extra     Second run; may be NULL when qtdExtra is 0.
 * @param qtdExtra  Its length.
 * @return destino.
 *
 * Sends nothing.
 */
TAVROPOS_API uint8_t* TAVROPOS_CALL _concat(uint8_t* destino, const uint8_t* origem, uint32_t qtdOrigem,
                                            const uint8_t* extra, uint32_t qtdExtra);

/**
 * @brief Length of a text.
 *
 * @param texto NUL-terminated text, or NULL.
 * @return The number of bytes before the first NUL; 0 for NULL.
 *
 * Sends nothing.
 */
TAVROPOS_API int32_t TAVROPOS_CALL _strlen1(const char* texto);

/**
 * @brief Splits a comma-separated list of decimal numbers in place.
 *
 * Every comma that ends a token becomes a NUL byte. Runs of commas count as
 * one separator; leading and trailing commas give no token. Token i (of the
 * non-empty ones) is stored in valores[i] when it is a decimal 32-bit number
 * (white space and a sign allowed); a token that is not still counts but
 * leaves its element as it was. The caller's own strtok position is left
 * alone.
 *
 * @param lista   The list; NULL is refused.
 * @param valores One element per token (not checked); NULL is refused, and
 *                then the list is left as it was.
 * @return The number of non-empty tokens; 0 when refused.
 *
 * Sends nothing.
 */
TAVROPOS_API int32_t TAVROPOS_CALL _separa(char* lista, int32_t* valores);

/**
 * @brief Sends raw command bytes written as a decimal list.
 *
 * The values of the list are taken as their low bytes, up to the first that
 * is zero (a zero byte cannot be sent this way; values after it are checked
 * but not sent). The list is split in place, as by _separa().
 *
 * @param lista Comma-separated decimal numbers, "27,105". At most
 *              TAVROPOS_COMANDOTX_MAX (97) bytes before the first zero.
 *              Refused: NULL, a value that is not a decimal 32-bit number,
 *              more than 97 bytes.
 * @return 1 when the frame was handed to the connection; 0 when refused, no
 *         connection is open, or the write failed.
 *
 * Sends 1B 40 d... 0A (ESC @, the bytes, LF). "27,105" sends 1B 40 1B 69 0A.
 */
TAVROPOS_API int32_t TAVROPOS_CALL _ComandoTx(char* lista);

/* ---- Text ----------------------------------------------------------------
 * The five text exports share these arguments:
 *   posicao  justification: 0 left, 1 centre, 2 right
 *   fonte    0 font A, 1 font B
 *   espaco   line spacing: 0..6 are 32, 40, 48, 53, 64, 69 and 21 dots
 *            (ESC 3 20, 28, 30, 35, 40, 45, 15)
 *   negrito  0 regular, 1 bold
 * A value outside its range refuses the call (0, nothing sent), as do a NULL
 * texto and a texto longer than the export's TAVROPOS_*_MAX. Each returns 1
 * when its frame was handed to the connection, 0 when refused, when no
 * connection is open or when the write failed. Each frame starts with the
 * header 1B 40 1B 61 a 1B 33 s 1B 74 10 (ESC @, ESC a, ESC 3, ESC t 16).    */

/**
 * @brief Prints a line of text.
 *
 * @param texto   Windows-1252 text, at most TAVROPOS_IMPRIMETEXTO_MAX (8174) bytes.
 * @param posicao Justification, 0..2.
 * @param fonte   Font, 0..1.
 * @param espaco  Line spacing code, 0..6.
 * @param negrito Bold, 0..1.
 * @return 1 sent; 0 refused, no connection, or the write failed.
 *
 * Sends header 1B 45 b 1B 4D f d... 0A (bold, font, text, LF).
 */
TAVROPOS_API int32_t TAVROPOS_CALL _ImprimeTexto(const char* texto, int32_t posicao, int32_t fonte, int32_t espaco,
                                                 int32_t negrito);

/**
 * @brief Prints text, then feeds lines.
 *
 * @param texto   Windows-1252 text, at most TAVROPOS_IMPRIMETEXTOLF_MAX (8172) bytes.
 * @param posicao Justification, 0..2.
 * @param fonte   Font, 0..1.
 * @param espaco  Line spacing code, 0..6.
 * @param negrito Bold, 0..1.
 * @param avanco  Lines to feed after printing; its low byte is sent (256 feeds none).
 * @return 1 sent; 0 refused, no connection, or the write failed.
 *
 * Sends header 1B 45 b 1B 4D f d... 1B 64 n (text, ESC d: print and feed n lines).
 */
TAVROPOS_API int32_t TAVROPOS_CALL _ImprimeTextoLF(const char* texto, int32_t posicao, int32_t fonte, int32_t espaco,
                                                   int32_t negrito, int32_t avanco);

/**
 * @brief Prints text white on black.
 *
 * @param texto   Windows-1252 text, at most TAVROPOS_IMPRIMETEXTOINVERTIDO_MAX (8174) bytes.
 * @param posicao Justification, 0..2.
 * @param fonte   Font, 0..1.
 * @param espaco  Line spacing code, 0..6.
 * @return 1 sent; 0 refused, no connection, or the write failed.
 *
 * Sends header 1B 4D f 1D 42 01 d... 0A (font, GS B 1 reverse printing, text, LF).
 */
TAVROPOS_API int32_t TAVROPOS_CALL _ImprimeTextoInvertido(const char* texto, int32_t posicao, int32_t fonte,
                                                          int32_t espaco);

/**
 * @brief Prints text upside down.
 *
 * @param texto   Windows-1252 text, at most TAVROPOS_IMPRIMETEXTO180_MAX (8171) bytes.
 * @param posicao Justification, 0..2.
 * @param fonte   Font, 0..1.
 * @param espaco  Line spacing code, 0..6.
 * @param negrito Bold, 0..1.
 * @return 1 sent; 0 refused, no connection, or the write failed.
 *
 * Sends header 1B 45 b 1B 4D f 1B 7B 01 d... 0A (bold, font, ESC { 1, text, LF).
 */
TAVROPOS_API int32_t TAVROPOS_CALL _ImprimeTexto180(const char* texto, int32_t posicao, int32_t fonte, int32_t espaco,
                                                    int32_t negrito);

/**
 * @brief Prints text in a print mode.
 *
 * @param texto   Windows-1252 text, at most TAVROPOS_IMPRIMETXFORMATADO_MAX (8177) bytes.
 * @param posicao Justification, 0..2.
 * @param espaco  Line spacing code, 0..6.
 * @param formato Print mode, 1..6: font B, (bit 1), bold, double height,
 *                double height and width, underline (ESC ! 01, 02, 08, 10,
 *                30, 80).
 * @return 1 sent; 0 refused, no connection, or the write failed.
 *
 * Sends header 1B 21 m d... 0A (ESC ! m, text, LF).
 */
TAVROPOS_API int32_t TAVROPOS_CALL _ImprimeTxFormatado(const char* texto, int32_t posicao, int32_t espaco,
                                                       int32_t formato);

/* ---- Status ------------------------------------------------------------- */

/**
 * @brief Reads the printer status.
 *
 * Input already waiting is dropped, the family's request is sent and the
 * first byte of the reply, read within 2000 ms, is decoded.
 *
 * Late replies: a printer that answers later than 2000 ms is reported as
 * TAVROPOS_STATUS_NONE, and its late reply is not taken for the next
 * answer when it arrives before the next request (it is dropped with the
 * waiting input) or when the next answer follows it within 250 ms (after a
 * request that ran out of time, the next one takes the later of two bytes
 * that arrive within 250 ms of each other). Only a late reply that arrives
 * after the next request and more than 250 ms before its answer is read as
 * that answer.
 *
 * @return By the family code of the last open call:
 *         - 0, 1 and 3 send DLE EOT 1 (10 04 01): reply 16 gives
 *           TAVROPOS_STATUS_ONLINE (24), 12 TAVROPOS_STATUS_ONLINE_DRAWER_LOW
 *           (32), 1E TAVROPOS_STATUS_OFFLINE (9), 1A
 *           TAVROPOS_STATUS_OFFLINE_DRAWER_LOW (5);
 *         - 2 sends ESC v 1 (1B 76 01): reply 00 gives
 *           TAVROPOS_STATUS_PAPER_PRESENT (24), 04
 *           TAVROPOS_STATUS_PAPER_SENSOR (9);
 *         - TAVROPOS_STATUS_NONE (1) for any other reply byte, no reply
 *           within 2000 ms, a printer that closed the connection, a device
 *           that cannot answer (a capture file, a printer-class device that
 *           does not read back: at once), no connection, a torn link, or a
 *           family code with no request (then nothing is sent).
 */
TAVROPOS_API int32_t TAVROPOS_CALL _Le_Status(void);

/**
 * @brief Reads the cash drawer connector status.
 *
 * The same exchange as _Le_Status(), with the request GS r 2 (1D 72 02)
 * whatever the family code.
 *
 * @return TAVROPOS_DRAWER_OPEN (1) for reply 00, TAVROPOS_DRAWER_CLOSED (2)
 *         for reply 01, TAVROPOS_DRAWER_NONE (0) for any other reply or when
 *         no reply could be read (the same cases as TAVROPOS_STATUS_NONE).
 */
TAVROPOS_API int32_t TAVROPOS_CALL _Le_Status_Gaveta(void);

/* ---- Device actions ----------------------------------------------------- */

/**
 * @brief Cuts the paper.
 * @return 1 sent; 0 no connection, or the write failed.
 *
 * Sends 1D 56 00 (GS V 0, full cut); no reset in front.
 */
TAVROPOS_API int32_t TAVROPOS_CALL _AcionaGuilhotina(void);

/**
 * @brief Opens the cash drawer.
 * @return 1 sent; 0 no connection, or the write failed.
 *
 * Sends 1B 70 00 3C 78 (ESC p: a pulse on connector pin 2, 120 ms on, 240 ms
 * off); no reset in front.
 */
TAVROPOS_API int32_t TAVROPOS_CALL _Abre_Gaveta(void);

/**
 * @brief Prints the printer's self-test page.
 * @return 1 sent; 0 no connection, or the write failed.
 *
 * Sends 1B 40 12 54 (ESC @, DC2 T).
 */
TAVROPOS_API int32_t TAVROPOS_CALL _ImprimeAutoTeste(void);

/**
 * @brief Prints a logo stored in the printer.
 *
 * Every argument is sent as its low byte, unchecked.
 *
 * @param numero  Logo number, as stored in the printer.
 * @param posicao Justification: 0 left, 1 centre, 2 right.
 * @param tamanho 0 normal, 1 double width, 2 double height, 3 both.
 * @return 1 sent; 0 no connection, or the write failed.
 *
 * Sends 1B 40 1B 61 a 1C 70 n m (ESC @, ESC a, FS p n m).
 */
TAVROPOS_API int32_t TAVROPOS_CALL _ImprimeLogoNV(int32_t numero, int32_t posicao, int32_t tamanho);

/**
 * @brief The library's version.
 * @return TAVROPOS_VERSION_TEXT ("1.2.0.0"). The text belongs to the library
 *         and stays at the same address while it is loaded.
 *
 * Sends nothing.
 */
TAVROPOS_API const char* TAVROPOS_CALL _Le_VersaoDLL(void);

/* ---- Linear barcodes -----------------------------------------------------
 * Shared arguments:
 *   posicao  justification: 0 left, 1 centre, 2 right
 *   altura   bar height: 0, 1, 2 are 32, 50, 80 dots (GS h 20, 32, 50)
 *   largura  module width: 0..3 are 3, 1, 2, 3 (GS w)
 *   leitura  human-readable digits: 0 none, 1 above, 2 below, 3 both (GS H)
 * A value outside its range refuses the call (0, nothing sent), as do a NULL
 * codigo or lista and data longer than the frame holds. Each frame starts
 * with 1B 40 1B 61 a 1D 77 w 1D 68 h 1D 48 r (ESC @, ESC a, GS w, GS h,
 * GS H).                                                                     */

/**
 * @brief Prints a linear barcode.
 *
 * @param posicao Justification, 0..2.
 * @param tipo    Symbology, 0..9: 0 UPC-A, 1 UPC-E, 2 EAN-13, 3 EAN-8,
 *                4 CODE39, 5 ITF, 6 CODABAR (NUL-ended form, GS k 0..6),
 *                7 CODE93, 8 CODE128, 9 GS1-128 (length-prefixed form, GS k
 *                48..4A). A CODE128 codigo that does not start with "{A",
 *                "{B" or "{C" gets "{B" put in front.
 * @param altura  Bar height, 0..2.
 * @param largura Module width, 0..3.
 * @param leitura Digits, 0..3.
 * @param codigo  The data, at most TAVROPOS_BARCODE_MAX (81) bytes;
 *                TAVROPOS_CODE128_AUTO_SET_MAX (79) when "{B" is put in front.
 *                The printer checks that it suits the symbology.
 * @return 1 sent; 0 refused, no connection, or the write failed.
 *
 * Sends header 1D 6B m d... 00 0A for tipo 0..6, header 1D 6B m n d... 0A
 * for 7..9 (n the data length).
 */
TAVROPOS_API int32_t TAVROPOS_CALL _ImprimeCodigoBarras(int32_t posicao, int32_t tipo, int32_t altura, int32_t largura,
                                                        int32_t leitura, const char* codigo);

/**
 * @brief Prints a linear barcode, always in the length-prefixed form.
 *
 * @param posicao Justification, 0..2.
 * @param tipo    Symbology, 0..9 as for _ImprimeCodigoBarras(), sent as GS k
 *                41..4A; codigo is used as given (no code set is added).
 * @param altura  Bar height, 0..2.
 * @param largura Module width, 0..3.
 * @param leitura Digits, 0..3.
 * @param codigo  The data, at most TAVROPOS_BARCODE_MAX (81) bytes.
 * @return 1 sent; 0 refused, no connection, or the write failed.
 *
 * Sends header 1D 6B m n d... 0A.
 */
TAVROPOS_API int32_t TAVROPOS_CALL _ImprimeCodigoBarras_C(int32_t posicao, int32_t tipo, int32_t altura,
                                                          int32_t largura, int32_t leitura, const char* codigo);

/**
 * @brief Prints a CODE128 code set C symbol of a 44-digit key.
 *
 * The module width is 2 and no digits are printed.
 *
 * @param lista   Comma-separated decimal list of TAVROPOS_CODE128C_VALUES
 *                (22) digit pairs, "35,15,...". Each is sent as its low byte;
 *                values after the 22nd are split off and ignored. Refused:
 *                NULL, fewer than 22 values, one of the first 22 not a
 *                decimal 32-bit number. Split in place, as by _separa().
 * @param posicao Justification, 0..2.
 * @param altura  Bar height, 0..2.
 * @return 1 sent; 0 refused, no connection, or the write failed.
 *
 * Sends header 1D 6B 49 18 7B 43 d1...d22 0D 0A (CODE128, 24 bytes: "{C"
 * and the pairs; CR LF).
 */
TAVROPOS_API int32_t TAVROPOS_CALL _ImprimeCode128C(char* lista, int32_t posicao, int32_t altura);

/**
 * @brief Prints a 44-digit key as two CODE128 symbols of 11 digit pairs.
 *
 * @param lista   As for _ImprimeCode128C(): 22 values.
 * @param posicao Justification, 0..2.
 * @param altura  Bar height, 0..2.
 * @param largura Module width, 0..3.
 * @return 1 when both frames were sent; 0 refused, no connection, or a
 *         write failed (the second frame is tried even when the first
 *         failed, unless that tore the link).
 *
 * Sends two frames: header 1D 6B 49 0F 7B 42 7B 43 d1...d11 0D 0A, then the
 * same with d12...d22 ("{B{C" and 11 pairs each).
 */
TAVROPOS_API int32_t TAVROPOS_CALL _ImprimeCode128_C(char* lista, int32_t posicao, int32_t altura, int32_t largura);

/* ---- Two-dimensional codes -----------------------------------------------
 * posicao is the justification, 0 left, 1 centre, 2 right. A value outside
 * its range refuses the call (0, nothing sent), as do a NULL texto and a
 * texto longer than the export's limit. The symbol data is texto up to its
 * first NUL, so it cannot hold a NUL byte. Each returns 1 when its frame was
 * handed to the connection, 0 when refused, when no connection is open or
 * when the write failed.                                                     */

/**
 * @brief Prints a QR code with the GS ( k functions.
 *
 * @param posicao  Justification, 0..2.
 * @param modeloQR QR model, 1 or 2 (function 165: 31, 32).
 * @param tamanho  Module size in dots, 1..7 (function 167).
 * @param nivel    Error correction, 0..3: L, M, Q, H (function 169: 30..33).
 * @param texto    The data, at most TAVROPOS_QRCODE_M1_MAX (4295) bytes.
 * @return 1 sent; 0 refused, no connection, or the write failed.
 *
 * Sends 1B 40 1B 61 a, 1D 28 6B 04 00 31 41 m 00, 1D 28 6B 03 00 31 43 s,
 * 1D 28 6B 03 00 31 45 e, 1D 28 6B pL pH 31 50 30 d... (store; pL pH = data
 * length + 3, low byte first), 1D 28 6B 03 00 31 51 30 (print), 00 00 0A.
 */
TAVROPOS_API int32_t TAVROPOS_CALL _ImprimeQRCODE_M1(int32_t posicao, int32_t modeloQR, int32_t tamanho, int32_t nivel,
                                                     const char* texto);

/**
 * @brief Prints a QR code with GS Z / ESC Z.
 *
 * Takes the same arguments in the same order as _ImprimeQRCODE_M1().
 *
 * @param posicao  Justification, 0..2.
 * @param modeloQR 1, 2 or 3 (ESC Z m: 31, 32, 00).
 * @param tamanho  Module size, 1..7.
 * @param nivel    Error correction, 0..3: L, M, Q, H (sent as the letters 4C, 4D, 51, 48).
 * @param texto    The data, at most TAVROPOS_CODE2D_M2_MAX (4329) bytes.
 * @return 1 sent; 0 refused, no connection, or the write failed.
 *
 * Sends 1B 40 1B 61 a 1D 5A 02 1B 5A m n k dL dH d... (GS Z 2 QR code, ESC Z
 * with m = model, n = level, k = size, the data length low byte first).
 */
TAVROPOS_API int32_t TAVROPOS_CALL _ImprimeQRCODE_M2(int32_t posicao, int32_t modeloQR, int32_t tamanho, int32_t nivel,
                                                     const char* texto);

/**
 * @brief Prints a PDF417 symbol with GS Z / ESC Z.
 *
 * @param posicao   Justification, 0..2.
 * @param colunas   Data columns, 1..30.
 * @param relacaoXY Height-to-width ratio code, 1..6.
 * @param nivel     Error correction level, 0..8.
 * @param texto     The data, at most TAVROPOS_CODE2D_M2_MAX (4329) bytes.
 * @return 1 sent; 0 refused, no connection, or the write failed.
 *
 * Sends 1B 40 1B 61 a 1D 5A 00 1B 5A m n k dL dH d... (GS Z 0 PDF417, ESC Z
 * with m = colunas, n = nivel, k = relacaoXY).
 */
TAVROPOS_API int32_t TAVROPOS_CALL _ImprimePDF417_M2(int32_t posicao, int32_t colunas, int32_t relacaoXY, int32_t nivel,
                                                     const char* texto);

/**
 * @brief Prints a DataMatrix symbol with GS Z / ESC Z.
 *
 * @param posicao Justification, 0..2.
 * @param altura  Height code, 0..4 (sent as 00..04).
 * @param largura Width code, 0..4 (sent as 00, 08, 09, 0A, 0B).
 * @param tamanho Module size, 1..7.
 * @param texto   The data, at most TAVROPOS_CODE2D_M2_MAX (4329) bytes.
 * @return 1 sent; 0 refused, no connection, or the write failed.
 *
 * Sends 1B 40 1B 61 a 1D 5A 01 1B 5A m n k dL dH d... (GS Z 1 DataMatrix,
 * ESC Z with m = altura, n = largura code, k = tamanho).
 */
TAVROPOS_API int32_t TAVROPOS_CALL _ImprimeDataMatrix_M2(int32_t posicao, int32_t altura, int32_t largura,
                                                         int32_t tamanho, const char* texto);

/* ---- Printer handles ---------------------------------------------------- */

/**
 * @brief A printer opened with TavroPos_Open(): its own link, lock and torn
 * state, independent of every other handle and of the flat exports' one
 * connection.
 */
typedef struct TavroPos_Printer TavroPos_Printer;

/**
 * @brief Opens a printer and gives its handle.
 *
 * @param target "a.b.c.d" or "a.b.c.d:port" (1..65535, default 9100, no
 *               leading zeros) is a TCP printer; a device path (a serial
 *               line, /dev/usb/lp0; COM3 or \\.\COM10 on Windows) a device,
 *               opened by the rules of _AbrePortaSerial(); "file:PATH" an
 *               existing regular file the frames are appended to (a
 *               capture), which is opened only when named so. "tcp:" and
 *               "serial:" in front name the other kinds explicitly. Host
 *               names are not looked up: a target that is neither an
 *               address nor a device path (localhost, printer.local, [::1])
 *               is refused with TAVROPOS_E_ADDRESS, as is a regular file
 *               not named file:.
 * @param modelo Printer family code (TAVROPOS_FAMILY_*).
 * @return The handle, or NULL (reason in TavroPos_LastError()): also
 *         TAVROPOS_E_PERMISSION when the system denies access, and
 *         TAVROPOS_E_IN_USE when another handle or program holds the
 *         device or file.
 *
 * A handle's value names its slot and that slot's generation; a slot whose
 * generations are spent (2^40 on 64-bit builds, 2^23 on 32-bit ones) is
 * never used again, so a closed handle never names an open printer.
 */
TAVROPOS_API TavroPos_Printer* TAVROPOS_CALL TavroPos_Open(const char* target, int32_t modelo);

/**
 * @brief Closes a printer; its handle is refused from then on.
 *
 * A call in progress on the same handle in another thread is ended: its
 * waits give up within 10 ms and it returns 0 with TAVROPOS_E_CLOSED, so the
 * close returns within a few tens of milliseconds whatever that call's own
 * bound. Calls that race the close get TAVROPOS_E_CLOSED or
 * TAVROPOS_E_UNKNOWN_PRINTER; calls after it are refused with
 * TAVROPOS_E_UNKNOWN_PRINTER, also when a later TavroPos_Open() takes the
 * same slot (its handle is a different value).
 * @return 1, or 0 (TAVROPOS_E_UNKNOWN_PRINTER) for NULL or a handle that is
 *         not open.
 */
TAVROPOS_API int32_t TAVROPOS_CALL TavroPos_Close(TavroPos_Printer* printer);

/**
 * @brief The reason of the calling thread's last call.
 *
 * Every call, flat export or handle function, records its reason for the
 * thread that made it; calls in other threads never change it, and this
 * call changes nothing. The words are the ones the trace writes for that
 * call ("connection refused by 127.0.0.88:9188 (Connection refused)",
 * "refused: posicao 5 is outside 0..2", "write timed out after 120 of 4344
 * bytes"); empty for TAVROPOS_OK. Recording a reason allocates nothing
 * (on Windows, where the reason lives in the compiler's emulated thread-local
 * storage, a thread's very first call into the library allocates its slot
 * once; no later call of that thread allocates).
 *
 * @param text Where the words go (NUL-terminated, cut to size); may be NULL.
 * @param size Bytes text holds; 0 or less writes nothing.
 * @return A TAVROPOS_OK or TAVROPOS_E_* code.
 */
TAVROPOS_API int32_t TAVROPOS_CALL TavroPos_LastError(char* text, int32_t size);

/**
 * @brief Waits until the printer has taken every byte sent before this call.
 *
 * Families 0, 1 and 3 get one write of GS r 1 (1D 72 01, answered in order,
 * once everything before it is processed) and DLE EOT 2 (10 04 02, answered
 * on arrival with the offline cause); family 2 gets ESC v 1 (1B 76 01). Late
 * replies of earlier requests are counted off, never taken for this one's
 * (see "Status replies" above).
 *
 * A 1 proves that the printer processed every byte before the request and
 * was ready then: no paper end, cover closed, not offline. It does not prove
 * that the paper came out well, nor that the printer stays ready (it may
 * run out of paper right after).
 *
 * @param timeoutMs How long to wait for the in-order reply, 0 to
 *                  TAVROPOS_CONFIRM_TIMEOUT_MAX (ten minutes); the call
 *                  returns within it (plus a few ms).
 * @return 1 when the reply came within timeoutMs and says the printer is
 *         ready; 0 otherwise, with TAVROPOS_E_PAPER_OUT, _COVER_OPEN or
 *         _OFFLINE (the replies say so), _CONFIRM_TIMEOUT (no in-order reply
 *         in time; the words give the real-time reply's cause when it came),
 *         _NO_STATUS_REQUEST (a family without one), _BAD_REPLY (a byte that
 *         is no reply to the requests), _NO_REPLY (a device that cannot
 *         answer: a capture file, a printer-class device without read-back,
 *         one at its end), _LINK_TORN, _HUNG_UP, _DEVICE (the read failed),
 *         _CLOSED (TavroPos_Close() on another thread), _UNKNOWN_PRINTER,
 *         _ARGUMENT (timeoutMs outside its range).
 */
TAVROPOS_API int32_t TAVROPOS_CALL TavroPos_Confirm(TavroPos_Printer* printer, int32_t timeoutMs);

/**
 * @brief Sends count bytes as they are, in one write, by the send and
 * torn-link rules of the print exports.
 *
 * count is 1 to TAVROPOS_WRITE_MAX, so the write's bound, 1000 + count ms,
 * is at most about a minute; a longer job goes out in several calls.
 * @return 1 when every byte went out; 0 with the reason otherwise (NULL bytes
 *         or count outside 1..TAVROPOS_WRITE_MAX: TAVROPOS_E_ARGUMENT, nothing
 *         sent).
 */
TAVROPOS_API int32_t TAVROPOS_CALL TavroPos_Write(TavroPos_Printer* printer, const uint8_t* bytes, int32_t count);

/**
 * @brief What kind of link a handle has.
 * @return A TAVROPOS_LINK_* code; TAVROPOS_LINK_NONE for a handle that is not open.
 */
TAVROPOS_API int32_t TAVROPOS_CALL TavroPos_LinkKind(TavroPos_Printer* printer);

/**
 * @brief Converts UTF-8 text into the bytes the flat text exports take.
 *
 * The same conversion the handles' text twins make: Windows-1252, with ESC t
 * n runs for characters it lacks and "?" for those no table holds
 * (TAVROPOS_E_NOT_PRINTABLE, the length is still given), control bytes
 * refused as in the twins (see "Text" above). No heap, no locale. text must
 * not overlap utf8 (the same buffer for both is refused).
 *
 * @return The length written (NUL-terminated), or -1 with the reason:
 *         TAVROPOS_E_MALFORMED_TEXT (malformed UTF-8 or a control byte), or
 *         TAVROPOS_E_ARGUMENT (NULL, overlapping buffers, or text of size
 *         bytes does not hold the result and its NUL).
 */
TAVROPOS_API int32_t TAVROPOS_CALL TavroPos_FromUtf8(const char* utf8, char* text, int32_t size);

/* ---- Pictures, paper and text size (handles only) ------------------------ */

/**
 * @brief Prints a picture from pixels in memory as raster bands.
 *
 * The picture is scaled to the paper (TavroPos_SetPaperWidth(), 576 dots
 * unless set) by the options, turned into black dots by the chosen
 * dithering and sent as GS v 0 raster bands (1D 76 30 00 xL xH yL yH
 * rows...), each band one frame of at most TAVROPOS_IMAGE_FRAME_CAPACITY
 * bytes (so no band overflows a printer's receive buffer), the first one
 * after ESC @ and ESC a n (1B 40 1B 61 n). xL xH is the bytes of a row (the
 * width in dots rounded up to 8; a left-aligned band leaves out the white on
 * its right), yL yH the rows of the band; a white band goes out as ESC J
 * feed (1B 4A n) instead. The bands go
 * out in order, under the handle's lock; a band that fails ends the picture
 * (a torn link stays torn, as for every frame). The work is done by rows in
 * fixed buffers on the stack: no heap, whatever the picture's size.
 *
 * @param pixels  The top row first; not NULL.
 * @param width   Pixels across, 1 or more.
 * @param height  Rows, 1 or more.
 * @param stride  Bytes from one row to the next, at least a row's bytes.
 * @param format  TAVROPOS_IMAGE_GREY, _RGB, _RGBA or _MONO.
 * @param options TAVROPOS_DITHER_*, TAVROPOS_IMAGE_LEFT, _CENTER or _RIGHT, TAVROPOS_IMAGE_NO_SCALE
 *                or _SCALE_UP, TAVROPOS_IMAGE_INVERT, or-ed; 0 the defaults.
 * @return 1 when every band was sent; 0 with the reason: TAVROPOS_E_ARGUMENT
 *         (an argument outside its range, unknown option bits),
 *         TAVROPOS_E_NO_RASTER (family 2), TAVROPOS_E_IMAGE_TOO_LARGE (wider
 *         than the paper with TAVROPOS_IMAGE_NO_SCALE, taller than
 *         TAVROPOS_IMAGE_HEIGHT_MAX dots), or a link's reason. Nothing is sent
 *         when the call is refused.
 */
TAVROPOS_API int32_t TAVROPOS_CALL TavroPos_PrintImage(TavroPos_Printer* printer, const uint8_t* pixels, int32_t width,
                                                       int32_t height, int32_t stride, int32_t format, int32_t options);

/**
 * @brief Prints a PNG, JPEG, BMP or GIF file (its first frame) as
 * TavroPos_PrintImage() does.
 *
 * The one call that allocates: the decoded picture is held on the heap while
 * it prints, at most TAVROPOS_IMAGE_FILE_PIXELS_MAX pixels of up to 4 bytes.
 * The file's own header is read first and a picture larger than that is
 * refused before anything is allocated; the decoder's allocations are held
 * to the size the header gives, so a file that lies about it fails.
 *
 * @param path    The file's path (UTF-8 on Windows too); not NULL.
 * @param options As for TavroPos_PrintImage().
 * @return 1 when every band was sent; 0 with the reason, nothing sent when
 *         refused: TAVROPOS_E_DEVICE (the file cannot be opened),
 *         TAVROPOS_E_BAD_IMAGE (not an image, truncated, damaged),
 *         TAVROPOS_E_IMAGE_TOO_LARGE, and those of TavroPos_PrintImage().
 */
TAVROPOS_API int32_t TAVROPOS_CALL TavroPos_PrintImageFile(TavroPos_Printer* printer, const char* path,
                                                           int32_t options);

/**
 * @brief Sets the paper width the handle's pictures are fitted to.
 *
 * Sends nothing; kept until the handle is closed.
 *
 * @param dots TAVROPOS_PAPER_WIDTH_MIN..TAVROPOS_PAPER_WIDTH_MAX (576 for
 *             80 mm paper, the default; 384 for 58 mm).
 * @return 1; 0 (TAVROPOS_E_ARGUMENT) for a width outside the range.
 */
TAVROPOS_API int32_t TAVROPOS_CALL TavroPos_SetPaperWidth(TavroPos_Printer* printer, int32_t dots);

/**
 * @brief Prints what the printer holds and feeds lines.
 *
 * Sends 1B 64 n (ESC d n), without resetting the printer.
 *
 * @param lines 0..255.
 * @return 1 sent; 0 refused (TAVROPOS_E_ARGUMENT) or the link's reason.
 */
TAVROPOS_API int32_t TAVROPOS_CALL TavroPos_Feed(TavroPos_Printer* printer, int32_t lines);

/**
 * @brief Feeds lines, then the paper to the cutter, and cuts it.
 *
 * Sends 1B 64 n 1D 56 m 00 (ESC d n; GS V m 0, which feeds what was printed
 * past the cutter before it cuts), m 41 full or 42 partial, without
 * resetting the printer.
 *
 * @param partial   0 a full cut, 1 a partial cut (one point left uncut).
 * @param feedLines Lines fed before, 0..255.
 * @return 1 sent; 0 refused (TAVROPOS_E_ARGUMENT) or the link's reason.
 */
TAVROPOS_API int32_t TAVROPOS_CALL TavroPos_Cut(TavroPos_Printer* printer, int32_t partial, int32_t feedLines);

/**
 * @brief Sets the character size of the handle's text.
 *
 * Sends 1D 21 n (GS ! n, n = (width - 1) x 16 + height - 1) and keeps the
 * size: every later text twin on the handle sends GS ! n after its own
 * settings (its frame then holds 3 bytes less text), until the size is set
 * to 1 x 1 again or the handle is closed.
 *
 * @param width  Times the normal width, 1..8.
 * @param height Times the normal height, 1..8.
 * @return 1 sent; 0 refused (TAVROPOS_E_ARGUMENT) or the link's reason.
 */
TAVROPOS_API int32_t TAVROPOS_CALL TavroPos_SetTextSize(TavroPos_Printer* printer, int32_t width, int32_t height);
/* Jobs: a receipt printed exactly once, and the program knows.
 *
 * A job is everything sent on a handle before TavroPos_EndJob(). Its ID is a
 * number that rises per handle and is unique in the process's run (all
 * handles draw from one counter, from 1 or from TavroPos_SetFirstJobId());
 * it travels as four characters 20-7E (the number modulo 95^4 = 81,450,625),
 * so the IDs of any 81,450,625 consecutive jobs differ on the wire.
 *
 * Families 0, 1 and 3: EndJob sends GS ( H fn 48 with the ID
 * (1D 28 48 06 00 30 30 d1 d2 d3 d4), the first time on a connection after
 * GS a 0F (automatic status back: the printer sends a 4-byte status block at
 * once and on every change). The printer answers 37 22 d1 d2 d3 d4 00 once
 * everything before the request has PRINTED. Family 2 has no job IDs: its
 * jobs are proven PROCESSED only (TavroPos_Confirm()'s in-order reply), and
 * EndJob and WaitJob say so with TAVROPOS_E_PROCESSED_NOT_PRINTED while they
 * return 1.
 *
 * Replies are told apart by their fixed bits and frames, whatever order they
 * come in: process ID replies (37 22 ...), status blocks (first byte
 * 0**1**00, three more 0**0****), DLE EOT replies and in-order replies
 * (a late in-order or real-time reply is its own
 * request's, never a later one's). A process ID reply that comes while
 * another call waits (Confirm, a status export) is kept for WaitJob; a late
 * one, after WaitJob gave up, still counts for the next WaitJob.
 *
 * The reprint rule: after EndJob, WaitJob. On 1 the job printed. On 0 with
 * a printer reason (paper out, cover open, offline) the printer holds the
 * job: fix the printer and WaitJob again (do not resend). On 0 for a torn
 * link (TAVROPOS_E_HUNG_UP, _LINK_TORN) or a time-out: close, reopen, and
 * call TavroPos_LastPrintedJob() on the new handle first; every job of the
 * old connection after the one it names did not print, reprint those (and
 * mark them as reprints). TAVROPOS_E_CANNOT_KNOW means the printer lost the
 * record (a power cycle): whether the old jobs printed cannot be known from
 * the printer; ask the operator, never guess.
 *
 *   uint32_t job = 0;
 *   TavroPos_ImprimeTexto(p, "Total 12,50", 0, 0, 0, 0);
 *   TavroPos_AcionaGuilhotina(p);
 *   if (TavroPos_EndJob(p, &job) && TavroPos_WaitJob(p, job, 30000)) return 1;
 *   TavroPos_Close(p);                        // torn or timed out
 *   p = TavroPos_Open("192.168.0.50", 0);
 *   uint32_t last = 0;
 *   if (!TavroPos_LastPrintedJob(p, &last) &&
 *       TavroPos_LastError(NULL, 0) == TAVROPOS_E_CANNOT_KNOW) return -1;
 *   if (job != 0 && last >= job) return 1;   // job is 0 when EndJob failed:
 *                                            // no ID can prove it printed
 *   ... print the receipt again, marked "REPRINT", and wait for it ...
 */

/**
 * @brief Marks the end of a job: what was sent on the handle before it.
 * @param jobId Where the job's ID goes (0 when the call fails).
 * @return 1 when the process ID request went out (family 2: nothing is sent,
 *         reason TAVROPOS_E_PROCESSED_NOT_PRINTED); 0 with the reason:
 *         _NO_STATUS_REQUEST (a family without one), _NO_REPLY (a capture
 *         file never answers), the send's reasons (_LINK_TORN, _HUNG_UP,
 *         _WRITE_TIMEOUT, _NOT_OPEN), _ARGUMENT (NULL jobId, or every job
 *         number of the run is used), _UNKNOWN_PRINTER.
 */
TAVROPOS_API int32_t TAVROPOS_CALL TavroPos_EndJob(TavroPos_Printer* printer, uint32_t* jobId);

/**
 * @brief Waits until the printer reports the job printed.
 *
 * Ends as soon as the answer is known: the job's ID or a later one of the
 * same connection came back (a printer reports its latest only), or the
 * printer says it cannot print (a status block, or, from a printer that sends
 * none, its answer to DLE EOT 2, asked every 500 ms while waiting), or the
 * link ended. A printer that holds a job while not ready prints it once
 * ready: WaitJob again then (a "not ready" block an earlier call read is
 * checked first with DLE EOT 2, so a wait right after the paper came back
 * is not ended by the block from before).
 *
 * @param jobId An ID EndJob gave on this handle's present connection.
 * @param timeoutMs The bound of the wait, 0 or more.
 * @return 1 when the job printed (family 2: processed, reason
 *         TAVROPOS_E_PROCESSED_NOT_PRINTED); 0 with the reason:
 *         _PAPER_OUT, _COVER_OPEN, _OFFLINE (the printer said so; it may
 *         hold the job), _HUNG_UP (the link ended before the ID came: see
 *         the reprint rule), _JOB_TIMEOUT, _UNKNOWN_JOB (not ended on this
 *         connection), _BAD_REPLY (a byte or frame that answers nothing),
 *         _NO_REPLY (a device without read-back), _ARGUMENT (negative
 *         timeoutMs), _UNKNOWN_PRINTER; family 2 gives Confirm's reasons.
 */
TAVROPOS_API int32_t TAVROPOS_CALL TavroPos_WaitJob(TavroPos_Printer* printer, uint32_t jobId, int32_t timeoutMs);

/**
 * @brief After a reopen: the latest job the printer printed before this
 * connection.
 *
 * The printer answers the first process ID request of a connection first
 * with the last ID it printed before (when it kept one), then with the
 * request's own. LastPrintedJob sends that request with a fresh ID when none
 * went out on the connection yet (call it first after the reopen), and
 * waits at most 2000 ms. The number given is the job of this run (or of the
 * numbering TavroPos_SetFirstJobId() continues) nearest at or below the
 * latest issued that has those four characters.
 *
 * @param jobId Where the job's ID goes (0 when the call fails).
 * @return 1 with the job; 0 with the reason: _CANNOT_KNOW (the printer knows
 *         of none: power cycled, or it printed none since it came on; also
 *         family 2), _NO_REPLY (no process ID reply within 2000 ms),
 *         _NO_STATUS_REQUEST, the send's reasons, _ARGUMENT (NULL jobId),
 *         _UNKNOWN_PRINTER.
 */
TAVROPOS_API int32_t TAVROPOS_CALL TavroPos_LastPrintedJob(TavroPos_Printer* printer, uint32_t* jobId);

/**
 * @brief Sets the number the run's next job gets, so a restarted program
 * continues its own numbering (for example from its journal).
 * @param firstJobId 1 or more, above every number issued so far.
 * @return 1; 0 with TAVROPOS_E_ARGUMENT for 0 or a number already issued.
 */
TAVROPOS_API int32_t TAVROPOS_CALL TavroPos_SetFirstJobId(uint32_t firstJobId);

/* ---- State reading (handles only) -------------------------------------- */

/** @name State reading
 * What TavroPos_ReadState() gives in each condition of TavroPos_State.
 * @{ */
#define TAVROPOS_STATE_UNKNOWN (-1) /**< The family has no request that tells it; nothing was asked. */
/** @} */

/**
 * @brief The printer's condition, field by field, as TavroPos_ReadState()
 * reads it.
 *
 * Every field is an int32_t, so a binding may pass an array of
 * sizeof(TavroPos_State) / 4 integers. The caller sets size; the library
 * fills the fields that size holds and leaves size as it is, so a later
 * version may add fields at the end and a caller built against this one
 * keeps working. Each condition is 1 (yes), 0 (no) or
 * TAVROPOS_STATE_UNKNOWN.
 */
typedef struct TavroPos_State {
  int32_t size;         /**< Set by the caller: sizeof(TavroPos_State), at least 40. */
  int32_t offline;      /**< DLE EOT 1 bit 3: the printer is offline (for any cause). */
  int32_t coverOpen;    /**< DLE EOT 2 bit 2: the cover is open. */
  int32_t paperOut;     /**< DLE EOT 4 bits 5-6 (family 2: ESC v 1 reply 04): no paper. */
  int32_t paperNearEnd; /**< DLE EOT 4 bits 2-3: the roll is near its end (also set while out). */
  int32_t drawerOpen;   /**< DLE EOT 1 bit 2 low (family 2: GS r 2 reply 00): drawer connector pin 3 low. */
  /** The reply bytes as they came, 0-255: replies[n - 1] answers DLE EOT n (10 04 n); families 0, 1, 3. For
   * family 2, replies[0] answers ESC v 1 and replies[1] GS r 2. -1 for a request not sent. */
  int32_t replies[4];
} TavroPos_State;

/**
 * @brief Reads paper out, paper near end, cover open, offline and the
 * drawer apart, from the printer's status replies.
 *
 * Families 0, 1 and 3 get DLE EOT 1, 2, 3 and 4 (10 04 01 ... 10 04 04),
 * one request at a time, each answered on arrival, even while the printer
 * is offline or printing. Family 2, which has no DLE EOT, gets ESC v 1
 * (1B 76 01) and GS r 2 (1D 72 02), answered in order after what is queued:
 * it tells paper out and the drawer, and gives offline, coverOpen and
 * paperNearEnd as TAVROPOS_STATE_UNKNOWN. Each reply's fixed bits are
 * checked (DLE EOT 0xx1xx10, ESC v and GS r one of the bytes the family
 * sends) and matched to its own request (see "Status replies" above), so a
 * late reply of an earlier call is never read as this one's.
 *
 * Each request waits at most 2000 ms for its reply; the call stops at the
 * first that fails, so it returns within 8 s and, against a printer that
 * never answers, within about 2 s. No heap.
 *
 * @param printer A handle from TavroPos_Open().
 * @param state   Filled on success; its size set by the caller. On failure
 *                it holds TAVROPOS_STATE_UNKNOWN in every field after size.
 * @return 1 when every request was answered; 0 otherwise, with the reason:
 *         TAVROPOS_E_BAD_REPLY (a byte that fits no reply, or that nobody
 *         asked for), TAVROPOS_E_NO_REPLY (no reply within 2000 ms, or a
 *         device that cannot answer: a capture file, a printer-class device
 *         without read-back), TAVROPOS_E_NO_STATUS_REQUEST (a family code
 *         with none: nothing sent), _LINK_TORN, _HUNG_UP, _DEVICE, _CLOSED,
 *         _UNKNOWN_PRINTER, TAVROPOS_E_ARGUMENT (state NULL, or its size
 *         less than 40: nothing sent).
 */
TAVROPOS_API int32_t TAVROPOS_CALL TavroPos_ReadState(TavroPos_Printer* printer, TavroPos_State* state);

/* The twins: each flat export that talks to the printer, on a handle, with
 * the same arguments after it (texts of the five text exports in UTF-8). */
TAVROPOS_API int32_t TAVROPOS_CALL TavroPos_ComandoTx(TavroPos_Printer* printer, char* lista);
TAVROPOS_API int32_t TAVROPOS_CALL TavroPos_ImprimeTexto(TavroPos_Printer* printer, const char* texto, int32_t posicao,
                                                         int32_t fonte, int32_t espaco, int32_t negrito);
TAVROPOS_API int32_t TAVROPOS_CALL TavroPos_ImprimeTextoLF(TavroPos_Printer* printer, const char* texto,
                                                           int32_t posicao, int32_t fonte, int32_t espaco,
                                                           int32_t negrito, int32_t avanco);
TAVROPOS_API int32_t TAVROPOS_CALL TavroPos_ImprimeTextoInvertido(TavroPos_Printer* printer, const char* texto,
                                                                  int32_t posicao, int32_t fonte, int32_t espaco);
TAVROPOS_API int32_t TAVROPOS_CALL TavroPos_ImprimeTexto180(TavroPos_Printer* printer, const char* texto,
                                                            int32_t posicao, int32_t fonte, int32_t espaco,
                                                            int32_t negrito);
TAVROPOS_API int32_t TAVROPOS_CALL TavroPos_ImprimeTxFormatado(TavroPos_Printer* printer, const char* texto,
                                                               int32_t posicao, int32_t espaco, int32_t formato);
TAVROPOS_API int32_t TAVROPOS_CALL TavroPos_Le_Status(TavroPos_Printer* printer);
TAVROPOS_API int32_t TAVROPOS_CALL TavroPos_Le_Status_Gaveta(TavroPos_Printer* printer);
TAVROPOS_API int32_t TAVROPOS_CALL TavroPos_AcionaGuilhotina(TavroPos_Printer* printer);
TAVROPOS_API int32_t TAVROPOS_CALL TavroPos_Abre_Gaveta(TavroPos_Printer* printer);
TAVROPOS_API int32_t TAVROPOS_CALL TavroPos_ImprimeAutoTeste(TavroPos_Printer* printer);
TAVROPOS_API int32_t TAVROPOS_CALL TavroPos_ImprimeLogoNV(TavroPos_Printer* printer, int32_t numero, int32_t posicao,
                                                          int32_t tamanho);
TAVROPOS_API int32_t TAVROPOS_CALL TavroPos_ImprimeCodigoBarras(TavroPos_Printer* printer, int32_t posicao,
                                                                int32_t tipo, int32_t altura, int32_t largura,
                                                                int32_t leitura, const char* codigo);
TAVROPOS_API int32_t TAVROPOS_CALL TavroPos_ImprimeCodigoBarras_C(TavroPos_Printer* printer, int32_t posicao,
                                                                  int32_t tipo, int32_t altura, int32_t largura,
                                                                  int32_t leitura, const char* codigo);
TAVROPOS_API int32_t TAVROPOS_CALL TavroPos_ImprimeCode128C(TavroPos_Printer* printer, char* lista, int32_t posicao,
                                                            int32_t altura);
TAVROPOS_API int32_t TAVROPOS_CALL TavroPos_ImprimeCode128_C(TavroPos_Printer* printer, char* lista, int32_t posicao,
                                                             int32_t altura, int32_t largura);
TAVROPOS_API int32_t TAVROPOS_CALL TavroPos_ImprimeQRCODE_M1(TavroPos_Printer* printer, int32_t posicao,
                                                             int32_t modeloQR, int32_t tamanho, int32_t nivel,
                                                             const char* texto);
TAVROPOS_API int32_t TAVROPOS_CALL TavroPos_ImprimeQRCODE_M2(TavroPos_Printer* printer, int32_t posicao,
                                                             int32_t modeloQR, int32_t tamanho, int32_t nivel,
                                                             const char* texto);
TAVROPOS_API int32_t TAVROPOS_CALL TavroPos_ImprimePDF417_M2(TavroPos_Printer* printer, int32_t posicao,
                                                             int32_t colunas, int32_t relacaoXY, int32_t nivel,
                                                             const char* texto);
TAVROPOS_API int32_t TAVROPOS_CALL TavroPos_ImprimeDataMatrix_M2(TavroPos_Printer* printer, int32_t posicao,
                                                                 int32_t altura, int32_t largura, int32_t tamanho,
                                                                 const char* texto);

#ifdef __cplusplus
}
#endif

#endif /* TAVROPOS_H */
