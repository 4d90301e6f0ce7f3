#include "platform/Utf8.h"

#include <clocale>
#include <wctype.h>
#include <locale.h>

namespace qb {

namespace {

inline bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Decodes one code point at p (p < end) and advances p. Returns -1 for a
// byte that does not start a well-formed sequence; p then moves one byte.
long DecodeOne(const unsigned char*& p, const unsigned char* end) {
  unsigned c = *p;
  if (c < 0x80) {
    ++p;
    return static_cast<long>(c);
  }
  int extra;
  unsigned cp;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    extra = 1;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    extra = 2;
    cp = c & 0x0F;
    if (c == 0xE0) lo = 0xA0;  // overlong
    if (c == 0xED) hi = 0x9F;  // surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    extra = 3;
    cp = c & 0x07;
    if (c == 0xF0) lo = 0x90;  // overlong
    if (c == 0xF4) hi = 0x8F;  // above U+10FFFF
  } else {
    ++p;
    return -1;
  }
  if (end - p <= extra || p[1] < lo || p[1] > hi) {
    ++p;
    return -1;
  }
  for (int i = 1; i <= extra; ++i) {
    if (!IsContinuation(p[i])) {
      ++p;
      return -1;
    }
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  p += extra + 1;
  return static_cast<long>(cp);
}

locale_t FoldLocale() {
  static locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return loc;
}

inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
inline char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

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
  for (unsigned char c : text) n += !IsContinuation(c);
  return n;
}

std::size_t Utf8Offset(std::string_view text, std::size_t chars) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsContinuation(static_cast<unsigned char>(text[i]))) continue;
    if (seen == chars) return i;
    ++seen;
  }
  return text.size();
}

std::string_view Utf8Left(std::string_view text, std::size_t chars) {
  return text.substr(0, Utf8Offset(text, chars));
}

std::string_view Utf8Right(std::string_view text, std::size_t chars) {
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
    if (towlower_l(static_cast<wint_t>(cp), loc) != towlower_l(static_cast<wint_t>(cq), loc)) return false;
  }
  return p == pe && q == qe;
}

std::string_view TrimLeft(std::string_view text) {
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
  if (from.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  for (std::size_t hit; (hit = text.find(from, pos)) != std::string_view::npos; pos = hit + from.size()) {
    out.append(text.substr(pos, hit - pos));
    out.append(to);
  }
  out.append(text.substr(pos));
  return out;
}

}  // namespace qb
