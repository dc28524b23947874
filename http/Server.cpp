// SPDX-License-Identifier: MIT
#include "http/Server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace tavropos::http {

namespace {

bool isIpv6(const std::string& address) {
  in6_addr a{};
  return ::inet_pton(AF_INET6, address.c_str(), &a) == 1;
}

// The response headers every answer has: nothing is cached, nothing is sniffed, and no other site may
// embed or read what is served here.
void commonHeaders(MHD_Response* r) {
  MHD_add_response_header(r, "Cache-Control", "no-store");
  MHD_add_response_header(r, "X-Content-Type-Options", "nosniff");
  MHD_add_response_header(r, "Cross-Origin-Resource-Policy", "same-origin");
}

// How much of a body past the bound is read (and dropped) so that its client gets the 413.
constexpr size_t kDiscardLimit = 1 << 20;

// How long a stop waits for the streams it ended to send their last words.
constexpr auto kStreamsGrace = std::chrono::milliseconds(250);

// The peer's address as text ("127.0.0.1", "::1"), or "" when it cannot be told.
std::string clientAddress(MHD_Connection* c) {
  const auto* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  char s[INET6_ADDRSTRLEN] = "";
  const sockaddr* a = info ? info->client_addr : nullptr;
  if (a && a->sa_family == AF_INET)
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a)->sin_addr, s, sizeof s);
  else if (a && a->sa_family == AF_INET6)
    ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr, s, sizeof s);
  return s;
}

}  // namespace

struct Server::Impl {
  Impl(Config c, Router r) : config(std::move(c)), router(std::move(r)) {}

  Config config;
  Router router;
  MHD_Daemon* daemon = nullptr;
  std::thread ticker;

  std::mutex mutex;
  std::condition_variable tickCv;
  std::vector<MHD_Connection*> waiting;  // suspended in a stream, resumed by wake()
  std::map<std::string, int> streamsByOrigin;
  int streams = 0;
  int feeds = 0;  // streamed responses not yet freed
  std::condition_variable feedsCv;
  bool stopping = false;

  // One request, from its first call to its end.
  struct Exchange {
    std::string body;
    size_t discarded = 0;   // of a body past the bound
    bool answered = false;  // a refusal was queued before the body was read
  };
  // A streamed body and where it stands.
  struct Feed {
    Impl* server;
    MHD_Connection* connection;
    std::shared_ptr<Stream> stream;
    std::string pending;
    size_t sent = 0;
    bool ended = false;
    std::string origin;  // counted in streamsByOrigin, when not empty
  };

  bool hostAllowed(const std::string& host) const;
  static int count(MHD_Connection* c, const char* name);
  std::optional<Response> admit(MHD_Connection* c, const char* method);
  Response answer(MHD_Connection* c, const char* url, const char* method, std::string&& body);
  MHD_Result queue(MHD_Connection* c, Response&& r, const std::string& originKey);

  static MHD_Result onRequest(void* cls, MHD_Connection* c, const char* url, const char* method, const char*,
                              const char* upload, size_t* uploadSize, void** ctx);
  static void onCompleted(void*, MHD_Connection*, void** ctx, MHD_RequestTerminationCode);
  static ssize_t onRead(void* cls, uint64_t, char* buf, size_t max);
  static void onFree(void* cls);
  void resumeAll(bool stop);
};

bool Server::Impl::hostAllowed(const std::string& host) const {
  // "name" or "name:port"; an IPv6 name in brackets.
  std::string name = host, port;
  const auto close = host.rfind(']');
  const auto colon = host.rfind(':');
  if (colon != std::string::npos && (close == std::string::npos || colon > close)) {
    name = host.substr(0, colon);
    port = host.substr(colon + 1);
  }
  if (!port.empty() && port != std::to_string(config.port)) return false;
  if (name == "localhost") return true;
  if (isIpv6(config.address)) return name == "[" + config.address + "]";
  if (name == config.address) return true;
  // Listening on every address: any address literal is this server itself (no name can be rebound).
  in_addr a{};
  return config.address == "0.0.0.0" && ::inet_pton(AF_INET, name.c_str(), &a) == 1;
}

int Server::Impl::count(MHD_Connection* c, const char* name) {
  struct Count {
    const char* name;
    int n = 0;
  } k{name};
  MHD_get_connection_values(
      c, MHD_HEADER_KIND,
      [](void* cls, MHD_ValueKind, const char* key, const char*) -> MHD_Result {
        auto* k = static_cast<Count*>(cls);
        if (::strcasecmp(key, k->name) == 0) ++k->n;
        return MHD_YES;
      },
      &k);
  return k.n;
}

