/*
 * TSourceOptions keeps a column selection as parallel lists of 0-based positions and names, stored
 * in a session file section as 1-based "|"-separated positions and "|"-joined names. Refresh reads
 * field names and a sample through the installed source database. PrepareConvert then fits the
 * selection to those columns, fills the table structure and sets the statement, stashing the
 * session's own choice in chosen_ so a later run can restore it. Reader makes a new reader
 * whenever the statement has changed, and DataReader wraps it in a column adapter unless the
 * selection covers the whole source. The schema, table and query options each persist and compare
 * only their own fields.
 */
#include "session/SourceOptions.h"

#include <algorithm>
#include <charconv>

#include "base/SessionFile.h"
#include "platform/Error.h"
#include "platform/Utf8.h"
#include "session/ConvertTypeOptions.h"

namespace qb {

namespace {
// "1|3|6" from positions 0, 2, 5.
std::string PositionsText(const std::vector<int>& positions) {
  std::string text;
  for (std::size_t i = 0; i < positions.size(); ++i) {
    if (i) text += '|';
    // Written 1-based: position 0 becomes "1".
    text += std::to_string(positions[i] + 1);
  }
  return text;
}

std::vector<int> ParsePositions(std::string_view text) {
  std::vector<int> positions;
  for (const std::string& piece : SplitText(Trim(text), '|')) {
    const std::string_view number = Trim(piece);
    int value = 0;
    // from_chars must consume the whole trimmed piece, so "2x", or an empty piece as in "1||3",
    // throws instead of being skipped.
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (number.empty() || error != std::errc() || end != number.data() + number.size())
      throw Exception("TSourceOptions.LoadFromFile, Parse Columns Error: '" + piece +
                      "' is not a valid integer value.");
    // Back to 0-based: "3" gives 2; a stored "0" gives -1, which ValidateSelection treats as
    // outside the columns.
    positions.push_back(value - 1);
  }
  return positions;
}

// The list as one text, one name per line, blanks at both ends removed.
std::string ListText(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += name + "\r\n";
  // Only the ends are trimmed, so {"a", ""} and {"a"} give the same text "a".
  return std::string(Trim(text));
}
}  // namespace

// ------------------------------------------------------------ TSourceOptions

TSourceOptions::TSourceOptions() : tableStruct_(std::make_unique<TTableStruct>()) {}
TSourceOptions::~TSourceOptions() = default;

void TSourceOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TSessionFile file(fileName);
  file.WriteString(section, "Columns", PositionsText(selectedPositions_));
  file.WriteString(section, "SelectedColumnNames", JoinText(selectedNames_, "|"));
  file.WriteBool(section, "MapColumns", MapColumns);
}

void TSourceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TSessionFile file(fileName);
  MapColumns = file.ReadBool(section, "MapColumns", false);
  const std::string columns = file.ReadString(section, "Columns");
  // An empty Columns value gives no positions instead of a parse error.
  selectedPositions_ = columns.empty() ? std::vector<int>() : ParsePositions(columns);
  const std::string names = file.ReadString(section, "SelectedColumnNames");
  selectedNames_ = names.empty() ? std::vector<std::string>() : SplitText(names, '|');
  // The loaded selection is now the session's choice, so any stashed earlier choice is dropped.
  chosen_.reset();
}

bool TSourceOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TSourceOptions*>(&other);
  // Positions must match exactly, names only up to blanks at the ends; another model type is never
  // the same.
  return o && selectedPositions_ == o->selectedPositions_ && ListText(selectedNames_) == ListText(o->selectedNames_) &&
         MapColumns == o->MapColumns;
}

void TSourceOptions::Refresh() {
  allColumns_.clear();
  sampleRows_.clear();
  // The all-columns statement is set first, so the sample lists every column, not just the
  // selected ones.
  SetAllColumnsSql();
  TSourceSample sample = RequireSourceDatabase().ReadSample(statement_, kSampleRows);
  allColumns_ = std::move(sample.FieldNames);
  // Keeps at most kSampleRows rows even when the database returns more.
  if (sample.Rows.size() > static_cast<std::size_t>(kSampleRows)) sample.Rows.resize(kSampleRows);
  sampleRows_ = std::move(sample.Rows);
}

