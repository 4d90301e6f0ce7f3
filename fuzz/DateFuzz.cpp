// Date formats: detection of a value's format, reading a value of a format,
// and rewriting it for each database kind. Values come from the source
// database and formats from session files.
//
// Input: "kind byte, format byte, then the value"; the format byte picks one
// of the known formats or (past their number) takes the text after the first
// line break of the value as a format of its own.

#include <cstdint>
#include <string>

#include "format/DateFormatDetector.h"
#include "format/DateFormatDialects.h"
#include "format/DateFormatParser.h"
#include "fuzz/FuzzSupport.h"

using namespace qb;
using namespace qb::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const char* const kKinds[] = {"SQLite", "Access", "DBF", "SQL Server", "MySQL", "Oracle", "DB2", "PostgreSQL", ""};
  static const bool registered = (RegisterDateFormatParsers(), true);
  (void)registered;
  if (size < 2) return 0;
  // A parser per input: each run starts from the same state.
  const std::unique_ptr<TDateFormatParser> owned = NewDateFormatParser(kKinds[data[0] % std::size(kKinds)]);
  TDateFormatParser& parser = *owned;

  std::string_view value(reinterpret_cast<const char*>(data + 2), size - 2);
  const std::vector<std::string>& names = parser.FormatNames();
  std::string format;
  if (data[1] < names.size()) {
    format = names[data[1]];
  } else if (data[1] == 0xFF) {
    format = std::string(kDetectPerRecord);
  } else {
    const std::size_t lf = value.find('\n');
    if (lf != std::string_view::npos) {
      format = std::string(value.substr(lf + 1));
      value = value.substr(0, lf);
    }
  }

  TDateFormatDetector detector;
  const std::string_view detected = detector.Detect(value);
  // What detection names, reading takes.
  if (detected != kCannotDetect) {
    FuzzCheck(FindDateFormat(detected) != nullptr, detected);
  }
  (void)parser.DetectFormat(value);
  (void)parser.DetectColumnFormat({{std::string(value)}, {std::string(value), "x"}}, 0);
  Refusable([&] { (void)parser.ParseDate(value, format); });
  Refusable([&] { (void)parser.ParseDate(value, detected); });
  Refusable([&] { (void)parser.ConvertDateText(value, format); });
  Refusable([&] { (void)parser.ConvertDateText(value, kDetectPerRecord); });
  Refusable([&] { (void)parser.FunctionFormat(format, ftDateTime); });
  (void)parser.GenericFormatName(format);
  return 0;
}
