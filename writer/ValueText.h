#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace qb {

// Small pieces shared by the markup writers (XML, JSON) to render value texts
// without intermediate strings. UTF-8 is decoded with DecodeUtf8Sequence of
// platform/Utf8.h.

// Appends the bytes in standard base64 (RFC 4648, with "=" padding).
void AppendBase64(std::string& out, std::string_view bytes);

// Appends value as upper-case hexadecimal digits, at least minDigits.
void AppendUpperHex(std::string& out, unsigned long value, int minDigits);

// Appends text with "&", "<", ">", '"' and "'" written as markup references
// (HTML pages and XML attributes); other bytes are copied as they are.
void AppendMarkupEscaped(std::string& out, std::string_view text);

}  // namespace qb
