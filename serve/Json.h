/* SPDX-License-Identifier: MIT */
// Strict JSON for what the service reads from outside: one value per key, bounded nesting, and refusals that
// name the field they are about (`printers.kitchen.model`, `operations[3].align`).
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace tavroserve {

using Json = nlohmann::json;

// Why a configuration or a document was refused: the field (empty for the whole text) and the words.
struct Refusal {
  std::string field;
  std::string message;
  bool serviceFault = false;  // the service could not do it (its journal failed), not a fault of the request
  std::string text() const { return field.empty() ? message : field + ": " + message; }
};

// The path of a member and of an element below `path`.
std::string member(const std::string& path, std::string_view key);
std::string element(const std::string& path, size_t index);

// Parses `text` as one JSON value; nothing when it is malformed, holds a key twice in one object or nests deeper
// than `maxDepth`, with the reason in `why`.
std::optional<Json> parseStrict(std::string_view text, int maxDepth, Refusal& why);

// The words for a value's type, as a refusal says it ("a string", "an object").
const char* typeWords(const Json& value);

}  // namespace tavroserve