// What is refused before any body is read: a second Host or Origin, a foreign Host, a change from another
// origin, a body declared larger than the bound.
std::optional<Response> Server::Impl::admit(MHD_Connection* c, const char* method) {
  for (const char* name : {"Host", "Origin"})
    if (count(c, name) > 1) return Response::error(400, std::string("more than one ") + name + " header", name);
  const char* host = MHD_lookup_connection_value(c, MHD_HEADER_KIND, "Host");
  if (!host || !hostAllowed(host))
    return Response::error(403, "Host \"" + std::string(host ? host : "") + "\" is not this server's address", "Host");
  const std::string m = method;
  if (m != "GET" && m != "HEAD" && !config.routesJudgeOrigin) {
    const char* origin = MHD_lookup_connection_value(c, MHD_HEADER_KIND, "Origin");
    // No Origin: not a browser (curl, a test program).
    if (origin && std::string(origin) != "http://" + std::string(host))
      return Response::error(403, "a change from another origin (" + std::string(origin) + ") is refused", "Origin");
  }
  if (const char* length = MHD_lookup_connection_value(c, MHD_HEADER_KIND, "Content-Length")) {
    char* end = nullptr;
    const unsigned long long n = std::strtoull(length, &end, 10);
    if (n > config.maxBody)
      return Response::error(413, "the body is larger than " + std::to_string(config.maxBody) + " bytes");
  }
  return std::nullopt;
}

Response Server::Impl::answer(MHD_Connection* c, const char* url, const char* method, std::string&& body) {
  Request req;
  req.method = method;
  req.path = url;
  req.body = std::move(body);
  auto collect = [](void* cls, MHD_ValueKind, const char* key, const char* value) -> MHD_Result {
    static_cast<std::vector<Field>*>(cls)->push_back(Field{key, value ? value : ""});
    return MHD_YES;
  };
  MHD_get_connection_values(c, MHD_HEADER_KIND, collect, &req.headers);
  MHD_get_connection_values(c, MHD_GET_ARGUMENT_KIND, collect, &req.query);
  req.client = clientAddress(c);

  const Route* route = nullptr;
  std::string allowed;
  switch (router.find(req.method, req.path, route, req.captures, allowed)) {
    case Router::Found::NoPath:
      return Response::error(404, "no such resource");
    case Router::Found::NoMethod: {
      Response r = Response::error(405, req.method + " is not a method of " + req.path + " (" + allowed + ")");
      r.headers.push_back(Field{"Allow", allowed});
      return r;
    }
    case Router::Found::Route:
      break;
  }
  if (route->sameOriginOnly) {
    const std::string own = "http://" + *req.header("Host");
    if (const std::string* site = req.header("Sec-Fetch-Site"); site && *site != "same-origin" && *site != "none")
      return Response::error(403, "asked for by another site (" + *site + ")", "Sec-Fetch-Site");
    if (const std::string* from = req.header("Referer"); from && from->rfind(own + "/", 0) != 0 && *from != own)
      return Response::error(403, "asked for by a page of another site", "Referer");
  }
  return route->handler(req);
}

MHD_Result Server::Impl::queue(MHD_Connection* c, Response&& r, const std::string& originKey) {
  MHD_Response* out = nullptr;
  if (!r.file.empty()) {
    const int fd = ::open(r.file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      if (fd >= 0) ::close(fd);
      r = Response::error(404, "no such file");
    } else {
      out = MHD_create_response_from_fd64(static_cast<uint64_t>(st.st_size), fd);  // closes fd when done
      if (!out) ::close(fd);
    }
  }
  if (!out && r.stream) {
    if (r.eventStream) {
      std::lock_guard lock(mutex);
      if (stopping) {
        r = Response::error(503, "stopping");
      } else if (streams >= config.maxStreams || streamsByOrigin[originKey] >= config.streamsPerOrigin) {
        r = Response::error(503, "too many event streams open; try again");
        r.headers.push_back(Field{"Retry-After", "2"});
        // Its connection is let go with the refusal, or refused streams would hold the connections left for calls.
        r.headers.push_back(Field{"Connection", "close"});
      } else {
        ++streams;
        ++streamsByOrigin[originKey];
      }
    }
    if (r.stream) {
      auto* feed = new Feed{this, c, std::move(r.stream), {}, 0, false, r.eventStream ? originKey : std::string()};
      {
        std::lock_guard lock(mutex);
        ++feeds;
      }
      out = MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, 4096, onRead, feed, onFree);
      if (!out) onFree(feed);
    }
  }
  if (!out)
    out = MHD_create_response_from_buffer(r.body.size(), const_cast<char*>(r.body.data()), MHD_RESPMEM_MUST_COPY);
  if (!out) return MHD_NO;
  commonHeaders(out);
  MHD_add_response_header(out, "Content-Type", r.type.c_str());
  for (const auto& h : r.headers) MHD_add_response_header(out, h.name.c_str(), h.value.c_str());
  const MHD_Result queued = MHD_queue_response(c, static_cast<unsigned>(r.status), out);
  MHD_destroy_response(out);
  return queued;
}

