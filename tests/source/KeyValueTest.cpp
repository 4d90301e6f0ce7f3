/*
 * Tests the one-line text form of stored key values. Each storage class formats as a prefix, a
 * colon and a value, parses back to an equal value, and a default value maps to an empty line. Any
 * malformed text is refused with one message that quotes it and names the accepted forms.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "platform/Error.h"
#include "source/KeyValue.h"

namespace qb {
namespace {

// Fields the storage class does not use are set to zero or empty, so the parsed value must come
// back with those defaults.
TKeyValue Value(TStorageClass storage, std::int64_t integer, double real, std::string bytes) {
  TKeyValue value;
  value.Storage = storage;
  value.Integer = integer;
  value.Real = real;
  value.Bytes = std::move(bytes);
  return value;
}

// Every kind of key reads back as the same value of the same type, in one
// line whose end survives the trimming of session-file values.
TEST(KeyValue, EveryKindReadsBackTheSame) {
  const struct {
    TKeyValue value;
    const char* text;
  } cases[] = {
      {Value(scInteger, std::numeric_limits<std::int64_t>::min(), 0, ""), "integer:-9223372036854775808"},
      {Value(scInteger, 42, 0, ""), "integer:42"},
      {Value(scReal, 0, 0.1, ""), "real:0.1"},
      {Value(scReal, 0, -2.5e-300, ""), "real:-2.5e-300"},
      {Value(scText, 0, 0, "42"), "text:42"},
      {Value(scText, 0, 0, "a b %41\r\n\tü "), "text:a b %2541%0D%0A%09ü%20"},
      {Value(scText, 0, 0, ""), "text:"},
      {Value(scBlob, 0, 0, std::string("\0\xFF", 2)), "blob:00FF"},
      {TKeyValue(), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FormatKeyValue(c.value), c.text);
    EXPECT_EQ(ParseKeyValue(c.text), c.value);
  }
}

TEST(KeyValue, DamagedPositionsAreRefusedByName) {
  for (const char* text : {"42", "integer:", "integer:1x", "real:", "real:nan", "number:1", "text:%4", "text:%G1",
                           "blob:0", "blob:0G"}) {
    SCOPED_TRACE(text);
    try {
      ParseKeyValue(text);
      ADD_FAILURE() << "accepted";
    } catch (const Exception& error) {
      EXPECT_EQ(std::string(error.what()), "The stored position \"" + std::string(text) +
                                               "\" is not one of integer:<number>, real:<number>, text:<text> or "
                                               "blob:<hexadecimal bytes>.");
    }
  }
}

}  // namespace
}  // namespace qb
