// SPDX-License-Identifier: MIT
#include "Interpreter.h"

#include <algorithm>
#include <array>

#include "CommandBytes.h"
#include "Transcript.h"

namespace tavrosim {
namespace {
// Parameter bytes kept of a GS ( L function that is not an image (more are counted off).
constexpr size_t kMaxGraphicsParams = 64;
}  // namespace

// Finds a handler in constant time: the readable, order-free route list is turned at compile time
// into an array indexed by the id's value, so adding a command means adding a row, wherever it
// reads best.
Interpreter::Handler Interpreter::handlerFor(CommandId id) {
  struct Route {
    CommandId id;
    Handler run;
  };
  using I = Interpreter;
  using C = CommandId;
  // clang-format off
  static constexpr Route kRoutes[] = {
    {C::LineFeed, &I::lineFeed}, {C::CarriageReturn, &I::nothing}, {C::HorizontalTab, &I::horizontalTab},
    {C::FormFeed, &I::formFeed}, {C::Nul, &I::nothing}, {C::Cancel, &I::cancelPage},
    {C::Reset, &I::reset}, {C::Justify, &I::justification}, {C::AbsolutePosition, &I::absolutePosition},
    {C::RelativePosition, &I::relativePosition}, {C::DefaultSpacing, &I::defaultSpacing},
    {C::LineSpacing, &I::lineSpacing}, {C::CodeTable, &I::codeTable}, {C::Emphasis, &I::emphasis},
    {C::Font, &I::font}, {C::PrintMode, &I::printMode}, {C::CharacterSize, &I::characterSize},
    {C::Underline, &I::underline}, {C::Reverse, &I::reverse}, {C::UpsideDown, &I::upsideDown},
    {C::CharacterSpacing, &I::characterSpacing}, {C::TabStops, &I::tabStops}, {C::LeftMargin, &I::leftMargin},
    {C::AreaWidth, &I::areaWidth},
    {C::FeedLines, &I::feedLines}, {C::FeedDots, &I::feedDots}, {C::Cut, &I::cutPaper},
    {C::PartialCut, &I::partialCut}, {C::DrawerPulse, &I::drawerPulse},
    {C::RealtimeFunction, &I::realtimeFunction}, {C::Buzzer, &I::buzzer}, {C::Beeper, &I::beeper}, {C::Encoding, &I::encoding}, {C::SelfTest, &I::selfTest},
    {C::PageMode, &I::pageMode}, {C::StandardMode, &I::standardMode}, {C::PrintArea, &I::printArea},
    {C::PrintDirection, &I::printDirection}, {C::AbsoluteVertical, &I::absoluteVertical},
    {C::RelativeVertical, &I::relativeVertical}, {C::PrintPage, &I::printPage},
    {C::Raster, &I::raster}, {C::ColumnImage, &I::columnImage}, {C::Graphics, &I::graphics},
    {C::StoredLogo, &I::storedLogo},
    {C::BarHeight, &I::barHeight}, {C::ModuleWidth, &I::moduleWidth}, {C::HriPosition, &I::hriPosition},
    {C::HriFont, &I::hriFont}, {C::Barcode, &I::barcode}, {C::Symbol, &I::symbol},
    {C::TwoDimensionalType, &I::twoDimensionalType}, {C::TwoDimensionalSymbol, &I::twoDimensionalSymbol},
    {C::RealtimeStatus, &I::realtimeStatus}, {C::RealtimeRequest, &I::nothing},
    {C::AutomaticStatus, &I::automaticStatus}, {C::TransmitStatus, &I::transmitStatus},
    {C::PaperSensor, &I::paperSensor}, {C::PrinterId, &I::printerId},
    {C::ProcessId, &I::processIdRequest},
    {C::Accepted, &I::nothing}, {C::NotModelled, &I::notModelled}, {C::Rotation, &I::rotation},
    {C::ImageSkipped, &I::imageNotDrawn}, {C::FunctionSkipped, &I::notSupported},
  };
  // clang-format on
  static constexpr auto kDispatch = [] {
    std::array<Handler, kCommandIds> table{};
    // A later row for the same id would silently replace an earlier one; the check below finds
    // missing ids, not doubled ones.
    for (const Route& r : kRoutes) table[static_cast<size_t>(r.id)] = r.run;
    return table;
  }();
  // An id without a row would leave a null member pointer in the table, and calling through it is
  // undefined behaviour, so the build stops instead.
  static_assert(
      [] {
        std::array<bool, kCommandIds> routed{};
        for (const Route& r : kRoutes) routed[static_cast<size_t>(r.id)] = true;
        return std::ranges::all_of(routed, [](bool b) { return b; });
      }(),
      "every command id needs a handler");
  return kDispatch[static_cast<size_t>(id)];
}

// The printer state is held by reference and must outlive the interpreter.
Interpreter::Interpreter(PrinterState& state, PrinterSettings settings, Events events)
    : state_(state), settings_(std::move(settings)), events_(std::move(events)) {
  receipt_.paperWidth = settings_.paperWidth;
  // The graphics handlers use this pointer without testing it, so there has to be a store even
  // when the settings bring none.
  if (!settings_.nvGraphics) settings_.nvGraphics = std::make_shared<NvGraphics>();
}

// Gives the left edge and the width an item has at this moment. The image handlers also clip their
// rows to this width before any data is kept.
Placement Interpreter::place() const {
  Placement p;
  p.justify = modes_.justify;
  if (pageMode_) {
    // Margins and the standard mode's area width do not apply to a page: its area does. An image placed
    // after ESC $ (a line begun with nothing on it yet) stands at that position.
    p.left = lineStarted_ && line_.runs.empty() ? cursor_ : 0;
    // With the cursor at 100 in an area whose lines are 500 dots wide, an image gets the remaining
    // 400.
    p.areaWidth = currentArea().lineWidth() - p.left;
    return p;
  }
  // At least 24 dots stay printable whatever the margin: on 576-dot paper a margin of 600 becomes
  // 552, which leaves a room of 24. An area width reaching past the paper is cut to that room.
  p.left = std::min(modes_.leftMargin, settings_.paperWidth - 24);
  const int room = settings_.paperWidth - p.left;
  p.areaWidth = modes_.areaWidth > 0 ? std::min(modes_.areaWidth, room) : room;
  return p;
}

std::string Interpreter::name() const { return commandName(head_, 2); }

// Drops the open line and a waiting band without printing them, so a caller that wants them on
// paper must print first. The open receipt, the held items and the NV graphics are not touched.
void Interpreter::resetModes() {
  modes_ = Modes{};
  clearLine();
  bandPending_ = false;
  buffer_.clear();
  endPageMode();
}

// The count and the log take every diagnostic, the list only the first kMaxDiagnostics. The note
// goes through emit, so it is held or discarded like printed items. The position is commandStart_,
// which must be set before a handler runs.
void Interpreter::diagnose(std::string text) {
  std::string msg = "at byte " + std::to_string(commandStart_) + ": " + text;
  ++diagnosticCount_;
  if (diagnostics_.size() < kMaxDiagnostics) diagnostics_.push_back(msg);
  if (events_.log) events_.log("diagnostic " + msg);
  note(Note::Kind::Diagnostic, std::move(msg));
}

void Interpreter::bad(const char* what) {
  diagnose(name() + " " + hexByte(headLen_ > 2 ? head_[2] : 0) + ": " + what + "; ignored");
}

void Interpreter::reply(const uint8_t* p, size_t n) {
  if (events_.reply) events_.reply(p, n);
}

void Interpreter::note(Note::Kind kind, std::string text) { emit(Note{kind, std::move(text)}); }

// Decides where an item ends up, in a fixed order: the page being composed, the held queue,
// nowhere, or the open receipt. Only the last way counts dots and raises the line event.
void Interpreter::emit(Element e) {
  // What came while the printer was not ready goes nowhere, not even into a page printed later (a feed still
  // moves the page's position).
  const bool refused = arrivedNotReady_ && !std::holds_alternative<Feed>(e);
  if (!refused && toPage(e)) return;
  // This also holds items after the printer is ready again while older ones still wait; otherwise
  // new output would overtake them.
  if (mustHold()) {
    if (held_.empty() && events_.log) events_.log("printer not ready (" + state_.describe() + "): holding what comes");
    held_.emplace_back(std::move(e));
    return;
  }
  // The first discarded item raises the event and the log line; later ones only count until
  // endOfJob or powerOff sets the counter back to zero.
  if (!ready()) {
    // A printer that is offline, open or out of paper prints nothing.
    if (discarded_++ == 0) {
      // If the state is ready by now, the reason can only be that the bytes came earlier, while it
      // was not.
      const std::string why = state_.ready() ? "bytes that came while the printer was not ready: nothing printed"
                                             : "printer not ready (" + state_.describe() + "): nothing printed";
      // The event first: whoever reads the log line finds it among the page's events.
      if (events_.refused) events_.refused(why);
      if (events_.log) events_.log(why);
    }
    return;
  }
  // Every item counts at least one dot towards the receipt's bound, so no stream of empty lines,
  // zero feeds or notes can grow one receipt without limit.
  int dots = 1;
  if (const auto* t = std::get_if<TextLine>(&e)) {
    dots = t->height;
  } else if (const auto* f = std::get_if<Feed>(&e)) {
    dots = f->dots;
  } else if (const auto* s = std::get_if<Symbol>(&e)) {
    dots = isLinear(s->type) ? s->barHeight : 200;
  } else if (const auto* r = std::get_if<Raster>(&e)) {
    dots = r->height * r->scaleY;
  } else if (const auto* l = std::get_if<Logo>(&e)) {
    const int h = settings_.logoHeights[static_cast<size_t>(l->number) & 255];
    dots = (h > 0 ? h : kUnknownLogoDots) * l->scaleY;
  } else if (const auto* pg = std::get_if<Page>(&e)) {
    // A page counts its length, or its items when they are more (a short page printed many times).
    dots = std::max(pg->height(), static_cast<int>(std::min<size_t>(pg->items, kMaxReceiptDots)));
  } else if (std::holds_alternative<Note>(e)) {
    // Notes over the limit leave before they count any dots; finishReceipt reports their number.
    if (receiptNotes_ >= kMaxDiagnostics) {
      ++notesDropped_;
      return;
    }
    ++receiptNotes_;
  }
  // The two counters differ on purpose: a feed of 0 adds 1 to the receipt's bound but 0 to the
  // paper used, and a note adds nothing to the paper.
  receiptDots_ += std::max(dots, 1);
  if (!std::holds_alternative<Note>(e)) paperDots_ += static_cast<uint64_t>(std::max(dots, 0));
  // Asked before the move below, after which the item must not be relied on.
  const bool line = std::holds_alternative<TextLine>(e);
  // Any item put on the receipt ends a run of joined bands; flushBand sets the flag again after
  // its own calls to emit.
  bandJoinable_ = false;
  receipt_.elements.push_back(std::move(e));
  ++revision_;
  // Raised once the line is stored, so a fault set off by this event can only affect what follows.
  if (line && events_.line) events_.line();
  // The item that crosses the limit stays on this receipt: at 99990 dots, a line of 30 makes
  // 100020 and then the receipt ends. The closing note is pushed directly, since going through
  // emit would run this check again.
  if (receiptDots_ > kMaxReceiptDots) {
    receipt_.elements.push_back(
        Note{Note::Kind::Diagnostic, "receipt longer than the roll limit: continued on the next"});
    finishReceipt(false);
  }
}

// Moves the open receipt out and starts an empty one before raising the event, so the callback
// already finds the new receipt and cleared counters.
void Interpreter::finishReceipt(bool byCut) {
  // After a cut the last element is the cut mark, and the closing note goes in before it so that
  // the mark stays last. With 1003 notes, 1000 are kept and this one reports 3.
  if (notesDropped_)
    receipt_.elements.insert(receipt_.elements.end() - (byCut ? 1 : 0),
                             Note{Note::Kind::Diagnostic, std::to_string(notesDropped_) +
                                                              " further notes (diagnostics, pulses, beeps) not kept"});
  receiptNotes_ = notesDropped_ = 0;
  Receipt done = std::move(receipt_);
  done.cut = byCut;
  receipt_ = Receipt{};
  receipt_.paperWidth = settings_.paperWidth;
  receiptDots_ = 0;
  ++revision_;
  if (events_.receipt) events_.receipt(std::move(done));
}

// The open line is printed before readiness is tested, because it belongs above the cut and its
// line event may itself make the printer not ready.
void Interpreter::cut(bool full) {
  if (pageMode_) return diagnose(name() + ": a cut in page mode is ignored");
  if (lineOpen()) printLine();
  if (mustHold()) {
    // A cut is not a paper element, so it waits in its own form, in order between the items around
    // it.
    held_.emplace_back(HeldCut{full});
    return;
  }
  if (!ready()) {
    emit(Note{});  // counted as discarded
    return;
  }
  finishCut(full);
}

// Pushes the mark directly instead of through emit, so the note limit cannot swallow it and it is
// the last element, as finishReceipt expects.
void Interpreter::finishCut(bool full) {
  receipt_.elements.push_back(Note{Note::Kind::Cut, full ? "cut full" : "cut partial"});
  finishReceipt(true);
}

// ---- holding, recovery and power ----------------------------------------------------------------------

void Interpreter::interrupt(const std::string& why) {
  if (!receipt_.printed()) return;
  // Has to be set before finishReceipt, which moves the receipt away.
  receipt_.unfinished = why;
  finishReceipt(false);
}

// Empties held_ before replaying, because mustHold() is true while anything is in it and emit
// would only queue each item again.
void Interpreter::resume() {
  std::vector<Held> pending = std::move(held_);
  held_.clear();
  size_t i = 0;
  // Readiness is tested before each item. If the printer stops after the second of five, i is 2
  // and the last three go back to held_.
  for (; i < pending.size() && !mustHold(); ++i) {
    if (auto* e = std::get_if<Element>(&pending[i]))
      emit(std::move(*e));
    else if (const auto* c = std::get_if<HeldCut>(&pending[i]))
      finishCut(c->full);
    else
      answerProcessId(std::get<ProcessId>(pending[i]));
  }
  // Not ready again on the way (a fault at a line): the rest waits, after what was held meanwhile.
  held_.insert(held_.end(), std::make_move_iterator(pending.begin() + static_cast<long>(i)),
               std::make_move_iterator(pending.end()));
}

// The count covers held items plus one for an open line or band: three held and an open line give
// 4. A half-read command is dropped without being counted, and the open receipt stays.
size_t Interpreter::clearBuffers(uint64_t at) {
  const size_t dropped = held_.size() + (lineOpen() ? 1 : 0);
  held_.clear();
  clearLine();
  bandPending_ = false;
  // Cleared before the framer ends its data, so that dataEnd cannot run a command whose data is
  // cut short.
  finish_ = nullptr;
  framer_.endOfJob(*this);
  // Must follow endOfJob, which starts the framer's count from 0 again.
  framer_.setOffset(at);
  return dropped;
}

// Buffers go first so that nothing unprinted reaches the receipt handed over. Diagnostics and the
// totals of bytes and paper survive.
size_t Interpreter::powerOff() {
  const size_t dropped = clearBuffers(0);
  interrupt("power off");
  // interrupt leaves a receipt with nothing printed on it in place, so its notes are dropped here.
  receipt_ = Receipt{};
  receipt_.paperWidth = settings_.paperWidth;
  receiptDots_ = 0;
  receiptNotes_ = notesDropped_ = 0;
  resetModes();
  arrivedNotReady_ = false;
  discarded_ = 0;
  ++revision_;
  return dropped;
}

// Bypasses emit, so the note lands on the receipt even while the printer is not ready or a page is
// being composed. It adds no dots; the note limit alone bounds it.
void Interpreter::addNote(Note::Kind kind, std::string text) {
  if (receiptNotes_ >= kMaxDiagnostics) {
    ++notesDropped_;
    return;
  }
  ++receiptNotes_;
  receipt_.elements.push_back(Note{kind, std::move(text)});
  ++revision_;
}

// ---- the byte stream ----------------------------------------------------------------------------------

void Interpreter::feed(const uint8_t* p, size_t n) {
  bytesSeen_ += n;
  framer_.feed(p, n, *this);
}

void Interpreter::text(const uint8_t* p, size_t n, uint64_t at) { decodeText(p, n, at); }

// A control byte ends an unfinished UTF-8 sequence, which is settled before the byte takes effect
// and before commandStart_ moves on.
void Interpreter::control(uint8_t b, uint64_t at) {
  endUtf8Sequence();
  commandStart_ = at;
  if (const ControlEntry* c = findControl(b))
    (this->*handlerFor(c->id))();
  else
    diagnose("control byte " + hexByte(b) + " ignored");
}

// Clears what the last command left, then runs the handler at once, before any data. A handler
// that wants data sets plan_ and finish_; if it sets neither, data() throws the bytes away.
void Interpreter::command(const CommandEntry* entry, const uint8_t* head, size_t n, const Span& span, uint64_t at) {
  endUtf8Sequence();
  commandStart_ = at;
  // head_ has room for kMaxHead bytes, and n must not exceed that.
  std::copy_n(head, n, head_);
  headLen_ = n;
  entry_ = entry;
  plan_ = DataPlan{};
  data_.clear();
  // Stays 0 for data that is not counted in advance, such as data ended by a terminator.
  declared_ = span.kind == Span::Kind::Counted ? span.data : 0;
  finish_ = nullptr;
  if (!entry) {
    diagnose("unknown command " + name() + " (" + hexByte(head[0]) + " " + hexByte(head[1]) + "), 2 bytes skipped");
    return;
  }
  (this->*handlerFor(entry->id))();
}

void Interpreter::keepData(size_t limit) {
  plan_.use = DataUse::Keep;
  plan_.keepLimit = limit;
}

// The caller must also set plan_.rowLimit: it is 0 in a fresh plan, and then no row is kept.
void Interpreter::keepRows(DataUse use, size_t rowBytes, size_t rowKeep) {
  plan_.use = use;
  // takeRows divides by this, so it may not be 0.
  plan_.rowBytes = std::max<size_t>(rowBytes, 1);
  plan_.rowKeep = rowKeep;
}

// Takes data in pieces of any size; the position comes from plan_ and data_, so where the pieces
// split makes no difference.
void Interpreter::data(const uint8_t* p, size_t n) {
  auto takeRows = [&](const uint8_t* q, size_t k) {
    // Only the part of each row that lands on the paper is kept; the rest is counted off.
    while (k > 0) {
      if (plan_.seen >= plan_.rowLimit) {
        plan_.seen += k;
        return;
      }
      // With rows of 80 bytes of which 72 are kept, and 150 bytes seen, col is 70: the next 10
      // bytes finish the row, the first 2 of them are kept and 8 are skipped.
      const size_t col = static_cast<size_t>(plan_.seen % plan_.rowBytes);
      const size_t inRow = static_cast<size_t>(
          std::min<uint64_t>({static_cast<uint64_t>(k), plan_.rowBytes - col, plan_.rowLimit - plan_.seen}));
      if (col < plan_.rowKeep) rows_.append(reinterpret_cast<const char*>(q), std::min(inRow, plan_.rowKeep - col));
      plan_.seen += inRow;
      q += inRow;
      k -= inRow;
    }
  };
  switch (plan_.use) {
    case DataUse::None:
      return;
    case DataUse::Keep: {
      // The comparison keeps the unsigned subtraction from wrapping round.
      const size_t room = plan_.keepLimit > data_.size() ? plan_.keepLimit - data_.size() : 0;
      data_.append(reinterpret_cast<const char*>(p), std::min(n, room));
      return;
    }
    case DataUse::Raster:
    case DataUse::ColumnImage:
      takeRows(p, n);
      return;
    case DataUse::Graphics:
      // One piece may hold the end of the parameters and the first rows, so p and n move on here
      // and takeRows gets what is left.
      while (n > 0 && !graphicsRows_) {
        // The parameters first: m fn, then as many as the function has.
        const size_t need = data_.size() < 2 ? 2 : paramNeed_;
        if (data_.size() >= need) {
          // Parameters beyond what is kept (a long function of no interest) are counted off.
          return;
        }
        const size_t k = std::min(n, need - data_.size());
        data_.append(reinterpret_cast<const char*>(p), k);
        p += k;
        n -= k;
        // The function is known once two bytes are in. An image function then needs exactly its
        // own parameters, as the next byte is a dot row; another takes the declared length up to
        // 64 bytes.
        if (data_.size() == 2) {
          const GraphicsFunction* g = graphicsFunction(static_cast<uint8_t>(data_[1]));
          paramNeed_ =
              g && g->sizeAt ? g->params : static_cast<size_t>(std::min<uint64_t>(declared_, kMaxGraphicsParams));
        }
        // graphicsHeader turns graphicsRows_ on when the image will be kept. For one too large it
        // stays off, and the next pass leaves at the size test above, so the rows are dropped.
        if (data_.size() >= 2 && data_.size() == paramNeed_) graphicsHeader();
      }
      if (graphicsRows_) takeRows(p, n);
      return;
  }
}

// Runs the stored finish handler only when the data is complete. The buffers are cleared after it,
// since it reads data_, rows_ and plan_.
void Interpreter::dataEnd(Framer::DataEnd how) {
  const auto finish = finish_;
  finish_ = nullptr;
  if (how == Framer::DataEnd::Broken) {
    diagnose(name() + ": data not terminated by NUL within " + std::to_string(data_.size()) +
             " bytes; command dropped");
  } else if (how == Framer::DataEnd::Complete && finish) {
    (this->*finish)();
  }
  plan_ = DataPlan{};
  data_.clear();
  rows_.clear();
  // An image may have taken up to 1 MiB, which clear() alone would keep allocated.
  rows_.shrink_to_fit();
  graphicsRows_ = false;
}

// ---- handlers: what is read and skipped ---------------------------------------------------------------

void Interpreter::notModelled() { diagnose(name() + ": not modelled; ignored"); }

void Interpreter::rotation() {
  // Only the lowest bit counts, so 0 and 48 pass silently while 1 and 49 are reported.
  if (head_[2] & 1) bad("90-degree rotation is not modelled");
}

// Serves as a handler and as the way out for image commands that refuse their parameters. Both
// come here with no data use planned, so the image bytes that follow are discarded.
void Interpreter::imageNotDrawn() {
  diagnose(name() + ": bit image of " + std::to_string(declared_) + " bytes not drawn");
}

void Interpreter::notSupported() {
  diagnose(name() + " " + static_cast<char>(head_[2]) + " not supported; " + std::to_string(declared_) +
           " bytes skipped");
}

// ---- end of a job ----------------------------------------------------------------------------------

void Interpreter::endOfJob() {
  endUtf8Sequence();
  commandStart_ = framer_.offset();
  // Saved before the framer restarts its count; jobOffset() answers from it while ending_ is set.
  jobLength_ = framer_.offset();
  ending_ = true;
  const bool inside = framer_.inCommand();
  const uint8_t* h = framer_.head();
  const size_t hl = framer_.headLength();
  if (inside) {
    // Report first (the name comes from the head), then let the framer end any data.
    finish_ = nullptr;
    const std::string what = commandName(h, hl > 1 ? 2 : 1);
    framer_.endOfJob(*this);
    diagnose("job ended inside " + what + ": truncated command dropped");
  } else {
    framer_.endOfJob(*this);
  }
  if (pageMode_) {
    if (lineOpen() || page_.items > 0) diagnose("job ended in page mode: the page was not printed");
    endPageMode();
  }
  // This is also true for a waiting image band. Printing comes before the receipt is handed over,
  // so the last line is still on it.
  if (lineOpen()) {
    printLine();
    diagnose("job ended with an unterminated line; printed");
  }
  if (!receipt_.empty()) finishReceipt(false);
  // Reset only after finishReceipt, whose event may ask for jobOffset().
  ending_ = false;
  discarded_ = 0;
}

}  // namespace tavrosim
