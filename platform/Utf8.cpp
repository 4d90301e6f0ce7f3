/*
 * Decodes and encodes UTF-8, and measures, cuts, compares, trims and rewrites text.
 * DecodeUtf8Sequence is the validating decoder that DecodeOne, IsValidUtf8 and SameText step
 * through text with, while the counting and cutting functions only tell continuation bytes from
 * others and do not validate. Case folding is ASCII-only except in SameText, which lowercases
 * other code points in one shared C.UTF-8 locale.
 */
#include "platform/Utf8.h"

#include <clocale>
#include <wctype.h>
#include <locale.h>

namespace qb {

namespace {

// A continuation byte has the form 10xxxxxx; every other byte starts a code point, well-formed or
// not.
inline bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Decodes one code point at p (p < end) and advances p. Returns -1 for a
// byte that does not start a well-formed sequence; p then moves one byte.
long DecodeOne(const unsigned char*& p, const unsigned char* end) {
  char32_t cp = 0;
  const std::size_t length = DecodeUtf8Sequence(p, static_cast<std::size_t>(end - p), cp);
  if (length == 0) {
    ++p;
    return -1;
  }
  p += length;
  return static_cast<long>(cp);
}

locale_t FoldLocale() {
  // Created on the first call and shared after it; newlocale gives a null locale_t when C.UTF-8 is
  // missing, and SameText then matches non-ASCII code points only when they are equal.
  static locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return loc;
}

inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
inline char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::size_t Utf8SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  // C0 and C1 are left out because they could only start overlong 2-byte forms, and bytes above F4
  // because they would start code points above U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

std::size_t DecodeUtf8Sequence(const unsigned char* data, std::size_t size, char32_t& codePoint) {
  const unsigned char lead = data[0];
  const std::size_t length = Utf8SequenceLength(lead);
  if (length == 1) {
    codePoint = lead;
    return 1;
  }
  if (length == 0 || size < length) return 0;
  static constexpr char32_t kLeadBits[] = {0, 0, 0x1F, 0x0F, 0x07};
  static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  // Example: C3 A9 gives 0xC3 & 0x1F = 0x03, then (0x03 << 6) | 0x29 = 0xE9, so U+00E9 with length
  // 2.
  char32_t cp = lead & kLeadBits[length];
  for (std::size_t i = 1; i < length; ++i) {
    if (!IsContinuation(data[i])) return 0;
    cp = (cp << 6) | (data[i] & 0x3F);
  }
  // Catches what the lead byte alone cannot: E0 80 80 decodes to 0, below 0x800, so it is
  // overlong; ED A0 80 gives 0xD800, a surrogate; F4 90 80 80 gives 0x110000.
  if (cp < kMinimum[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  codePoint = cp;
  return length;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool IsValidUtf8(std::string_view text) {
  auto p = reinterpret_cast<const unsigned char*>(text.data());
  const auto end = p + text.size();
  while (p < end) {
    if (*p < 0x80) {
      ++p;
      continue;
    }
    if (DecodeOne(p, end) < 0) return false;
  }
  return true;
}

std::size_t Utf8Length(std::string_view text) {
  std::size_t n = 0;
  // Counts every byte that is not a continuation byte, so a malformed byte counts as one
  // character.
  for (unsigned char c : text) n += !IsContinuation(c);
  return n;
}

std::size_t Utf8Offset(std::string_view text, std::size_t chars) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsContinuation(static_cast<unsigned char>(text[i]))) continue;
    // Example: for "héllo" and 2 the result is 3, the byte offset of the first l.
    if (seen == chars) return i;
    ++seen;
  }
  return text.size();
}

std::string_view Utf8Left(std::string_view text, std::size_t chars) {
  return text.substr(0, Utf8Offset(text, chars));
}

std::string QuotedValue(std::string_view value) {
  const std::string_view left = Utf8Left(value, kQuotedValueChars);
  std::string quoted(left);
  // The cut falls on the start of a code point, so no sequence is split; "..." is added only when
  // something was cut.
  if (left.size() < value.size()) quoted += "...";
  return quoted;
}

std::string_view Utf8Right(std::string_view text, std::size_t chars) {
  // Zero characters gives the empty view at the end; with fewer code points than asked the whole
  // text comes back, and "héllo" with 2 gives "lo".
  if (chars == 0) return text.substr(text.size());
  std::size_t seen = 0;
  for (std::size_t i = text.size(); i-- > 0;) {
    if (IsContinuation(static_cast<unsigned char>(text[i]))) continue;
    if (++seen == chars) return text.substr(i);
  }
  return text;
}

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = LowerAscii(c);
  return out;
}

std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperAscii(c);
  return out;
}

bool SameTextAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

bool SameText(std::string_view a, std::string_view b) {
  auto p = reinterpret_cast<const unsigned char*>(a.data());
  auto q = reinterpret_cast<const unsigned char*>(b.data());
  const auto pe = p + a.size(), qe = q + b.size();
  const locale_t loc = FoldLocale();
  while (p < pe && q < qe) {
    if (*p < 0x80 && *q < 0x80) {
      if (LowerAscii(static_cast<char>(*p)) != LowerAscii(static_cast<char>(*q))) return false;
      ++p;
      ++q;
      continue;
    }
    const unsigned char rawP = *p, rawQ = *q;
    const long cp = DecodeOne(p, pe), cq = DecodeOne(q, qe);
    if (cp < 0 || cq < 0) {
      // Malformed bytes only match themselves.
      if (cp != cq || rawP != rawQ) return false;
      continue;
    }
    if (cp == cq) continue;
    if (!loc) return false;
    // Lowercase forms in C.UTF-8 are compared, so É (C3 89) and é (C3 A9) match; bytes are never
    // compared here, only code points.
    if (towlower_l(static_cast<wint_t>(cp), loc) != towlower_l(static_cast<wint_t>(cq), loc)) return false;
  }
  return p == pe && q == qe;
}

std::string_view TrimLeft(std::string_view text) {
  // Bytes up to 0x20 are removed; bytes from 0x80 never are, so no UTF-8 sequence is cut.
  std::size_t i = 0;
  while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ') ++i;
  return text.substr(i);
}

std::string_view TrimRight(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && static_cast<unsigned char>(text[n - 1]) <= ' ') --n;
  return text.substr(0, n);
}

std::string_view Trim(std::string_view text) { return TrimRight(TrimLeft(text)); }

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  // An empty `from` would be found again at the same position forever, so the text is returned as
  // it is.
  if (from.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  // Matches are found left to right without overlap and inserted text is not searched again: in
  // "aaa", "aa" is replaced once.
  for (std::size_t hit; (hit = text.find(from, pos)) != std::string_view::npos; pos = hit + from.size()) {
    out.append(text.substr(pos, hit - pos));
    out.append(to);
  }
  out.append(text.substr(pos));
  return out;
}

}  // namespace qb
