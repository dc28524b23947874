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

int ReceiptFolder::write(const Receipt& r, std::string& error, Image* rendered) {
  std::lock_guard lock(mutex_);
  char stem[32];
  std::snprintf(stem, sizeof stem, "receipt-%04d", next_);
  const fs::path base = fs::path(dir_) / stem;
  Rendering out = renderer_.render(r);
  // Each file appears whole: written under a hidden name, then renamed. The text comes last, so a
  // reader that sees receipt-NNNN.txt finds the picture there too.
  const fs::path png = base.string() + ".png", txt = base.string() + ".txt";
  const fs::path tmpPng = fs::path(dir_) / ("." + std::string(stem) + ".png.tmp");
  const fs::path tmpTxt = fs::path(dir_) / ("." + std::string(stem) + ".txt.tmp");
  if (!writePng(tmpPng.string(), out.image, error)) return 0;
  std::string text = transcript(r);
  for (const auto& n : out.notes) text += "[render] " + n + "\n";
  if (!r.cut) text += "[end of job without cut]\n";
  {
    std::ofstream f(tmpTxt, std::ios::binary);
    f << text;
    if (!f) {
      error = "cannot write " + tmpTxt.string();
      return 0;
    }
  }
  std::error_code ec;
  fs::rename(tmpPng, png, ec);
  if (!ec) fs::rename(tmpTxt, txt, ec);
  if (ec) {
    error = ec.message();
    return 0;
  }
  if (rendered) *rendered = std::move(out.image);
  return next_++;
}

}  // namespace tavrosim
