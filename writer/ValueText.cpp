/*
 * Renders bytes and numbers as text directly into a caller's string: base64, upper-case
 * hexadecimal, and markup references for five special characters. Each function appends to out and
 * never clears it, so a writer can build a whole line in one string with no temporary copies.
 */
#include "writer/ValueText.h"

#include <array>

namespace qb {

void AppendBase64(std::string& out, std::string_view bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  std::size_t i = 0;
  // Each full group of three bytes becomes a 24-bit number cut into four 6-bit digits. Comparing i
  // + 3 <= size keeps the loop from running past a short tail.
  for (; i + 3 <= size; i += 3) {
    const unsigned long n = (static_cast<unsigned long>(data[i]) << 16) | (data[i + 1] << 8) | data[i + 2];
    out += kDigits[(n >> 18) & 63];
    out += kDigits[(n >> 12) & 63];
    out += kDigits[(n >> 6) & 63];
    out += kDigits[n & 63];
  }
  // One leftover byte gives two digits plus "==", two give three digits plus "=", so every started
  // group of three yields four characters: 5 bytes give 8.
  if (size - i == 1) {
    const unsigned long n = static_cast<unsigned long>(data[i]) << 16;
    out += kDigits[(n >> 18) & 63];
    out += kDigits[(n >> 12) & 63];
    out += "==";
  } else if (size - i == 2) {
    const unsigned long n = (static_cast<unsigned long>(data[i]) << 16) | (data[i + 1] << 8);
    out += kDigits[(n >> 18) & 63];
    out += kDigits[(n >> 12) & 63];
    out += kDigits[(n >> 6) & 63];
    out += '=';
  }
}

// Digits come out lowest first into buf and are appended in reverse. The do-while writes "0" for a
// value of 0, and padding fills with leading zeros: value 10 with minDigits 4 gives "000A".
void AppendUpperHex(std::string& out, unsigned long value, int minDigits) {
  char buf[20];
  int n = 0;
  do {
    buf[n++] = "0123456789ABCDEF"[value & 15];
    value >>= 4;
  } while (value != 0);
  while (n < minDigits) buf[n++] = '0';
  while (n > 0) out += buf[--n];
}

namespace {

constexpr std::array<bool, 256> MakeMarkupSpecial() {
  std::array<bool, 256> table{};
  table['&'] = table['<'] = table['>'] = table['"'] = table['\''] = true;
  return table;
}

constexpr std::array<bool, 256> kMarkupSpecial = MakeMarkupSpecial();

}  // namespace

// Plain runs between special bytes are copied with one append each; "a<b" gives "a&lt;b". The
// default case can only be the single quote, since the table marks just these five bytes.
void AppendMarkupEscaped(std::string& out, std::string_view text) {
  const auto* data = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::size_t run = 0;
  for (std::size_t i = 0; i < size; ++i) {
    if (!kMarkupSpecial[data[i]]) continue;
    out.append(text.data() + run, i - run);
    run = i + 1;
    switch (data[i]) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += "&#39;";
        break;
    }
  }
  out.append(text.data() + run, size - run);
}

}  // namespace qb
