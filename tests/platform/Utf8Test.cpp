/*
 * Checks the UTF-8 helpers against tables of inputs: whole-string validity, counting and cutting
 * by code point, ASCII-only and full case comparison, trimming, and decoding or encoding one
 * sequence. Each row carries a name that is added to the failure message, so a failing check shows
 * which input broke. The decode test also requires IsValidUtf8 to agree with DecodeUtf8Sequence on
 * every row. The encode test feeds each AppendUtf8 result back through DecodeUtf8Sequence, so
 * these helpers must all accept the same well-formed sequences.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/Utf8.h"

namespace qb {
namespace {

struct TValidityCase {
  const char* name;
  std::string text;
  bool valid;
};

// The valid rows cover each width up to four bytes and an embedded NUL, built with an explicit
// length of 3 so the string is not cut at the zero. The invalid rows cover overlong forms, a
// surrogate, values past the Unicode ceiling, a five-byte lead and truncation, both at the end and
// before an ASCII byte.
TEST(Utf8, ValidityFollowsTheEncodingRules) {
  const TValidityCase cases[] = {
      {"empty", "", true},
      {"ascii", "plain text", true},
      {"two bytes", "M\xC3\xBCller", true},
      {"three bytes", "\xE2\x82\xAC", true},
      {"four bytes", "\xF0\x9F\x98\x80", true},
      {"highest code point", "\xF4\x8F\xBF\xBF", true},
      {"nul byte", std::string("a\0b", 3), true},
      {"lone continuation", "\x80", false},
      {"overlong two bytes", "\xC0\x80", false},
      {"overlong three bytes", "\xE0\x80\x80", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false},
      {"five byte lead", "\xF8\x88\x80\x80\x80", false},
      {"truncated at end", "ab\xE2\x82", false},
      {"truncated before ascii", "\xE2\x82x", false},
      {"cp1252 byte", "M\xFCller", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.name;
}

// The code points are one, two, three and four bytes wide, so the cuts fall at bytes 0, 1, 3, 6,
// 10 and 11. Utf8Right counts from the end, so Right(1) is "z". A count past the length clamps to
// the whole string: 99 gives offset 11.
TEST(Utf8, CountsAndCutsByCodePoint) {
  const std::string text = "a\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80z";  // a ü € 😀 z
  EXPECT_EQ(Utf8Length(text), 5u);
  EXPECT_EQ(Utf8Length(""), 0u);
  const struct {
    std::size_t chars;
    std::size_t offset;
    std::string left, right;
  } cases[] = {
      {0, 0, "", ""},
      {1, 1, "a", "z"},
      {2, 3, "a\xC3\xBC", "\xF0\x9F\x98\x80z"},
      {3, 6, "a\xC3\xBC\xE2\x82\xAC", "\xE2\x82\xAC\xF0\x9F\x98\x80z"},
      {4, 10, "a\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80z"},
      {5, 11, text, text},
      {99, 11, text, text},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8Offset(text, c.chars), c.offset) << c.chars;
    EXPECT_EQ(Utf8Left(text, c.chars), c.left) << c.chars;
    EXPECT_EQ(Utf8Right(text, c.chars), c.right) << c.chars;
  }
}

// The ASCII helpers change only A to Z, so the two-byte letters stay as they are and SameTextAscii
// fails on them. SameText folds them, and a malformed byte equals only itself.
TEST(Utf8, CaseFolding) {
  EXPECT_EQ(AsciiLower("MiXeD \xC3\x9C"), "mixed \xC3\x9C");
  EXPECT_EQ(AsciiUpper("MiXeD \xC3\xBC"), "MIXED \xC3\xBC");
  EXPECT_TRUE(SameTextAscii("Unload", "UNLOAD"));
  EXPECT_FALSE(SameTextAscii("M\xC3\xBCller", "M\xC3\x9CLLER"));
  EXPECT_FALSE(SameTextAscii("abc", "abcd"));

  EXPECT_TRUE(SameText("M\xC3\xBCller", "M\xC3\x9CLLER"));             // ü / Ü
  EXPECT_TRUE(SameText("\xD0\x96\xD0\xB0", "\xD0\xB6\xD0\x90"));       // Жа / жА
  EXPECT_FALSE(SameText("M\xC3\xBCller", "Muller"));
  EXPECT_FALSE(SameText("abc", "ab"));
  EXPECT_TRUE(SameText("a\xFF", "A\xFF"));  // malformed bytes match themselves
  EXPECT_FALSE(SameText("a\xFF", "a\xFE"));
}

TEST(Utf8, TrimRemovesBlanksAndControlCharacters) {
  EXPECT_EQ(Trim(" \t\r\n value \t\r\n"), "value");
  EXPECT_EQ(TrimLeft("  a b  "), "a b  ");
  EXPECT_EQ(TrimRight("  a b  "), "  a b");
  EXPECT_EQ(Trim(" \t "), "");
  // Only ASCII blanks and control bytes are stripped; the leading two-byte sequence stays.
  EXPECT_EQ(Trim("\xC2\xA0x"), "\xC2\xA0x");  // non-ASCII bytes are not blanks
}

TEST(Utf8, DecodesOneSequenceAndRefusesMalformedOnes) {
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t length;  // 0: refused
    char32_t codePoint;
  } cases[] = {
      {"ASCII", "A", 1, U'A'},
      {"two bytes", "\xC3\xA9x", 2, U'\u00E9'},
      {"three bytes", "\xE2\x82\xAC", 3, U'\u20AC'},
      {"four bytes", "\xF0\x9F\x98\x80", 4, U'\U0001F600'},
      {"highest code point", "\xF4\x8F\xBF\xBF", 4, U'\U0010FFFF'},
      {"overlong two bytes", "\xC0\x80", 0, 0},
      {"overlong three bytes", "\xE0\x80\x80", 0, 0},
      {"overlong four bytes", "\xF0\x80\x80\x80", 0, 0},
      {"surrogate", "\xED\xA0\x80", 0, 0},
      {"above U+10FFFF", "\xF4\x90\x80\x80", 0, 0},
      {"cut short", "\xE2\x82", 0, 0},
      {"no continuation byte", "\xC3(", 0, 0},
      {"lone continuation byte", "\x80", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Seeded with a value no decoder can produce, so a length returned without writing cp fails
    // the comparison.
    char32_t cp = 0xFFFFFFFF;
    const auto* data = reinterpret_cast<const unsigned char*>(c.bytes.data());
    EXPECT_EQ(DecodeUtf8Sequence(data, c.bytes.size(), cp), c.length);
    if (c.length) {
      EXPECT_EQ(static_cast<std::uint32_t>(cp), static_cast<std::uint32_t>(c.codePoint));
    }
    EXPECT_EQ(IsValidUtf8(c.bytes), c.length != 0);
  }
  EXPECT_EQ(Utf8SequenceLength('a'), 1u);
  EXPECT_EQ(Utf8SequenceLength(0xC3), 2u);
  EXPECT_EQ(Utf8SequenceLength(0xE2), 3u);
  EXPECT_EQ(Utf8SequenceLength(0xF0), 4u);
  // These leads give 0 on their own: continuation bytes, C0 and C1, which can only start overlong
  // forms, and bytes above F4.
  for (unsigned char lead : {0x80, 0xBF, 0xC0, 0xC1, 0xF5, 0xFF}) EXPECT_EQ(Utf8SequenceLength(lead), 0u) << int(lead);
}

TEST(Utf8, EncodesEveryCodePointItDecodes) {
  // The list holds the first and last code point of each width, plus the edges of the surrogate
  // gap, so a width chosen one value off shows up as a wrong size.
  const char32_t boundaries[] = {0, 0x7F, 0x80, 0x7FF, 0x800, 0xD7FF, 0xE000, 0xFFFF, 0x10000, 0x10FFFF};
  const std::size_t lengths[] = {1, 1, 2, 2, 3, 3, 3, 3, 4, 4};
  for (std::size_t i = 0; i < std::size(boundaries); ++i) {
    std::string text;
    AppendUtf8(text, boundaries[i]);
    EXPECT_EQ(text.size(), lengths[i]) << std::hex << static_cast<std::uint32_t>(boundaries[i]);
    char32_t back = 0;
    EXPECT_EQ(DecodeUtf8Sequence(reinterpret_cast<const unsigned char*>(text.data()), text.size(), back), lengths[i]);
    EXPECT_EQ(static_cast<std::uint32_t>(back), static_cast<std::uint32_t>(boundaries[i]));
  }
  std::string euro;
  AppendUtf8(euro, U'\u20AC');
  EXPECT_EQ(euro, "\xE2\x82\xAC");
}

}  // namespace
}  // namespace qb
