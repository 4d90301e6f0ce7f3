/*
 * Converts a key value to and from the one-line text kept in a session file. FormatKeyValue writes
 * the storage class name, a colon and the value. ParseKeyValue picks the class by that prefix and
 * reads the rest back whole, raising through BadPosition otherwise. For texts and blobs, escapes
 * and hexadecimal digits are undone byte for byte.
 */
#include "source/KeyValue.h"

#include <charconv>
#include <cmath>

#include "platform/Error.h"
#include "platform/Hex.h"

namespace qb {

namespace {
constexpr char kDigits[] = "0123456789ABCDEF";

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

[[noreturn]] void BadPosition(std::string_view text) {
  throw Exception("The stored position \"" + std::string(text) +
                  "\" is not one of integer:<number>, real:<number>, text:<text> or blob:<hexadecimal bytes>.");
}
}  // namespace

std::string FormatKeyValue(const TKeyValue& value) {
  switch (value.Storage) {
    case scInteger: return "integer:" + std::to_string(value.Integer);
    case scReal: {
      char buffer[40];
      // Without a format, to_chars writes the shortest text that reads back as the same double; 40
      // characters hold any double written that way.
      const auto result = std::to_chars(buffer, buffer + sizeof buffer, value.Real);
      return "real:" + std::string(buffer, result.ptr);
    }
    case scText: {
      // One line whose end survives the session file's trimming: "%", control
      // characters and a blank at the very end are written as %XX.
      std::string text = "text:";
      for (std::size_t i = 0; i < value.Bytes.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(value.Bytes[i]);
        // "50%" becomes "text:50%25", a tab becomes "%09", and "ab " becomes "text:ab%20". A blank
        // inside the text stays as it is.
        if (c == '%' || c < 0x20 || c == 0x7F || (c == ' ' && i + 1 == value.Bytes.size())) {
          text += '%';
          text += kDigits[c >> 4];
          text += kDigits[c & 0x0F];
        } else {
          text += static_cast<char>(c);
        }
      }
      return text;
    }
    case scBlob: {
      std::string text = "blob:";
      AppendHex(text, value.Bytes);
      return text;
    }
    case scNull:
    case scUnknown: return {};
  }
  return {};
}

TKeyValue ParseKeyValue(std::string_view text) {
  TKeyValue value;
  if (text.empty()) return value;
  // Only the first colon splits, so "text:a:b" holds the text "a:b".
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) BadPosition(text);
  const std::string_view kind = text.substr(0, colon);
  const std::string_view rest = text.substr(colon + 1);
  const char* end = rest.data() + rest.size();
  if (kind == "integer") {
    const auto result = std::from_chars(rest.data(), end, value.Integer);
    if (rest.empty() || result.ec != std::errc() || result.ptr != end) BadPosition(text);
    value.Storage = scInteger;
  } else if (kind == "real") {
    const auto result = std::from_chars(rest.data(), end, value.Real);
    // A NaN is refused even though from_chars reads it.
    if (rest.empty() || result.ec != std::errc() || result.ptr != end || std::isnan(value.Real)) BadPosition(text);
    value.Storage = scReal;
  } else if (kind == "text") {
    for (std::size_t i = 0; i < rest.size(); ++i) {
      if (rest[i] != '%') {
        value.Bytes += rest[i];
        continue;
      }
      // A '%' needs two more characters, so "%4" at the end is refused. Lower-case digits are
      // accepted though FormatKeyValue writes upper case.
      const int high = i + 2 < rest.size() ? HexDigit(rest[i + 1]) : -1;
      const int low = high >= 0 ? HexDigit(rest[i + 2]) : -1;
      if (low < 0) BadPosition(text);
      value.Bytes += static_cast<char>(high * 16 + low);
      i += 2;
    }
    value.Storage = scText;
  } else if (kind == "blob") {
    // An odd number of digits cannot make whole bytes. "blob:" alone is an empty BLOB, while
    // "integer:" and "real:" are refused.
    if (rest.size() % 2 != 0) BadPosition(text);
    for (std::size_t i = 0; i < rest.size(); i += 2) {
      const int high = HexDigit(rest[i]);
      const int low = HexDigit(rest[i + 1]);
      if (high < 0 || low < 0) BadPosition(text);
      value.Bytes += static_cast<char>(high * 16 + low);
    }
    value.Storage = scBlob;
  } else {
    BadPosition(text);
  }
  return value;
}

}  // namespace qb