MHD_Result Server::Impl::onRequest(void* cls, MHD_Connection* c, const char* url, const char* method, const char*,
                                   const char* upload, size_t* uploadSize, void** ctx) {
  Impl& s = *static_cast<Impl*>(cls);
  auto* x = static_cast<Exchange*>(*ctx);
  if (!x) {
    x = new Exchange;
    *ctx = x;
    if (auto refusal = s.admit(c, method)) {
      x->answered = true;
      return s.queue(c, std::move(*refusal), {});
    }
    return MHD_YES;
  }
  if (*uploadSize != 0) {
    // A body (chunked or not) that outgrows the bound is dropped as it arrives and answered 413 at its end;
    // one that goes on past a further kDiscardLimit has the connection closed instead.
    if (x->body.size() + *uploadSize > s.config.maxBody || x->discarded) {
      x->body.clear();
      x->body.shrink_to_fit();
      x->discarded += *uploadSize;
      *uploadSize = 0;
      return x->discarded > kDiscardLimit ? MHD_NO : MHD_YES;
    }
    x->body.append(upload, *uploadSize);
    *uploadSize = 0;
    return MHD_YES;
  }
  if (x->answered) return MHD_YES;
  if (x->discarded) {
    x->answered = true;
    return s.queue(c, Response::error(413, "the body is larger than " + std::to_string(s.config.maxBody) + " bytes"),
                   {});
  }
  x->answered = true;
  // Event streams are counted per origin: a page's Origin header where it sends one, else the client's address.
  std::string key;
  if (const char* origin = MHD_lookup_connection_value(c, MHD_HEADER_KIND, "Origin"))
    key = std::string("origin ") + origin;
  Response r = s.answer(c, url, method, std::move(x->body));
  if (key.empty()) key = "client " + clientAddress(c);
  return s.queue(c, std::move(r), key);
}

void Server::Impl::onCompleted(void*, MHD_Connection*, void** ctx, MHD_RequestTerminationCode) {
  delete static_cast<Exchange*>(*ctx);
  *ctx = nullptr;
}

ssize_t Server::Impl::onRead(void* cls, uint64_t, char* buf, size_t max) {
  Feed& f = *static_cast<Feed*>(cls);
  Impl& s = *f.server;
  if (f.sent == f.pending.size()) {
    f.pending.clear();
    f.sent = 0;
    if (f.ended) return MHD_CONTENT_READER_END_OF_STREAM;
    bool stopping = false;
    {
      std::lock_guard lock(s.mutex);
      stopping = s.stopping;
    }
    Stream::Step step = f.stream->next(f.pending, stopping);
    if (stopping) step = Stream::Step::End;
    if (step == Stream::Step::End) f.ended = true;
    if (f.pending.empty()) {
      if (f.ended) return MHD_CONTENT_READER_END_OF_STREAM;
      if (step == Stream::Step::More) return 0;
      std::lock_guard lock(s.mutex);
      if (s.stopping) return MHD_CONTENT_READER_END_OF_STREAM;
      // Nothing now: off the event loop until wake() or the next tick.
      s.waiting.push_back(f.connection);
      MHD_suspend_connection(f.connection);
      return 0;
    }
  }
  const size_t n = std::min(max, f.pending.size() - f.sent);
  std::memcpy(buf, f.pending.data() + f.sent, n);
  f.sent += n;
  return static_cast<ssize_t>(n);
}

void Server::Impl::onFree(void* cls) {
  auto* f = static_cast<Feed*>(cls);
  Impl& s = *f->server;
  {
    std::lock_guard lock(s.mutex);
    if (!f->origin.empty()) {
      --s.streams;
      if (--s.streamsByOrigin[f->origin] <= 0) s.streamsByOrigin.erase(f->origin);
    }
    --s.feeds;
  }
  s.feedsCv.notify_all();
  delete f;
}

