/* SPDX-License-Identifier: MIT */
// The streaming command interpreter: bytes in any chunking in, paper model and status replies out.
// It reads through the Framer by the command table (Commands.h), so a command split over many reads
// means the same as one read. The table says only what a command is (its id); the interpreter's own
// dispatch table maps each id to the handler that carries it out. The handlers live by family:
// Interpreter.cpp (the stream, the paper, receipts), TextCommands.cpp (text, modes, paper motion),
// ImageCommands.cpp, SymbolCommands.cpp, StatusCommands.cpp, PageMode.cpp.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Commands.h"
#include "Framer.h"
#include "Paper.h"
#include "PrinterState.h"
#include "Settings.h"
#include "Store.h"
#include "Transcript.h"

namespace tavrosim {

// Longest symbol data kept (the QR capacity); longer declared data is skipped, never stored.
constexpr size_t kMaxSymbolData = 7089;
// A receipt longer than this (about 12 m of paper) is ended and a new one begun.
constexpr int kMaxReceiptDots = 100000;
// Largest bit image kept (GS v 0, GS ( L), in bytes of dots after clipping to the paper; larger
// ones are skipped.
constexpr size_t kMaxRasterBytes = 1 << 20;
// Diagnostics kept per session; later ones are counted only. A receipt keeps as many notes
// (diagnostics, drawer pulses, beeps); further ones are counted in one closing note.
constexpr size_t kMaxDiagnostics = 1000;
// Longest page mode print area (ESC W), in dots, and its default; the items and the bytes of items a page
// holds (more are dropped: GS $ can write over the same place without end).
constexpr int kMaxPageDots = 1662;
constexpr size_t kMaxPageItems = 4096;
constexpr size_t kMaxPageBytes = 4 << 20;
constexpr size_t kMaxPageAreas = 64;
// What a logo of unknown height counts towards kMaxReceiptDots.
constexpr int kUnknownLogoDots = 200;

// GS ( H fn 48's four ID bytes, each 0x20-0x7E.
using ProcessId = std::array<uint8_t, 4>;
// The reply that tells the host a process ID was reached: 37 22 d1 d2 d3 d4 00.
std::array<uint8_t, 7> processIdReply(const ProcessId& id);

class Interpreter final : private Framer::Sink {
 public:
  struct Events {
    std::function<void(const uint8_t*, size_t)> reply;  // status bytes for the host
    // A receipt that has left the printer. One whose printed() is false (only blank paper and
    // diagnostics: a client's printer detection, status requests) need not be written out.
    std::function<void(Receipt&&)> receipt;
    std::function<void(const std::string&)> log;  // one-line messages for the operator
    // A drawer pulse (ESC p, DLE DC4 1) or a beep (ESC B, ESC ( A) the printer gave, as the transcript
    // words it; called whether or not the receipt it lands in is written out.
    std::function<void(const std::string&)> pulse;
    std::function<void(const std::string&)> beep;
    // GS ( H fn 48 reached, what came before it printed: the host is told the ID (37 22 d1..d4 00). Without
    // this event the reply goes out through `reply`.
    std::function<void(const ProcessId&)> processId;
    // A text line went onto the paper (faults count lines).
    std::function<void()> line;
    // A job (or its part) the printer discarded because it was not ready, once per job, in the log's words.
    std::function<void(const std::string&)> refused;
  };

  Interpreter(PrinterState& state, PrinterSettings settings, Events events);

  void feed(const uint8_t* data, size_t size);
  void feed(std::string_view bytes) { feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()); }
  // The host went away: a command still open is reported as truncated, an unprinted line is printed,
  // and an open receipt is handed over. Offsets of the next job count from its own first byte.
  void endOfJob();
  // Whether the bytes fed next came while the printer was not ready. A printer that is offline, open or
  // out of paper refuses what it is sent then, and does not print it later once it is ready again, however
  // far behind the reading its interpreting is.
  void setArrivedNotReady(bool notReady) { arrivedNotReady_ = notReady; }

