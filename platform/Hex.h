#pragma once
#include <string>
#include <string_view>

namespace qb {

// Appends the upper-case hexadecimal text of bytes ("00FF") to out.
inline void AppendHex(std::string& out, std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const std::size_t at = out.size();
  out.resize(at + bytes.size() * 2);
  char* to = out.data() + at;
  for (const unsigned char byte : bytes) {
    *to++ = kDigits[byte >> 4];
    *to++ = kDigits[byte & 0x0F];
  }
}

}  // namespace qb
