/* SPDX-License-Identifier: MIT */
// The memory budget's measure of a receipt: what it takes until it is written (its paper model and the
// picture it renders to).
#pragma once

#include <cstddef>

#include "core/Paper.h"

namespace tavrosim {

// Memory a receipt takes until it is written: its paper model and the picture it renders to.
size_t receiptWeight(const Receipt& r);

// receiptWeight of a receipt that is still growing, counted as it grows: every element but the last is final
// once the next comes, so each is looked at once (the last, which a band may still join, each time).
class GrowingWeight {
 public:
  size_t of(const Receipt& open);

 private:
  size_t counted_ = 0;  // elements counted in dots_ and model_
  size_t dots_ = 0;
  size_t model_ = 0;
};

}  // namespace tavrosim
