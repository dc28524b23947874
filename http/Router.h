/* SPDX-License-Identifier: MIT */
// Requests, responses and the table of routes: a method and a path pattern to a handler. A path that some
// route matches with another method is answered 405 with the methods it has, any other 404.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace tavropos::http {

struct Field {
  std::string name, value;
};

struct Request {
  std::string method;  // as sent; a HEAD is served by the GET route
  std::string path;
  std::vector<Field> headers;
  std::vector<Field> query;
  std::vector<std::string> captures;  // the route pattern's groups
  std::string body;
  std::string client;  // the peer's address

  // The first header of that name (case-insensitive), or nullptr.
  const std::string* header(std::string_view name) const;
  std::optional<std::string> param(std::string_view name) const;
};

// A body written a little at a time (an event stream, a long poll). Runs on the server's thread: it never
// blocks; what it waits for calls Server::wake().
class Stream {
 public:
  virtual ~Stream() = default;
  enum class Step { More, Wait, End };
  // Appends what there is now to `out`. More: ask again once it is sent; Wait: ask again on the next wake or
  // tick; End: `out` is the last of it. With `stopping` set, the stream says its last and ends.
  virtual Step next(std::string& out, bool stopping) = 0;
};

struct Response {
  int status = 200;
  std::string type = "application/json";
  std::string body;
  std::vector<Field> headers;
  std::string file;                // a path: the body is this file, sent from disk as it is read
  std::shared_ptr<Stream> stream;  // the body comes from here
  bool eventStream = false;        // counted against the limit of event streams per origin

  // {"error": message, "field": field or null}: the refusals of every route and of the server.
  static Response error(int status, const std::string& message, const std::string& field = {});
};

struct Route {
  std::string method;
  std::regex pattern;  // the whole path
  std::function<Response(const Request&)> handler;
  // Refuses a request another site made (Sec-Fetch-Site, Referer): for what must not be embedded elsewhere.
  bool sameOriginOnly = false;
};

class Router {
 public:
  void add(std::string method, const std::string& pattern, std::function<Response(const Request&)> handler,
           bool sameOriginOnly = false);
  enum class Found { Route, NoPath, NoMethod };
  // The route for this method and path, with the pattern's groups; for NoMethod, `allowed` lists the
  // methods the path has ("GET, PUT").
  Found find(const std::string& method, const std::string& path, const Route*& route,
             std::vector<std::string>& captures, std::string& allowed) const;
  const std::vector<Route>& all() const { return routes_; }

 private:
  std::vector<Route> routes_;
};

}  // namespace tavropos::http
