// Placeholder until the trace writer lands: the hooks exist and do nothing.
#include "trace.h"

namespace tavropos::trace {

bool on() noexcept { return false; }
Call::Call(const char* exportName) noexcept : name_(exportName), active_(false) {}
Call::~Call() = default;
void Call::arg(const char*, int32_t) noexcept {}
void Call::arg(const char*, uint32_t) noexcept {}
void Call::arg(const char*, const char*) noexcept {}
void Call::arg(const char*, const void*) noexcept {}
void Call::recordResult(const void*, size_t, bool) noexcept {}
void reason(const char*, ...) noexcept {}
void frame(const uint8_t*, size_t) noexcept {}

}  // namespace tavropos::trace