void Server::Impl::resumeAll(bool stop) {
  std::vector<MHD_Connection*> list;
  {
    std::lock_guard lock(mutex);
    if (stop) stopping = true;
    list.swap(waiting);
  }
  // Only this resumes them, so each is still suspended (and alive) here.
  for (MHD_Connection* c : list) MHD_resume_connection(c);
}

Server::Server(Config config, Router router) : impl_(std::make_unique<Impl>(std::move(config), std::move(router))) {}

Server::~Server() { stop(); }

bool Server::start(std::string& error) {
  Impl& m = *impl_;
  const bool v6 = isIpv6(m.config.address);
  const std::string where =
      (v6 ? "[" + m.config.address + "]" : m.config.address) + ":" + std::to_string(m.config.port);
  const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    error = "cannot listen on " + where + ": no socket";
    return false;
  }
  // SO_REUSEADDR only: SO_REUSEPORT would let a second server share the port unseen.
  int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  int bound = -1;
  if (v6) {
    ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &yes, sizeof yes);
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(m.config.port);
    ::inet_pton(AF_INET6, m.config.address.c_str(), &a.sin6_addr);
    bound = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  } else {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(m.config.port);
    if (::inet_pton(AF_INET, m.config.address.c_str(), &a.sin_addr) == 1)
      bound = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  // The kernel's line holds a burst of connections; the server takes them as fast as they come.
  if (bound != 0 || ::listen(fd, static_cast<int>(m.config.maxConnections)) != 0) {
    ::close(fd);
    error = "cannot listen on " + where + " (taken, or not an address of this machine)";
    return false;
  }
  unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME;
  if (v6) flags |= MHD_USE_IPv6;
  m.daemon =
      MHD_start_daemon(flags, 0, nullptr, nullptr, &Impl::onRequest, &m, MHD_OPTION_LISTEN_SOCKET, fd,
                       MHD_OPTION_CONNECTION_MEMORY_LIMIT, m.config.connectionMemory, MHD_OPTION_CONNECTION_LIMIT,
                       m.config.maxConnections, MHD_OPTION_PER_IP_CONNECTION_LIMIT, m.config.perClient,
                       MHD_OPTION_CONNECTION_TIMEOUT, m.config.idleTimeoutS, MHD_OPTION_NOTIFY_COMPLETED,
                       &Impl::onCompleted, nullptr, MHD_OPTION_SIGPIPE_HANDLED_BY_APP, 1, MHD_OPTION_END);
  if (!m.daemon) {
    ::close(fd);
    error = "cannot serve on " + where;
    return false;
  }
  m.ticker = std::thread([&m] {
    std::unique_lock lock(m.mutex);
    while (!m.stopping) {
      m.tickCv.wait_for(lock, m.config.tick);
      if (m.stopping) break;
      lock.unlock();
      m.resumeAll(false);
      lock.lock();
    }
  });
  return true;
}

void Server::stop() {
  Impl& m = *impl_;
  if (!m.daemon) return;
  m.resumeAll(true);
  m.tickCv.notify_all();
  if (m.ticker.joinable()) m.ticker.join();
  // The streams resumed above end with their last words ("stopped" for a page) once the event loop writes them;
  // a client that does not read them is not waited for beyond the grace.
  {
    std::unique_lock lock(m.mutex);
    m.feedsCv.wait_for(lock, kStreamsGrace, [&m] { return m.feeds == 0; });
  }
  // Every connection ends here, however slowly its client sends.
  MHD_stop_daemon(m.daemon);
  m.daemon = nullptr;
}

void Server::wake() { impl_->resumeAll(false); }

std::string Server::url() const {
  const auto& c = impl_->config;
  return "http://" + (isIpv6(c.address) ? "[" + c.address + "]" : c.address) + ":" + std::to_string(c.port) + "/";
}

bool Server::loopback() const {
  const std::string& address = impl_->config.address;
  in_addr a{};
  if (::inet_pton(AF_INET, address.c_str(), &a) == 1) return (ntohl(a.s_addr) >> 24) == 127;
  in6_addr b{};
  return ::inet_pton(AF_INET6, address.c_str(), &b) == 1 && IN6_IS_ADDR_LOOPBACK(&b);
}

}  // namespace tavropos::http