  // Holding (PrinterSettings::holdWhileNotReady): what was fed while not ready waits to be printed.
  bool holding() const { return !held_.empty(); }
  // Printing stopped inside a receipt: the part printed leaves as a receipt marked unfinished for `why`
  // (nothing happens while nothing has been printed on it).
  void interrupt(const std::string& why);
  // Ready again: what was held is printed, as far as the printer stays ready.
  void resume();
  // DLE ENQ 2, DLE DC4 8: the print buffer (what is held, the line being built, a command being read)
  // goes; the next byte fed is at job offset `at`. Returns how many items went.
  size_t clearBuffers(uint64_t at);
  // The power went: what is held and the line being built go, the part printed leaves as an unfinished
  // receipt, and every mode is the power-on one. Returns how many items went.
  size_t powerOff();
  // A note for the transcript of the open receipt (what a recovery dropped), printed or not.
  void addNote(Note::Kind kind, std::string text);
  // Dots of paper printed since the interpreter was made (for printing time).
  uint64_t paperDots() const { return paperDots_; }

  const Receipt& openReceipt() const { return receipt_; }
  // Changes whenever the open receipt changes (for a live view).
  uint64_t revision() const { return revision_; }
  // Bytes read since the interpreter was made, over every job.
  uint64_t bytesSeen() const { return bytesSeen_; }
  // Bytes of this job read so far; inside Events::receipt, the end of the command that ended it (for a
  // receipt the job's end hands over, the job's length).
  uint64_t jobOffset() const { return ending_ ? jobLength_ : framer_.offset(); }
  const std::vector<std::string>& diagnostics() const { return diagnostics_; }
  size_t diagnosticCount() const { return diagnosticCount_; }
  PrinterSettings& settings() { return settings_; }

 private:
  // Ready now, and when the bytes being fed came.
  bool ready() const { return state_.ready() && !arrivedNotReady_; }
  // The line begins again, empty, at the left edge.
  void clearLine() {
    line_ = TextLine{};
    lineStarted_ = false;
    cursor_ = 0;
  }
  using Handler = void (Interpreter::*)();
  // The handler of each command id (Interpreter.cpp); every id has one.
  static Handler handlerFor(CommandId id);

  enum class DataUse : uint8_t { None, Keep, Raster, ColumnImage, Graphics };

  struct Modes {
    TextStyle style;
    Justify justify = Justify::Left;
    int spacing = 30;
    bool upsideDown = false;
    int leftMargin = 0;
    int areaWidth = 0;  // 0: up to the paper's edge
    int barHeight = 162;
    int moduleWidth = 3;
    Hri hri = Hri::None;
    Font hriFont = Font::A;
    uint8_t qrModel = 50;  // GS ( k QR model: 49 model 1, 50 model 2, 51 Micro QR
    int qrSize = 3;
    int qrLevel = 0;
    int pdfColumns = 0;
    int pdfModule = 3;
    int pdfRowHeight = 3;
    int pdfLevel = -1;
    bool pdfTruncated = false;
    int maxiMode = 2;
    uint8_t twoDType = 0;
    std::vector<int> tabStops;  // columns; empty with customTabs: HT does nothing
    bool customTabs = false;
    bool utf8 = false;  // FS ( C function 48: text is UTF-8 instead of the ESC t table
    // ESC W, ESC T: the page mode print area (width 0: the paper's) and direction
    int pageX = 0, pageY = 0, pageWidth = 0, pageHeight = kMaxPageDots;
    PageDirection pageDirection = PageDirection::LeftToRight;
  };

  // What a command's data is being read into: bytes kept whole (symbol data), or rows of an image of
  // which only the part on the paper is kept.
  struct DataPlan {
    DataUse use = DataUse::None;
    size_t keepLimit = 0;   // Keep: bytes kept (the rest counted off)
    size_t rowBytes = 0;    // images: bytes per row of the data
    size_t rowKeep = 0;     // images: bytes kept of each row
    uint64_t rowLimit = 0;  // images: bytes of rows in the data (what follows is not kept)
    uint64_t seen = 0;      // bytes of data so far
  };

  // Framer::Sink
  void text(const uint8_t* p, size_t n, uint64_t at) override;
  void control(uint8_t b, uint64_t at) override;
  void command(const CommandEntry* entry, const uint8_t* head, size_t n, const Span& span, uint64_t at) override;
  void data(const uint8_t* p, size_t n) override;
  void dataEnd(Framer::DataEnd how) override;

