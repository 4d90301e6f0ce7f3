#pragma once
// Table creation: the column types and name limits of a database kind,
// cleaning and checking of names, the CREATE TABLE and CREATE INDEX
// statements built from a table description (TTableInfo) and their run
// through the SQL executor. One class per kind, found through the class
// registry under the role "TableCreator".
//
// Every name of the description (table, columns, indexes, the key
// constraint) reaches the statements through the dialect's QuoteName, the
// column types must read as a type name ("NVARCHAR(255)", "DOUBLE
// PRECISION") and a default value is a string literal with its quotes
// doubled, so no text typed into a name, type or default changes what a
// statement does.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/RttiUtil.h"
#include "base/NameList.h"

namespace qb {

class TDBHelper;
class TSqlExecutor;
class TTableInfo;

// The column being written into the create statement.
struct TFieldInfo {
  std::string Name;
  std::string Type;
  bool NotNull = false;
  bool PrimaryKey = false;
  bool AutoIncrement = false;
  std::string DefaultValue;
};

class TTableCreator : public TObject {
public:
  ~TTableCreator() override;

  // Around the run of the statements; nothing here.
  virtual void BeforeCreate() {}
  virtual void AfterCreate() {}
  // The dialect of the kind.
  virtual std::unique_ptr<TDBHelper> CreateDialect() const = 0;
  // The dialect's qualified, quoted name of the description's table.
  virtual std::string TargetTableName() const;
  // The type as the statement writes it; unchanged here.
  virtual std::string ColumnTypeText(const std::string& type) const { return type; }
  // The default clause of the current column.
  virtual std::string DefaultClause() const = 0;
  // The auto-increment clause of the current column.
  virtual std::string AutoIncrementClause() const = 0;
  // Text after the closing ")"; empty here.
  virtual std::string TableSuffix() const { return {}; }
  // Whether index names are the database's per table (true here);
  // where they are not, the table name is appended to them.
  virtual bool IndexNamesPerTable() const { return true; }
  // The column types with the default type, and the
  // large-object types (which cannot be keys).
  virtual void FillTypes() = 0;
  virtual void FillLobTypes() = 0;
  // The executor the statements run through (not owned).
  virtual void SetExecutor(TSqlExecutor* executor) { executor_ = executor; }
  // Name limits in characters; the field limit also holds for
  // index and constraint names.
  virtual int MaxTableNameLength() const { return 255; }
  virtual int MaxFieldNameLength() const { return 255; }
  // The last step of cleaning a name; unchanged here.
  virtual std::string AdjustName(const std::string& name) const { return name; }
  // What the kind's statements can say.
  virtual bool SupportsAutoIncrement() const { return false; }
  virtual bool SupportsDefault() const { return true; }
  virtual bool SupportsNotNull() const { return true; }
  virtual bool SupportsIndexes() const { return true; }

  // The description the next statements are built from (not owned; its
  // not-null list is rewritten by BuildStatements).
  void SetTableInfo(TTableInfo* info) { tableInfo_ = info; }
  TTableInfo* TableInfo() const { return tableInfo_; }
  // Builds the create statement and the index statements. A column type
  // that is no type name raises its CheckTypeName message.
  void BuildStatements();
  // Runs the create statement, then (when it ran) the index statements in
  // order; returns the create statement's result. A failing statement raises
  // its error.
  bool Execute();
  // BuildStatements, then Execute.
  bool CreateTable();
  // The create statement, CR LF, then every index statement + CR LF.
  std::string SqlText() const;
  const std::string& CreateStatement() const { return createStatement_; }
  const std::vector<std::string>& IndexStatements() const { return indexStatements_; }

  // Cleaned names: blanks trimmed, quote characters and forbidden characters
  // removed, (field names) dotted paths shortened, separators and full-width
  // brackets made "_", cut to the limit, AdjustName.
  std::string CleanTableName(std::string_view name) const;
  std::string CleanFieldName(std::string_view name) const;
  // Checks: empty text when the name is acceptable, otherwise the message.
  std::string CheckTableName(std::string_view name) const;
  std::string CheckFieldName(std::string_view name) const;
  std::string CheckIndexName(std::string_view name) const;
  // Empty text when `type` reads as a column type: words of letters, digits
  // and "_" (not starting with a digit) separated by blanks, optionally
  // followed by one or two signed whole numbers in parentheses; otherwise
  // the message "Data Type "..." is not a column type".
  std::string CheckTypeName(std::string_view type) const;

  const std::vector<std::string>& ColumnTypes() const { return columnTypes_; }
  const std::vector<std::string>& FieldTypeModes() const { return fieldTypeModes_; }
  const std::vector<std::string>& LobTypes() const { return lobTypes_; }
  // True when the type is one of the large-object types (letter case
  // ignored).
  bool IsLobType(std::string_view type) const;
  const std::string& DefaultColumnType() const { return defaultColumnType_; }
  TDBHelper& Dialect() const { return *dialect_; }
  const TFieldInfo& CurrentField() const { return current_; }

protected:
  TTableCreator();
  // The construction steps that need the kind's overrides; each kind's
  // constructor calls it last.
  void Initialize();

  std::vector<std::string> columnTypes_;
  std::vector<std::string> lobTypes_;
  std::string defaultColumnType_;

private:
  std::string CleanName(std::string_view name, int limit, bool field) const;
  std::string CheckName(std::string_view name, int limit, std::string_view kind) const;
  std::string CutToFieldLimit(std::string name) const;

  std::string createStatement_;
  std::vector<std::string> indexStatements_;
  std::vector<std::string> quoteChars_;
  std::vector<std::string> forbiddenChars_;
  std::vector<std::string> separators_;
  std::vector<std::string> fullWidthBrackets_;
  TTableInfo* tableInfo_ = nullptr;
  TFieldInfo current_;
  TSqlExecutor* executor_ = nullptr;
  std::unique_ptr<TDBHelper> dialect_;
  THashedNameList uniqueNames_;
  std::vector<std::string> fieldTypeModes_;
};

// A boolean text of a description: "-1"/a non-zero number or "True" is
// true; anything else false.
bool TableInfoBool(std::string_view text);
// The boolean text written into a description: "-1" or "0".
const char* TableInfoBoolText(bool value);

}  // namespace qb
