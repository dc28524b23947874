// SPDX-License-Identifier: MIT
// Status requests and the printer's identification.
#include "CommandBytes.h"
#include "Interpreter.h"
#include "Realtime.h"

namespace tavrosim {

void Interpreter::realtimeStatus() {
  const uint8_t n = head_[2];
  if (n < 1 || n > 4) return bad("no such real-time status");
  if (settings_.realtimeAnsweredByReader) return;
  const uint8_t r = state_.realTimeStatus(n);
  reply(&r, 1);
}

void Interpreter::automaticStatus() {
  // Without a reader to watch the state, the block goes out once, when enabled.
  if (settings_.realtimeAnsweredByReader || head_[2] == 0) return;
  const auto block = automaticStatusBlock(state_);
  reply(block.data(), block.size());
}

void Interpreter::transmitStatus() {
  if (oneOf(head_[2], {1, 2, 49, 50}) < 0) return bad("no such status");
  const uint8_t r = state_.transmitStatus(head_[2]);
  reply(&r, 1);
}

void Interpreter::paperSensor() {
  const uint8_t r = state_.paperSensorStatus();
  reply(&r, 1);
}

void Interpreter::printerId() {
  // Printer identification: single bytes for the classic requests, "_text\0" for the named ones.
  const uint8_t n = head_[2];
  static constexpr std::pair<uint8_t, const char*> kIds[] = {
      {65, "1.0"}, {66, "TavroPos"}, {67, "tavropos-sim"}, {68, "SIM0001"}};
  if (oneOf(n, {1, 2, 3, 49, 50, 51}) >= 0) {
    static constexpr uint8_t kBytes[] = {0x20, 0x02, 0x10};
    const uint8_t r = kBytes[(n - 1) % 48];
    return reply(&r, 1);
  }
  for (auto [k, text] : kIds) {
    if (k == n) {
      const std::string r = std::string("_") + text;
      reply(reinterpret_cast<const uint8_t*>(r.c_str()), r.size() + 1);
    }
  }
}

std::array<uint8_t, 7> processIdReply(const ProcessId& id) { return {0x37, 0x22, id[0], id[1], id[2], id[3], 0x00}; }

void Interpreter::processIdRequest() {
  keepData(8);
  finish_ = &Interpreter::finishProcessId;
}

void Interpreter::finishProcessId() {
  // fn 48 m 48 and four ID bytes, each a printable ASCII character.
  if (declared_ != 6 || data_.size() != 6 || param(0) != 48 || param(1) != 48)
    return diagnose(name() + ": only fn 48 m 48 with a 4-byte ID is modelled; ignored");
  ProcessId id{};
  for (size_t i = 0; i < id.size(); ++i) {
    id[i] = param(2 + i);
    if (id[i] < 0x20 || id[i] > 0x7E) return diagnose(name() + ": ID byte " + hexByte(id[i]) + " not 20-7E; ignored");
  }
  if (mustHold()) {
    held_.emplace_back(id);  // answered once what is held before it has printed
    return;
  }
  if (!ready()) return emit(Note{});  // a printer that is not ready drops it with the rest
  answerProcessId(id);
}

void Interpreter::answerProcessId(const ProcessId& id) {
  addNote(Note::Kind::ProcessId, "process ID \"" + std::string(id.begin(), id.end()) + "\" reached");
  if (events_.processId) return events_.processId(id);
  const auto r = processIdReply(id);
  reply(r.data(), r.size());
}

}  // namespace tavrosim
