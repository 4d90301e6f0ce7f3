/*
 * Rewrites values and names formats for DB2 targets. FinishValue runs the shared value steps in a
 * fixed order. FormatName and FunctionFormat turn generic format names into upper-case DB2
 * notation, without zone and without the "T" and "Z" markers.
 */
#include "format/DB2DateFormatParser.h"

#include "format/DateDialectText.h"

namespace qb {

using namespace datetext;

void TDB2DateFormatParser::FinishValue() {
  LocalAmPmToEnglish();
  LocalMonthsToEnglish();
  UnwrapIsoDate();
  CutZone();
  TToSpace();
  CutZ();
}

std::string TDB2DateFormatParser::FormatName(std::string_view genericName) {
  // Fraction runs are rewritten before upper-casing, while the "f" is still lowercase: "yyyy-mm-dd
  // hh24:mi:ss.ffffff" becomes "YYYY-MM-DD HH24:MI:SS.FF6".
  return Upper(ReplaceFractionRuns(genericName, [](std::size_t n) { return "FF" + std::to_string(n); }));
}

std::string TDB2DateFormatParser::FunctionFormat(std::string_view format, TFieldType) {
  std::string r = IsoFormat(format);
  r = ReplaceAll(r, "EXCEL DATETIME", "YYYY-MM-DD HH24:MI:SS");
  r = ReplaceAll(r, "EXCEL DATE", "YYYY-MM-DD");
  r = ReplaceAll(r, "EXCEL TIME", "HH24:MI:SS");
  // " TZR" goes first so that no trailing space is left; the bare "TZR" step then catches zones
  // without a space.
  r = ReplaceAll(r, " TZR", "");
  r = ReplaceAll(r, "TZR", "");
  r = ReplaceFirst(r, "T", " ");
  if (!r.empty() && r.back() == 'Z') r.pop_back();
  return r;
}

void RegisterDB2DateFormatParser() { TRttiUtil::RegisterClass<TDB2DateFormatParser>(); }

}  // namespace qb
