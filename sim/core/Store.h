/* SPDX-License-Identifier: MIT */
// What the printer keeps between commands: the print buffer's stored symbol data and graphics, and
// the NV graphics memory GS ( L defines images in by key code.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Paper.h"

namespace tavrosim {

// What GS ( k and GS ( L keep in the print buffer until they print it: the data of each symbol (cn 48
// PDF417, 49 QR, 50 MaxiCode; kept for reprinting) and the picture of GS ( L function 112 (cleared when
// printed). ESC @ clears it all.
class BufferStore {
 public:
  void storeSymbol(uint8_t cn, std::string data) { symbols_[cn] = std::move(data); }
  const std::string* symbol(uint8_t cn) const {
    auto it = symbols_.find(cn);
    return it == symbols_.end() || it->second.empty() ? nullptr : &it->second;
  }
  void storeGraphics(Raster r) { graphics_ = std::move(r); }
  std::optional<Raster> takeGraphics() {
    auto r = std::move(graphics_);
    graphics_.reset();
    return r;
  }
  void clear() {
    symbols_.clear();
    graphics_.reset();
  }

 private:
  std::map<uint8_t, std::string> symbols_;
  std::optional<Raster> graphics_;
};

// Images defined by GS ( L fn 67 under a two-byte key code; they outlive jobs and are shared by every
// endpoint, as a printer's non-volatile memory is. Bounded like one.
class NvGraphics {
 public:
  static constexpr size_t kCapacity = 384 * 1024;  // bytes of dots at 1 bit per dot

  static uint16_t key(uint8_t kc1, uint8_t kc2) { return static_cast<uint16_t>(kc1 << 8 | kc2); }
  // Stores `image` under `key` (replacing one there); false when the memory cannot hold it.
  bool define(uint16_t key, Raster image);
  std::optional<Raster> find(uint16_t key) const;
  bool erase(uint16_t key);
  void clear();
  std::vector<uint16_t> keys() const;
  size_t remaining() const;

 private:
  static size_t cost(const Raster& r) { return (static_cast<size_t>(r.width) + 7) / 8 * r.height; }
  mutable std::mutex mutex_;
  std::map<uint16_t, Raster> images_;
  size_t used_ = 0;
};

}  // namespace tavrosim
