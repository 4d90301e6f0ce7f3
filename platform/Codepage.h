#pragma once
#include <memory>
#include <string>
#include <string_view>

namespace qb {

// The code page that stands in for the system's ANSI code page
// ("config.ini" [Platform] AnsiCodePage, default CP1252). Set once at start-up
// by the settings; tests may change it.
const std::string& AnsiCodePage();
void SetAnsiCodePage(const std::string& name);

// Converts text between two iconv encodings. A character the target lacks
// becomes one "?". Input that is invalid in the source encoding becomes "?"
// as well, one per code unit (byte of UTF-8 or a single-byte code page, 16-bit
// unit of UTF-16). The converter keeps its iconv handles and buffer, so one
// object converts many buffers cheaply, and a "?" costs no more than any
// other character.
class TCodeConverter {
public:
  TCodeConverter(const std::string& from, const std::string& to);
  ~TCodeConverter();
  TCodeConverter(const TCodeConverter&) = delete;
  TCodeConverter& operator=(const TCodeConverter&) = delete;

  // Appends the converted text to out.
  void Convert(std::string_view in, std::string& out);

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Shorthands over the current ANSI code page.
std::string Utf8ToAnsi(std::string_view utf8);
std::string AnsiToUtf8(std::string_view ansi);

}  // namespace qb
