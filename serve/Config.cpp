// SPDX-License-Identifier: MIT
#include "Config.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <set>

#include "TavroPos.h"

namespace tavroserve {

namespace {

// Turns the JSON text of a configuration into a Config, or into a Refusal that names the field at
// fault. loadConfig reads a bounded file and hands its text to parseConfig, which parses it, turns
// away unknown top-level keys and then runs one reader per key from a table. The readers share one
// Config and fill it in table order, so a later reader can check against what an earlier one
// stored. The first fault ends the work with the Refusal filled in, and a Config that is partly
// filled is not returned. Rules that span several keys are checked after the last reader.
constexpr int kMaxDepth = 8;
constexpr size_t kMaxFileBytes = 1 << 20;
constexpr size_t kMaxNameBytes = 64;
constexpr size_t kMaxTargetBytes = 255;
constexpr size_t kMaxTokenBytes = 256;
constexpr int kMinPriority = 0, kMaxPriority = 9;

// The result is always false, so a reader can fill in the refusal and fail in one return
// statement. parseConfig, which returns an optional, ignores the result.
bool refuse(Refusal& why, std::string field, std::string message) {
  why = {std::move(field), std::move(message)};
  return false;
}

bool wrongType(Refusal& why, const std::string& field, const char* wanted, const Json& value) {
  return refuse(why, field, std::string("must be ") + wanted + ", not " + typeWords(value));
}

// Decimal digits only, no sign, no leading zero, within lo..hi.
bool parseDecimal(std::string_view text, long lo, long hi, long& value) {
  // Refusing a leading zero gives each number one spelling: "0" and "80" pass, "080" does not.
  // readPorts relies on that to keep its keys distinct.
  if (text.empty() || text.size() > 10 || (text.size() > 1 && text[0] == '0')) return false;
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  // from_chars stores the number before the range is checked, so "70000" read as a port returns
  // false with 70000 left in value. Callers must not use value after a false.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc{} && end == text.data() + text.size() && value >= lo && value <= hi;
}

// Names of printers and terminals appear in URLs and logs: letters, digits, '-' and '_'.
bool goodName(std::string_view name) {
  // The submit route in Api.cpp matches the same characters and the same length of 1 to 64. A
  // printer name let through here but not there could not be reached by its URL, so change both
  // together.
  return !name.empty() && name.size() <= kMaxNameBytes && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}
const char kNameRule[] = "is no name of 1 to 64 letters, digits, '-' or '_'";

bool readPriority(const Json& value, const std::string& field, int& priority, Refusal& why) {
  // A number written as 5.0 is a float to the JSON library and is refused here. An unsigned value
  // too large for long long turns negative in the conversion below, and the range check then
  // refuses it.
  if (!value.is_number_integer()) return wrongType(why, field, "an integer 0..9", value);
  const auto n = value.get<long long>();
  if (n < kMinPriority || n > kMaxPriority) return refuse(why, field, "must be 0..9, not " + std::to_string(n));
  priority = static_cast<int>(n);
  return true;
}

// Checks that an object holds only `allowed` keys.
bool onlyKeys(const Json& object, const std::string& path, std::initializer_list<std::string_view> allowed,
              Refusal& why) {
  for (const auto& [key, value] : object.items())
    if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) {
      std::string list;
      for (const auto& a : allowed) list += (list.empty() ? "" : ", ") + std::string(a);
      return refuse(why, member(path, key), "unknown key (the keys here are " + list + ")");
    }
  return true;
}

// An entry given as its value alone, or as an object {"<name>": value, "priority": n}: where its value is (and
// that value's path), and its priority.
bool readPrioritised(const Json& entry, const std::string& path, std::string_view name, const Json*& value,
                     std::string& valuePath, int& priority, Refusal& why) {
  // value points into the caller's JSON and is no copy, so that JSON must outlive it. Its type is
  // not checked here: a null or an array comes back as the value, and the caller refuses it under
  // valuePath.
  value = &entry;
  valuePath = path;
  if (!entry.is_object()) return true;
  if (!onlyKeys(entry, path, {name, "priority"}, why)) return false;
  const auto found = entry.find(std::string(name));
  if (found == entry.end()) return refuse(why, member(path, name), "missing");
  value = &*found;
  valuePath = member(path, name);
  // Without a "priority" key the caller's own default stays in place, as it does for an entry
  // given as its value alone.
  if (const auto p = entry.find("priority"); p != entry.end())
    return readPriority(*p, member(path, "priority"), priority, why);
  return true;
}

bool readListen(const Json& value, const std::string& field, Config& config, Refusal& why) {
  if (!value.is_string()) return wrongType(why, field, "a string \"a.b.c.d:port\"", value);
  const auto text = value.get<std::string>();
  // Without a colon rfind gives npos, and substr then takes the whole text as the address. The
  // port keeps the Config's default.
  const size_t colon = text.rfind(':');
  const std::string address = text.substr(0, colon);
  in_addr a{};
  // inet_pton takes numeric IPv4 only, so host names and IPv6 texts are refused here instead of
  // being looked up.
  if (::inet_pton(AF_INET, address.c_str(), &a) != 1)
    return refuse(why, field, "\"" + text + "\" is no dotted IPv4 address with an optional :port");
  long port = config.listenPort;
  // A colon with nothing after it is refused too, since parseDecimal takes no empty text.
  if (colon != std::string::npos && !parseDecimal(std::string_view(text).substr(colon + 1), 1, 65535, port))
    return refuse(why, field, "the port of \"" + text + "\" is not 1..65535");
  config.listenAddress = address;
  config.listenPort = static_cast<uint16_t>(port);
  // s_addr is in network byte order, and ntohl brings the first octet to the top: 0x7F000001
  // shifted right by 24 gives 127. The whole 127 block therefore counts as loopback. The flag
  // decides whether parseConfig insists on tokens and whether Api::identify lets a caller in
  // without one.
  config.listenLoopback = (ntohl(a.s_addr) >> 24) == 127;
  return true;
}

bool readJournal(const Json& value, const std::string& field, Config& config, Refusal& why) {
  if (!value.is_string()) return wrongType(why, field, "a string (the SQLite file's path)", value);
  config.journal = value.get<std::string>();
  if (config.journal.empty()) return refuse(why, field, "is empty (the SQLite file's path)");
  // A JSON string can carry a NUL as an escape. SQLite takes its path as a C string, which would
  // end there and name another file.
  if (config.journal.find('\0') != std::string::npos) return refuse(why, field, "holds a NUL byte");
  return true;
}

bool readPrinters(const Json& value, const std::string& field, Config& config, Refusal& why) {
  if (!value.is_object()) return wrongType(why, field, "an object of printers by name", value);
  if (value.empty()) return refuse(why, field, "names no printer");
  for (const auto& [name, printer] : value.items()) {
    const std::string path = member(field, name);
    if (!goodName(name)) return refuse(why, path, kNameRule);
    if (!printer.is_object()) return wrongType(why, path, "an object {\"target\": ..., \"model\": ...}", printer);
    if (!onlyKeys(printer, path, {"target", "model"}, why)) return false;
    PrinterConfig p;
    const auto target = printer.find("target");
    if (target == printer.end()) return refuse(why, member(path, "target"), "missing (\"a.b.c.d:port\" or a device)");
    if (!target->is_string()) return wrongType(why, member(path, "target"), "a string", *target);
    p.target = target->get<std::string>();
    // The cast matters where char is signed: bytes of 0x80 and above would be negative, compare
    // below 0x20 and be refused as control characters.
    if (p.target.empty() || p.target.size() > kMaxTargetBytes ||
        std::any_of(p.target.begin(), p.target.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
      return refuse(why, member(path, "target"), "must be 1 to 255 bytes without control characters");
    if (const auto model = printer.find("model"); model != printer.end()) {
      if (!model->is_number_integer()) return wrongType(why, member(path, "model"), "an integer 0..3", *model);
      const auto m = model->get<long long>();
      // The bounds come from the family constants, while the words say 0..3 outright. A new family
      // at either end needs both changed, and the message for a wrong type as well.
      if (m < TAVROPOS_FAMILY_KR4 || m > TAVROPOS_FAMILY_KR3B)
        return refuse(why, member(path, "model"), "is no printer family code 0..3, not " + std::to_string(m));
      p.model = static_cast<int32_t>(m);
    }
    config.printers.emplace(name, std::move(p));
  }
  return true;
}

// "scheme://host[:port]" as a browser sends it in Origin, lower case; false when it is not one.
bool normalOrigin(std::string text, std::string& origin) {
  // Api::identify lowers the Origin header in the same ASCII-only way before it looks it up, so
  // the two must stay alike or a listed origin would no longer match.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  size_t rest;
  if (text.rfind("http://", 0) == 0)
    rest = 7;
  else if (text.rfind("https://", 0) == 0)
    rest = 8;
  else
    return false;
  // These views point into text, which must stay unchanged until the checks are done.
  std::string_view hostPort = std::string_view(text).substr(rest);
  std::string_view host = hostPort;
  // An IPv6 host holds colons of its own, so its end is found by the closing bracket and not by
  // the first colon. A close at 1 means empty brackets.
  if (!hostPort.empty() && hostPort[0] == '[') {
    const size_t close = hostPort.find(']');
    if (close == std::string_view::npos || close == 1) return false;
    if (!std::all_of(hostPort.begin() + 1, hostPort.begin() + static_cast<long>(close),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == ':' || c == '.'; }))
      return false;
    // The brackets stay part of host, so that its size leads straight to what follows it.
    host = hostPort.substr(0, close + 1);
  } else {
    // The allowed characters also keep out '/', '@' and '?', so a path, a user name or a query
    // makes the text no origin.
    host = hostPort.substr(0, hostPort.find(':'));
    if (host.empty() || !std::all_of(host.begin(), host.end(), [](char c) {
          return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
        }))
      return false;
  }
  // For "till:8080" the host is "till" and the rest ":8080". The rest must be empty or a colon
  // with a port, so "till:8080/" fails on its last character.
  const std::string_view after = hostPort.substr(host.size());
  long port;
  if (!after.empty() && (after[0] != ':' || !parseDecimal(after.substr(1), 1, 65535, port))) return false;
  origin = text;
  return true;
}

bool readOrigins(const Json& value, const std::string& field, Config& config, Refusal& why) {
  if (!value.is_array()) return wrongType(why, field, "an array of origins", value);
  for (size_t i = 0; i < value.size(); ++i) {
    const Json& entry = value[i];
    const std::string path = element(field, i);
    const Json* text;
    std::string textPath;
    OriginConfig o;
    if (!readPrioritised(entry, path, "origin", text, textPath, o.priority, why)) return false;
    if (!text->is_string()) return wrongType(why, textPath, "a string \"http://host:port\"", *text);
    std::string origin;
    if (!normalOrigin(text->get<std::string>(), origin))
      return refuse(why, textPath,
                    "\"" + text->get<std::string>() +
                        "\" is no origin: http:// or https://, a host, an optional "
                        ":port, and nothing after it (no path, no trailing /)");
    // The key is the lowered form, so two entries that differ only in case count as one origin
    // listed twice. Refusing them avoids a silent choice between two priorities.
    if (!config.origins.emplace(origin, o).second) return refuse(why, textPath, "\"" + origin + "\" is listed twice");
  }
  return true;
}

bool readTokens(const Json& value, const std::string& field, Config& config, Refusal& why) {
  if (!value.is_object()) return wrongType(why, field, "an object of tokens by terminal name", value);
  // Api::identify names the caller by the first terminal whose token matches. With a shared token
  // the second terminal would be taken for the first.
  std::set<std::string> seen;
  for (const auto& [name, token] : value.items()) {
    const std::string path = member(field, name);
    if (!goodName(name)) return refuse(why, path, kNameRule);
    if (!token.is_string()) return wrongType(why, path, "a string", token);
    const auto t = token.get<std::string>();
    // Bytes of 0x80 and above fail whether char is signed or not: as negative numbers they miss
    // the lower bound, as positive ones the upper. The two refusals below name the terminal but do
    // not quote its token.
    if (t.empty() || t.size() > kMaxTokenBytes ||
        !std::all_of(t.begin(), t.end(), [](char c) { return c > 0x20 && c < 0x7F; }))
      return refuse(why, path, "must be 1 to 256 printable ASCII characters without spaces");
    if (!seen.insert(t).second) return refuse(why, path, "is the token of another terminal too");
    config.tokens.emplace(name, t);
  }
  return true;
}

bool readPorts(const Json& value, const std::string& field, Config& config, Refusal& why) {
  if (!value.is_object()) return wrongType(why, field, "an object of printer names by port", value);
  for (const auto& [key, entry] : value.items()) {
    const std::string path = member(field, key);
    long port;
    // The key must be in parseDecimal's single spelling, so two different keys cannot mean the
    // same port and the emplace below meets no duplicate.
    if (!parseDecimal(key, 1, 65535, port)) return refuse(why, path, "is no port 1..65535");
    PortConfig p;
    const Json* printer;
    std::string printerPath;
    if (!readPrioritised(entry, path, "printer", printer, printerPath, p.priority, why)) return false;
    if (!printer->is_string()) return wrongType(why, printerPath, "a printer's name", *printer);
    p.printer = printer->get<std::string>();
    // This holds only because the table has read the printers by now. Before that, each name would
    // be refused as unknown.
    if (!config.printers.count(p.printer))
      return refuse(why, printerPath, "\"" + p.printer + "\" is no printer of this configuration");
    config.ports.emplace(static_cast<uint16_t>(port), std::move(p));
  }
  return true;
}

using Reader = bool (*)(const Json&, const std::string&, Config&, Refusal&);
// One top-level key and its reader. An absent key is refused if required; otherwise its reader is
// not called and the Config keeps its defaults.
struct Key {
  std::string_view name;
  Reader read;
  bool required;
};
// Read in this order whatever the file's order: ports name printers.
constexpr Key kKeys[] = {
    {"listen", readListen, false},   {"journal", readJournal, true}, {"printers", readPrinters, true},
    {"origins", readOrigins, false}, {"tokens", readTokens, false},  {"ports", readPorts, false},
};

}  // namespace

std::optional<Config> parseConfig(std::string_view text, Refusal& why) {
  const auto root = parseStrict(text, kMaxDepth, why);
  if (!root) return std::nullopt;
  if (!root->is_object()) {
    wrongType(why, "", "an object", *root);
    return std::nullopt;
  }
  // Unknown keys are refused before a reader runs, so a misspelt optional key such as "token" is
  // reported and not silently passed over.
  for (const auto& item : root->items())
    if (std::none_of(std::begin(kKeys), std::end(kKeys), [&](const Key& k) { return k.name == item.key(); })) {
      refuse(why, item.key(), "unknown key (the keys are listen, journal, printers, origins, tokens, ports)");
      return std::nullopt;
    }
  Config config;
  for (const auto& k : kKeys) {
    const std::string field(k.name);
    const auto found = root->find(field);
    if (found == root->end()) {
      if (k.required) {
        refuse(why, field, "missing");
        return std::nullopt;
      }
      continue;
    }
    if (!k.read(*found, field, config, why)) return std::nullopt;
  }
  // This must wait for the loop to end, because listen is read before tokens. An empty "tokens"
  // object counts as none given.
  if (!config.listenLoopback && config.tokens.empty()) {
    refuse(why, "tokens",
           "none given, but listen " + config.listenAddress + " is beyond loopback: each terminal needs a token there");
    return std::nullopt;
  }
  // The port compared is the one in effect, so the check also covers the default port when listen
  // is absent or names none.
  if (config.ports.count(config.listenPort)) {
    refuse(why, member("ports", std::to_string(config.listenPort)), "is the port the service listens on");
    return std::nullopt;
  }
  return config;
}

std::optional<Config> loadConfig(const std::string& path, Refusal& why) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    why = {"", "cannot read " + path};
    return std::nullopt;
  }
  // One byte more than the limit is asked for, which tells a full file from one too large: 1048576
  // bytes read are accepted, 1048577 are refused, and the rest of a huge file is never read. A
  // shorter file ends the read early, and gcount then gives its true length.
  std::string text(kMaxFileBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  if (text.size() > kMaxFileBytes) {
    why = {"", path + " is larger than 1 MiB"};
    return std::nullopt;
  }
  return parseConfig(text, why);
}

}  // namespace tavroserve
