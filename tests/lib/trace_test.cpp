// SPDX-License-Identifier: MIT
// The call trace, switched on for this program by TAVROPOS_TRACE (set by the test's environment to the file in
// TAVROPOS_TRACE_FILE): one line per call with its arguments, its result and, for a failure, the reason in words
// and the frame's bytes.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TavroPos.h"
#include "peers.h"

namespace {

// The lines the library appended since the fixture started.
class Trace : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_STREQ(std::getenv("TAVROPOS_TRACE"), TAVROPOS_TRACE_FILE);
    start_ = size();
  }
  void TearDown() override {
    _FechaSocket();
    _FechaPortaSerial();
  }

  static std::streamoff size() {
    std::ifstream in(TAVROPOS_TRACE_FILE, std::ios::binary | std::ios::ate);
    return in ? static_cast<std::streamoff>(in.tellg()) : 0;
  }
  std::vector<std::string> lines() const {
    std::ifstream in(TAVROPOS_TRACE_FILE, std::ios::binary);
    in.seekg(start_);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  // The one new line that matches `pattern` (after the time stamp); fails when there is none.
  std::string line(const std::string& pattern) const {
    const std::regex re("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z " + pattern + "$");
    for (const auto& l : lines())
      if (std::regex_match(l, re)) return l;
    std::string all;
    for (const auto& l : lines()) all += "\n  " + l;
    ADD_FAILURE() << "no trace line matches " << pattern << "; the new lines are:" << all;
    return {};
  }

 private:
  std::streamoff start_ = 0;
};

TEST_F(Trace, RefusedConnectionsSayWhy) {
  // Nobody listens here: the printer's system refuses the connection.
  EXPECT_EQ(_AbreSocket("127.0.13.9", 0), 0);
  line(R"(_AbreSocket\(ip="127\.0\.13\.9", modelo=0\) = 0 \| connection refused by 127\.0\.13\.9:9100 )"
       R"(\(Connection refused\))");
  EXPECT_EQ(_AbreSocket("127.0.13.9:70000", 2), 0);
  line(R"(_AbreSocket\(ip="127\.0\.13\.9:70000", modelo=2\) = 0 \| refused: ip is not a dotted IPv4 address )"
       R"(with an optional :port of 1 to 65535)");
  EXPECT_EQ(_AbrePortaSerial("/dev/tavropos-impressora-que-n\xE3o-existe-em-lugar-nenhum", 1), 0);
  line(R"(_AbrePortaSerial\(porta="/dev/tavropos-impressora-que-n\\xE3o-existe-"\.\.\. \(55 bytes\), )"
       R"(modelo=1\) = 0 \| cannot open the port \(No such file or directory\))");
  EXPECT_EQ(_FechaSocket(), 0);
  line(R"(_FechaSocket\(\) = 0 \| no TCP connection is open)");
}

// Every argument stands under its own name in the list's order, for the longest entries of each form: a flat
// export, a twin (the printer first; its UTF-8 text as given, before the conversion refuses it) and a handle
// function of seven arguments. An unknown handle is refused before anything is sent.
TEST_F(Trace, EachArgumentUnderItsName) {
  EXPECT_EQ(_ImprimeCodigoBarras(1, 99, 50, 2, 0, "12345"), 0);
  line(R"(_ImprimeCodigoBarras\(posicao=1, tipo=99, altura=50, largura=2, leitura=0, codigo="12345"\) = 0 \| )"
       R"(refused: tipo 99 is outside .*)");
  EXPECT_EQ(TavroPos_ImprimeTextoLF(nullptr, "Ol\xC3\xA1", 1, 2, 3, 4, 5), 0);
  line(R"(TavroPos_ImprimeTextoLF\(printer=NULL, texto="Ol\\xC3\\xA1", posicao=1, fonte=2, espaco=3, negrito=4, )"
       R"(avanco=5\) = 0 \| unknown printer: .*)");
  const uint8_t pixels[2] = {0, 0};
  EXPECT_EQ(TavroPos_PrintImage(nullptr, pixels, 8, 2, 1, TAVROPOS_IMAGE_MONO, 0), 0);
  line(R"(TavroPos_PrintImage\(printer=NULL, pixels=0x[0-9a-f]+, width=8, height=2, stride=1, format=)" +
       std::to_string(TAVROPOS_IMAGE_MONO) + R"(, options=0\) = 0 \| unknown printer: .*)");
}

