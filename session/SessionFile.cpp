/*
 * Wraps one INI session file for the option models. The constructor expands the name to a full,
 * normalized path, and every later read and write goes through the held TIniFile. String reads are
 * checked for NUL bytes. Multi-line text is encoded to one line with a marker and decoded back.
 * Booleans are written in two spellings. The free helpers parse booleans from text and split or
 * join lists on a separator.
 */
#include "session/SessionFile.h"

#include <charconv>
#include <filesystem>

#include "platform/Error.h"
#include "platform/Utf8.h"

namespace qb {

namespace {
// An empty name is returned as it is. A failing std::filesystem::absolute keeps the name as given.
// Otherwise the path is lexically normalized, so "dir/./x/../s.uld" becomes the current directory
// joined with "dir/s.uld".
std::string FullPath(const std::string& fileName) {
  if (fileName.empty()) return fileName;
  std::error_code ec;
  std::filesystem::path path = std::filesystem::absolute(fileName, ec);
  return ec ? fileName : path.lexically_normal().string();
}

// A value is the text of one line. A NUL byte is no character of it: a file
// holding one is damaged, and the value would end at it wherever it reaches
// the system as a C string (a file name, an SQL text), so it is refused.
std::string Checked(std::string value, const std::string& fileName, std::string_view section, std::string_view key) {
  // The whole value read is searched, so a NUL anywhere raises the exception instead of the value
  // being cut at it.
  if (value.find('\0') != std::string::npos)
    throw Exception("The value of \"" + std::string(key) + "\" in section \"" + std::string(section) + "\" of " +
                    fileName + " holds a NUL byte.");
  return value;
}

}  // namespace

// The INI object holds the expanded name, so FileName() and every message built from it show the
// full path.
TSessionFile::TSessionFile(const std::string& fileName) : ini_(FullPath(fileName)) {}

std::string TSessionFile::ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) {
  // At most kMaxValueChars characters are read, and the result passes the NUL check before it is
  // returned.
  return Checked(ini_.ReadString(section, key, defaultValue, kMaxValueChars), FileName(), section, key);
}

std::string TSessionFile::ReadStringOr(std::string_view section, std::string_view key,
                                       std::initializer_list<std::string_view> olderKeys,
                                       std::string_view defaultValue) {
  // The key is read first. Older keys are read one by one only while the value is still empty, so
  // with "SelectedItems" blank and "Tables" set, any keys after "Tables" are not read.
  std::string value = ReadString(section, key);
  for (auto older = olderKeys.begin(); value.empty() && older != olderKeys.end(); ++older)
    value = ReadString(section, *older);
  // A key that is present but blank counts the same as a missing one and yields defaultValue.
  return value.empty() ? std::string(defaultValue) : value;
}

std::string TSessionFile::ReadList(std::string_view section, std::string_view key) {
  // The raw read keeps the list's own quotes, and the result gets the same NUL check as a plain
  // string.
  return Checked(ini_.ReadRawString(section, key, "", kMaxValueChars), FileName(), section, key);
}

long long TSessionFile::ReadInteger(std::string_view section, std::string_view key, long long defaultValue) {
  return ini_.ReadInteger(section, key, defaultValue);
}

bool TSessionFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) {
  return ini_.ReadBool(section, key, defaultValue);
}

std::string TSessionFile::ReadText(std::string_view section, std::string_view key, std::string_view defaultValue) {
  // Decoding runs after ReadString, so the NUL check applies to the stored one-line form.
  return DecodeLineBreaks(ReadString(section, key, defaultValue));
}

void TSessionFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  ini_.WriteString(section, key, value);
}

void TSessionFile::WriteInteger(std::string_view section, std::string_view key, long long value) {
  // Integers are stored as decimal text through the string writer, so -5 is written as "-5".
  ini_.WriteString(section, key, std::to_string(value));
}

void TSessionFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  ini_.WriteString(section, key, value ? "1" : "0");
}

void TSessionFile::WriteOptionBool(std::string_view section, std::string_view key, bool value) {
  // True is written as "-1". ReadBool treats any non-zero integer as true, so both spellings read
  // back as true.
  ini_.WriteString(section, key, value ? "-1" : "0");
}

void TSessionFile::WriteText(std::string_view section, std::string_view key, std::string_view value) {
  ini_.WriteString(section, key, EncodeLineBreaks(value));
}

// A line break of any style becomes "{<br>}": a bare LF or CR written into
// the file would split the value over two lines and lose its second part.
std::string TSessionFile::EncodeLineBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Each CR or LF adds one marker. A CR directly followed by LF is one break, so "a\r\nb" and
  // "a\nb" both give "a{<br>}b", while "a\n\rb" gives two markers.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      out += "{<br>}";
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += c;
    }
  }
  return out;
}
// Every marker becomes "\r\n", so a bare LF that was encoded comes back as CRLF.
std::string TSessionFile::DecodeLineBreaks(std::string_view text) { return ReplaceAll(text, "{<br>}", "\r\n"); }

bool StrToBool(std::string_view text) {
  double number = 0;
  const char* first = text.data();
  const char* last = first + text.size();
  // std::from_chars does not accept a leading '+', so it is skipped here. This makes "+1" read as
  // true.
  if (first != last && *first == '+') ++first;
  auto [end, error] = std::from_chars(first, last, number);
  // The number must fill the whole remaining text. "1" gives true, "0.0" gives false, and "1x" or
  // a lone "+" fall through to the word forms.
  if (error == std::errc() && end == last && first != last) return number != 0;
  bool value;
  // The word parser gets the original text, including any '+'.
  if (ParseIniBool(text, value)) return value;
  throw Exception("'" + std::string(text) + "' is not a valid boolean value");
}

std::vector<std::string> SplitText(std::string_view text, char separator) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  // After each separator found, the next search starts just past it. So "a,,b" gives "a", "" and
  // "b".
  for (std::size_t hit; (hit = text.find(separator, start)) != std::string_view::npos; start = hit + 1)
    pieces.emplace_back(text.substr(start, hit - start));
  // The piece after the last separator is always added, so "a," gives "a" and "", and "" gives one
  // empty piece.
  pieces.emplace_back(text.substr(start));
  return pieces;
}

std::string JoinText(const std::vector<std::string>& pieces, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    // The separator goes only between pieces, so an empty vector gives "" and one piece gives that
    // piece unchanged.
    if (i) out += separator;
    out += pieces[i];
  }
  return out;
}

}  // namespace qb
