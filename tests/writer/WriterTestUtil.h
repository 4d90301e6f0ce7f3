#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/Codepage.h"
#include "writer/TxtWriter.h"

namespace qb::test {

using TValueRow = std::vector<std::optional<std::string>>;  // std::nullopt is NULL

// Sets the ANSI code page while it lives.
class TAnsiCodePageGuard {
public:
  explicit TAnsiCodePageGuard(const std::string& codePage) : previous_(AnsiCodePage()) { SetAnsiCodePage(codePage); }
  ~TAnsiCodePageGuard() { SetAnsiCodePage(previous_); }
  TAnsiCodePageGuard(const TAnsiCodePageGuard&) = delete;
  TAnsiCodePageGuard& operator=(const TAnsiCodePageGuard&) = delete;

private:
  std::string previous_;
};

// Feeds rows to a writer the way the record loop does, NULLs through
// SetNullValue, from BeforeWork to AfterWork.
inline void WriteRows(TDataWriter& writer, const std::vector<TValueRow>& rows) {
  writer.BeforeWork();
  for (const TValueRow& row : rows) {
    writer.NewRecord();
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (row[i])
        writer.SetValue(static_cast<int>(i), *row[i]);
      else
        writer.SetNullValue(static_cast<int>(i));
    }
    writer.Write();
  }
  writer.AfterWork();
}

// A writer for path with the given column names as destination and source
// names; everything else at its defaults.
inline void SetUpTxtWriter(TTxtWriter& writer, const std::string& path, const std::string& encoding,
                           const std::vector<std::string>& names) {
  writer.SetFileName(path);
  writer.SetEncoding(encoding);
  writer.SetFieldNames(names);
  writer.SetSourceFieldNames(names);
}

// Text as hexadecimal digits, two per byte, for readable byte comparisons.
inline std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

}  // namespace qb::test
