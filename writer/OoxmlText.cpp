/*
 * Writes text in the escaped form of Office Open XML text runs and turns the format's _xHHHH_
 * escapes back into characters. AppendOoxmlText copies each run of ordinary bytes in one append.
 * It writes an entity or escape only where the table marks a byte and a closer check confirms the
 * need. UnescapeOoxmlText decodes every well-formed _xHHHH_ into UTF-8 and copies all other bytes
 * unchanged.
 */
#include "writer/OoxmlText.h"

#include <array>
#include <charconv>

#include "platform/Utf8.h"
#include "writer/ValueText.h"

namespace qb {

namespace {

constexpr std::array<bool, 256> MakeTextSpecial() {
  std::array<bool, 256> table{};
  // Tab and newline stay literal, while every other C0 control is marked and later written as
  // _xHHHH_, for example 0x01 as _x0001_.
  for (int c = 0; c < 0x20; ++c) table[c] = c != '\t' && c != '\n';
  // "_" is marked so that input which already looks like an escape can itself be escaped and come
  // back unchanged.
  table['&'] = table['<'] = table['>'] = table['_'] = true;
  // Bytes from 0x80 on only trigger a UTF-8 check; valid sequences still pass through as they are.
  for (int c = 0x80; c < 0x100; ++c) table[c] = true;
  return table;
}
constexpr std::array<bool, 256> kTextSpecial = MakeTextSpecial();

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool IsEscapeAt(std::string_view text, std::size_t i) {
  return i + 7 <= text.size() && text[i] == '_' && (text[i + 1] == 'x' || text[i + 1] == 'X') && IsHex(text[i + 2]) &&
         IsHex(text[i + 3]) && IsHex(text[i + 4]) && IsHex(text[i + 5]) && text[i + 6] == '_';
}

void AppendEscapeCode(std::string& out, unsigned code) {
  static const char* digits = "0123456789ABCDEF";
  out += "_x";
  for (int shift = 12; shift >= 0; shift -= 4) out += digits[(code >> shift) & 15];
  out += '_';
}

}  // namespace

bool AppendOoxmlText(std::string& out, std::string_view text) {
  const auto* data = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::size_t run = 0;
  std::size_t i = 0;
  while (i < size) {
    const unsigned char c = data[i];
    if (!kTextSpecial[c]) {
      ++i;
      continue;
    }
    if (c >= 0x80) {
      char32_t code = 0;
      const std::size_t length = DecodeUtf8Sequence(data + i, size - i, code);
      // U+FFFE and U+FFFF are written as escapes. A byte that starts no valid sequence becomes
      // U+FFFD and is consumed alone, so each bad byte gets its own replacement.
      if (length != 0 && code != 0xFFFE && code != 0xFFFF) {
        i += length;
        continue;
      }
      out.append(text.data() + run, i - run);
      if (length != 0)
        AppendEscapeCode(out, code);
      else
        out += "\xEF\xBF\xBD";
      i += length != 0 ? length : 1;
      run = i;
      continue;
    }
    // A "_" is escaped only when an escape pattern starts there: "_x0041_" becomes
    // "_x005F_x0041_", which unescapes to the original text rather than "A".
    if (c == '_' && !IsEscapeAt(text, i)) {
      ++i;
      continue;
    }
    out.append(text.data() + run, i - run);
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:  // a control character, or the "_" of a literal escape
        AppendEscapeCode(out, c);
        break;
    }
    run = ++i;
  }
  out.append(text.data() + run, size - run);
  // The result tells the caller whether the text begins or ends with a space, tab, CR or LF; empty
  // text gives false.
  if (size == 0) return false;
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  return blank(text.front()) || blank(text.back());
}

std::string UnescapeOoxmlText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '_' && IsEscapeAt(text, i)) {
      unsigned code = 0;
      // IsEscapeAt has already checked the four hex digits, so the parse succeeds and the code is
      // at most 0xFFFF.
      std::from_chars(text.data() + i + 2, text.data() + i + 6, code, 16);
      AppendUtf8(out, code);
      i += 7;
    } else {
      out += text[i++];
    }
  }
  return out;
}

}  // namespace qb
