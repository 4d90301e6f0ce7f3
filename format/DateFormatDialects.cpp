#include "format/DateFormatDialects.h"

#include "db/DBObjectFactory.h"
#include "format/AccessDateFormatParser.h"
#include "format/DB2DateFormatParser.h"
#include "format/DBFDateFormatParser.h"
#include "format/MsSqlDateFormatParser.h"
#include "format/MysqlDateFormatParser.h"
#include "format/OracleDateFormatParser.h"
#include "format/PostgresDateFormatParser.h"
#include "format/SqliteDateFormatParser.h"
#include "source/TableStruct.h"

namespace qb {

namespace {

// What a table structure asks of its kind's parser.
class TParserColumnDetector : public TColumnDateFormatDetector {
public:
  explicit TParserColumnDetector(std::unique_ptr<TDateFormatParser> parser) : parser_(std::move(parser)) {}
  std::string DetectColumnFormat(const TSampleRows& rows, int column) override {
    return parser_->DetectColumnFormat(rows, static_cast<std::size_t>(column));
  }
  std::string FormatName(const std::string& format) override { return parser_->FormatName(format); }

private:
  std::unique_ptr<TDateFormatParser> parser_;
};

}  // namespace

std::unique_ptr<TDateFormatParser> NewDateFormatParser(const std::string& kind) {
  if (kind.empty()) return CreateDateFormatParser();
  return TRttiUtil::Create<TDateFormatParser>(QualifiedClassName(kind, kRoleDateFormatParser));
}

void RegisterDateFormatParsers() {
  RegisterSqliteDateFormatParser();
  RegisterAccessDateFormatParser();
  RegisterDBFDateFormatParser();
  RegisterMsSqlDateFormatParser();
  RegisterMysqlDateFormatParser();
  RegisterOracleDateFormatParser();
  RegisterDB2DateFormatParser();
  RegisterPostgresDateFormatParser();
  SetDateFormatDetectorFactory([](const std::string& kind) -> std::unique_ptr<TColumnDateFormatDetector> {
    return std::make_unique<TParserColumnDetector>(NewDateFormatParser(kind));
  });
}

}  // namespace qb
