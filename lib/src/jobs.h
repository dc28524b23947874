/* SPDX-License-Identifier: MIT */
// Job IDs on one link: the four characters a job's process ID request (GS ( H fn 48) carries, the framed replies
// that come back for jobs (process ID replies 37 22 d1 d2 d3 d4 00, automatic status blocks of four bytes), and
// what they told so far. The reply readers hand every byte here first: a byte that belongs to a frame is taken,
// so the single-byte replies (replies.h) are sorted as before and never mix with a frame's bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tavropos {

// An ID travels as four characters 20-7E: a job number modulo 95^4, most significant character first.
inline constexpr uint32_t kIdAlphabet = 95;
inline constexpr uint32_t kIdWindow = kIdAlphabet * kIdAlphabet * kIdAlphabet * kIdAlphabet;  // 81,450,625
inline constexpr uint8_t kIdFirstChar = 0x20;

constexpr void encodeJobId(uint32_t job, uint8_t (&chars)[4]) {
  uint32_t rest = job % kIdWindow;
  for (int i = 3; i >= 0; --i) {
    chars[i] = static_cast<uint8_t>(kIdFirstChar + rest % kIdAlphabet);
    rest /= kIdAlphabet;
  }
}

// The position 0 .. kIdWindow-1 four characters stand for; false when one is outside 20-7E.
constexpr bool idPosition(const uint8_t (&chars)[4], uint32_t& position) {
  position = 0;
  for (const uint8_t c : chars) {
    if (c < kIdFirstChar || c >= kIdFirstChar + kIdAlphabet) return false;
    position = position * kIdAlphabet + (c - kIdFirstChar);
  }
  return true;
}

// The job number with these four characters that is nearest at or below `reference` (the latest number issued):
// the IDs of a run differ within any 81,450,625 consecutive jobs, so this is the job, never a guess among several.
constexpr uint32_t decodeJobId(uint32_t position, uint32_t reference) {
  const uint32_t back = (reference % kIdWindow + kIdWindow - position) % kIdWindow;
  return back <= reference ? reference - back : position;
}

// The latest job number this run issued, on any handle (0 before the first): jobs.cpp.
uint32_t latestJobIssued() noexcept;

// What the automatic status block says against printing (its bits as printers send them).
enum class BlockState : uint8_t { kReady, kPaperOut, kCoverOpen, kOffline };

constexpr BlockState blockState(const uint8_t (&block)[4]) {
  if (block[0] & 0x20) return BlockState::kCoverOpen;  // first byte: cover open
  if (block[2] & 0x0C) return BlockState::kPaperOut;   // third byte: paper end sensors
  if ((block[0] & 0x08) || (block[1] & 0x40)) return BlockState::kOffline;
  return BlockState::kReady;
}

// The jobs of one link and the framed replies it received. Reset whenever the link is opened again.
struct JobLink {
  // Jobs ended on this link: numbers firstJob .. lastJob (none while lastJob is 0).
  uint32_t firstJob = 0;
  uint32_t lastJob = 0;
  bool statusOn = false;       // automatic status back was asked for on this link
  bool idsAsked = false;       // a process ID request went out on this link
  bool processedOnly = false;  // the family has no job IDs: jobs are proven processed by an in-order reply
  // The first process ID reply of a connection: the printer's last ID printed before it, or this link's own.
  enum class Before : uint8_t { kNotYet, kNone, kKnown } before = Before::kNotYet;
  uint32_t printedBefore = 0;  // kKnown: that job's number
  uint32_t printed = 0;        // the latest job of this link the printer reported printed (or processed)
  // The latest automatic status block.
  bool hasBlock = false;
  uint8_t block[4] = {};
  uint32_t blocks = 0;    // how many came, so a wait knows whether the latest is newer than its start
  bool badFrame = false;  // a frame broke its pattern; the reply stream cannot be trusted

  // Takes `byte` when it belongs to a framed reply; false for a byte of no frame.
  bool take(uint8_t byte) {
    if (have_ == 0) {
      if (idsAsked && byte == kIdHeader[0]) {
        need_ = 7;
      } else if (statusOn && (byte & 0x93) == 0x10) {
        need_ = 4;
      } else {
        return false;
      }
    } else if (!fits(byte)) {
      badFrame = true;
      have_ = 0;
      return true;
    }
    frame_[have_++] = byte;
    if (have_ == need_) finish();
    return true;
  }

 private:
  static constexpr uint8_t kIdHeader[2] = {0x37, 0x22};

  bool fits(uint8_t byte) const {
    if (need_ == 4) return (byte & 0x90) == 0;  // the block's other bytes: 0**0****
    if (have_ == 1) return byte == kIdHeader[1];
    if (have_ < 6) return byte >= kIdFirstChar && byte < kIdFirstChar + kIdAlphabet;
    return byte == 0x00;
  }

  void finish() {
    have_ = 0;
    if (need_ == 4) {
      for (int i = 0; i < 4; ++i) block[i] = frame_[i];
      hasBlock = true;
      ++blocks;
      return;
    }
    const uint8_t chars[4] = {frame_[2], frame_[3], frame_[4], frame_[5]};
    uint32_t position = 0;
    (void)idPosition(chars, position);  // fits() checked every character
    const uint32_t job = decodeJobId(position, latestJobIssued());
    const bool own = lastJob != 0 && job >= firstJob && job <= lastJob;
    // The first reply of a connection names a job from before it (every one of those has a lower number) when
    // the printer kept one; a job of the connection's own when it had none.
    if (before == Before::kNotYet) {
      before = own ? Before::kNone : Before::kKnown;
      if (!own) printedBefore = job;
    }
    if (own && job > printed) printed = job;
  }

  uint8_t frame_[7] = {};
  uint8_t have_ = 0;
  uint8_t need_ = 0;
};

}  // namespace tavropos
