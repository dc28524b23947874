// SPDX-License-Identifier: MIT
#include "ReceiptFolder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/ReceiptName.h"

namespace tavrosim {

namespace fs = std::filesystem;

// Stores rendered receipts as numbered sets of files and deletes this run's oldest ones once a
// count or byte limit is passed. prepare must come before the first store, because it moves next_
// past the numbers already in the directory. store holds mutex_ throughout, so the number, the
// files and the kept totals change together. A receipt limit of 0 is raised to 1.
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
    // With receipt-0007.png present, n is 7 and next_ becomes 8. Such earlier files never enter
    // kept_, so they neither count against the limits nor get removed.
    if (std::sscanf(name.c_str(), "receipt-%d.", &n) == 1 && n >= next_) next_ = n + 1;
  }
  return true;
}

WrittenReceipt ReceiptFolder::store(PreparedReceipt&& p, const std::string& rawFile) {
  std::lock_guard lock(mutex_);
  WrittenReceipt done;
  done.error = std::move(p.error);
  done.diagnostics = p.diagnostics;
  done.raw = !rawFile.empty();
  done.cut = p.cut;
  done.unfinished = p.unfinished;
  // A receipt that failed to render returns with number 0 and uses up no number.
  if (!done.error.empty()) return done;
  const std::string stem = receiptStem(next_);
  const fs::path base = fs::path(dir_) / stem;
  // Each file appears whole: written under a hidden name, then renamed. The text comes last, so a
  // reader that sees receipt-NNNN.txt finds the picture (and the bytes) there too.
  const fs::path png = base.string() + ".png", txt = base.string() + ".txt", bin = base.string() + ".bin";
  const fs::path tmpPng = fs::path(dir_) / ("." + stem + ".png.tmp");
  const fs::path tmpTxt = fs::path(dir_) / ("." + stem + ".txt.tmp");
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
  // Measured before the rename below, after which rawFile no longer names the file.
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
  // Taken only after the renames succeed, so a failed store leaves its number for the next
  // receipt.
  done.number = next_++;
  kept_.push_back({done.number, bytes});
  keptBytes_ += bytes;
  // With maxReceipts_ 2, the third store makes the size 3 and removes the first. The size test
  // keeps the newest even when it alone exceeds maxBytes_.
  while (kept_.size() > 1 && (kept_.size() > maxReceipts_ || keptBytes_ > maxBytes_)) {
    const Kept old = kept_.front();
    kept_.pop_front();
    keptBytes_ -= old.bytes;
    const std::string oldStem = receiptStem(old.number);
    // The text first, so that a reader never finds a transcript whose picture has gone.
    for (const char* ext : {".txt", ".png", ".bin"}) fs::remove(fs::path(dir_) / (oldStem + ext), ec);
    done.removed.push_back(old.number);
  }
  return done;
}

void ReceiptFolder::close() { mutex_.lock(); }

}  // namespace tavrosim
