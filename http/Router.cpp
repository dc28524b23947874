// SPDX-License-Identifier: MIT
#include "http/Router.h"

#include <strings.h>

#include <nlohmann/json.hpp>

namespace tavropos::http {

const std::string* Request::header(std::string_view name) const {
  for (const auto& f : headers)
    if (f.name.size() == name.size() && ::strncasecmp(f.name.data(), name.data(), name.size()) == 0) return &f.value;
  return nullptr;
}

std::optional<std::string> Request::param(std::string_view name) const {
  for (const auto& f : query)
    if (f.name == name) return f.value;
  return std::nullopt;
}

Response Response::error(int status, const std::string& message, const std::string& field) {
  nlohmann::json j{{"error", message}};
  j["field"] = field.empty() ? nlohmann::json(nullptr) : nlohmann::json(field);
  Response r;
  r.status = status;
  // The words may quote a header as it came (a Host, an Origin): bytes that are no UTF-8 are shown replaced.
  r.body = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return r;
}

void Router::add(std::string method, const std::string& pattern, std::function<Response(const Request&)> handler,
                 bool sameOriginOnly) {
  routes_.push_back(Route{std::move(method), std::regex(pattern), std::move(handler), sameOriginOnly});
}

Router::Found Router::find(const std::string& method, const std::string& path, const Route*& route,
                           std::vector<std::string>& captures, std::string& allowed) const {
  const std::string& wanted = method == "HEAD" ? std::string("GET") : method;
  allowed.clear();
  for (const auto& r : routes_) {
    std::smatch m;
    if (!std::regex_match(path, m, r.pattern)) continue;
    if (r.method == wanted) {
      route = &r;
      captures.assign(m.begin() + 1, m.end());
      return Found::Route;
    }
    if (allowed.find(r.method) == std::string::npos) allowed += (allowed.empty() ? "" : ", ") + r.method;
  }
  return allowed.empty() ? Found::NoPath : Found::NoMethod;
}

}  // namespace tavropos::http
