/*
 * PostgreSQL dialect of the date parser: values are normalized and their zone is cut, fraction
 * runs in names become MS or US, T is quoted, and function masks lose any TZR zone name.
 */
#include "format/PostgresDateFormatParser.h"

#include "format/DateDialectText.h"

namespace qb {

using namespace datetext;

void TPostgresDateFormatParser::FinishValue() {
  LocalAmPmToEnglish();
  LocalMonthsToEnglish();
  UnwrapIsoDate();
  CutZone();
}

std::string TPostgresDateFormatParser::FormatName(std::string_view genericName) {
  // Runs of up to three fraction letters become MS and longer runs become US, so "ss.fff" gives
  // "ss.MS" and "ss.ffffff" gives "ss.US".
  std::string r = ReplaceFractionRuns(genericName, [](std::size_t n) { return std::string(n < 4 ? "MS" : "US"); });
  r = ReplaceAll(r, "TZ", "tz");
  r = ReplaceAll(r, "Time", "time");
  if (genericName != kCannotDetectUpper) {
    r = ReplaceAll(r, "T", "\"T\"");
    // A name already spelled for PostgreSQL keeps one pair of quotes.
    r = ReplaceAll(r, "\"\"T\"\"", "\"T\"");
  }
  return Upper(r);
}

std::string TPostgresDateFormatParser::FunctionFormat(std::string_view format, TFieldType) {
  const bool excel = Contains(Upper(format), "EXCEL");
  std::string r = excel ? std::string(format) : IsoFormat(format);
  r = ReplaceAll(r, "EXCEL DATETIME", "YYYY-MM-DD HH24:MI:SS");
  r = ReplaceAll(r, "EXCEL DATE", "YYYY-MM-DD");
  r = ReplaceAll(r, "EXCEL TIME", "HH24:MI:SS");
  // The spaced form is removed first so that no trailing space is left behind.
  r = ReplaceAll(r, " TZR", "");
  r = ReplaceAll(r, "TZR", "");
  return r;
}

void RegisterPostgresDateFormatParser() { TRttiUtil::RegisterClass<TPostgresDateFormatParser>(); }

}  // namespace qb
