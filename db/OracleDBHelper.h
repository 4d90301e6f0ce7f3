#pragma once
#include "db/DBHelper.h"

namespace qb {

// The Oracle dialect: names in double quotes (doubled inside), MERGE USING
// dual upserts, to_date / to_timestamp / to_timestamp_tz for dates, "sysdate"
// as the current date, binary data as hextoraw('...').
class TOracleDBHelper : public TDBHelper {
public:
  std::string QuoteName(std::string_view name) const override;
  std::string UpsertStatement(std::string_view schema, std::string_view table,
                              const std::vector<std::string>& expressions, const std::vector<std::string>& columns,
                              std::string_view keyColumn) const override;
  std::string CurrentDateKeyword() const override { return "sysdate"; }
  bool NeedDateConversion() const override { return true; }
  std::string StringToDateFunction(TFieldType fieldType) const override;
  std::string CurrentTimeQuery() const override { return "select sysdate from dual"; }
  // A query without "where" gets " where ROWNUM <= n", one with a "where"
  // gets " and ROWNUM <= n".
  std::string LimitQuery(std::string_view query, std::int64_t rowCount) const override;
  void BinaryLiteral(std::string_view hexDigits, std::string& out) const override;

protected:
  // A NUL is written CHR(0), joined by "||" ('a'||CHR(0)||'b').
  const TStringLiteralStyle& LiteralStyle() const override;
};

// Makes TOracleDBHelper creatable under "UOracleDBHelper.TOracleDBHelper".
void RegisterOracleDBHelper();

}  // namespace qb