TEST_F(Trace, TornFrameShowsHowFarItGotAndItsBytes) {
  peers::Listener printer("127.0.13.1", 9100, 4096);
  ASSERT_EQ(_AbreSocket("127.0.13.1:9100", 1), 1);
  ASSERT_TRUE(printer.accept());
  int32_t result = 1;
  for (int i = 0; i < 4000 && result == 1; ++i) result = _ImprimeTexto(std::string(1000, 'T').c_str(), 0, 0, 0, 0);
  ASSERT_EQ(result, 0);
  EXPECT_EQ(_Le_Status(), 1);

  // The frame: 17 header bytes, the text, LF; its first 64 bytes in hex.
  std::string hex = "1B 40 1B 61 00 1B 33 20 1B 74 10 1B 45 00 1B 4D 00";
  for (int i = 17; i < 64; ++i) hex += " 54";
  const std::string torn = line(R"(\w+\(.*\) = 0 \| write timed out after (\d+) of 1018 bytes; the link is torn until )"
                                R"(it is reopened \| frame 1018 bytes: )" +
                                hex + R"( \.\.\.)");
  std::smatch m;
  if (std::regex_search(torn, m, std::regex("after (\\d+) of"))) {
    EXPECT_GT(std::stoi(m[1]), 0);
    EXPECT_LT(std::stoi(m[1]), 1018);
  }
  line(
      R"(_Le_Status\(\) = 1 \| torn link: an earlier frame went out only in part or the printer hung up, nothing more is sent until it )"
      R"(is reopened)");
  EXPECT_EQ(_FechaSocket(), 1);
  line(R"(_FechaSocket\(\) = 1)");
}

TEST_F(Trace, ResetMidSendNamesTheSystemsError) {
  peers::Listener printer("127.0.13.3", 9100, 4096);
  ASSERT_EQ(_AbreSocket("127.0.13.3", 1), 1);
  ASSERT_TRUE(printer.accept());
  std::thread sending([] {
    for (int i = 0; i < 4000 && _ImprimeTexto(std::string(8000, 'R').c_str(), 0, 0, 0, 0) == 1; ++i) {
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(800));  // the window is full and a send is waiting
  printer.resetClient();
  sending.join();
  line(R"(\w+\(.*\) = 0 \| connection reset by the printer after \d+ of 8018 bytes \((Connection reset by peer|Broken )"
       R"(pipe)\); the link is torn until it is reopened \| frame 8018 bytes: 1B 40 .*)");
}

TEST_F(Trace, StatusWithoutAnAnswerableReply) {
  peers::Listener printer("127.0.13.2");
  ASSERT_EQ(_AbreSocket("127.0.13.2", 1), 1);
  ASSERT_TRUE(printer.accept());
  EXPECT_EQ(_Le_Status(), 1);
  line(R"(_Le_Status\(\) = 1 \| no status reply within 2000 ms)");
  std::thread answer([&] {
    printer.read(3 + 3, 3000);  // the next request (with the first one still unread)
    printer.write({0x00});
  });
  EXPECT_EQ(_Le_Status_Gaveta(), 1);  // 00: drawer signal low
  answer.join();
  std::thread wrong([&] {
    printer.read(3, 3000);
    printer.write({0x7F});
  });
  EXPECT_EQ(_Le_Status(), 1);
  wrong.join();
  line(R"(_Le_Status\(\) = 1 \| reply byte 7F decodes to nothing)");
  printer.resetClient();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(_Le_Status(), 1);
  line(R"(_Le_Status\(\) = 1 \| the printer had closed the connection; nothing was sent, the link is shut)");
}

}  // namespace
