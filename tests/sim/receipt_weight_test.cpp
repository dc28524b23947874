// SPDX-License-Identifier: MIT
// The memory budget's weight of a receipt that is being printed, counted as it grows, against the whole
// count of the same receipt: equal at every step, bands that join the last picture and a new receipt included.
#include <gtest/gtest.h>

#include "app/ReceiptWeight.h"
#include "core/Interpreter.h"
#include "support/Bytes.h"

using namespace tavrosim;
using tavrotest::B;

TEST(ReceiptWeight, CountedAsItGrowsIsTheWholeCount) {
  PrinterState state;
  std::vector<Receipt> done;
  Interpreter::Events ev;
  ev.receipt = [&](Receipt&& r) { done.push_back(std::move(r)); };
  Interpreter in(state, PrinterSettings{}, std::move(ev));
  GrowingWeight growing;
  const std::string band = B({0x1B, '3', 24, 0x1B, '*', 33, 2, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0x0A});
  const std::string pieces[] = {
      "first line\n",
      band,
      band,
      band,  // three bands that join into one picture, the last element
      "text after the picture\n",
      B({0x1D, 'v', '0', 0, 1, 0, 2, 0, 0x80, 0x01}),
      B({0x1B, 'J', 40}),
      "wrapped " + std::string(200, 'x') + "\n",
  };
  for (int round = 0; round < 2; ++round) {
    for (const std::string& piece : pieces) {
      in.feed(piece);
      EXPECT_EQ(growing.of(in.openReceipt()), receiptWeight(in.openReceipt())) << printable(piece);
    }
    in.feed(B({0x1D, 'V', 0}));  // the next round is a receipt of its own, counted afresh
    ASSERT_EQ(done.size(), static_cast<size_t>(round + 1));
    growing = GrowingWeight{};
  }
}
