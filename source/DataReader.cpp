/*
 * Gives the base reader's shared helpers: position and description texts, and a default ReadKey
 * built on StorageClass and Value.
 */
#include "source/DataReader.h"

#include <charconv>

namespace qb {

std::string TDataReader::PositionText() const { return " Row " + std::to_string(RecNo()); }

std::string TDataReader::DescribeReader() {
  return "DataReader class " + ClassName() + "\r\n" + " Desc: " + GetDesc();
}

void TDataReader::ReadKey(int index, TKeyValue& value) {
  const TStorageClass storage = StorageClass(index);
  // A NULL sets only Storage and leaves the other members as they were.
  if (storage == scNull) {
    value.Storage = scNull;
    return;
  }
  const std::string_view text = Value(index);
  const char* end = text.data() + text.size();
  // A text that does not parse whole as its class's number ("12abc" under scInteger) falls through
  // to text, as do scText, scBlob and scUnknown values.
  if (storage == scInteger) {
    const auto result = std::from_chars(text.data(), end, value.Integer);
    if (result.ec == std::errc() && result.ptr == end) {
      value.Storage = scInteger;
      return;
    }
  } else if (storage == scReal) {
    const auto result = std::from_chars(text.data(), end, value.Real);
    if (result.ec == std::errc() && result.ptr == end) {
      value.Storage = scReal;
      return;
    }
  }
  value.Storage = scText;
  value.Bytes.assign(text);
}

}  // namespace qb
