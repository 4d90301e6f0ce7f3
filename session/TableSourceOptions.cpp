/*
 * Reads one table of the source database, with all or some of its columns, by holding a schema
 * options object and a table options object whose Schema and ShowViews are kept in step. Saving
 * and loading run the base part, the schema part and the table part in that order. Each statement
 * is built from SelectList and QualifiedTableName, both quoted by the source database's dialect.
 * An incremental read adds a key column after the chosen ones and records its index, so DataReader
 * can hide that column again.
 */
#include "session/TableSourceOptions.h"

#include "platform/Utf8.h"
#include "base/SessionFile.h"
#include "platform/Error.h"
#include "session/ConvertRowsSelectOptions.h"

namespace qb {

namespace {
// Names of an older comma-separated list, each without surrounding quotes.
std::vector<std::string> ParseLegacyNames(const std::string& text) {
  // Quotes are removed only when both ends carry one, so the text "Id","Name" gives Id and Name,
  // while a lone " of length one is kept as it is.
  std::vector<std::string> names = SplitText(text, ',');
  for (std::string& name : names)
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
  return names;
}
}  // namespace

TTableSourceOptions::TTableSourceOptions()
    : schemaOptions_(std::make_unique<TSourceSchemaOptions>()), tableOptions_(std::make_unique<TSourceTableOptions>()) {
  // The table options start with the schema options' schema and view flag, so both parts name the
  // same schema from the start.
  tableOptions_->Schema = schemaOptions_->Schema;
  tableOptions_->ShowViews = schemaOptions_->ShowViews;
}

void TTableSourceOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TSourceOptions::SaveToFile(fileName, section);
  schemaOptions_->SaveToFile(fileName, section);
  tableOptions_->SaveToFile(fileName, section);
}

void TTableSourceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TSourceOptions::LoadFromFile(fileName, section);
  schemaOptions_->LoadFromFile(fileName, section);
  tableOptions_->LoadFromFile(fileName, section);
  // Each part loads on its own, so the schema options' values then overwrite the table part's copy
  // to keep the two in agreement.
  tableOptions_->Schema = schemaOptions_->Schema;
  tableOptions_->ShowViews = schemaOptions_->ShowViews;
  // The item name and label follow the table name just loaded, not the one held before.
  SetItemNameAndLabel(tableOptions_->TableName);

  // The flag is cleared on every load, so loading a newer file after an older one does not leave
  // it set.
  legacy_ = false;
  // The section name is compared in any ASCII case, and the older keys are read only when the
  // current selection chose no columns.
  if (AsciiLower(section) == "unload" && SelectedNames().empty()) {
    // Either older key chooses the columns by name, in its order.
    TSessionFile file(fileName);
    std::string names = file.ReadList(section, "SelectedFields");
    // "UnloadFields" is read only when "SelectedFields" is missing or empty.
    if (names.empty()) names = file.ReadList(section, "UnloadFields");
    if (!names.empty()) {
      legacy_ = true;
      SetSelectedNames(ParseLegacyNames(names));
    }
  }
}

bool TTableSourceOptions::SameAs(const TDataConvertModel& other) const {
  // Options of any other class are never the same; the base part is compared last, after both
  // owned parts match.
  const auto* o = dynamic_cast<const TTableSourceOptions*>(&other);
  return o && schemaOptions_->SameAs(*o->schemaOptions_) && tableOptions_->SameAs(*o->tableOptions_) &&
         TSourceOptions::SameAs(other);
}

TSourceStatement TTableSourceOptions::TableStatement(std::string sql) const {
  // The table name and schema go in as stored, untrimmed, and the statement has no parameters.
  return {"Table", tableOptions_->Schema, tableOptions_->TableName, std::move(sql), {}};
}

void TTableSourceOptions::SetSelectedSql() {
  SetItemNameAndLabel(tableOptions_->TableName);
  SetStatement(TableStatement(BuildSelectSql()));
}

void TTableSourceOptions::SetAllColumnsSql() {
  SetItemNameAndLabel(tableOptions_->TableName);
  // With schema S and table T this gives "select * from " followed by the quoted S, ".", and the
  // quoted T.
  SetStatement(TableStatement("select * from " + QualifiedTableName()));
}

