// SPDX-License-Identifier: MIT
#include "Json.h"

#include <set>
#include <vector>

namespace tavroserve {

// Parses JSON under rules stricter than the parser's own and supplies the words refusals use.
// parseStrict() hands the parser a callback that tracks the keys of each open object and throws
// Stop to end the parse early; the same function catches it and turns it into a Refusal about the
// whole text. The path helpers and typeWords() let a caller say which field was wrong and what it
// held.
std::string member(const std::string& path, std::string_view key) {
  return path.empty() ? std::string(key) : path + "." + std::string(key);
}

std::string element(const std::string& path, size_t index) { return path + "[" + std::to_string(index) + "]"; }

namespace {

// Thrown by the parser's callback to end the parse at the first key given twice or the first level too deep.
struct Stop {
  std::string message;
};

}  // namespace

std::optional<Json> parseStrict(std::string_view text, int maxDepth, Refusal& why) {
  // One set for each object still open, innermost last, so a key may come again in a nested or
  // sibling object.
  std::vector<std::set<std::string>> keys;
  const Json::parser_callback_t check = [&](int depth, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start:
      case Json::parse_event_t::array_start:
        // The outermost value starts at depth 0: with maxDepth 1, [1] passes and [[1]] is refused.
        if (depth >= maxDepth) throw Stop{"nested deeper than " + std::to_string(maxDepth) + " levels"};
        if (event == Json::parse_event_t::object_start) keys.emplace_back();
        break;
      case Json::parse_event_t::key:
        if (!keys.empty() && !keys.back().insert(parsed.get<std::string>()).second)
          throw Stop{"the key \"" + parsed.get<std::string>() + "\" is given twice in one object"};
        break;
      case Json::parse_event_t::object_end:
        if (!keys.empty()) keys.pop_back();
        break;
      default:
        break;
    }
    // Returning false would drop the value from the result.
    return true;
  };
  try {
    return Json::parse(text.begin(), text.end(), check);
  } catch (const Stop& s) {
    why = {"", s.message};
  } catch (const Json::exception& e) {
    why = {"", std::string("not JSON: ") + e.what()};
  }
  return std::nullopt;
}

const char* typeWords(const Json& value) {
  switch (value.type()) {
    case Json::value_t::object:
      return "an object";
    case Json::value_t::array:
      return "an array";
    case Json::value_t::string:
      return "a string";
    case Json::value_t::boolean:
      return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "an integer";
    case Json::value_t::number_float:
      return "a number with a fraction";
    case Json::value_t::null:
      return "null";
    default:
      return "a value of another kind";
  }
}

}  // namespace tavroserve
