#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Thin wrapper over PCRE2 (8-bit API). An expression is compiled once, with
// UTF mode (invalid UTF-8 in a subject simply does not match) and, where the
// library offers it, JIT; matching is case-sensitive and needs no heap
// allocation once a TRegexMatch exists.

struct pcre2_real_code_8;
struct pcre2_real_match_data_8;

namespace qb {

class TRegexMatch;

class TRegex {
public:
  // Throws qb::Exception when the pattern does not compile.
  explicit TRegex(std::string_view pattern);
  ~TRegex();
  TRegex(const TRegex&) = delete;
  TRegex& operator=(const TRegex&) = delete;
  TRegex(TRegex&& other) noexcept;
  TRegex& operator=(TRegex&& other) noexcept;

  // Searches subject from byte offset start. The match keeps a view of the
  // subject: the subject must outlive the use of the match's groups.
  bool Match(std::string_view subject, TRegexMatch& match, std::size_t start = 0) const;
  // Number of capturing groups of the expression.
  int CaptureCount() const { return captures_; }
  const std::string& Pattern() const { return pattern_; }

private:
  pcre2_real_code_8* code_ = nullptr;
  std::string pattern_;
  int captures_ = 0;
};

// Reusable match data: room for the whole match and up to `groups` groups.
class TRegexMatch {
public:
  explicit TRegexMatch(std::uint32_t groups = 20);
  ~TRegexMatch();
  TRegexMatch(const TRegexMatch&) = delete;
  TRegexMatch& operator=(const TRegexMatch&) = delete;

  // Group 0 is the whole match. A group that took no part in the match is
  // unset: Has answers false and Group returns an empty view.
  bool Has(int group) const;
  std::string_view Group(int group) const;
  std::size_t Start(int group) const;
  std::size_t End(int group) const;

private:
  friend class TRegex;
  pcre2_real_match_data_8* data_ = nullptr;
  std::string_view subject_;
  int count_ = 0;  // groups set by the last successful match (pcre2's return value)
};

}  // namespace qb
