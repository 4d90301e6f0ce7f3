/*
 * Builds CREATE TABLE and CREATE INDEX statements from a table description, runs them through an
 * SQL executor, and cleans and checks the names and types that go into them. Initialize fills the
 * type lists and the dialect through the kind's virtual hooks, so no method may use the dialect
 * before it has run. BuildStatements reads tableInfo_, rewrites its not-null list, fills current_
 * one column at a time so that the kind's clauses see that column, and stores the statements.
 * Execute runs them, and SqlText shows them.
 */
#include "db/TableCreator.h"

#include <random>

#include "app/Settings.h"
#include "db/DBDictionary.h"
#include "db/UniSqlExecutor.h"
#include "platform/Error.h"
#include "platform/Registry.h"
#include "platform/Utf8.h"
#include "writer/DBHelper.h"

namespace qb {

namespace {

constexpr const char* kCrLf = "\r\n";

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

std::string RemoveAll(std::string_view text, std::string_view part) { return ReplaceAll(text, part, ""); }

// The text cut to `limit` characters when longer.
std::string CutTo(std::string text, int limit) {
  // A negative limit never cuts; lengths count UTF-8 characters, not bytes.
  if (limit >= 0 && Utf8Length(text) > static_cast<std::size_t>(limit))
    text = std::string(Utf8Left(text, static_cast<std::size_t>(limit)));
  return text;
}

// Keeps empty parts: "a,,b" gives "a", "" and "b", and an empty text gives one empty part.
std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  while (true) {
    const std::size_t at = text.find(separator, from);
    parts.emplace_back(text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
    if (at == std::string_view::npos) break;
    from = at + 1;
  }
  return parts;
}

bool EndsWithText(std::string_view text, std::string_view end) {
  // Letter case is ignored, so "IX_ORDERS" ends with "orders".
  return text.size() >= end.size() && SameText(text.substr(text.size() - end.size()), end);
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool TableInfoBool(std::string_view text) { return RegistryTextToBool(text, false); }
const char* TableInfoBoolText(bool value) { return value ? "-1" : "0"; }

TTableCreator::TTableCreator() = default;
TTableCreator::~TTableCreator() = default;

void TTableCreator::Initialize() {
  FillTypes();
  FillLobTypes();
  quoteChars_ = {"\"", "[", "]"};
  forbiddenChars_ = {"(", ")", "'", "#", "$"};
  separators_ = {" ", "\t", "|", "/", ".", ",", ";", ":", "-", "+", "<br/>", "<br>"};
  fullWidthBrackets_ = {"\xEF\xBC\x88", "\xEF\xBC\x89"};  // "（", "）"
  dialect_ = CreateDialect();
  // Taken before the configured default below replaces defaultColumnType_, so the modes keep the
  // kind's own default.
  fieldTypeModes_ = {AsciiLower(defaultColumnType_), AsciiLower(dialect_->ClobTypeName())};
  const std::string configured = ProgramSettings().DefaultFieldType;
  if (!configured.empty()) defaultColumnType_ = configured;
}

bool TTableCreator::IsLobType(std::string_view type) const {
  for (const std::string& lob : lobTypes_)
    if (SameText(lob, type)) return true;
  return false;
}

std::string TTableCreator::TargetTableName() const {
  if (!tableInfo_) throw Exception(ClassName() + ".TargetTableName: no table description.");
  return dialect_->QualifiedTableName(tableInfo_->Schema, tableInfo_->Table);
}

// ------------------------------------------------------------------ names

std::string TTableCreator::CleanName(std::string_view given, int limit, bool field) const {
  std::string name(Trim(given));
  // Quote and forbidden characters go before the path is split, so "[orders].[order]" is handled
  // as "orders.order".
  for (const std::string& quote : quoteChars_) name = RemoveAll(name, quote);
  for (const std::string& forbidden : forbiddenChars_) name = RemoveAll(name, forbidden);
  if (field) {
    // A dotted path keeps its last meaningful part: "orders.order" is
    // "order", "a-b.bc" is "a.bc".
    const std::vector<std::string> parts = Split(name, '.');
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
      const std::string& p = parts[i];
      const std::string& q = parts[i + 1];
      if (p == q + "s") {
        const std::size_t at = name.find(p + ".");
        if (at != std::string::npos) name = name.substr(at + p.size() + 1);
        continue;
      }
      const std::size_t dash = p.find('-');
      if (dash != std::string::npos && q.rfind(p.substr(dash + 1), 0) == 0) {
        const std::size_t at = name.find(p);
        if (at != std::string::npos) name.replace(at, p.size(), p.substr(0, dash));
      }
    }
  }
  // Runs after the path step, so the remaining dots become "_": "a-b.bc" ends as "a_bc".
  for (const std::string& separator : separators_) name = ReplaceAll(name, separator, "_");
  for (const std::string& bracket : fullWidthBrackets_) name = ReplaceAll(name, bracket, "_");
  // The cut comes after every replacement, so the limit counts the final characters.
  name = CutTo(std::move(name), limit);
  return AdjustName(name);
}

std::string TTableCreator::CleanTableName(std::string_view name) const {
  return CleanName(name, MaxTableNameLength(), false);
}

std::string TTableCreator::CleanFieldName(std::string_view name) const {
  return CleanName(name, MaxFieldNameLength(), true);
}

std::string TTableCreator::CheckName(std::string_view name, int limit, std::string_view kind) const {
  // A name over the limit gets only the length message; otherwise every forbidden character and
  // separator found is listed, each followed by a blank.
  if (Utf8Length(name) > static_cast<std::size_t>(limit))
    return std::string(kind) + " Name length can not > " + std::to_string(limit) + ".";
  std::string found;
  for (const std::string& forbidden : forbiddenChars_)
    if (Contains(name, forbidden)) found += forbidden + " ";
  for (const std::string& separator : separators_)
    if (Contains(name, separator)) found += separator + " ";
  if (found.empty()) return {};
  return std::string(kind) + " Name can not contain char \" " + found + " \".";
}

std::string TTableCreator::CheckTableName(std::string_view name) const {
  return CheckName(name, MaxTableNameLength(), "Table");
}

std::string TTableCreator::CheckFieldName(std::string_view name) const {
  return CheckName(name, MaxFieldNameLength(), "Field");
}

std::string TTableCreator::CheckIndexName(std::string_view name) const {
  return CheckName(name, MaxFieldNameLength(), "Index");
}

std::string TTableCreator::CheckTypeName(std::string_view type) const {
  const std::string refused = "Data Type \"" + std::string(type) + "\" is not a column type";
  std::size_t i = 0;
  const std::size_t n = type.size();
  // Words; a word that starts a column constraint ends the type in SQL, so
  // it is no part of one here.
  static const char* const kConstraintWords[] = {"CONSTRAINT", "PRIMARY",    "NOT",       "NULL",
                                                 "UNIQUE",     "CHECK",      "DEFAULT",   "COLLATE",
                                                 "REFERENCES", "GENERATED",  "AS"};
  bool word = false;
  // "DOUBLE PRECISION" passes as two words, and "INT NOT NULL" is refused at NOT; a blank before a
  // non-letter ends the words, so "VARCHAR (255)" goes on to the parenthesis.
  while (i < n) {
    if (!IsAsciiLetter(type[i]) && type[i] != '_') return refused;
    const std::size_t start = i;
    while (i < n && (IsAsciiLetter(type[i]) || IsAsciiDigit(type[i]) || type[i] == '_')) ++i;
    for (const char* keyword : kConstraintWords)
      if (SameTextAscii(type.substr(start, i - start), keyword)) return refused;
    word = true;
    if (i < n && type[i] == ' ' && i + 1 < n && (IsAsciiLetter(type[i + 1]) || type[i + 1] == '_')) {
      ++i;
      continue;
    }
    break;
  }
  // An empty type reads no word and is refused.
  if (!word) return refused;
  if (i < n && type[i] == ' ') ++i;
  if (i == n) return {};
  // "(" number ["," number] ")".
  if (type[i] != '(') return refused;
  ++i;
  // The second number is read only after a comma: "(10, 2)" passes, while "(10,)" and "(1,2,3)"
  // are refused.
  for (int number = 0; number < 2; ++number) {
    while (i < n && type[i] == ' ') ++i;
    if (i < n && (type[i] == '+' || type[i] == '-')) ++i;
    if (i >= n || !IsAsciiDigit(type[i])) return refused;
    while (i < n && IsAsciiDigit(type[i])) ++i;
    while (i < n && type[i] == ' ') ++i;
    if (i < n && type[i] == ',' && number == 0) {
      ++i;
      continue;
    }
    break;
  }
  if (i >= n || type[i] != ')') return refused;
  // Nothing may follow the closing parenthesis.
  return i + 1 == n ? std::string() : refused;
}

std::string TTableCreator::CutToFieldLimit(std::string name) const {
  return CutTo(std::move(name), MaxFieldNameLength());
}

// ------------------------------------------------------------- statements

void TTableCreator::BuildStatements() {
  if (!tableInfo_) throw Exception(ClassName() + ".BuildStatements: no table description.");
  TTableInfo& info = *tableInfo_;
  const int limit = MaxFieldNameLength();

  // Columns that cannot be NULL: those ticked so, the key columns and the
  // column of a single-column unique index.
  THashedNameValueList notNull;
  for (const std::string& column : info.Columns) {
    const bool ticked = TableInfoBool(info.NotNull.Get(column)) || TableInfoBool(info.PrimaryKey.Get(column));
    if (ticked) notNull.Set(column, "-1");
  }
  for (std::size_t i = 0; i < info.IndexColumns.Count(); ++i) {
    const std::string& columns = info.IndexColumns.Value(i);
    // Only a unique index of one column counts; its column text is trimmed before it is marked.
    if (info.Flags.Get(info.IndexColumns.Name(i)) == "UNIQUE" && !Contains(columns, ","))
      notNull.Set(std::string(Trim(columns)), "-1");
  }
  info.NotNull = notNull;

  // Column names made unique (ignoring letter case) within the limit.
  uniqueNames_.Clear();
  std::vector<std::string> names;
  for (const std::string& column : info.Columns) {
    std::string name = CutToFieldLimit(column);
    // With limit 255, a second "id" becomes "id_2" and a third "id_3"; a name already at the limit
    // is first cut by two characters to make room.
    if (uniqueNames_.Contains(name)) {
      if (Utf8Length(name) == static_cast<std::size_t>(limit)) name = CutTo(name, limit - 2);
      int n = 2;
      while (uniqueNames_.Contains(name + "_" + std::to_string(n))) ++n;
      name += "_" + std::to_string(n);
    }
    uniqueNames_.Add(name);
    names.push_back(name);
  }

  std::string statement = "create table " + TargetTableName() + " (" + kCrLf;
  std::string keys;
  bool keyInline = false;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Settings are looked up by the described column name; the statement writes the unique, cut
    // name.
    const std::string& column = info.Columns[i];
    // current_ is reset and filled before DefaultClause is called, which reads the column through
    // CurrentField.
    current_ = TFieldInfo();
    current_.Name = names[i];
    current_.Type = info.Types.Get(column);
    if (current_.Type.empty()) current_.Type = defaultColumnType_;
    current_.NotNull = TableInfoBool(info.NotNull.Get(column));
    current_.PrimaryKey = TableInfoBool(info.PrimaryKey.Get(column));
    current_.AutoIncrement = TableInfoBool(info.AutoIncrement.Get(column));
    current_.DefaultValue = std::string(Trim(info.Defaults.Get(column)));
    // A refused type stops the build before createStatement_ and indexStatements_ are assigned, so
    // they keep the statements of any earlier build.
    if (const std::string refused = CheckTypeName(current_.Type); !refused.empty())
      throw Exception(refused + ", column " + current_.Name + ".");

    std::string line = dialect_->QuoteName(current_.Name) + " " + ColumnTypeText(current_.Type);
    if (!current_.DefaultValue.empty()) line += DefaultClause();
    if (current_.NotNull) line += " not null ";
    if (current_.AutoIncrement) {
      const std::string clause = AutoIncrementClause();
      // Where the clause makes the column the key, no key constraint
      // follows. Decided by the clause, never by the text of a name.
      if (Contains(AsciiUpper(clause), "PRIMARY KEY")) keyInline = true;
      line += clause;
    }
    line += ",";
    line += kCrLf;
    statement += line;
    if (current_.PrimaryKey) keys += dialect_->QuoteName(current_.Name) + ",";
  }
  // With key columns and no inline key, the last column's trailing comma stays and the constraint
  // line follows it; a table "my-table x" gives the constraint "pk_my_tablex".
  if (!keys.empty() && !keyInline) {
    keys.pop_back();
    std::string constraint = "pk_" + ReplaceAll(RemoveAll(info.Table, " "), "-", "_");
    constraint = CutToFieldLimit(std::move(constraint));
    statement += "CONSTRAINT " + dialect_->QuoteName(constraint) + " PRIMARY KEY(" + keys + ")";
  } else {
    // Without a constraint, trimming brings the last column's comma to the end, where it is
    // dropped.
    statement = std::string(Trim(statement));
    if (!statement.empty() && statement.back() == ',') statement.pop_back();
  }
  statement += kCrLf;
  statement += ")";
  statement += TableSuffix();
  createStatement_ = statement;

