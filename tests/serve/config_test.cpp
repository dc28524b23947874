// SPDX-License-Identifier: MIT
// The configuration file: what a good one gives, and each bad one refused with its field named.
#include "Config.h"

#include <gtest/gtest.h>

using tavroserve::Config;
using tavroserve::parseConfig;
using tavroserve::Refusal;

namespace {

// A bare key with its value and no outer braces, so each case can splice it into an object of its
// own. The port cases depend on it: "kitchen" resolves because it is named here, and "bar" is
// refused because it is not.
const std::string kPrinters = R"("printers": {"kitchen": {"target": "127.0.0.1:9100", "model": 1}})";

// Joins a journal, kPrinters and rest into one object. The comma before rest is written only when
// rest has text, since a trailing comma would make the result invalid JSON and every refusal would
// then read "not JSON". rest is itself bare members: passing "printer": {} gives {"journal":
// "jobs.db", "printers": {...}, "printer": {}}, where the last key is the sole thing to refuse.
std::string withPrinters(const std::string& rest) {
  return "{\"journal\": \"jobs.db\", " + kPrinters + (rest.empty() ? "" : ", " + rest) + "}";
}

TEST(Config, AGoodOneGivesEveryKey) {
  Refusal why;
  const auto c = parseConfig(R"({
    "listen": "127.0.0.5:8080",
    "journal": "/var/lib/tavropos/jobs.db",
    "printers": {"kitchen": {"target": "127.0.0.1:9100", "model": 1}, "counter": {"target": "/dev/usb/lp0"}},
    "origins": ["HTTP://Till.Example:8080", {"origin": "https://pos.example", "priority": 2}],
    "tokens": {"till-1": "s3cret-token"},
    "ports": {"9101": "kitchen", "9102": {"printer": "counter", "priority": 1}}
  })",
                             why);
  // ASSERT ends the test here on a refusal, because the lines below dereference c. The refusal's
  // text is printed with the failure.
  ASSERT_TRUE(c) << why.text();
  EXPECT_EQ(c->listenAddress, "127.0.0.5");
  EXPECT_EQ(c->listenPort, 8080);
  EXPECT_TRUE(c->listenLoopback);
  EXPECT_EQ(c->journal, "/var/lib/tavropos/jobs.db");
  EXPECT_EQ(c->printers.at("kitchen").target, "127.0.0.1:9100");
  EXPECT_EQ(c->printers.at("counter").model, 1);  // the default family
  // Both spellings of an origin, the plain string and the object with a priority, end up in the
  // same map. The string form takes priority 0.
  ASSERT_EQ(c->origins.size(), 2u);
  EXPECT_EQ(c->origins.at("http://till.example:8080").priority, 0);  // as a browser sends it: lower case
  EXPECT_EQ(c->origins.at("https://pos.example").priority, 2);
  EXPECT_EQ(c->tokens.at("till-1"), "s3cret-token");
  // The JSON key "9101" is text, but the map is keyed by the number. A port's value may be just
  // the printer's name, as here, or an object that adds a priority, as for 9102.
  EXPECT_EQ(c->ports.at(9101).printer, "kitchen");
  EXPECT_EQ(c->ports.at(9102).priority, 1);
}

TEST(Config, ListensOnLoopbackUnlessTold) {
  Refusal why;
  // With an empty rest there is no "listen" key, so the address checked below is the default.
  const auto c = parseConfig(withPrinters(""), why);
  ASSERT_TRUE(c) << why.text();
  EXPECT_EQ(c->listenAddress, "127.0.0.1");
  EXPECT_TRUE(c->listenLoopback);
  const auto wide = parseConfig(withPrinters(R"("listen": "0.0.0.0:9190", "tokens": {"till": "t0ken"})"), why);
  ASSERT_TRUE(wide) << why.text();
  EXPECT_FALSE(wide->listenLoopback);
}

// One row of the table. The field must match exactly, while words need only occur somewhere in the
// message, so the rest of a message can be reworded without touching its row.
struct Bad {
  const char* name;
  std::string text;
  std::string field;  // the field the refusal names ("" for the whole text)
  std::string words;  // a part of its words
};

