// The streaming command interpreter: bytes in any chunking in, paper model and status replies out.
// It keeps its place across reads, so a command split over many reads means the same as one read.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Paper.h"
#include "PrinterState.h"

namespace tavrosim {

struct PrinterSettings {
  int paperWidth = 576;                                // dots; 384 for a 58 mm roll
  std::bitset<256> storedLogos{0x3E};                  // FS p numbers that hold an image (1..5 built in)
  std::vector<std::string> selfTestInfo;               // extra lines for the self-test page (interfaces)
  std::function<std::vector<std::string>()> liveInfo;  // lines that change while running (line speed)
  // The endpoint reader answers DLE EOT, DLE ENQ and GS a on arrival (RealtimeScanner); the
  // interpreter then reads them without answering them again.
  bool realtimeAnsweredByReader = false;
};

// Longest symbol data kept (the QR capacity); longer declared data is skipped, never stored.
constexpr size_t kMaxSymbolData = 7089;
// Longest function-A barcode data before the terminating NUL.
constexpr size_t kMaxBarcodeData = 255;
// A receipt longer than this (about 12 m of paper) is ended and a new one begun.
constexpr int kMaxReceiptDots = 100000;
// Largest raster image kept (GS v 0), in bytes of dots; larger ones are skipped.
constexpr size_t kMaxRasterBytes = 1 << 20;
// Diagnostics kept per session; later ones are counted only.
constexpr size_t kMaxDiagnostics = 1000;

class Interpreter {
 public:
  struct Events {
    std::function<void(const uint8_t*, size_t)> reply;  // status bytes for the host
    std::function<void(Receipt&&)> receipt;             // a receipt that has left the printer
    std::function<void(const std::string&)> log;        // one-line messages for the operator
  };

  Interpreter(PrinterState& state, PrinterSettings settings, Events events);

  void feed(const uint8_t* data, size_t size);
  void feed(std::string_view bytes) { feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()); }
  // The host went away: a command still open is reported as truncated, an unprinted line is printed,
  // and an open receipt is handed over.
  void endOfJob();

  const Receipt& openReceipt() const { return receipt_; }
  // Changes whenever the open receipt changes (for a live view).
  uint64_t revision() const { return revision_; }
  uint64_t bytesSeen() const { return offset_; }
  const std::vector<std::string>& diagnostics() const { return diagnostics_; }
  size_t diagnosticCount() const { return diagnosticCount_; }
  PrinterSettings& settings() { return settings_; }

 private:
  enum class Phase : uint8_t { Text, Head, Data, Skip, UntilNul };
  enum class DataUse : uint8_t { None, GsParenK, EscZ, BarcodeB, BarcodeA, TabStops, Raster, ColumnImage };
  enum class Step : uint8_t { Need, Done, DoneRefeedLast };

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
    uint8_t qrModel = 0x32;
    int qrSize = 3;
    int qrLevel = 0;
    int pdfColumns = 0;
    int pdfModule = 3;
    int pdfRowHeight = 3;
    int pdfLevel = -1;
    uint8_t twoDType = 0;
  };

  void control(uint8_t b);
  Step stepHead();
  Step execute();
  void executeGsParenK();
  void finishData();
  void finishBarcode(uint8_t m);
  void escZ();
  void raster();
  void columnImage();
  void flushBand(int motion);
  bool lineOpen() const { return !line_.runs.empty() || bandPending_; }

  void addText(const uint8_t* p, size_t n);
  void startLine();
  // Prints the line buffer; the paper then moves `motion` dots (default: max(tallest cell, spacing)).
  void printLine(int motion = -1);
  void printEmptyLines(int n);
  void emit(Element e);
  void note(Note::Kind kind, std::string text);
  void diagnose(std::string text);
  void resetModes();
  void cut(bool full);
  void finishReceipt(bool byCut);
  void selfTest();
  int areaLeft() const;
  int areaWidth() const;
  void placeSymbol(Symbol& s) const;

  PrinterState& state_;
  PrinterSettings settings_;
  Events events_;
  Modes modes_;

  Phase phase_ = Phase::Text;
  DataUse use_ = DataUse::None;
  uint8_t head_[16] = {};
  size_t headLen_ = 0;
  size_t dataLeft_ = 0;
  std::string data_;
  uint64_t offset_ = 0;
  uint64_t commandStart_ = 0;

  TextLine line_;
  Raster band_;  // an ESC * band waiting for its line feed
  bool bandPending_ = false;
  bool bandJoinable_ = false;
  Receipt receipt_;
  int receiptDots_ = 0;
  std::string qrStore_;
  std::string pdfStore_;
  bool qrStored_ = false;
  bool pdfStored_ = false;
  uint64_t revision_ = 0;
  uint64_t discarded_ = 0;
  std::vector<std::string> diagnostics_;
  size_t diagnosticCount_ = 0;
  int selfTestDepth_ = 0;
};

// The text form of a receipt: the printed lines (UTF-8), one line per symbol with its type and data,
// and the drawer pulses, cuts and diagnostics, each in brackets.
std::string transcript(const Receipt& r);
// Bytes 20..7E as they are, others as \xNN.
std::string printable(std::string_view bytes);

}  // namespace tavrosim