std::string TSourceOptions::GetDescription() const {
  return TDataConvertModel::GetDescription() + "\r\nSource:" + GetSourceDescription();
}

std::vector<std::string> TSourceOptions::GetSelectedSourceNames() const {
  // Without positions the stored names are returned as they are, even ones the current columns
  // lack.
  if (selectedPositions_.empty()) return selectedNames_;
  std::vector<std::string> names;
  names.reserve(selectedPositions_.size());
  for (int position : selectedPositions_)
    if (position >= 0 && position < GetColumnCount()) names.push_back(allColumns_[position]);
  return names;
}

void TSourceOptions::ValidateSelection() {
  // Names decide as soon as one is not blank; blank names are skipped and give no position.
  if (std::any_of(selectedNames_.begin(), selectedNames_.end(),
                  [](const std::string& name) { return !Trim(name).empty(); })) {
    std::vector<int> positions;
    std::vector<std::string> missing;
    for (std::size_t i = 0; i < selectedNames_.size(); ++i) {
      const std::string& name = selectedNames_[i];
      if (Trim(name).empty()) continue;
      // The stored position first, so that equal names of a query stay apart.
      int position = i < selectedPositions_.size() ? selectedPositions_[i] : -1;
      // Example: a query returning "id", "name", "id" with names ["id", "id"] and positions [0,
      // 2]; position 2 still holds "id" and is kept, where IndexOfColumn would give 0 twice.
      if (position < 0 || position >= GetColumnCount() || !SameText(allColumns_[position], name))
        position = IndexOfColumn(name);
      // A second lookup with the trimmed name lets " name " find the column "name".
      if (position < 0) position = IndexOfColumn(Trim(name));
      if (position < 0)
        missing.push_back(name);
      else
        positions.push_back(position);
    }
    // Every missing name is gathered before the throw, so one message lists them all and the
    // selection stays unchanged.
    if (!missing.empty()) throw Exception(MissingColumnsMessage(missing));
    selectedPositions_ = std::move(positions);
    return;
  }
  const bool outside = std::any_of(selectedPositions_.begin(), selectedPositions_.end(),
                                   [this](int position) { return position < 0 || position >= GetColumnCount(); });
  // With positions alone, one position out of range drops them all, and PrepareConvert then
  // selects every column.
  if (outside) selectedPositions_.clear();
}

int TSourceOptions::IndexOfColumn(std::string_view name) const {
  for (std::size_t i = 0; i < allColumns_.size(); ++i)
    if (SameText(allColumns_[i], name)) return static_cast<int>(i);
  return -1;
}

void TSourceOptions::PrepareConvert() {
  BeforePrepare();
  Refresh();
  // The tables of a several-to-one session after the first keep what the
  // first one settled (the source set starts each run afresh).
  const bool severalToOne = setType_ == SetTypeWord(TSetType::NTo1);
  // Other set types start each prepare from the session's choice; in a several-to-one run that
  // restore happens only in SelectItem for the first table.
  if (!severalToOne) RestoreChosenSelection();
  // Snapshot before fitting, so the choice can be stashed if fitting or completing changes it.
  TSelection chosen{selectedPositions_, selectedNames_};
  ValidateSelection();
  if (selectedPositions_.empty()) {
    selectedNames_ = allColumns_;
    // An empty selection becomes every column in source order, positions and names alike.
    for (int i = 0; i < GetColumnCount(); ++i) selectedPositions_.push_back(i);
  }
  // Every table of a several-to-one session goes into one file under the
  // first table's columns: the later tables are matched to them by name.
  if (severalToOne && selectedNames_.empty()) selectedNames_ = GetSelectedSourceNames();
  // Example: nothing chosen, source of 3 columns; positions become 0, 1, 2, which differ, so
  // chosen_ keeps the empty choice. An existing stash is never overwritten.
  if (!chosen_ && (selectedPositions_ != chosen.Positions || selectedNames_ != chosen.Names))
    chosen_ = std::move(chosen);
  FillTableStruct();
  SetSelectedSql();
  // Reset on every prepare, so KeyReader gives nullptr unless ApplyIncrementalRead sets a column.
  keyColumn_ = -1;
  if (incremental_) ApplyIncrementalRead(*incremental_);
}