TEST(Config, ABadOneNamesItsField) {
  const Bad cases[] = {
      {"not JSON", "{\"journal\": ", "", "not JSON"},
      {"not an object", "[1, 2]", "", "must be an object"},
      {"a key given twice", R"({"journal": "a.db", "journal": "b.db", )" + kPrinters + "}", "", "twice"},
      {"unknown key (a typo)", withPrinters(R"("printer": {})"), "printer", "unknown key"},
      {"journal missing", "{" + kPrinters + "}", "journal", "missing"},
      {"journal not a string", R"({"journal": 5, )" + kPrinters + "}", "journal", "must be a string"},
      {"journal empty", R"({"journal": "", )" + kPrinters + "}", "journal", "empty"},
      {"printers missing", R"({"journal": "j.db"})", "printers", "missing"},
      {"no printer", R"({"journal": "j.db", "printers": {}})", "printers", "names no printer"},
      {"model outside the families", R"({"journal": "j.db", "printers": {"kitchen": {"target": "x", "model": 7}}})",
       "printers.kitchen.model", "0..3"},
      {"model as text", R"({"journal": "j.db", "printers": {"kitchen": {"target": "x", "model": "1"}}})",
       "printers.kitchen.model", "not a string"},
      {"target missing", R"({"journal": "j.db", "printers": {"kitchen": {"model": 1}}})", "printers.kitchen.target",
       "missing"},
      {"a printer's key mistyped", R"({"journal": "j.db", "printers": {"kitchen": {"targt": "x"}}})",
       "printers.kitchen.targt", "unknown key"},
      {"printer name with a space", R"({"journal": "j.db", "printers": {"the bar": {"target": "x"}}})",
       "printers.the bar", "no name"},
      {"listen is a name", withPrinters(R"("listen": "localhost:9190")"), "listen", "dotted IPv4"},
      {"listen port too big", withPrinters(R"("listen": "127.0.0.1:70000")"), "listen", "1..65535"},
      {"beyond loopback without a token", withPrinters(R"("listen": "0.0.0.0:9190")"), "tokens", "beyond loopback"},
      {"beyond loopback, tokens empty", withPrinters(R"("listen": "192.168.1.5:9190", "tokens": {})"), "tokens",
       "beyond loopback"},
      {"origin with a path", withPrinters(R"("origins": ["http://till.example/"])"), "origins[0]", "no origin"},
      {"origin without a scheme", withPrinters(R"("origins": ["till.example"])"), "origins[0]", "no origin"},
      {"origin listed twice", withPrinters(R"("origins": ["http://a.example", "HTTP://A.example"])"), "origins[1]",
       "twice"},
      {"origin priority too high", withPrinters(R"("origins": [{"origin": "http://a.example", "priority": 12}])"),
       "origins[0].priority", "0..9"},
      {"origins not an array", withPrinters(R"("origins": "http://a.example")"), "origins", "must be an array"},
      {"empty token", withPrinters(R"("tokens": {"till": ""})"), "tokens.till", "printable"},
      {"token with a space", withPrinters(R"("tokens": {"till": "a b"})"), "tokens.till", "printable"},
      {"one token for two terminals", withPrinters(R"("tokens": {"a": "same", "b": "same"})"), "tokens.b",
       "another terminal"},
      {"port names no printer", withPrinters(R"("ports": {"9101": "bar"})"), "ports.9101", "no printer"},
      {"port with a leading zero", withPrinters(R"("ports": {"09101": "kitchen"})"), "ports.09101", "no port"},
      {"port zero", withPrinters(R"("ports": {"0": "kitchen"})"), "ports.0", "no port"},
      {"port is the listening one", withPrinters(R"("ports": {"9190": "kitchen"})"), "ports.9190", "listens on"},
      {"port option mistyped", withPrinters(R"("ports": {"9101": {"printer": "kitchen", "prio": 1}})"),
       "ports.9101.prio", "unknown key"},
      {"port priority negative", withPrinters(R"("ports": {"9101": {"printer": "kitchen", "priority": -1}})"),
       "ports.9101.priority", "0..9"},
  };
  for (const auto& c : cases) {
    // A new Refusal for each row, so a field or message left by the row before cannot make this
    // one pass.
    Refusal why;
    const auto config = parseConfig(c.text, why);
    // EXPECT rather than ASSERT, so one failing row does not hide the rows after it; the name
    // tells which row it was.
    EXPECT_FALSE(config) << c.name;
    EXPECT_EQ(why.field, c.field) << c.name << ": " << why.text();
    EXPECT_NE(why.message.find(c.words), std::string::npos) << c.name << ": " << why.text();
  }
}

TEST(Config, AFileThatCannotBeReadIsSaid) {
  Refusal why;
  // An unreadable path must come back as an empty result with a reason, like a bad text does.
  EXPECT_FALSE(tavroserve::loadConfig("/nonexistent/tavropos-serve.json", why));
  EXPECT_NE(why.message.find("cannot read"), std::string::npos) << why.text();
}

}  // namespace
