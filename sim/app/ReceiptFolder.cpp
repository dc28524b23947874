// SPDX-License-Identifier: MIT
#include "ReceiptFolder.h"

#include <cstdio>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <filesystem>
#include <fstream>

#include "core/Interpreter.h"

namespace tavrosim {

namespace fs = std::filesystem;

// Turns finished receipts into numbered files while bounding the memory and disk they take. Print
// threads call hold() as a receipt grows and add() when it ends, and both wait while the memory
// budget is spent. Writer threads take jobs in queue order, render and encode them side by side,
// then wait for their sequence number before storing. One mutex and one condition variable cover
// the queue, weights and counters; the folder has its own mutex, and rendering and storing run
// without the writer's lock. prepare() has to run before the first store, so that numbering starts
// past existing files.
constexpr size_t kTrimWeight = 16u << 20;
constexpr std::chrono::milliseconds kPassIdle{200};

ReceiptFolder::ReceiptFolder(std::string dir, uint64_t maxReceipts, uint64_t maxBytes)
    : dir_(std::move(dir)), maxReceipts_(std::max<uint64_t>(maxReceipts, 1)), maxBytes_(maxBytes) {}

bool ReceiptFolder::prepare(std::string& error) {
  std::error_code ec;
  fs::create_directories(dir_, ec);
  if (ec) {
    error = "cannot create " + dir_ + ": " + ec.message();
    return false;
  }
  for (const auto& e : fs::directory_iterator(dir_, ec)) {
    const std::string name = e.path().filename().string();
    int n = 0;
    // With receipt-0007.txt and receipt-0012.png present, next_ becomes 13; gaps are not filled.
    // Files found here do not enter kept_, so the disk budget never removes them.
    if (std::sscanf(name.c_str(), "receipt-%d.", &n) == 1 && n >= next_) next_ = n + 1;
  }
  return true;
}

// Touches no member, so writers can run it in parallel as long as each has its own renderer.
PreparedReceipt ReceiptFolder::make(Renderer& renderer, Receipt&& r, bool keepImage, bool strict) {
  PreparedReceipt p;
  Rendering out = renderer.render(r);
  p.text = transcript(r);
  for (const auto& n : out.notes) p.text += "[render] " + n + "\n";
  if (!r.cut) p.text += "[end of job without cut]\n";
  // Two render notes and one diagnostic element make 3; notes of other kinds do not count.
  size_t diagnostics = out.notes.size();
  for (const auto& e : r.elements)
    if (const auto* n = std::get_if<Note>(&e); n && n->kind == Note::Kind::Diagnostic) ++diagnostics;
  p.diagnostics = static_cast<int>(diagnostics);
  if (strict && diagnostics > 0)
    p.text += "[strict] " + std::to_string(diagnostics) + (diagnostics == 1 ? " diagnostic" : " diagnostics") + "\n";
  r = Receipt{};  // the paper model goes before the picture is encoded
  encodePng(out.image, p.png, p.error);
  if (keepImage) p.image = std::move(out.image);
  return p;
}

// On failure the number stays 0 and next_ does not move, so the next receipt takes the number this
// one would have had.
WrittenReceipt ReceiptFolder::store(PreparedReceipt&& p, const std::string& rawFile) {
  std::lock_guard lock(mutex_);
  WrittenReceipt done;
  done.error = std::move(p.error);
  done.diagnostics = p.diagnostics;
  done.raw = !rawFile.empty();
  if (!done.error.empty()) return done;
  char stem[32];
  std::snprintf(stem, sizeof stem, "receipt-%04d", next_);
  const fs::path base = fs::path(dir_) / stem;
  // Each file appears whole: written under a hidden name, then renamed. The text comes last, so a
  // reader that sees receipt-NNNN.txt finds the picture (and the bytes) there too.
  const fs::path png = base.string() + ".png", txt = base.string() + ".txt", bin = base.string() + ".bin";
  const fs::path tmpPng = fs::path(dir_) / ("." + std::string(stem) + ".png.tmp");
  const fs::path tmpTxt = fs::path(dir_) / ("." + std::string(stem) + ".txt.tmp");
  for (const auto& [path, bytes] : {std::pair{&tmpPng, &p.png}, std::pair{&tmpTxt, &p.text}}) {
    std::ofstream f(*path, std::ios::binary);
    f.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
    if (!f) {
      done.error = "cannot write " + path->string();
      return done;
    }
  }
  std::error_code ec;
  uint64_t bytes = p.png.size() + p.text.size();
  // Measured now because the rename below moves the file away. A rename does not copy between file
  // systems, so rawFile has to be on the folder's own.
  if (!rawFile.empty()) bytes += fs::file_size(rawFile, ec);
  ec.clear();
  fs::rename(tmpPng, png, ec);
  if (!ec && !rawFile.empty()) fs::rename(rawFile, bin, ec);
  if (!ec) fs::rename(tmpTxt, txt, ec);
  if (ec) {
    done.error = ec.message();
    return done;
  }
  done.image = std::move(p.image);
  done.number = next_++;
  kept_.push_back({done.number, bytes});
  keptBytes_ += bytes;
  // With a limit of 100 bytes and 40 and 50 kept, a new 30 makes 120: the 40 goes and 80 remain.
  while (kept_.size() > 1 && (kept_.size() > maxReceipts_ || keptBytes_ > maxBytes_)) {
    const Kept old = kept_.front();
    kept_.pop_front();
    keptBytes_ -= old.bytes;
    std::snprintf(stem, sizeof stem, "receipt-%04d", old.number);
    // The text first, so that a reader never finds a transcript whose picture has gone.
    for (const char* ext : {".txt", ".png", ".bin"}) fs::remove(fs::path(dir_) / (stem + std::string(ext)), ec);
    done.removed.push_back(old.number);
  }
  return done;
}

// The mutex stays locked, so this has to be the last use of the folder.
void ReceiptFolder::close() { mutex_.lock(); }

namespace {

// One element's paper length and paper-model bytes.
void addWeight(const Element& e, size_t& dots, size_t& model) {
  // What the allocator adds to each block, roughly.
  constexpr size_t kBlock = 16;
  if (const auto* t = std::get_if<TextLine>(&e)) {
    dots += static_cast<size_t>(t->height);
    model += t->runs.capacity() * sizeof(TextRun) + kBlock;
    // Up to 3 characters are taken to fit inside the string object and add nothing; a capacity of
    // 10 adds 10 * 4 + 16 = 56 bytes.
    for (const auto& run : t->runs)
      model += run.chars.capacity() > 3 ? run.chars.capacity() * sizeof(char32_t) + kBlock : 0;
  } else if (const auto* f = std::get_if<Feed>(&e)) {
    dots += static_cast<size_t>(f->dots);
  } else if (const auto* ras = std::get_if<Raster>(&e)) {
    dots += static_cast<size_t>(ras->height) * ras->scaleY;
    model += ras->ink.capacity() + kBlock;
  } else if (const auto* pg = std::get_if<Page>(&e)) {
    dots += static_cast<size_t>(pg->height());
  } else if (std::holds_alternative<Symbol>(e) || std::holds_alternative<Logo>(e)) {
    dots += 600;  // the tallest a symbol or logo on this paper gets, roughly
  }
}

size_t weightOf(const Receipt& r, size_t dots, size_t model) {
  // Capacity, not size, since reserved slots take memory too. The picture counts one byte per dot:
  // 1000 rows on 576-dot paper add 576,000 bytes plus the margins.
  return r.elements.capacity() * sizeof(Element) + model +
         dots * static_cast<size_t>(r.paperWidth + 2 * Renderer::kSideMargin);
}

}  // namespace

size_t receiptWeight(const Receipt& r) {
  size_t dots = 0, model = 0;
  for (const auto& e : r.elements) addWeight(e, dots, model);
  return weightOf(r, dots, model);
}

size_t GrowingWeight::of(const Receipt& open) {
  // A new receipt with as many elements or more is not noticed here; add() and release() erase the
  // entry for that reason.
  if (counted_ > open.elements.size()) *this = GrowingWeight{};  // another receipt
  const size_t final = open.elements.empty() ? 0 : open.elements.size() - 1;
  for (; counted_ < final; ++counted_) addWeight(open.elements[counted_], dots_, model_);
  // The last element goes into copies only, as it may still change. With 5 elements and 3 counted,
  // index 3 is added for good and index 4 just for this result.
  size_t dots = dots_, model = model_;
  if (!open.elements.empty()) addWeight(open.elements.back(), dots, model);
  return weightOf(open, dots, model);
}

ReceiptWriter::ReceiptWriter(ReceiptFolder& folder, const Logos& logos, bool keepImages, bool strict, Done done,
                             int threads, size_t limit)
    : folder_(folder), keepImages_(keepImages), strict_(strict), done_(std::move(done)), limit_(limit) {
  for (int i = 0; i < std::max(threads, 1); ++i) renderers_.push_back(std::make_unique<Renderer>(logos));
  // Set before any thread starts, since each thread lowers it as it ends.
  running_ = static_cast<int>(renderers_.size());
  for (auto& r : renderers_) threads_.emplace_back([this, renderer = r.get()] { run(*renderer); });
}

ReceiptWriter::~ReceiptWriter() { finish(); }

bool ReceiptWriter::ok(std::string& error) const {
  for (const auto& r : renderers_) {
    if (!r->ok()) {
      error = r->error();
      return false;
    }
  }
  return true;
}

// The caller holds mutex_.
size_t ReceiptWriter::opened() const {
  size_t sum = 0;
  for (const auto& [endpoint, weight] : opens_) sum += weight;
  return sum;
}

void ReceiptWriter::add(Receipt&& r, std::string endpoint, std::string rawFile, uint64_t bytes) {
  // Weighed before locking, so a long receipt does not hold up the other threads.
  const size_t weight = receiptWeight(r);
  std::unique_lock lock(mutex_);
  // Zeroed before the wait, or the receipt would count twice, as open and as queued.
  opens_[endpoint] = 0;  // this was the open receipt
  growing_.erase(endpoint);
  if (pass_ == endpoint) pass_.clear();
  // With a limit of 64, 50 held and 10 open, a weight of 8 waits; once nothing is held it goes in
  // whatever its size.
  if (!waitUntilStop(lock, [&] { return held_ == 0 || held_ + opened() + weight <= limit_; })) {
    ++dropped_;
    lock.unlock();
    if (!rawFile.empty()) std::remove(rawFile.c_str());
    return;
  }
  held_ += weight;
  // The sequence is taken under the same lock as the push, so queue order and sequence agree,
  // which run() relies on. A receipt dropped above uses none, leaving no gap.
  jobs_.push_back(Job{std::move(r), std::move(endpoint), std::move(rawFile), weight, added_++, bytes});
  changed_.notify_all();
}

void ReceiptWriter::hold(const std::string& endpoint, const Receipt& open) {
  using Clock = std::chrono::steady_clock;
  std::unique_lock lock(mutex_);
  opens_[endpoint] = growing_[endpoint].of(open);
  if (pass_ == endpoint) pass_.clear();
  changed_.notify_all();
  for (;;) {
    if (held_ + opened() <= limit_) return;
    // Past the budget one endpoint at a time goes on while the writer is empty, until its receipt
    // ends; one that has printed nothing for a while (its client paused) gives way.
    if (held_ == 0 && (pass_.empty() || pass_ == endpoint || Clock::now() - passAt_ > kPassIdle)) {
      pass_ = endpoint;
      passAt_ = Clock::now();
      return;
    }
    if (Clock::now() > stopBy_) return;
    // Nothing signals that the pass has gone idle, so the wait wakes by itself to check.
    changed_.wait_for(lock, std::chrono::milliseconds(50));
  }
}

void ReceiptWriter::release(const std::string& endpoint) {
  {
    std::lock_guard lock(mutex_);
    opens_[endpoint] = 0;
    growing_.erase(endpoint);
    if (pass_ == endpoint) pass_.clear();
  }
  changed_.notify_all();
}

void ReceiptWriter::stopBy(std::chrono::steady_clock::time_point deadline) {
  {
    std::lock_guard lock(mutex_);
    stopBy_ = deadline;
  }
  // Wakes threads that began waiting without a deadline, so that they take up this one.
  changed_.notify_all();
}

uint64_t ReceiptWriter::dropped() const {
  std::lock_guard lock(mutex_);
  return dropped_;
}

void ReceiptWriter::settle() {
  std::unique_lock lock(mutex_);
  // A snapshot, so receipts added later do not prolong the wait. Dropped and failed jobs count as
  // written too.
  const uint64_t target = added_;
  changed_.wait(lock, [&] { return written_ >= target; });
}

bool ReceiptWriter::finish(std::chrono::steady_clock::time_point by) {
  {
    std::unique_lock lock(mutex_);
    finishing_ = true;
    changed_.notify_all();
    // Waits on the counter because join() has no timeout. After a false return the threads still
    // run, and the destructor would wait for them without limit.
    const auto done = [&] { return running_ == 0; };
    if (by == std::chrono::steady_clock::time_point::max())
      changed_.wait(lock, done);
    else if (!changed_.wait_until(lock, by, done))
      return false;
  }
  for (auto& t : threads_)
    if (t.joinable()) t.join();
  return true;
}

uint64_t ReceiptWriter::unwritten() const {
  std::lock_guard lock(mutex_);
  return added_ - written_;
}

void ReceiptWriter::run(Renderer& renderer) {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return !jobs_.empty() || finishing_; });
    // Reached only when finishing, so a writer leaves once the queue is drained.
    if (jobs_.empty()) {
      --running_;
      changed_.notify_all();
      return;
    }
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    // Decided once, as the job begins: one started before the deadline is still written.
    const bool drop = std::chrono::steady_clock::now() > stopBy_;
    lock.unlock();
    PreparedReceipt prepared;
    if (drop)
      job.receipt = Receipt{};
    else
      prepared = ReceiptFolder::make(renderer, std::move(job.receipt), keepImages_, strict_);
#if defined(__GLIBC__)
    // A large receipt's many small blocks went back to the print thread's arena, which keeps them
    // resident; hand them to the system, so that each endpoint does not keep its largest receipt's worth.
    if (job.weight >= kTrimWeight) ::malloc_trim(0);
#endif
    lock.lock();
    // Numbered and stored in the order the receipts came.
    changed_.wait(lock, [&] { return written_ == job.sequence; });
    lock.unlock();
    if (drop) {
      if (!job.rawFile.empty()) std::remove(job.rawFile.c_str());
    } else {
      WrittenReceipt w = folder_.store(std::move(prepared), job.rawFile);
      w.bytes = job.bytes;
      if (w.number == 0 && !job.rawFile.empty()) std::remove(job.rawFile.c_str());
      // Runs before written_ goes up, so settle() also covers the callback; calling settle() from
      // inside it would wait for itself.
      if (done_) done_(job.endpoint, std::move(w));
    }
    lock.lock();
    dropped_ += drop;
    // Given back only now, since the encoded picture stays in memory until it is stored.
    held_ -= job.weight;
    ++written_;
    changed_.notify_all();
  }
}

}  // namespace tavrosim
