/*
 * Chooses a database kind's date format parser from the class registry and registers the eight
 * dialect parsers that this lookup relies on.
 */
#include "format/DateFormatDialects.h"

#include "base/RttiUtil.h"
#include "format/AccessDateFormatParser.h"
#include "format/DB2DateFormatParser.h"
#include "format/DBFDateFormatParser.h"
#include "format/MsSqlDateFormatParser.h"
#include "format/MysqlDateFormatParser.h"
#include "format/OracleDateFormatParser.h"
#include "format/PostgresDateFormatParser.h"
#include "format/SqliteDateFormatParser.h"

namespace qb {

std::unique_ptr<TDateFormatParser> NewDateFormatParser(const std::string& kind) {
  if (!kind.empty()) {
    // The lookup only succeeds after RegisterDateFormatParsers has run.
    const std::string name = QualifiedClassName(kind, kRoleDateFormatParser);
    if (TRttiUtil::IsRegistered(name)) return TRttiUtil::Create<TDateFormatParser>(name);
  }
  // Reached for an empty kind and for any kind whose qualified name is not registered, so a parser
  // is always returned.
  return CreateDateFormatParser();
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
}

}  // namespace qb