void TSourceOptions::SetKeyFilteredStatement(std::string select, const std::string& key,
                                             const TIncrementalRead& read) {
  TSourceStatement statement = Statement();
  statement.Params.clear();
  select += " where " + key;
  if (read.After.IsNull()) {
    select += " is not null";
  } else {
    select += " > ?";
    statement.Params.push_back(read.After);
  }
  // Example: select "select a, id from t", key "id", After 42 gives "select a, id from t where id
  // > ? order by id" with parameter 42; a first run gives "where id is not null", so rows with a
  // null key are never read.
  statement.Sql = select + " order by " + key;
  SetStatement(std::move(statement));
}

void TSourceOptions::ApplyIncrementalRead(const TIncrementalRead&) {
  throw Exception(SourceLabel() + " cannot be read by the rows added since the last run.");
}

// Only ApplyIncrementalRead sets keyColumn_, through SetKeyColumn, after PrepareConvert reset it.
TDataReader* TSourceOptions::KeyReader() { return keyColumn_ >= 0 ? Reader() : nullptr; }

TDataReader* TSourceOptions::ShowFirstColumns(TDataReader* reader, int count) {
  columnIndexes_.clear();
  for (int i = 0; i < count; ++i) columnIndexes_.push_back(std::to_string(i));
  // columnIndexes_ is passed by address and is the same list DataReader rewrites.
  return columnAdapter_.Wrap(reader, &columnIndexes_);
}

std::string TSourceOptions::QuoteIdentifier(std::string_view name) {
  std::string quoted = "\"";
  for (char c : name) {
    quoted += c;
    // Each double quote is doubled: a"b becomes "a""b".
    if (c == '"') quoted += c;
  }
  return quoted + "\"";
}

void TSourceOptions::RestoreChosenSelection() {
  if (!chosen_) return;
  selectedPositions_ = std::move(chosen_->Positions);
  selectedNames_ = std::move(chosen_->Names);
  // The stash is moved back and cleared, so a second call does nothing.
  chosen_.reset();
}

std::string TSourceOptions::MissingColumnsMessage(const std::vector<std::string>& missing) const {
  std::string list;
  // Example: {"x", "y"} gives "\"x\", \"y\"".
  for (const std::string& name : missing) list += (list.empty() ? "\"" : ", \"") + name + "\"";
  if (setType_ == SetTypeWord(TSetType::NTo1))
    return SourceLabel() + (missing.size() == 1 ? " lacks the column " : " lacks the columns ") + list +
           " that every table of the session writes into the one file.";
  return SourceLabel() + (missing.size() == 1 ? " has no column " : " has no columns ") + list +
         ", chosen in the session.";
}

TDataReader* TSourceOptions::Reader() {
  // A new reader is made when there is none or the statement differs from the one it was made for.
  if (!reader_ || readerStatement_ != statement_) CreateReader();
  return reader_.get();
}

TDataReader* TSourceOptions::DataReader() {
  TDataReader* reader = Reader();
  if (SelectionIsWholeSource()) return reader;
  columnIndexes_.clear();
  // Positions as text, in selection order: [2, 0] gives "2", "0".
  for (int position : selectedPositions_) columnIndexes_.push_back(std::to_string(position));
  return columnAdapter_.Wrap(reader, &columnIndexes_);
}

void TSourceOptions::CreateReader() {
  // The old reader is released before the new one is asked for, so at most one exists at a time.
  reader_.reset();
  reader_ = RequireSourceDatabase().NewReader(statement_);
  readerStatement_ = statement_;
}