  // Handlers, one per command id.
  void lineFeed();
  void horizontalTab();
  void formFeed();
  void reset();
  void justification();
  void absolutePosition();
  void relativePosition();
  void defaultSpacing();
  void lineSpacing();
  void codeTable();
  void emphasis();
  void font();
  void printMode();
  void characterSize();
  void underline();
  void reverse();
  void upsideDown();
  void characterSpacing();
  void tabStops();
  void leftMargin();
  void areaWidth();
  void feedLines();
  void feedDots();
  void cutPaper();
  void partialCut();
  void drawerPulse();
  void realtimeFunction();
  void buzzer();
  void encoding();
  void finishEncoding();
  void beeper();
  void finishBeeper();
  void signal(Note::Kind kind, std::string text);
  void selfTest();
  void pageMode();
  void standardMode();
  void printArea();
  void printDirection();
  void absoluteVertical();
  void relativeVertical();
  void printPage();
  void cancelPage();
  // Page mode: the area ESC W / ESC T describe begun afresh (a new one when the current one holds items);
  // an item placed at the vertical position; the page handed to the paper.
  void beginPageArea();
  bool toPage(Element& e);
  void emitPage();
  void endPageMode();
  void raster();
  void columnImage();
  void graphics();
  void storedLogo();
  void barHeight();
  void moduleWidth();
  void hriPosition();
  void hriFont();
  void barcode();
  void symbol();
  void twoDimensionalType();
  void twoDimensionalSymbol();
  void realtimeStatus();
  void automaticStatus();
  void transmitStatus();
  void paperSensor();
  void printerId();
  void processIdRequest();
  void finishProcessId();
  void answerProcessId(const ProcessId& id);
  void nothing() {}
  void notModelled();
  void rotation();
  void imageNotDrawn();
  void notSupported();

  // The data of the commands that carry it, once it is all there.
  void finishTabStops();
  void finishBarcode();
  void finishSymbol();
  void finishTwoDimensional();
  void finishRaster();
  void finishColumnImage();
  void finishGraphics();
  void graphicsHeader();

  // GS ( k: one row per symbol (cn) and one per function (cn, fn); a row's handler reads data_.
  struct SymbolKind {
    uint8_t cn;
    Symbology type;
    const char* name;
  };
  struct SymbolFunction {
    uint8_t cn;
    uint8_t fn;
    uint8_t params;  // parameter bytes (cn fn …) the function takes; 0: any number, at least 3
    Handler run;
  };
  static const SymbolKind* symbolKind(uint8_t cn);
  static const SymbolFunction* symbolFunction(uint8_t cn, uint8_t fn);
  uint8_t param(size_t i) const { return static_cast<uint8_t>(data_[i]); }
  void symbolBad(const std::string& what);
  void qrModel();
  void qrModuleSize();
  void qrErrorCorrection();
  void pdfColumns();
  void pdfRows() {}  // the encoder chooses the rows
  void pdfModuleWidth();
  void pdfRowHeight();
  void pdfErrorCorrection();
  void pdfOptions();
  void maxiMode();
  void storeSymbolData();
  void printSymbolData();
  void symbolSizeReport();
  void printStoredSymbol(Symbology type);

  // ESC Z: one row per symbol GS Z selects.
  struct TwoDimensionalKind {
    uint8_t type;
    Handler run;
  };
  void escZPdf417();
  void escZDataMatrix();
  void escZQr();
  Symbol twoDimensional(Symbology type) const;

  // GS ( L / GS 8 L: one row per function. `params` counts m fn …; image functions say where their
  // xL xH yL yH stand, and raster rows follow their parameters.
  struct GraphicsFunction {
    uint8_t fn;
    uint8_t params;
    uint8_t sizeAt;  // offset of xL, 0 when no rows follow
    Handler run;
  };
  static const GraphicsFunction* graphicsFunction(uint8_t fn);
  std::string graphicsName() const;
  void graphicsAnswer(uint8_t id, size_t value);
  std::optional<Raster> graphicsImage();
  void printImage(Raster r, int scaleX, int scaleY);
  void graphicsCapacity();
  void graphicsDensity() {}  // this head has one reference density (203 dpi)
  void graphicsPrintBuffer();
  void graphicsRemaining();
  void graphicsDownloadRemaining();
  void graphicsKeyList();
  void graphicsDeleteAll();
  void graphicsDelete();
  void graphicsDefineNv();
  void graphicsPrintNv();
  void graphicsStore();

  void flushBand(int motion);
  bool lineOpen() const { return !line_.runs.empty() || bandPending_; }

