// SPDX-License-Identifier: MIT
// Picture files, decoded with stb_image (PNG, JPEG, BMP, GIF; no SIMD, so every build decodes alike). The file's
// header is read first and a picture past TAVROPOS_IMAGE_FILE_PIXELS_MAX is refused before anything is allocated;
// then every allocation the decoder makes is held to what a picture of the size the header gives needs, so a
// file that lies about its size or inflates past it fails instead of taking the host's memory.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>

#include "TavroPos.h"
#include "connection.h"
#include "images.h"
#include "reasons.h"

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tavropos {
namespace {

// What the decoder of this thread may still allocate; set for each decode. The decoder's allocation hooks take no
// argument, hence a thread's own variable.
thread_local size_t allowance = 0;

// Each block carries its size in front, so that freeing and growing give back or take from the allowance.
struct alignas(std::max_align_t) BlockHead {
  size_t size;
};

void* boundedMalloc(size_t n) {
  if (n > allowance || n > SIZE_MAX - sizeof(BlockHead)) return nullptr;
  // Zeroed: the decoder reads some of what it never wrote (a JPEG's tables a scan takes undefined), which is then
  // the same for every file instead of what the host freed.
  auto* head = static_cast<BlockHead*>(std::calloc(1, sizeof(BlockHead) + n));
  if (head == nullptr) return nullptr;
  head->size = n;
  allowance -= n;
  return head + 1;
}

void boundedFree(void* p) {
  if (p == nullptr) return;
  BlockHead* head = static_cast<BlockHead*>(p) - 1;
  allowance += head->size;
  std::free(head);
}

void* boundedRealloc(void* p, size_t n) {
  if (p == nullptr) return boundedMalloc(n);
  BlockHead* head = static_cast<BlockHead*>(p) - 1;
  const size_t old = head->size;
  if (n > old && (n - old > allowance || n > SIZE_MAX - sizeof(BlockHead))) return nullptr;
  auto* grown = static_cast<BlockHead*>(std::realloc(head, sizeof(BlockHead) + n));
  if (grown == nullptr) return nullptr;
  allowance = allowance + old - n;
  grown->size = n;
  return grown + 1;
}

}  // namespace
}  // namespace tavropos

#define STBI_MALLOC(size) tavropos::boundedMalloc(size)
#define STBI_REALLOC(p, size) tavropos::boundedRealloc(p, size)
#define STBI_FREE(p) tavropos::boundedFree(p)
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_ONLY_GIF
#define STBI_NO_SIMD
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

namespace tavropos {
namespace {

// What a decode of a picture of that size may take: the decoder holds the compressed data, the inflated rows and
// the picture (twice over while it converts 16-bit samples or a GIF's frame), and a little of its own.
constexpr size_t kDecoderOwn = size_t{1} << 20;
size_t decodeAllowance(size_t width, size_t height, size_t components, bool sixteenBit) {
  return 6 * width * height * components * (sixteenBit ? 2 : 1) + kDecoderOwn;
}

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
struct PictureFree {
  void operator()(stbi_uc* p) const { stbi_image_free(p); }
};

// A regular file only, `notAFile` for anything else: a FIFO without a writer or a terminal would hold the call
// without a bound, a device may never end. nullptr with errno when it does not open.
FILE* openForReading(const char* path, bool& notAFile) {
#if defined(_WIN32)
  // The path is UTF-8; Windows opens by its wide form.
  wchar_t wide[4096];
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide, static_cast<int>(std::size(wide))) == 0) {
    errno = ENOENT;
    return nullptr;
  }
  FILE* file = _wfopen(wide, L"rb");
  if (file != nullptr && GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)))) != FILE_TYPE_DISK) {
    std::fclose(file);
    notAFile = true;
    return nullptr;
  }
  return file;
#else
  // Looked at before it is opened (opening a device may act on it), and again once open, as the path may change.
  struct stat info {};
  if (::stat(path, &info) != 0) return nullptr;
  if (!S_ISREG(info.st_mode)) {
    notAFile = true;
    return nullptr;
  }
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    notAFile = true;
    return nullptr;
  }
  FILE* file = ::fdopen(fd, "rb");
  if (file == nullptr) ::close(fd);
  return file;
#endif
}

constexpr PixelFormat kFormatOf[] = {PixelFormat::kGrey, PixelFormat::kGreyAlpha, PixelFormat::kRgb,
                                     PixelFormat::kRgba};  // by the file's components, 1..4

// The size a file's header gives, trying each kind in turn; `tooLarge` when one of them gave a size past the
// decoder's own bound (bytes past 30 bits), which stbi_info would report only as an unknown kind.
// `png` when it is a PNG.
bool readHeader(FILE* file, int& width, int& height, int& components, bool& tooLarge, bool& png) {
  const long start = std::ftell(file);
  stbi__context context;
  stbi__start_file(&context, file);
  using Info = int (*)(stbi__context*, int*, int*, int*);
  bool found = false;
  for (const Info info : {&stbi__png_info, &stbi__jpeg_info, &stbi__gif_info, &stbi__bmp_info}) {
    found = info(&context, &width, &height, &components) != 0;
    png = info == &stbi__png_info;
    if (found) break;
    const char* words = stbi_failure_reason();
    tooLarge = tooLarge || (words != nullptr && std::strcmp(words, "too large") == 0);
  }
  std::fseek(file, start, SEEK_SET);
  return found;
}