std::string TTableSourceOptions::SelectList() const {
  // The source database supplies the dialect's quoting for each name.
  TSourceDatabase& database = RequireSourceDatabase();
  std::string list;
  const std::vector<std::string> names = GetSelectedSourceNames();
  for (std::size_t i = 0; i < names.size(); ++i) {
    // A comma without a space goes before every name but the first, so the names a and b give
    // quoted a, then ",", then quoted b.
    if (i) list += ',';
    list += database.QuoteName(names[i]);
  }
  return list;
}

std::string TTableSourceOptions::BuildSelectSql() const { return "select " + SelectList() + " from " + QualifiedTableName(); }

TDataReader* TTableSourceOptions::DataReader() {
  TDataReader* reader = Reader();
  // A negative key column means no key was appended, so the reader shows every column it has.
  if (KeyColumn() < 0) return reader;
  // The key sits right after the chosen columns, so showing only that many hides it; for example,
  // three chosen columns put the key at index 3, and columns 0 to 2 are shown.
  return ShowFirstColumns(reader, static_cast<int>(GetSelectedSourceNames().size()));
}

void TTableSourceOptions::ApplyIncrementalRead(const TIncrementalRead& read) {
  std::string key;
  const std::string_view named = Trim(read.Key);
  // The trimmed key is matched against the rowid word in any ASCII case.
  if (SameTextAscii(named, TConvertRowsSelectOptions::kRowidKey)) {
    for (const std::string& view : RequireSourceDatabase().GetViews(tableOptions_->Schema))
      if (SameText(view, GetItemName()))
        throw Exception(SourceLabel() + " is a view, which has no rowid: name the key column of the rows added since "
                        "the last run.");
    // The rowid under the first of its names that no column of the table
    // takes.
    for (const char* name : {"rowid", "_rowid_", "oid"})
      if (IndexOfColumn(name) < 0) {
        // The names are tried in the order rowid, _rowid_, oid; a table with a column named rowid
        // therefore gets _rowid_.
        key = name;
        break;
      }
    if (key.empty())
      throw Exception(SourceLabel() + " has columns named rowid, _rowid_ and oid: name the key column of the rows "
                      "added since the last run.");
  } else {
    // A named key must be a column of the table; it is quoted using the spelling that AllColumns
    // holds.
    const int column = IndexOfColumn(named);
    if (column < 0)
      throw Exception(SourceLabel() + " has no column \"" + std::string(named) +
                      "\", the key of the rows added since the last run.");
    key = QuoteIdentifier(AllColumns()[static_cast<std::size_t>(column)]);
  }
  // The count is taken before the key is appended, so it equals the key's index in the result.
  const int selected = static_cast<int>(GetSelectedSourceNames().size());
  SetKeyFilteredStatement("select " + SelectList() + "," + key + " from " + QualifiedTableName(), key, read);
  SetKeyColumn(selected);
}

std::string TTableSourceOptions::QualifiedTableName() const {
  TSourceDatabase& database = RequireSourceDatabase();
  // The table name and schema are trimmed here, and a schema that is empty after trimming leaves
  // the name unqualified.
  std::string name = database.QuoteName(Trim(tableOptions_->TableName));
  const std::string_view schema = Trim(tableOptions_->Schema);
  return schema.empty() ? name : database.QuoteName(schema) + "." + name;
}

std::string TTableSourceOptions::GetSourceDescription() const {
  TSourceDatabase* database = SourceDatabase();
  // Without a source database, the text reads "DB: , Table: " followed by the table.
  std::string text = "DB: " + (database ? database->DatabaseName() : std::string()) + ", Table: ";
  if (!tableOptions_->Schema.empty()) text += tableOptions_->Schema + ".";
  return text + tableOptions_->TableName;
}

std::string TTableSourceOptions::SourceLabel() const { return "Table \"" + GetItemName() + "\""; }

std::string TTableSourceOptions::GetItemName() const { return std::string(Trim(tableOptions_->TableName)); }

void TTableSourceOptions::SetItemName(const std::string& name) {
  // The name is stored as given, while GetItemName returns it trimmed.
  tableOptions_->TableName = name;
  SetItemNameAndLabel(name);
}

void TTableSourceOptions::SetSchema(const std::string& schema) {
  // Both parts are set, so QualifiedTableName, which reads the table part's schema, never lags
  // behind the schema part.
  schemaOptions_->Schema = schema;
  tableOptions_->Schema = schema;
}

}  // namespace qb
