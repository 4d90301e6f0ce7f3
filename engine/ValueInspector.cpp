/*
 * Checks each text value on its way to a writer at the cost of one scan when it is ASCII.
 * FirstHighByte finds the first non-ASCII byte, and only the bytes from there on are checked for
 * UTF-8 validity. When they are not valid, Sanitize copies the value into buffer_ with one
 * replacement per ill-formed part. The code-page probe then counts the characters the code page
 * lacks, in the sanitized value. Each kind is noted in the remarks with a count and the column.
 */
#include "engine/ValueInspector.h"

#include <cstring>

#include "platform/Codepage.h"
#include "platform/Utf8.h"

namespace qb {

namespace {

constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

// Offset of the first byte of 0x80 or more, or size.
std::size_t FirstHighByte(std::string_view value) {
  const char* data = value.data();
  const std::size_t size = value.size();
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, data + i, 8);
    if (word & 0x8080808080808080ULL) break;
  }
  for (; i < size; ++i)
    if (static_cast<unsigned char>(data[i]) >= 0x80) return i;
  return size;
}

// The length of the longest start of a well-formed sequence at data[0] (at
// least 1): what one U+FFFD stands for.
std::size_t IllFormedLength(const unsigned char* data, std::size_t size) {
  const unsigned char lead = data[0];
  std::size_t need = Utf8SequenceLength(lead);
  if (need < 2) return 1;
  // The second byte's range depends on the lead (no overlong forms, no
  // surrogates, nothing above U+10FFFF); later bytes are plain continuations.
  unsigned char low = 0x80, high = 0xBF;
  if (lead == 0xE0) low = 0xA0;
  if (lead == 0xED) high = 0x9F;
  if (lead == 0xF0) low = 0x90;
  if (lead == 0xF4) high = 0x8F;
  std::size_t i = 1;
  if (i < size && data[i] >= low && data[i] <= high) {
    ++i;
    while (i < need && i < size && (data[i] & 0xC0) == 0x80) ++i;
  }
  return i;
}

std::string Plural(std::int64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

TValueInspector::TValueInspector() = default;
TValueInspector::~TValueInspector() = default;

void TValueInspector::Settle(const TTextNeeds& needs) {
  // The probe is rebuilt only when the code page changes, so what it has found about characters is
  // kept between runs.
  validUtf8_ = needs.ValidUtf8;
  if (needs.LossyCodePage.empty())
    probe_.reset();
  else if (!probe_ || probe_->CodePage() != needs.LossyCodePage)
    probe_ = std::make_unique<TCodePageProbe>(needs.LossyCodePage);
}

std::string TValueInspector::CodePage() const { return probe_ ? probe_->CodePage() : std::string(); }

std::string_view TValueInspector::Inspect(std::string_view value, int column, TValueRemarks& remarks) {
  const std::size_t high = FirstHighByte(value);
  if (high == value.size()) return value;
  // The check starts at the first high byte because the bytes before it are ASCII. Sanitize copies
  // that prefix unchanged, so the offset still holds for the count below.
  if (validUtf8_ && !IsValidUtf8(value.substr(high))) value = Sanitize(value, column, remarks);
  if (probe_) CountUnrepresentable(value.substr(high), column, remarks);
  return value;
}

std::string_view TValueInspector::Sanitize(std::string_view value, int column, TValueRemarks& remarks) {
  const auto* data = reinterpret_cast<const unsigned char*>(value.data());
  const std::size_t size = value.size();
  buffer_.clear();
  // run is where the bytes not yet copied begin; copying happens only at a bad spot, and buffer_
  // is reused from call to call.
  std::size_t run = 0;
  std::int64_t replaced = 0;
  for (std::size_t i = 0; i < size;) {
    if (data[i] < 0x80) {
      ++i;
      continue;
    }
    char32_t c = 0;
    const std::size_t length = DecodeUtf8Sequence(data + i, size - i, c);
    if (length > 0) {
      i += length;
      continue;
    }
    buffer_.append(value.data() + run, i - run);
    buffer_ += kReplacementUtf8;
    ++replaced;
    // Skips the whole maximal ill-formed part, so a broken three-byte sequence cut short after two
    // bytes yields a single replacement.
    i += IllFormedLength(data + i, size - i);
    run = i;
  }
  buffer_.append(value.data() + run, size - run);
  remarks.Note(TValueRemark::InvalidUtf8, column, replaced);
  return buffer_;
}

void TValueInspector::CountUnrepresentable(std::string_view value, int column, TValueRemarks& remarks) {
  const auto* data = reinterpret_cast<const unsigned char*>(value.data());
  const std::size_t size = value.size();
  std::int64_t lacking = 0;
  for (std::size_t i = 0; i < size;) {
    if (data[i] < 0x80) {
      ++i;
      continue;
    }
    char32_t c = 0;
    std::size_t length = DecodeUtf8Sequence(data + i, size - i, c);
    if (length == 0) {
      // Not valid UTF-8 (a writer that takes such bytes as they are): the
      // conversion writes "?" for the byte.
      ++lacking;
      ++i;
      continue;
    }
    if (!probe_->Has(c)) ++lacking;
    i += length;
  }
  if (lacking > 0) remarks.Note(TValueRemark::Unrepresentable, column, lacking);
}

std::vector<std::string> DescribeValueRemarks(const TValueRemarks& remarks, const std::vector<std::string>& columns,
                                              const std::string& codePage) {
  std::vector<std::string> lines;
  const auto where = [&columns](const TValueRemarks::TEntry& entry) {
    std::string text = "the first at record " + std::to_string(entry.FirstRecord) + ", column " +
                       std::to_string(entry.FirstColumn);
    // The column name is added only when the index is in range; otherwise the line shows only the
    // number.
    if (entry.FirstColumn >= 0 && static_cast<std::size_t>(entry.FirstColumn) < columns.size())
      text += " [" + columns[static_cast<std::size_t>(entry.FirstColumn)] + "]";
    return text + ".";
  };
  if (const auto& e = remarks.Entry(TValueRemark::Unrepresentable); e.Count > 0)
    lines.push_back(Plural(e.Count, "character", "characters") + " that code page " + codePage +
                    (e.Count == 1 ? " lacks was" : " lacks were") + " written as \"?\", " + where(e));
  if (const auto& e = remarks.Entry(TValueRemark::InvalidUtf8); e.Count > 0)
    lines.push_back(Plural(e.Count, "invalid UTF-8 sequence", "invalid UTF-8 sequences") +
                    (e.Count == 1 ? " was" : " were") + " written as U+FFFD, " + where(e));
  if (const auto& e = remarks.Entry(TValueRemark::Unprotected); e.Count > 0)
    lines.push_back(Plural(e.Count, "value holds", "values hold") +
                    " the delimiter, a quote or a line break without a quote around it and cannot be read back, " +
                    where(e));
  return lines;
}

}  // namespace qb
