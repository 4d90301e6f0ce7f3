#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace qb {

// An INI file with the semantics of the private-profile functions that session
// files and "config.ini" were written with:
// - section and key names match ignoring case; the first match wins;
// - "[ name ]" is the section "name" (text up to the last "]"); a line with
//   "=" is a key; a line that starts with ";" is a comment; other lines
//   (blank lines, text without "=") are kept but mean nothing;
// - blanks around keys and values are trimmed; a value wrapped in matching
//   quotes (" or ') loses them on reading;
// - reading cuts a value at the caller's size in characters (code points);
// - writing replaces the first occurrence of the key in place (as
//   "Key=value", the key spelled as in the file), appends a missing key after
//   the last non-blank line of its section and a missing section at the end of
//   the file, and leaves every other byte of the file as it was;
// - LF and CR LF are read; a replaced line keeps its own line ending, an
//   added line takes the file's first one (CR LF for a new file or a file
//   without any), and an unterminated last line is terminated before a line
//   is added after it;
// - UTF-8 is read with or without byte-order mark; a file that is not valid
//   UTF-8 is decoded with the ANSI code page, and lines written to it are
//   encoded in that code page;
// - every write is crash-safe (temporary file + rename) and keeps the file's
//   mode; writing an unchanged value leaves the file alone;
// - a name or value that would break the line structure (a line break, "="
//   in a key, a key starting with "[" or ";", an empty name) is refused with
//   an exception; a file that exists but cannot be read is never written.
// Names and values are UTF-8 to the caller.
//
// An object keeps the file's lines in memory and reloads them when the file
// changed on disk (its size, modification time or inode differ), so two
// objects on the same file see each other's writes. A file that is missing
// or cannot be read reads as empty.
class TIniFile {
public:
  // Characters read by ReadString unless the caller asks for another size
  // (the classic private-profile buffer of 2048 less its terminator).
  static constexpr std::size_t kDefaultReadSize = 2047;

  explicit TIniFile(std::string fileName);
  ~TIniFile();
  TIniFile(const TIniFile&) = delete;
  TIniFile& operator=(const TIniFile&) = delete;

  const std::string& FileName() const { return fileName_; }

  // Mode of a file that a write creates (default 0644); 0600 for files that
  // hold secrets.
  void SetCreateMode(mode_t mode, bool forceOnExisting = false);

  std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue,
                         std::size_t maxChars = kDefaultReadSize);
  // The value with surrounding blanks removed but its quotes kept, for values
  // whose own syntax uses quotes (delimited name lists).
  std::string ReadRawString(std::string_view section, std::string_view key, std::string_view defaultValue,
                            std::size_t maxChars = kDefaultReadSize);
  // The whole value (blanks and one pair of quotes removed, no size limit),
  // or nothing when the key is missing.
  std::optional<std::string> FindString(std::string_view section, std::string_view key);
  // Integer: the value as a decimal (or "0x"/"$" hexadecimal) integer; text that is
  // not an integer, or a missing key, gives the default.
  long long ReadInteger(std::string_view section, std::string_view key, long long defaultValue);
  // Boolean (ParseIniBool): an integer other than 0, "true" or "yes" is true;
  // 0, "false" or "no" is false; a missing key or any other text gives the
  // default.
  bool ReadBool(std::string_view section, std::string_view key, bool defaultValue);

  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, long long value);

  // Section names in file order (each name once, the first spelling).
  std::vector<std::string> ReadSections();
  // Key names of the first matching section, in file order.
  std::vector<std::string> ReadSection(std::string_view section);
  // "key=value" lines of the first matching section (values as read).
  std::vector<std::pair<std::string, std::string>> ReadSectionValues(std::string_view section);

  bool SectionExists(std::string_view section);
  bool ValueExists(std::string_view section, std::string_view key);

  // Removes the first occurrence of the key.
  void DeleteKey(std::string_view section, std::string_view key);
  // Removes every section of this name with its lines.
  void EraseSection(std::string_view section);

  // Adds an empty section at the end when no section of the name exists.
  void CreateSection(std::string_view section);

  // Groups writes: between BeginUpdate and the matching EndUpdate the writes
  // change the lines in memory only (reads see them), and EndUpdate writes
  // the file once. An object destroyed inside an update drops what is
  // pending; a failed EndUpdate throws and leaves the file as it was.
  void BeginUpdate();
  void EndUpdate();

  // Whether the file exists on disk.
  bool Exists() const;

private:
  struct Impl;
  std::string fileName_;
  std::unique_ptr<Impl> impl_;
};

// An integer as the INI layer reads one: optional sign, then decimal digits
// or "0x"/"$" and hexadecimal digits, nothing else. False when the text is
// not such an integer or does not fit.
bool ParseIniInteger(std::string_view text, long long& value);

// A yes/no value as every reader of the program takes one: an integer (0 is
// false, any other true), "true"/"false" or "yes"/"no" in any letter case,
// blanks around it ignored. False when the text is none of these.
bool ParseIniBool(std::string_view text, bool& value);

}  // namespace qb
