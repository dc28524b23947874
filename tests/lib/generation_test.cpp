// SPDX-License-Identifier: MIT
// A slot's generation runs out: the slot is retired instead of wrapping, so a closed handle's value never names an
// open printer again. Built from the library's own sources, so the test can set a slot's generation near its end
// rather than reopen the slot some 10^12 times. Capture files only, no network.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "TavroPos.h"
#include "capture_files.h"
#include "printers.h"

namespace {

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(Generations, AnExhaustedSlotIsRetiredNotWrapped) {
  const CaptureFiles files(2, "tavropos-generation");
  const uint64_t limit = tavropos::generationLimitForTest();
  EXPECT_GE(limit, sizeof(void*) >= 8 ? uint64_t{1} << 40 : uint64_t{1} << 23);

  // The first open takes slot 0 with generation 1; the slot then gives out its last generation.
  TavroPos_Printer* first = TavroPos_Open(files.targets[0].c_str(), 0);
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(TavroPos_Close(first), 1);
  tavropos::setSlotGenerationForTest(0, limit - 2);
  TavroPos_Printer* last = TavroPos_Open(files.targets[0].c_str(), 0);
  ASSERT_NE(last, nullptr);
  ASSERT_EQ(TavroPos_Close(last), 1);

  // The next open would wrap slot 0 back to generation 1, the first handle's value: it takes another slot.
  TavroPos_Printer* next = TavroPos_Open(files.targets[1].c_str(), 0);
  ASSERT_NE(next, nullptr);
  EXPECT_NE(next, first);
  EXPECT_NE(next, last);
  for (TavroPos_Printer* old : {first, last}) {
    EXPECT_EQ(TavroPos_LinkKind(old), TAVROPOS_LINK_NONE);
    EXPECT_EQ(TavroPos_ImprimeTexto(old, "wrong printer", 0, 0, 0, 0), 0);
    EXPECT_EQ(TavroPos_LastError(nullptr, 0), TAVROPOS_E_UNKNOWN_PRINTER);
  }
  EXPECT_EQ(TavroPos_LinkKind(next), TAVROPOS_LINK_FILE);
  EXPECT_EQ(TavroPos_Close(next), 1);
  EXPECT_EQ(contents(files.paths[1]), "") << "an old handle wrote into the other printer";
}

// On 64-bit builds a handle's generation goes past what 31 bits of a value hold, and such a handle works and
// is refused once closed like any other (on 32-bit builds that slot is retired, and another one is taken).
TEST(Generations, GenerationsPastThirtyOneBitsOfValue) {
  const CaptureFiles files(1, "tavropos-generation");
  tavropos::setSlotGenerationForTest(1, uint64_t{1} << 30);  // slot 0 is retired by the test above or free
  tavropos::setSlotGenerationForTest(0, tavropos::generationLimitForTest() - 1);  // exhausted
  TavroPos_Printer* p = TavroPos_Open(files.targets[0].c_str(), 0);
  ASSERT_NE(p, nullptr);
  if (sizeof(void*) >= 8) {
    EXPECT_GT(reinterpret_cast<uintptr_t>(p), uintptr_t{1} << 31);
  }
  EXPECT_EQ(TavroPos_LinkKind(p), TAVROPOS_LINK_FILE);
  EXPECT_EQ(TavroPos_Close(p), 1);
  EXPECT_EQ(TavroPos_LinkKind(p), TAVROPOS_LINK_NONE);
}

}  // namespace
