#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "format/DateFormatParser.h"

namespace qb {

// Decides, for the column map of a destination, which columns are date
// columns and which date format each one gets from the sample rows.
class TDateFormatMatcher {
public:
  virtual ~TDateFormatMatcher() = default;
  // The date format parser of the destination structure (nullptr when none).
  virtual TDateFormatParser* Parser() = 0;
  // The format detected for a column of the sample rows, named for the
  // parser's dialect; empty when the column is no date column.
  virtual std::string DetectColumn(std::size_t column, const TSampleRows& rows) = 0;
  virtual bool Enabled() = 0;
  virtual bool IsDateColumn(std::string_view columnName) = 0;
};

// The matcher of file destinations, bound to the destination structure: it
// asks the structure for its parser at every use, since the structure replaces
// its parser when its database kind changes.
class TFileDateFormatMatcher : public TDateFormatMatcher {
public:
  using TParserSource = std::function<TDateFormatParser*()>;
  explicit TFileDateFormatMatcher(TParserSource parserSource);

  TDateFormatParser* Parser() override;
  // DetectColumnFormat of the parser, made empty when it is "CANNOT DETECT",
  // names a spreadsheet serial ("EXCEL") or is "yyyymm"; otherwise FormatName.
  std::string DetectColumn(std::size_t column, const TSampleRows& rows) override;
  bool Enabled() override { return true; }
  bool IsDateColumn(std::string_view) override { return true; }

private:
  TParserSource parserSource_;
};

}  // namespace qb
