// SPDX-License-Identifier: MIT
#include "Document.h"

#include "Operations.h"
#include "TavroPos.h"

namespace tavroserve {

namespace {

// The root object, the operations array and an operation object already take three levels, so
// little nesting is left for the values inside one operation.
constexpr int kMaxDepth = 4;

// Replaces the whole of `why` and returns false, so a bool check can fill in the reason and fail
// in one statement. Callers that return an optional ignore the result.
bool refuse(Refusal& why, std::string field, std::string message) {
  why = {std::move(field), std::move(message)};
  return false;
}

bool readExpiry(const Json& value, int& seconds, Refusal& why) {
  // The type is tested first, so a string or a fraction is refused before any conversion. The
  // range is compared as long long, before the value is narrowed to int: 86400 passes, 0 and 86401
  // do not.
  if (!value.is_number_integer() || value.get<long long>() < 1 || value.get<long long>() > kMaxExpirySeconds)
    return refuse(why, "expires", "must be an integer 1.." + std::to_string(kMaxExpirySeconds) + " (seconds)");
  seconds = value.get<int>();
  return true;
}

// A library reason the arguments caused: the call refused them and sent nothing.
bool refusedArgument(int32_t reason) {
  // Each row of the included table expands to one case, which compares the row's category, turned
  // into text, with "ARGUMENT". A code the table lacks returns false, so the caller assumes that
  // bytes may have gone out.
  switch (reason) {
#define TAVROPOS_REASON(code, name, category, exit, words) \
  case TAVROPOS_##name:                                    \
    return std::string_view(#category) == "ARGUMENT";
#include "TavroPos.reasons.inc"
#undef TAVROPOS_REASON
    default:
      return false;
  }
}

}  // namespace

std::optional<Document> parseDocument(std::string_view text, Refusal& why) {
  // The size is checked before parsing, so an oversized text costs no parse.
  if (text.size() > kMaxDocumentBytes) {
    refuse(why, "", "the document is larger than " + std::to_string(kMaxDocumentBytes >> 20) + " MiB");
    return std::nullopt;
  }
  const auto root = parseStrict(text, kMaxDepth, why);
  if (!root) return std::nullopt;
  if (!root->is_object()) {
    refuse(why, "", std::string("the document must be an object {\"operations\": [...]}, not ") + typeWords(*root));
    return std::nullopt;
  }
  Document doc;
  // All keys are checked before any operation, so a misspelt key is refused instead of ignored.
  // Without "expires" the document keeps its default of 600 seconds.
  for (const auto& [key, value] : root->items()) {
    if (key == "expires") {
      if (!readExpiry(value, doc.expiresSeconds, why)) return std::nullopt;
    } else if (key != "operations") {
      refuse(why, key, "unknown key (a document has operations and expires)");
      return std::nullopt;
    }
  }
  const auto ops = root->find("operations");
  if (ops == root->end()) {
    refuse(why, "operations", "missing");
    return std::nullopt;
  }
  if (!ops->is_array() || ops->empty() || ops->size() > kMaxOperations) {
    refuse(why, "operations", "must be an array of 1 to " + std::to_string(kMaxOperations) + " operations");
    return std::nullopt;
  }
  doc.operations = Json::array();
  for (size_t i = 0; i < ops->size(); ++i) {
    Json canonical;
    // Only what checkOperation writes to `canonical` is kept, not the client's own JSON. The first
    // bad operation ends the check, with its index in the field path.
    if (!checkOperation((*ops)[i], element("operations", i), canonical, why)) return std::nullopt;
    doc.operations.push_back(std::move(canonical));
  }
  return doc;
}

std::optional<Document> rawDocument(std::string_view bytes, int expiresSeconds, Refusal& why) {
  if (bytes.empty() || bytes.size() > kMaxRawBytes) {
    refuse(why, "", "a raw job holds 1 to " + std::to_string(kMaxRawBytes) + " bytes");
    return std::nullopt;
  }
  Document doc;
  // The int converts to a Json value, so raw jobs pass the same range check as the "expires" key
  // of a document.
  if (!readExpiry(expiresSeconds, doc.expiresSeconds, why)) return std::nullopt;
  // The bytes become a one-element array in base64, which lets a raw job be journalled as JSON
  // text and printed by the same loop as any other.
  doc.operations = Json::array({Json{{"raw", toBase64(bytes)}}});
  return doc;
}

std::optional<Json> operationsFromText(std::string_view text) {
  // The last argument turns parse exceptions off: bad text gives a discarded value, which the next
  // line turns into nothing. The operations themselves are not checked again.
  Json ops = Json::parse(text, nullptr, false);
  if (ops.is_discarded() || !ops.is_array()) return std::nullopt;
  return ops;
}

JobPrint printDocument(TavroPos_Printer* printer, const Json& operations, int reprint) {
  JobPrint job;
  auto run = [&](const Json& op, size_t index) {
    const Printed p = printOperation(printer, op);
    if (p.done) {
      job.sent = true;
      return true;
    }
    job.failedAt = index;
    job.reason = p.reason;
    job.words = p.words;
    // A call the library refused sent nothing; any other failure may have left part of its frame on the way.
    job.refused = refusedArgument(p.reason);
    // `sent` is never cleared. If two operations print and the third is refused for its arguments,
    // the job ends with both `sent` and `refused` true.
    if (!job.refused) job.sent = true;
    return false;
  };
  // The stamp goes through the same path as an operation, so its failure stops the job before the
  // first operation. It reports index 0, as a failure of the first operation also does.
  if (reprint > 0 && !run(stampOperation("REPRINT " + std::to_string(reprint)), 0)) return job;
  for (size_t i = 0; i < operations.size(); ++i)
    if (!run(operations[i], i)) return job;
  job.done = true;
  return job;
}

}  // namespace tavroserve
