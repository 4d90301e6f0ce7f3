#pragma once
#include "db/DBHelper.h"

namespace qb {

// The MySQL dialect: names in back quotes (doubled inside); in string
// literals every backslash is doubled, every quote written \', and CR, LF,
// NUL and Ctrl-Z written \r, \n, \0, \Z (the server's default mode reads
// backslash escapes; the command-line client drops the CR of a CR LF inside a
// quoted text and may read Ctrl-Z as the end of input); ON DUPLICATE KEY UPDATE
// upserts; str_to_date for dates; binary data as X'...'.
class TMysqlDBHelper : public TDBHelper {
public:
  std::string QuoteName(std::string_view name) const override;
  std::string UpsertStatement(std::string_view schema, std::string_view table,
                              const std::vector<std::string>& expressions, const std::vector<std::string>& columns,
                              std::string_view keyColumn) const override;
  bool NeedDateConversion() const override { return true; }
  std::string StringToDateFunction(TFieldType fieldType) const override;
  std::string CurrentTimeQuery() const override { return "select now()"; }
  std::string LimitQuery(std::string_view query, std::int64_t rowCount) const override;
  std::string ClobTypeName() const override { return "TEXT"; }
  void BinaryLiteral(std::string_view hexDigits, std::string& out) const override;

protected:
  const TStringLiteralStyle& LiteralStyle() const override;
};

// Makes TMysqlDBHelper creatable under "UMysqlDBHelper.TMysqlDBHelper".
void RegisterMysqlDBHelper();

}  // namespace qb
