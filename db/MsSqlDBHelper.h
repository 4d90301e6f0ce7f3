#pragma once
#include "db/DBHelper.h"

namespace qb {

// The SQL Server dialect: names in "[" and "]" ("]" doubled inside), an
// "if not exists ... else update" upsert, binary data as 0x....
class TMsSqlDBHelper : public TDBHelper {
public:
  std::string QuoteName(std::string_view name) const override;
  std::string UpsertStatement(std::string_view schema, std::string_view table,
                              const std::vector<std::string>& expressions, const std::vector<std::string>& columns,
                              std::string_view keyColumn) const override;
  // "convert(" type ",:" name ")" when the column type is known.
  std::string ParamExpr(std::string_view paramName, std::string_view columnType) const override;
  std::string LobParamExpr(std::string_view paramName, std::string_view columnType) const override;
  std::string CurrentTimeQuery() const override { return "select getdate()"; }
  std::string LimitQuery(std::string_view query, std::int64_t rowCount) const override;
  std::string BlobTypeName() const override { return "IMAGE, VARBINARY(MAX)"; }
  std::string ClobTypeName() const override { return "[N]TEXT, [N]VARCHAR(MAX)"; }
  void BinaryLiteral(std::string_view hexDigits, std::string& out) const override;

protected:
  // A NUL is written CHAR(0), joined by "+" ('a'+CHAR(0)+'b'); a text over
  // 8000 bytes joined so starts with a VARCHAR(MAX), else the server cuts the
  // joined text to 8000 bytes.
  const TStringLiteralStyle& LiteralStyle() const override;
};

// Makes TMsSqlDBHelper creatable under "UMsSqlDBHelper.TMsSqlDBHelper".
void RegisterMsSqlDBHelper();

}  // namespace qb