void TSourceOptions::FillTableStruct() {
  tableStruct_->Clear();
  RequireSourceDatabase().FillTableStruct(statement_, *tableStruct_);
  // With no sample columns the selected names are not applied to the structure.
  if (!allColumns_.empty()) tableStruct_->SetSelectedNames(GetSelectedSourceNames());
}

void TSourceOptions::SelectAllColumns() {
  // An edit here is the session's new choice, so any stashed one is dropped.
  chosen_.reset();
  selectedPositions_.clear();
  for (int i = 0; i < GetColumnCount(); ++i) selectedPositions_.push_back(i);
  selectedNames_ = allColumns_;
}

void TSourceOptions::ClearSelection() {
  chosen_.reset();
  selectedPositions_.clear();
  selectedNames_.clear();
}

void TSourceOptions::AddSelectedColumn(int position, const std::string& name) {
  chosen_.reset();
  selectedPositions_.push_back(position);
  selectedNames_.push_back(name);
}

bool TSourceOptions::IsColumnSelected(int position) const { return SelectedIndexOf(position) >= 0; }

int TSourceOptions::SelectedIndexOf(int position) const {
  auto it = std::find(selectedPositions_.begin(), selectedPositions_.end(), position);
  return it == selectedPositions_.end() ? -1 : static_cast<int>(it - selectedPositions_.begin());
}

bool TSourceOptions::SelectionIsWholeSource() const {
  // With names to match, the lists are compared up to blanks at the ends; otherwise only the
  // counts are compared.
  if (MatchByNames() && !selectedNames_.empty()) return ListText(selectedNames_) == ListText(allColumns_);
  return selectedPositions_.size() == allColumns_.size();
}

// ------------------------------------------------------ TSourceSchemaOptions

TSourceSchemaOptions::TSourceSchemaOptions() {
  if (TSourceDatabase* database = SourceDatabase()) {
    Schema = database->CurrentSchema();
    // Current schema first, the default when that is empty; with no database Schema stays empty.
    if (Schema.empty()) Schema = database->DefaultSchema();
  }
  // Kept as the fallback when the session file has no schema value.
  initialSchema_ = Schema;
  RefreshNames();
}

void TSourceSchemaOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TSessionFile file(fileName);
  file.WriteString(section, "SourceSchema", Schema);
  file.WriteBool(section, "ShowViews", ShowViews);
}

void TSourceSchemaOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TSessionFile file(fileName);
  Schema = file.ReadStringOr(section, "SourceSchema", {"Schema"}, initialSchema_);
  ShowViews = file.ReadBool(section, "ShowViews", false);
  // Schema or ShowViews may have changed, so the name list is read again.
  RefreshNames();
}

bool TSourceSchemaOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TSourceSchemaOptions*>(&other);
  return o && Schema == o->Schema && ShowViews == o->ShowViews;
}

void TSourceSchemaOptions::RefreshNames() {
  names_.clear();
  TSourceDatabase* database = SourceDatabase();
  if (!database) return;
  names_ = database->GetTables(Schema);
  if (ShowViews) {
    std::vector<std::string> views = database->GetViews(Schema);
    // Views are appended after the tables.
    names_.insert(names_.end(), views.begin(), views.end());
  }
}

// ------------------------------------------------------- TSourceTableOptions

void TSourceTableOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TSessionFile(fileName).WriteString(section, "SourceTable", TableName);
}

void TSourceTableOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TableName = TSessionFile(fileName).ReadStringOr(section, "SourceTable", {"Table"});
}

bool TSourceTableOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TSourceTableOptions*>(&other);
  return o && TableName == o->TableName;
}

// ------------------------------------------------------- TSourceQueryOptions

void TSourceQueryOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TSessionFile(fileName).WriteText(section, "Sql", Sql);
}

void TSourceQueryOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  Sql = TSessionFile(fileName).ReadText(section, "Sql");
}

bool TSourceQueryOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TSourceQueryOptions*>(&other);
  return o && Sql == o->Sql;
}

}  // namespace qb
