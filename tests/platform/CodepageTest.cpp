#include <gtest/gtest.h>

#include <chrono>

#include "platform/Codepage.h"
#include "platform/Error.h"

namespace qb {
namespace {

// Sets the ANSI code page while it lives.
class TAnsiCodePage {
public:
  explicit TAnsiCodePage(const std::string& name) : saved_(AnsiCodePage()) { SetAnsiCodePage(name); }
  ~TAnsiCodePage() { SetAnsiCodePage(saved_); }

private:
  std::string saved_;
};

// Only code pages that keep the ASCII characters as they are stand in for
// the ANSI code page: files of it are read on their bytes, line by line.
TEST(Codepage, AnAnsiCodePageKeepsAscii) {
  for (const char* name : {"CP1251", "CP932", "GBK", "ISO-8859-15", "UTF-8"}) {
    TAnsiCodePage page(name);
    EXPECT_EQ(AnsiCodePage(), name);
  }
  for (const char* name : {"IBM037", "UTF-16", "UCS-4", "UTF-7"}) {
    try {
      SetAnsiCodePage(name);
      ADD_FAILURE() << name << " taken";
    } catch (const Exception& error) {
      EXPECT_EQ(std::string(error.what()), std::string("The code page \"") + name +
                                               "\" is no ANSI code page: it does not keep the ASCII characters as "
                                               "they are");
    }
    EXPECT_EQ(AnsiCodePage(), "CP1252");
  }
}

TEST(Codepage, DefaultIsCp1252) { EXPECT_EQ(AnsiCodePage(), "CP1252"); }

TEST(Codepage, EveryCp1252CharacterRoundTrips) {
  std::string all;
  for (int b = 0x20; b <= 0xFF; ++b) {
    // The five bytes CP1252 leaves undefined have no character to round-trip.
    if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) continue;
    all += static_cast<char>(b);
  }
  const std::string utf8 = AnsiToUtf8(all);
  EXPECT_NE(utf8, all);
  EXPECT_EQ(Utf8ToAnsi(utf8), all);
}

TEST(Codepage, Utf8ToCp1252) {
  const struct {
    const char* name;
    std::string utf8, ansi;
  } cases[] = {
      {"ascii", "plain", "plain"},
      {"umlaut", "M\xC3\xBCller", "M\xFCller"},
      {"euro in the 0x80 row", "\xE2\x82\xAC 5", "\x80 5"},
      {"character CP1252 lacks", "a\xE2\x86\x92" "b", "a?b"},              // →
      {"one ? per character, not per byte", "\xE6\x97\xA5\xE6\x9C\xAC", "??"},  // 日本
      {"emoji", "\xF0\x9F\x98\x80!", "?!"},
      {"invalid input byte", "a\xFF" "b", "a?b"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToAnsi(c.utf8), c.ansi) << c.name;
}

TEST(Codepage, Cp1252ToUtf8) {
  EXPECT_EQ(AnsiToUtf8("M\xFCller \x80 \x8A"), "M\xC3\xBCller \xE2\x82\xAC \xC5\xA0");
  EXPECT_EQ(AnsiToUtf8("x\x81y"), "x?y");  // undefined byte
}

TEST(Codepage, Utf16LittleEndian) {
  TCodeConverter toUtf16("UTF-8", "UTF-16LE");
  TCodeConverter fromUtf16("UTF-16LE", "UTF-8");
  const std::string utf8 = "A\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80";  // A ü € 😀
  const std::string utf16("A\0\xFC\0\xAC\x20\x3D\xD8\x00\xDE", 10);
  std::string out;
  toUtf16.Convert(utf8, out);
  EXPECT_EQ(out, utf16);
  std::string back;
  fromUtf16.Convert(out, back);
  EXPECT_EQ(back, utf8);

  out = "prefix";  // Convert appends
  toUtf16.Convert("\xFF", out);  // invalid input: "?" in the target encoding
  EXPECT_EQ(out, std::string("prefix?\0", 8));
  back.clear();
  fromUtf16.Convert(std::string("a\0\x00\xD8x\0", 6), back);  // lone surrogate
  EXPECT_EQ(back, "a?x");
}

TEST(Codepage, LargeBuffersConvertInOneCall) {
  std::string utf8;
  for (int i = 0; i < 200000; ++i) utf8 += i % 3 ? "M\xC3\xBCller;" : "\xE2\x82\xAC\xE6\x97\xA5;";
  TCodeConverter toAnsi("UTF-8", "CP1252");
  std::string ansi;
  const auto start = std::chrono::steady_clock::now();
  toAnsi.Convert(utf8, ansi);
  // Each refused character costs about what a converted one does (a few
  // milliseconds here); a converter that starts over at every "?" takes
  // seconds.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  std::string expected;
  for (int i = 0; i < 200000; ++i) expected += i % 3 ? "M\xFCller;" : "\x80?;";
  EXPECT_EQ(ansi, expected);
  TCodeConverter toUtf32("UTF-8", "UTF-32LE");  // output four times the input
  std::string wide;
  toUtf32.Convert(std::string(100000, 'x'), wide);
  EXPECT_EQ(wide.size(), 400000u);
}

TEST(Codepage, OtherCodePageAndUnknownName) {
  {
    TAnsiCodePage cyrillic("CP1251");
    EXPECT_EQ(Utf8ToAnsi("\xD0\x96"), "\xC6");  // Ж
    EXPECT_EQ(AnsiToUtf8("\xC6"), "\xD0\x96");
    EXPECT_THROW(SetAnsiCodePage("NO-SUCH-CODEPAGE"), Exception);
    EXPECT_EQ(AnsiCodePage(), "CP1251");
  }
  EXPECT_EQ(AnsiCodePage(), "CP1252");
  EXPECT_EQ(Utf8ToAnsi("\xD0\x96"), "?");
  EXPECT_THROW(TCodeConverter("UTF-8", "NO-SUCH-CODEPAGE"), Exception);
}

}  // namespace
}  // namespace qb
