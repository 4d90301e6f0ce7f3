#pragma once
// Small text operations the date dialects rewrite values with. Positions count
// from 1; a piece beyond the end of a text is empty, so no rule fails on a
// short value. Replacements are exact (case-sensitive).
#include <string>
#include <string_view>
#include <vector>

#include "platform/Utf8.h"

namespace qb::datetext {

using qb::ReplaceAll;  // every occurrence

// Characters from..to (inclusive).
inline std::string_view Sub(std::string_view v, std::size_t from, std::size_t to) {
  if (from < 1) from = 1;
  if (from > v.size() || to < from) return {};
  return v.substr(from - 1, to - from + 1);
}
// Characters from `from` to the end.
inline std::string_view SubFrom(std::string_view v, std::size_t from) {
  if (from < 1) from = 1;
  return from > v.size() ? std::string_view() : v.substr(from - 1);
}
inline std::string ReplaceFirst(std::string_view v, std::string_view what, std::string_view with) {
  const std::size_t hit = v.find(what);
  if (hit == std::string_view::npos) return std::string(v);
  std::string out(v.substr(0, hit));
  out.append(with);
  out.append(v.substr(hit + what.size()));
  return out;
}
// The text before the first `sep` (the whole text without one).
inline std::string_view Before(std::string_view v, std::string_view sep) {
  const std::size_t at = v.find(sep);
  return at == std::string_view::npos ? v : v.substr(0, at);
}
// The text after the first `sep` (empty without one).
inline std::string_view After(std::string_view v, std::string_view sep) {
  const std::size_t at = v.find(sep);
  return at == std::string_view::npos ? std::string_view() : v.substr(at + sep.size());
}
// The date part (before the first space) and the rest (after it).
inline std::string_view DatePart(std::string_view v) { return Before(v, " "); }
inline std::string_view RestPart(std::string_view v) { return After(v, " "); }
// The pieces between every `sep`.
inline std::vector<std::string_view> Split(std::string_view v, char sep) {
  std::vector<std::string_view> pieces;
  std::size_t at = 0;
  while (true) {
    const std::size_t hit = v.find(sep, at);
    if (hit == std::string_view::npos) break;
    pieces.push_back(v.substr(at, hit - at));
    at = hit + 1;
  }
  pieces.push_back(v.substr(at));
  return pieces;
}
inline std::string_view Piece(const std::vector<std::string_view>& pieces, std::size_t i) {
  return i < pieces.size() ? pieces[i] : std::string_view();
}
// Each run of the letter "f" given to `name` with its length.
template <class F>
std::string ReplaceFractionRuns(std::string_view v, F name) {
  std::string out;
  for (std::size_t i = 0; i < v.size();) {
    if (v[i] != 'f') {
      out += v[i++];
      continue;
    }
    std::size_t n = 0;
    while (i + n < v.size() && v[i + n] == 'f') ++n;
    out += name(n);
    i += n;
  }
  return out;
}
inline std::string Upper(std::string_view v) {
  std::string out(v);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}
inline bool Contains(std::string_view v, std::string_view what) { return v.find(what) != std::string_view::npos; }
// Text split at `sep` into day, month, year, written year-month-day.
inline std::string DmyToYmd(std::string_view v, char sep) {
  const auto p = Split(v, sep);
  std::string out(Piece(p, 2));
  out += '-';
  out += Piece(p, 1);
  out += '-';
  out += Piece(p, 0);
  return out;
}
// The first `count` occurrences of `ch` replaced in turn by `with`.
inline std::string ReplaceInTurn(std::string_view v, char ch, std::string_view with) {
  std::string out(v);
  std::size_t k = 0;
  for (char& c : out) {
    if (k >= with.size()) break;
    if (c == ch) c = with[k++];
  }
  return out;
}

}  // namespace qb::datetext
