// Owns compiled PCRE2 expressions and reusable match data. TRegex compiles once in its constructor
// and frees the code on destruction; a move passes the code on and leaves the source with none.
// Match fills a TRegexMatch with a view of the subject and the number of groups set, and Has,
// Group, Start and End then read the match's offset vector.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "format/Regex.h"

#include <pcre2.h>

#include <utility>

#include "platform/Error.h"

namespace qb {

TRegex::TRegex(std::string_view pattern) : pattern_(pattern) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern_.data()), pattern_.size(),
                        PCRE2_UTF | PCRE2_MATCH_INVALID_UTF, &error, &offset, nullptr);
  // The library's error text and the offset where compilation stopped go into the exception.
  if (code_ == nullptr) {
    PCRE2_UCHAR text[256];
    pcre2_get_error_message(error, text, sizeof text);
    throw Exception("TRegex: cannot compile '" + pattern_ + "' at offset " + std::to_string(offset) +
                    ": " + reinterpret_cast<const char*>(text));
  }
  // JIT is an optimisation only: without it the interpreter gives the same results.
  pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE);
  // The capture count is read once and kept for CaptureCount.
  std::uint32_t count = 0;
  pcre2_pattern_info(code_, PCRE2_INFO_CAPTURECOUNT, &count);
  captures_ = static_cast<int>(count);
}

TRegex::~TRegex() {
  if (code_ != nullptr) pcre2_code_free(code_);
}

TRegex::TRegex(TRegex&& other) noexcept
    : code_(std::exchange(other.code_, nullptr)),
      pattern_(std::move(other.pattern_)),
      captures_(other.captures_) {}

TRegex& TRegex::operator=(TRegex&& other) noexcept {
  if (this != &other) {
    // This object's own code is freed before it takes the other's, and the other is left with
    // none.
    if (code_ != nullptr) pcre2_code_free(code_);
    code_ = std::exchange(other.code_, nullptr);
    pattern_ = std::move(other.pattern_);
    captures_ = other.captures_;
  }
  return *this;
}

bool TRegex::Match(std::string_view subject, TRegexMatch& match, std::size_t start) const {
  match.subject_ = subject;
  match.count_ = 0;
  // A start past the end fails with no groups set; a start equal to the size still allows an empty
  // match at the end.
  if (start > subject.size()) return false;
  // An empty view may carry a null pointer, which PCRE2 refuses even for length 0.
  static const char empty = '\0';
  const char* data = subject.empty() ? &empty : subject.data();
  int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(data), subject.size(), start, 0,
                       match.data_, nullptr);
  if (rc < 0) return false;  // no match, or a subject the expression cannot take
  // rc == 0 means the vector was too small: every group it holds is valid.
  match.count_ = rc == 0 ? static_cast<int>(pcre2_get_ovector_count(match.data_)) : rc;
  return true;
}

TRegexMatch::TRegexMatch(std::uint32_t groups) {
  // Group 0, the whole match, takes one pair of the vector in addition to the requested groups.
  data_ = pcre2_match_data_create(groups + 1, nullptr);
  if (data_ == nullptr) throw Exception("TRegexMatch: out of memory");
}

TRegexMatch::~TRegexMatch() { pcre2_match_data_free(data_); }

bool TRegexMatch::Has(int group) const {
  // Groups past the count of the last match, or left unset by it, answer false.
  if (group < 0 || group >= count_) return false;
  const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data_);
  return ov[2 * group] != PCRE2_UNSET;
}

std::string_view TRegexMatch::Group(int group) const {
  if (!Has(group)) return {};
  const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data_);
  return subject_.substr(ov[2 * group], ov[2 * group + 1] - ov[2 * group]);
}

std::size_t TRegexMatch::Start(int group) const {
  // An unset group reports the subject's length as both its start and its end.
  if (!Has(group)) return subject_.size();
  return pcre2_get_ovector_pointer(data_)[2 * group];
}

std::size_t TRegexMatch::End(int group) const {
  if (!Has(group)) return subject_.size();
  return pcre2_get_ovector_pointer(data_)[2 * group + 1];
}

}  // namespace qb
