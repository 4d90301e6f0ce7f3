#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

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

// Tells whether a code page has a character; each answer is kept, so asking
// again costs a lookup.
class TCodePageProbe {
public:
  explicit TCodePageProbe(const std::string& codePage);
  ~TCodePageProbe();
  TCodePageProbe(const TCodePageProbe&) = delete;
  TCodePageProbe& operator=(const TCodePageProbe&) = delete;

  bool Has(char32_t c);
  const std::string& CodePage() const { return codePage_; }

private:
  std::string codePage_;
  std::unique_ptr<TCodeConverter> converter_;
  std::unordered_map<char32_t, bool> known_;
  std::string utf8_;
  std::string probe_;
};

// Shorthands over the current ANSI code page.
std::string Utf8ToAnsi(std::string_view utf8);
std::string AnsiToUtf8(std::string_view ansi);

}  // namespace qb
