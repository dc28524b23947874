#include "ReceiptFolder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/Interpreter.h"

namespace tavrosim {

namespace fs = std::filesystem;

ReceiptFolder::ReceiptFolder(std::string dir, const Logos& logos) : dir_(std::move(dir)), renderer_(logos) {}

bool ReceiptFolder::prepare(std::string& error) {
  if (!renderer_.ok()) {
    error = renderer_.error();
    return false;
  }
  std::error_code ec;
  fs::create_directories(dir_, ec);
  if (ec) {
    error = "cannot create " + dir_ + ": " + ec.message();
    return false;
  }
  for (const auto& e : fs::directory_iterator(dir_, ec)) {
    const std::string name = e.path().filename().string();
    int n = 0;
    if (std::sscanf(name.c_str(), "receipt-%d.", &n) == 1 && n >= next_) next_ = n + 1;
  }
  return true;
}

WrittenReceipt ReceiptFolder::write(Receipt&& r, const std::string& rawFile, bool keepImage) {
  std::lock_guard lock(mutex_);
  WrittenReceipt done;
  char stem[32];
  std::snprintf(stem, sizeof stem, "receipt-%04d", next_);
  const fs::path base = fs::path(dir_) / stem;
  Rendering out = renderer_.render(r);
  std::string text = transcript(r);
  for (const auto& n : out.notes) text += "[render] " + n + "\n";
  if (!r.cut) text += "[end of job without cut]\n";
  done.diagnosed = !out.notes.empty();
  for (const auto& e : r.elements)
    if (const auto* n = std::get_if<Note>(&e); n && n->kind == Note::Kind::Diagnostic) done.diagnosed = true;
  r = Receipt{};  // the paper model goes before the picture is encoded
  // Each file appears whole: written under a hidden name, then renamed. The text comes last, so a
  // reader that sees receipt-NNNN.txt finds the picture (and the bytes) there too.
  const fs::path png = base.string() + ".png", txt = base.string() + ".txt", bin = base.string() + ".bin";
  const fs::path tmpPng = fs::path(dir_) / ("." + std::string(stem) + ".png.tmp");
  const fs::path tmpTxt = fs::path(dir_) / ("." + std::string(stem) + ".txt.tmp");
  if (!writePng(tmpPng.string(), out.image, done.error)) return done;
  {
    std::ofstream f(tmpTxt, std::ios::binary);
    f << text;
    if (!f) {
      done.error = "cannot write " + tmpTxt.string();
      return done;
    }
  }
  std::error_code ec;
  fs::rename(tmpPng, png, ec);
  if (!ec && !rawFile.empty()) fs::rename(rawFile, bin, ec);
  if (!ec) fs::rename(tmpTxt, txt, ec);
  if (ec) {
    done.error = ec.message();
    return done;
  }
  if (keepImage) done.image = std::move(out.image);
  done.number = next_++;
  return done;
}

size_t receiptWeight(const Receipt& r) {
  size_t dots = 0, ink = 0;
  for (const auto& e : r.elements) {
    if (const auto* t = std::get_if<TextLine>(&e)) {
      dots += static_cast<size_t>(t->height);
    } else if (const auto* f = std::get_if<Feed>(&e)) {
      dots += static_cast<size_t>(f->dots);
    } else if (const auto* ras = std::get_if<Raster>(&e)) {
      dots += static_cast<size_t>(ras->height) * ras->scaleY;
      ink += ras->ink.capacity();
    } else if (std::holds_alternative<Symbol>(e) || std::holds_alternative<Logo>(e)) {
      dots += 600;  // the tallest a symbol or logo on this paper gets, roughly
    }
  }
  return ink + dots * static_cast<size_t>(r.paperWidth + 2 * Renderer::kSideMargin);
}

ReceiptWriter::ReceiptWriter(ReceiptFolder& folder, bool keepImages, Done done, size_t limit)
    : folder_(folder), keepImages_(keepImages), done_(std::move(done)), limit_(limit), thread_([this] { run(); }) {}

ReceiptWriter::~ReceiptWriter() { finish(); }

void ReceiptWriter::add(Receipt&& r, std::string endpoint, std::string rawFile) {
  const size_t weight = receiptWeight(r);
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return held_ == 0 || held_ + weight <= limit_; });
  held_ += weight;
  jobs_.push_back(Job{std::move(r), std::move(endpoint), std::move(rawFile), weight});
  changed_.notify_all();
}

void ReceiptWriter::finish() {
  {
    std::lock_guard lock(mutex_);
    finishing_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void ReceiptWriter::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return !jobs_.empty() || finishing_; });
    if (jobs_.empty()) return;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    WrittenReceipt w = folder_.write(std::move(job.receipt), job.rawFile, keepImages_);
    if (w.number == 0 && !job.rawFile.empty()) std::remove(job.rawFile.c_str());
    if (done_) done_(job.endpoint, std::move(w));
    lock.lock();
    held_ -= job.weight;
    changed_.notify_all();
  }
}

}  // namespace tavrosim
