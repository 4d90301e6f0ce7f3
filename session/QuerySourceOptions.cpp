#include "session/QuerySourceOptions.h"

#include "db/SqlSecrets.h"
#include "platform/Utf8.h"

namespace qb {

TQuerySourceOptions::TQuerySourceOptions() : queryOptions_(std::make_unique<TSourceQueryOptions>()) {
  SetItemNameAndLabel(kItemName);
}

void TQuerySourceOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TSourceOptions::SaveToFile(fileName, section);
  queryOptions_->SaveToFile(fileName, section);
}

void TQuerySourceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TSourceOptions::LoadFromFile(fileName, section);
  queryOptions_->LoadFromFile(fileName, section);
}

bool TQuerySourceOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TQuerySourceOptions*>(&other);
  return o && Trim(queryOptions_->Sql) == Trim(o->queryOptions_->Sql) && TSourceOptions::SameAs(other);
}

void TQuerySourceOptions::SetSelectedSql() {
  std::string_view sql = Trim(queryOptions_->Sql);
  if (!sql.empty() && sql.back() == ';') sql.remove_suffix(1);
  SetStatement({"Query", "", "", std::string(sql)});
}

// The description goes to logs and messages: keys in the text are hidden.
std::string TQuerySourceOptions::GetSourceDescription() const {
  const std::string sql = MaskSqlSecrets(queryOptions_->Sql);
  if (Utf8Length(sql) < 85) return sql;
  return std::string(Utf8Left(sql, 80)) + " ...";
}

// The query's item is always "Data".
std::string TQuerySourceOptions::GetItemName() const { return ItemName(); }

void TQuerySourceOptions::SetItemName(const std::string& name) { SetItemNameAndLabel(name); }

}  // namespace qb
