// SPDX-License-Identifier: MIT
#include "ReceiptFolder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/Interpreter.h"

namespace tavrosim {

namespace fs = std::filesystem;

ReceiptFolder::ReceiptFolder(std::string dir) : dir_(std::move(dir)) {}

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
    if (std::sscanf(name.c_str(), "receipt-%d.", &n) == 1 && n >= next_) next_ = n + 1;
  }
  return true;
}

PreparedReceipt ReceiptFolder::make(Renderer& renderer, Receipt&& r, bool keepImage, bool strict) {
  PreparedReceipt p;
  Rendering out = renderer.render(r);
  p.text = transcript(r);
  for (const auto& n : out.notes) p.text += "[render] " + n + "\n";
  if (!r.cut) p.text += "[end of job without cut]\n";
  size_t diagnostics = out.notes.size();
  for (const auto& e : r.elements)
    if (const auto* n = std::get_if<Note>(&e); n && n->kind == Note::Kind::Diagnostic) ++diagnostics;
  p.diagnosed = diagnostics > 0;
  if (strict && p.diagnosed)
    p.text += "[strict] " + std::to_string(diagnostics) + (diagnostics == 1 ? " diagnostic" : " diagnostics") + "\n";
  r = Receipt{};  // the paper model goes before the picture is encoded
  encodePng(out.image, p.png, p.error);
  if (keepImage) p.image = std::move(out.image);
  return p;
}

WrittenReceipt ReceiptFolder::store(PreparedReceipt&& p, const std::string& rawFile) {
  std::lock_guard lock(mutex_);
  WrittenReceipt done;
  done.error = std::move(p.error);
  done.diagnosed = p.diagnosed;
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
  fs::rename(tmpPng, png, ec);
  if (!ec && !rawFile.empty()) fs::rename(rawFile, bin, ec);
  if (!ec) fs::rename(tmpTxt, txt, ec);
  if (ec) {
    done.error = ec.message();
    return done;
  }
  done.image = std::move(p.image);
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
    } else if (const auto* pg = std::get_if<Page>(&e)) {
      dots += static_cast<size_t>(pg->height());
    } else if (std::holds_alternative<Symbol>(e) || std::holds_alternative<Logo>(e)) {
      dots += 600;  // the tallest a symbol or logo on this paper gets, roughly
    }
  }
  return ink + dots * static_cast<size_t>(r.paperWidth + 2 * Renderer::kSideMargin);
}

ReceiptWriter::ReceiptWriter(ReceiptFolder& folder, const Logos& logos, bool keepImages, bool strict, Done done,
                             int threads, size_t limit)
    : folder_(folder), keepImages_(keepImages), strict_(strict), done_(std::move(done)), limit_(limit) {
  for (int i = 0; i < std::max(threads, 1); ++i) renderers_.push_back(std::make_unique<Renderer>(logos));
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

void ReceiptWriter::add(Receipt&& r, std::string endpoint, std::string rawFile) {
  const size_t weight = receiptWeight(r);
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return held_ == 0 || held_ + weight <= limit_; });
  held_ += weight;
  jobs_.push_back(Job{std::move(r), std::move(endpoint), std::move(rawFile), weight, added_++});
  changed_.notify_all();
}

void ReceiptWriter::settle() {
  std::unique_lock lock(mutex_);
  const uint64_t target = added_;
  changed_.wait(lock, [&] { return written_ >= target; });
}

void ReceiptWriter::finish() {
  {
    std::lock_guard lock(mutex_);
    finishing_ = true;
  }
  changed_.notify_all();
  for (auto& t : threads_)
    if (t.joinable()) t.join();
}

void ReceiptWriter::run(Renderer& renderer) {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return !jobs_.empty() || finishing_; });
    if (jobs_.empty()) return;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    PreparedReceipt prepared = ReceiptFolder::make(renderer, std::move(job.receipt), keepImages_, strict_);
    lock.lock();
    // Numbered and stored in the order the receipts came.
    changed_.wait(lock, [&] { return written_ == job.sequence; });
    lock.unlock();
    WrittenReceipt w = folder_.store(std::move(prepared), job.rawFile);
    if (w.number == 0 && !job.rawFile.empty()) std::remove(job.rawFile.c_str());
    if (done_) done_(job.endpoint, std::move(w));
    lock.lock();
    held_ -= job.weight;
    ++written_;
    changed_.notify_all();
  }
}

}  // namespace tavrosim
