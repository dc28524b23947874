// Where finished receipts go: receipt-NNNN.png and receipt-NNNN.txt, numbered after any already there.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

#include "core/Paper.h"
#include "render/Image.h"
#include "render/Renderer.h"

namespace tavrosim {

class ReceiptFolder {
 public:
  ReceiptFolder(std::string dir, const Logos& logos);
  bool prepare(std::string& error);
  // Renders and writes `r`; returns the number given, or 0 on failure (with the reason in `error`).
  int write(const Receipt& r, std::string& error, Image* rendered = nullptr);
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
  Renderer renderer_;
  std::mutex mutex_;
  int next_ = 1;
};

}  // namespace tavrosim