  indexStatements_.clear();
  std::vector<std::string> indexNames;
  for (std::size_t i = 0; i < info.IndexColumns.Count(); ++i) {
    std::vector<std::string> columns = Split(info.IndexColumns.Value(i), ',');
    for (std::string& column : columns) column = std::string(Trim(column));
    bool onKey = false;
    for (const std::string& column : columns)
      if (TableInfoBool(info.PrimaryKey.Get(column))) onKey = true;
    // An index on any key column is left out, including one that also has other columns.
    if (onKey) continue;

    std::string name = info.IndexColumns.Name(i);
    const bool unique = info.Flags.Get(name) == "UNIQUE";
    // Where names are per database, "ix_name" on table "orders" becomes "ix_name_orders"; a name
    // already ending in the table name, in any letter case, is kept.
    if (!IndexNamesPerTable() && !EndsWithText(name, info.Table)) name += "_" + info.Table;
    name = RemoveAll(name, " ");
    name = CutToFieldLimit(std::move(name));
    name = ReplaceAll(name, ".", "_");
    // A name clashing with an earlier index of this build (letter case ignored) loses its last
    // three characters and gets "_" plus a random 0 to 99 until it is free, so "ix_orders" becomes
    // for example "ix_ord_42". Names of three characters or fewer are left as they are. Only names
    // of this build are compared.
    if (Utf8Length(name) > 3) {
      // Seeded once and shared by every call in the process.
      static std::mt19937 random{std::random_device{}()};
      auto taken = [&indexNames](const std::string& candidate) {
        for (const std::string& earlier : indexNames)
          if (SameText(earlier, candidate)) return true;
        return false;
      };
      while (taken(name)) {
        name = std::string(Utf8Left(name, Utf8Length(name) - 3));
        name += "_" + std::to_string(std::uniform_int_distribution<int>(0, 99)(random));
      }
    }
    indexNames.push_back(name);

    std::string quoted;
    for (std::size_t c = 0; c < columns.size(); ++c) {
      if (c > 0) quoted += ",";
      // The columns as listed in the index, trimmed, each quoted by the dialect.
      quoted += dialect_->QuoteName(columns[c]);
    }
    indexStatements_.push_back(std::string("create ") + (unique ? "unique " : "") + "index " +
                               dialect_->QuoteName(name) + " on " + TargetTableName() + " (" + quoted + ")");
  }
}

bool TTableCreator::Execute() {
  // Runs the statements of the last BuildStatements; CreateTable builds and runs them in one call.
  if (!executor_) throw Exception(ClassName() + ".Execute: no SQL executor.");
  BeforeCreate();
  const bool created = executor_->Execute(createStatement_);
  // Index statements run only after a successful create, and their results are ignored;
  // AfterCreate runs whatever the create returned, but not when a statement raises.
  if (created)
    for (const std::string& statement : indexStatements_) executor_->Execute(statement);
  AfterCreate();
  return created;
}

bool TTableCreator::CreateTable() {
  BuildStatements();
  return Execute();
}

std::string TTableCreator::SqlText() const {
  // Shows the statements of the last build without running them.
  std::string text = createStatement_ + kCrLf;
  for (const std::string& statement : indexStatements_) text += statement + kCrLf;
  return text;
}

}  // namespace qb
