// SPDX-License-Identifier: MIT
#include "RawCapture.h"

#include <algorithm>

namespace tavrosim {

RawCapture::RawCapture(std::string dir, std::string endpoint, uint64_t limit)
    : dir_(std::move(dir)), endpoint_(std::move(endpoint)), limit_(limit) {}

RawCapture::~RawCapture() {
  if (file_) std::fclose(file_);
}

void RawCapture::open() {
  if (dir_.empty()) return;
  path_ = dir_ + "/.raw-" + endpoint_ + "-" + std::to_string(++files_) + ".tmp";
  // If this fails, `file_` stays null, and `printed` and `receiptEnded` do nothing until the next
  // `beginJob` tries again.
  file_ = std::fopen(path_.c_str(), "wb");
  kept_ = 0;
}

void RawCapture::close(bool remove) {
  if (!file_) return;
  std::fclose(file_);
  file_ = nullptr;
  if (remove) std::remove(path_.c_str());
}

void RawCapture::beginJob() {
  close(true);
  done_ = 0;
  open();
}

void RawCapture::printed(const uint8_t* chunk, size_t n, uint64_t at, uint64_t upTo) {
  if (!file_ || upTo <= done_) return;
  // Skips what an earlier call for the same chunk wrote: with `at` 200, `done_` 240 and `upTo`
  // 280, bytes 40 to 79 are written.
  const uint64_t from = std::max(done_, at) - at;
  const uint64_t to = std::min<uint64_t>(upTo - at, n);
  // Moves on even when nothing is written, so bytes dropped by a clear are passed over.
  done_ = upTo;
  if (to <= from) return;
  const size_t keep = static_cast<size_t>(std::min<uint64_t>(to - from, limit_ - kept_));
  if (keep > 0) std::fwrite(chunk + from, 1, keep, file_);
  kept_ += keep;
}

std::string RawCapture::receiptEnded() {
  if (!file_) return {};
  close(false);
  // Copied first, because `open` overwrites `path_`.
  std::string done = path_;
  open();
  return done;
}

void RawCapture::endJob() { close(true); }

}  // namespace tavrosim
