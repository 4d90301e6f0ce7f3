#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "source/DataReader.h"

namespace qb::test {

// A reader over rows kept in memory, for tests of readers, the record loop
// and writers. A value of std::nullopt is NULL. The row count it reports can
// be forced (for example -1 for a count that failed); it counts the calls a
// test wants to see.
class TMemoryDataReader : public TDataReader {
public:
  using TRow = std::vector<std::optional<std::string>>;

  TMemoryDataReader(std::vector<std::string> names, std::vector<TRow> rows)
      : names_(std::move(names)), rows_(std::move(rows)) {}

  // Rows numbered 1..count with one column "n" holding the number.
  static TMemoryDataReader Numbered(int count) {
    std::vector<TRow> rows;
    for (int i = 1; i <= count; ++i) rows.push_back({std::to_string(i)});
    return TMemoryDataReader({"n"}, std::move(rows));
  }

  void ForceRecordCount(std::int64_t count) { forcedCount_ = count; }

  int OpenCalls = 0;
  int OpenFirstCalls = 0;
  int CloseCalls = 0;
  bool IsOpen = false;

  void Open() override {
    ++OpenCalls;
    IsOpen = true;
    row_ = 0;
    SetRecNo(1);
  }
  void OpenFirst(int rowCount) override {
    ++OpenFirstCalls;
    TDataReader::OpenFirst(rowCount);
  }
  void Close() override {
    ++CloseCalls;
    IsOpen = false;
  }
  void GotoIndex(std::int64_t recNo) override {
    while (RecNo() < recNo) Next();
  }
  bool HasNext() override { return IsOpen && row_ < rows_.size(); }
  void Next() override {
    ++row_;
    SetRecNo(RecNo() + 1);
  }
  std::string FieldName(int index) override { return names_.at(static_cast<std::size_t>(index)); }
  std::string_view Value(int index) override {
    const auto& value = Cell(index);
    return value ? std::string_view(*value) : std::string_view();
  }
  bool IsNull(int index) override { return !Cell(index).has_value(); }
  std::int64_t RecordCount() override {
    if (forcedCount_) return *forcedCount_;
    return IsOpen ? static_cast<std::int64_t>(rows_.size()) : 0;
  }
  int FieldCount() override { return static_cast<int>(names_.size()); }
  std::string GetDesc() override { return "From Memory: rows"; }
  std::string BadFileName() override { return "/tmp/memory_bad.csv"; }

  // The row the cursor stands on (0-based), for tests.
  std::size_t CurrentRow() const { return row_; }

private:
  const std::optional<std::string>& Cell(int index) {
    if (!IsOpen || row_ >= rows_.size()) throw Exception("TMemoryDataReader: no current row");
    return rows_[row_].at(static_cast<std::size_t>(index));
  }

  std::vector<std::string> names_;
  std::vector<TRow> rows_;
  std::size_t row_ = 0;
  std::optional<std::int64_t> forcedCount_;
};

}  // namespace qb::test
