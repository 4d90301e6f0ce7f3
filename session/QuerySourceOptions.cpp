/*
 * Wraps one SQL query as a data source. The base source options and the owned query options are
 * saved to and loaded from the same section. The statement is built from the trimmed query text.
 * An incremental read wraps the query in an outer select that filters on one named column of its
 * result. The item name is set to kItemName when the object is built.
 */
#include "session/QuerySourceOptions.h"

#include "db/SqlSecrets.h"
#include "platform/Error.h"
#include "platform/Utf8.h"
#include "session/ConvertRowsSelectOptions.h"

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
  // Only one trailing ';' is removed after trimming, so "select 1;;" keeps "select 1;".
  if (!sql.empty() && sql.back() == ';') sql.remove_suffix(1);
  SetStatement({"Query", "", "", std::string(sql), {}});
}

void TQuerySourceOptions::ApplyIncrementalRead(const TIncrementalRead& read) {
  const std::string_view named = Trim(read.Key);
  // The rowid key is compared case-insensitively in ASCII and always rejected, because a query
  // result has no rowid.
  if (SameTextAscii(named, TConvertRowsSelectOptions::kRowidKey))
    throw Exception("The query has no rowid: name the column of its result that is the key of the rows added since "
                    "the last run.");
  int column = -1;
  int found = 0;
  // Every case-insensitive match is counted and the first position is kept: a result with columns
  // "ID" and "id" and the key "Id" gives found 2, which is an error.
  for (int i = 0; i < GetColumnCount(); ++i)
    if (SameText(AllColumns()[static_cast<std::size_t>(i)], named)) {
      if (column < 0) column = i;
      ++found;
    }
  if (column < 0)
    throw Exception("The query has no result column \"" + std::string(named) +
                    "\", the key of the rows added since the last run.");
  if (found > 1)
    throw Exception("The query's result has " + std::to_string(found) + " columns named \"" + std::string(named) +
                    "\": the key of the rows added since the last run must be one of them alone.");
  // The key is quoted in the result's own spelling, not in the spelling the user typed.
  const std::string key = QuoteIdentifier(AllColumns()[static_cast<std::size_t>(column)]);
  // On lines of their own, so that a comment at the query's end ends there.
  SetKeyFilteredStatement("select * from (\n" + Statement().Sql + "\n)", key, read);
  SetKeyColumn(column);
}

// The description goes to logs and messages: keys in the text are hidden.
std::string TQuerySourceOptions::GetSourceDescription() const {
  const std::string sql = MaskSqlSecrets(queryOptions_->Sql);
  // Length is counted in UTF-8 characters rather than bytes: 84 characters come back whole, while
  // 85 are cut to 80 followed by " ...".
  if (Utf8Length(sql) < 85) return sql;
  return std::string(Utf8Left(sql, 80)) + " ...";
}

// The query's item is always "Data".
std::string TQuerySourceOptions::GetItemName() const { return ItemName(); }

void TQuerySourceOptions::SetItemName(const std::string& name) { SetItemNameAndLabel(name); }

}  // namespace qb