  void keepData(size_t limit);
  void keepRows(DataUse use, size_t rowBytes, size_t rowKeep);
  void setCursor(int x);
  void addText(const char32_t* p, size_t n);
  // Text bytes to characters: through the ESC t table, or as UTF-8 (a sequence may span reads).
  void decodeText(const uint8_t* p, size_t n, uint64_t at);
  void endUtf8Sequence();
  void malformedUtf8(uint64_t at, const uint8_t* p, size_t n);
  void startLine();
  // Prints the line buffer; the paper then moves `motion` dots (default: max(tallest cell, spacing)).
  void printLine(int motion = -1);
  void printEmptyLines(int n);
  void emit(Element e);
  void note(Note::Kind kind, std::string text);
  void diagnose(std::string text);
  void bad(const char* what);
  void reply(const uint8_t* p, size_t n);
  void resetModes();
  void cut(bool full);
  void finishCut(bool full);
  void finishReceipt(bool byCut);
  // Holding: not ready, or ready again with something held still to print first (the order stays).
  bool mustHold() const { return settings_.holdWhileNotReady && (!state_.ready() || !held_.empty()); }
  Placement place() const;
  Raster imageFromRows(int width, int height, size_t rowBytes) const;
  std::string name() const;

  PrinterState& state_;
  PrinterSettings settings_;
  Events events_;
  Modes modes_;
  Framer framer_;

  uint8_t head_[kMaxHead] = {};
  size_t headLen_ = 0;
  const CommandEntry* entry_ = nullptr;
  DataPlan plan_;
  Handler finish_ = nullptr;   // runs when the command's data is complete
  uint64_t declared_ = 0;      // data bytes the command's length field declared
  std::string data_;           // kept data bytes (symbol data, graphics parameters)
  std::string rows_;           // the rows of an image being read, clipped to the paper
  size_t paramNeed_ = 0;       // GS ( L: parameter bytes of the function being read
  bool graphicsRows_ = false;  // GS ( L: the parameters are in, raster rows follow
  int imageWidth_ = 0;         // dots kept of each row of the image being read
  int imageHeight_ = 0;
  uint64_t commandStart_ = 0;
  uint64_t bytesSeen_ = 0;
  // What was fed while not ready (holding): items, cuts and process IDs, in order.
  struct HeldCut {
    bool full;
  };
  using Held = std::variant<Element, HeldCut, ProcessId>;
  std::vector<Held> held_;
  uint64_t paperDots_ = 0;
  bool ending_ = false;  // endOfJob is at work: the framer counts from 0 again, jobLength_ holds the end
  uint64_t jobLength_ = 0;

  std::u32string decoded_;   // characters of the text piece being read
  uint8_t utf8Seq_[4] = {};  // an unfinished UTF-8 sequence, its bytes so far
  size_t utf8Len_ = 0;
  size_t utf8Need_ = 0;
  uint64_t utf8At_ = 0;  // job offset of its first byte

  TextLine line_;
  bool lineStarted_ = false;
  int cursor_ = 0;  // dots from the print area's left edge where the next character goes
  Raster band_;     // an ESC * band waiting for its line feed
  bool bandPending_ = false;
  bool bandJoinable_ = false;
  Receipt receipt_;
  int receiptDots_ = 0;
  size_t receiptNotes_ = 0;  // notes in the open receipt
  size_t notesDropped_ = 0;  // notes beyond kMaxDiagnostics in the open receipt
  BufferStore buffer_;       // GS ( k symbol data, GS ( L fn 112 graphics
  uint64_t revision_ = 0;
  uint64_t discarded_ = 0;
  bool arrivedNotReady_ = false;
  std::vector<std::string> diagnostics_;
  size_t diagnosticCount_ = 0;
  int selfTestDepth_ = 0;

  bool pageMode_ = false;
  Page page_;  // the page being composed (its areas copied when they change)
  const PageArea& currentArea() const { return page_.areas->back(); }
  int pageTop_ = 0;         // the vertical position in the current area: the next item's top
  bool pageAfter_ = false;  // pageTop_ counts from the end of the last item (of a height not known here)
  size_t pageDropped_ = 0;  // items the page had no room for, beyond the print area: said when it prints
  size_t pageOutside_ = 0;
  size_t pageBytes_ = 0;  // what the page's items hold
};

}  // namespace tavrosim
