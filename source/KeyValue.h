#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "format/FieldType.h"

namespace qb {

// One value of a key column in its own storage class, so that a stored
// position compares with the column's values as SQLite compares them: an
// integer as an integer, a real as a real, a text as a text, a BLOB as its
// bytes. scNull means no value.
struct TKeyValue {
  TStorageClass Storage = scNull;
  std::int64_t Integer = 0;
  double Real = 0;
  std::string Bytes;  // the text (UTF-8) or the BLOB's bytes

  bool IsNull() const { return Storage == scNull; }
  bool operator==(const TKeyValue&) const = default;
};

// The session-file form of a key value: "integer:42", "real:2.5" (the
// shortest text that reads back as the same number), "text:2024-05-01 10:00"
// (the text as it is), "blob:0A1B" (upper-case hexadecimal); empty for no
// value.
std::string FormatKeyValue(const TKeyValue& value);
// Reads that form back; an empty text is no value. Raises a message naming
// the text and the forms allowed for anything else (a text holding a line
// break cannot come from FormatKeyValue's caller: it is written in one line).
TKeyValue ParseKeyValue(std::string_view text);

}  // namespace qb
