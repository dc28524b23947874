// SPDX-License-Identifier: MIT
#include "Store.h"

namespace tavrosim {

// Keeps images by key code within a fixed capacity, with used_ always the summed cost of what
// images_ holds. Each method locks mutex_ for its whole body, and find() and keys() return copies,
// so callers hold nothing that a later erase() could invalidate.
bool NvGraphics::define(uint16_t key, Raster image) {
  std::lock_guard lock(mutex_);
  auto it = images_.find(key);
  const size_t freed = it == images_.end() ? 0 : cost(it->second);
  // The image being replaced counts as freed; on refusal it stays stored. A 576 x 100 image costs
  // 72 * 100 = 7200 bytes.
  if (used_ - freed + cost(image) > kCapacity) return false;
  used_ = used_ - freed + cost(image);
  images_[key] = std::move(image);
  return true;
}

std::optional<Raster> NvGraphics::find(uint16_t key) const {
  std::lock_guard lock(mutex_);
  auto it = images_.find(key);
  if (it == images_.end()) return std::nullopt;
  return it->second;
}

bool NvGraphics::erase(uint16_t key) {
  std::lock_guard lock(mutex_);
  auto it = images_.find(key);
  if (it == images_.end()) return false;
  used_ -= cost(it->second);
  images_.erase(it);
  return true;
}

void NvGraphics::clear() {
  std::lock_guard lock(mutex_);
  images_.clear();
  used_ = 0;
}

std::vector<uint16_t> NvGraphics::keys() const {
  std::lock_guard lock(mutex_);
  std::vector<uint16_t> out;
  for (const auto& [k, v] : images_) out.push_back(k);
  return out;
}

size_t NvGraphics::remaining() const {
  std::lock_guard lock(mutex_);
  return kCapacity - used_;
}

}  // namespace tavrosim