// The bytes of a Huffman table segment the decoder may read: its length, then tables while the length lasts, the
// last one's 17 bytes and 256 codes at most past it.
constexpr size_t kSegmentReach = 2 + 65535 + 17 + 256;
// The file is looked through in steps, each with the reach of its last segment behind it.
constexpr size_t kScanStep = size_t{1} << 16;
constexpr size_t kScanWindow = kScanStep + 1 + kSegmentReach;

// One FF C4 segment, `p` at its length, `end` where the bytes read end (the decoder reads 0 past the end of the
// file); false when a table holds more than 256 codes.
bool tablesFit(const uint8_t* p, const uint8_t* end) {
  const auto at = [&](size_t i) -> unsigned { return i < static_cast<size_t>(end - p) ? p[i] : 0u; };
  size_t i = 2;
  for (long left = static_cast<long>(at(0) << 8 | at(1)) - 2; left > 0;) {
    const unsigned q = at(i);
    if (q >> 4 > 1 || (q & 15) > 3) return true;  // the decoder stops at this table
    unsigned codes = 0;
    for (size_t k = 1; k <= 16; ++k) codes += at(i + k);
    if (codes > 256) return false;
    i += 17 + codes;
    left -= static_cast<long>(17 + codes);
  }
  return true;
}

// The JPEG decoder writes a Huffman table's code lengths, up to 16 x 255 of them, into room for 256 before it checks
// them; such a table is refused before the decoder sees the file. Every table it may read, in its header or
// between scans, begins at bytes FF C4, wherever they lie, and only a file that begins with FF is read as a JPEG.
// One pass through the file with `window` (kScanWindow bytes); the file is read on from where it was.
bool huffmanTablesFit(FILE* file, uint8_t* window) {
  const long start = std::ftell(file);
  size_t have = 0;
  bool fits = true, end = false, first = true, afterFF = false;
  while (fits) {
    while (!end && have < kScanWindow) {
      const size_t got = std::fread(window + have, 1, kScanWindow - have, file);
      end = got == 0;
      have += got;
    }
    if (first && (have == 0 || window[0] != 0xFF)) break;
    first = false;
    const size_t step = end ? have : kScanStep;
    for (size_t i = 0; i < step && fits; ++i)
      if (window[i] == 0xC4 && (i > 0 ? window[i - 1] == 0xFF : afterFF))
        fits = tablesFit(window + i + 1, window + have);
    if (end || step == 0) break;
    afterFF = window[step - 1] == 0xFF;
    std::memmove(window, window + step, have - step);
    have -= step;
  }
  std::fseek(file, start, SEEK_SET);
  return fits;
}

}  // namespace

int32_t printPictureFile(Connection& printer, const char* path, int32_t options) {
  bool notAFile = false;
  const std::unique_ptr<FILE, FileCloser> file(openForReading(path, notAFile));
  if (notAFile) {
    reasons::recordNamed(Why::kNotAnImage, "not a regular file");
    return kNotDone;
  }
  if (!file) {
    reasons::recordError(Why::kImageOpenFailed, errno);
    return kNotDone;
  }
  const std::unique_ptr<uint8_t, decltype(&std::free)> window(static_cast<uint8_t*>(std::malloc(kScanWindow)),
                                                              &std::free);
  if (!window) {
    reasons::recordNamed(Why::kImageDamaged, "outofmem");
    return kNotDone;
  }
  if (!huffmanTablesFit(file.get(), window.get())) {
    reasons::recordNamed(Why::kImageDamaged, "a Huffman table of more than 256 codes");
    return kNotDone;
  }
  // Reading a JPEG's or a GIF's header takes the decoder's own state, the same for any picture.
  allowance = kDecoderOwn;
  int width = 0, height = 0, components = 0;
  bool tooLarge = false, png = false;
  if (!readHeader(file.get(), width, height, components, tooLarge, png) || components < 1 || components > 4) {
    // The decoder's own bound is the same refusal as ours.
    if (tooLarge)
      reasons::record(Why::kImageFileTooLarge, 0, 0, TAVROPOS_IMAGE_FILE_PIXELS_MAX);
    else
      reasons::recordNamed(Why::kNotAnImage, "unknown image type");
    return kNotDone;
  }
  const auto pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  if (width <= 0 || height <= 0 || pixels > TAVROPOS_IMAGE_FILE_PIXELS_MAX) {
    reasons::record(Why::kImageFileTooLarge, width, height, TAVROPOS_IMAGE_FILE_PIXELS_MAX);
    return kNotDone;
  }
  // A PNG's header leaves out the alpha a tRNS colour key gives grey or RGB; asked for, the key is paper.
  if (png && (components == 1 || components == 3)) ++components;
  const bool sixteenBit = stbi_is_16_bit_from_file(file.get()) != 0;
  allowance = decodeAllowance(static_cast<size_t>(width), static_cast<size_t>(height), static_cast<size_t>(components),
                              sixteenBit);
  int gotWidth = 0, gotHeight = 0, gotComponents = 0;
  const std::unique_ptr<stbi_uc, PictureFree> picture(
      stbi_load_from_file(file.get(), &gotWidth, &gotHeight, &gotComponents, components));
  if (!picture || gotWidth != width || gotHeight != height) {
    const char* words = stbi_failure_reason();
    reasons::recordNamed(Why::kImageDamaged, picture ? "its size differs from its header's" : words ? words : "");
    return kNotDone;
  }
  const Picture decoded{picture.get(), static_cast<size_t>(width), static_cast<size_t>(height),
                        static_cast<size_t>(width) * static_cast<size_t>(components), kFormatOf[components - 1]};
  return printPicture(printer, decoded, options);
}

}  // namespace tavropos
