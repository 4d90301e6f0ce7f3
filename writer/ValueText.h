#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace qb {

// Small pieces shared by the markup writers (XML, JSON) to render value texts
// without intermediate strings.

// Decodes the UTF-8 sequence that starts at data[0] (a lead byte of 0x80 or
// above) of at most size bytes. Returns its length (2 to 4) and the code
// point, or 0 when the bytes are no well-formed sequence (overlong forms,
// surrogates and code points above U+10FFFF included).
std::size_t DecodeUtf8Sequence(const unsigned char* data, std::size_t size, char32_t& codePoint);

// Appends the bytes in standard base64 (RFC 4648, with "=" padding).
void AppendBase64(std::string& out, std::string_view bytes);

// Appends value as upper-case hexadecimal digits, at least minDigits.
void AppendUpperHex(std::string& out, unsigned long value, int minDigits);

// Appends text with "&", "<", ">", '"' and "'" written as markup references
// (HTML pages and XML attributes); other bytes are copied as they are.
void AppendMarkupEscaped(std::string& out, std::string_view text);

}  // namespace qb
