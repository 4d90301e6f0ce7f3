#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace qb {

// The one UTF-8 decoder and encoder of the program.
//
// Decodes the UTF-8 sequence that starts at data[0], of at most size bytes
// (size > 0). Returns its length (1 to 4) and the code point, or 0 when the
// bytes are no well-formed sequence (overlong forms, surrogates and code
// points above U+10FFFF included).
std::size_t DecodeUtf8Sequence(const unsigned char* data, std::size_t size, char32_t& codePoint);
// The length of the sequence a lead byte starts: 1 for ASCII, 2 to 4 for the
// lead byte of a longer sequence, 0 for a byte that starts none.
std::size_t Utf8SequenceLength(unsigned char lead);
// Appends the code point as UTF-8 (1 to 4 bytes).
void AppendUtf8(std::string& out, char32_t codePoint);

// True when text is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view text);

// Number of Unicode code points in UTF-8 text: what the program means by
// "characters" wherever it counts them.
std::size_t Utf8Length(std::string_view text);

// Byte offset of the code point with index `chars` (or text.size() when the
// text is shorter).
std::size_t Utf8Offset(std::string_view text, std::size_t chars);

// The first `chars` code points of text.
std::string_view Utf8Left(std::string_view text, std::size_t chars);
// Code points of a value a message quotes (a session's value, say): a longer
// value is cut, so that a message stays readable whatever the file holds.
inline constexpr std::size_t kQuotedValueChars = 200;
// The value as a message quotes it: its first kQuotedValueChars code points,
// followed by "..." when it was cut.
std::string QuotedValue(std::string_view value);
// The last `chars` code points of text.
std::string_view Utf8Right(std::string_view text, std::size_t chars);

// ASCII case folding, used for names (sections, keys, class names).
std::string AsciiLower(std::string_view text);
std::string AsciiUpper(std::string_view text);
bool SameTextAscii(std::string_view a, std::string_view b);

// Case-insensitive comparison that also folds non-ASCII letters (UTF-8 aware;
// used where user-visible names are matched ignoring case).
bool SameText(std::string_view a, std::string_view b);

// Every occurrence of `from` replaced by `to`.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

// Blanks and control characters (<= ' ') removed from both ends / one end.
std::string_view Trim(std::string_view text);
std::string_view TrimLeft(std::string_view text);
std::string_view TrimRight(std::string_view text);

}  // namespace qb
