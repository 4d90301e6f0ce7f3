#pragma once
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/IniFile.h"

namespace qb {

// Access to one session file with the conventions every option model shares:
// the file name is expanded to a full path; strings are read whole up to
// 307200 characters; integers and booleans that are missing or not integers
// read as the default; a boolean is an integer (true when not 0), true/false
// or yes/no in any letter case, anything else reads as the default; session
// models write booleans "1"/"0" and export options "-1"/"0"; a newer key falls
// back to older keys only when it reads as empty; multi-line text is stored
// on one line with "\r\n" as "{<br>}". Keys that no model writes stay untouched.
// A string value holding a NUL byte raises a message naming the key, the
// section and the file.
class TSessionFile {
public:
  static constexpr std::size_t kMaxValueChars = 307200;

  explicit TSessionFile(const std::string& fileName);

  std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue = "");
  // The first of key and olderKeys that reads as non-empty; defaultValue when
  // all are empty.
  std::string ReadStringOr(std::string_view section, std::string_view key,
                           std::initializer_list<std::string_view> olderKeys, std::string_view defaultValue = "");
  // A delimited name list ("a,\"b c\",d"): read with its quotes, since the
  // pair around a value that starts and ends with a quoted name belongs to
  // the list, not to the value.
  std::string ReadList(std::string_view section, std::string_view key);
  long long ReadInteger(std::string_view section, std::string_view key, long long defaultValue);
  bool ReadBool(std::string_view section, std::string_view key, bool defaultValue);
  // Multi-line text: "{<br>}" turned back into "\r\n".
  std::string ReadText(std::string_view section, std::string_view key, std::string_view defaultValue = "");

  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, long long value);
  // "1"/"0" (session models).
  void WriteBool(std::string_view section, std::string_view key, bool value);
  // "-1"/"0" (export options).
  void WriteOptionBool(std::string_view section, std::string_view key, bool value);
  // Multi-line text: "\r\n" written as "{<br>}".
  void WriteText(std::string_view section, std::string_view key, std::string_view value);

  TIniFile& Ini() { return ini_; }
  const std::string& FileName() const { return ini_.FileName(); }

  static std::string EncodeLineBreaks(std::string_view text);
  static std::string DecodeLineBreaks(std::string_view text);

private:
  TIniFile ini_;
};

// The standard text-to-boolean conversion of session values: a number (0 is
// false, any other number true), "True"/"False" or "Yes"/"No" in any letter
// case; any other text raises "'" + text + "' is not a valid boolean value".
bool StrToBool(std::string_view text);

// Splits text at every separator; empty pieces count as pieces, and an empty
// text gives one empty piece.
std::vector<std::string> SplitText(std::string_view text, char separator);
// Joins the pieces with the separator between them.
std::string JoinText(const std::vector<std::string>& pieces, std::string_view separator);

}  // namespace qb
