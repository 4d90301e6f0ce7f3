#pragma once
#include <memory>
#include <string>

#include "session/SourceOptions.h"

namespace qb {

// The result of one SQL query; its item name is "Data".
class TQuerySourceOptions : public TSourceOptions {
public:
  static constexpr const char* kItemName = "Data";

  TQuerySourceOptions();

  // The source part, then "Sql" with line breaks as "{<br>}".
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  // Query texts compared without surrounding blanks, then the source part.
  bool SameAs(const TDataConvertModel& other) const override;

  // The query, trimmed, without one final ";".
  void SetSelectedSql() override;
  // The query whole when shorter than 85 characters, else its first 80 + " ...".
  std::string GetSourceDescription() const override;
  std::string GetItemName() const override;
  void SetItemName(const std::string& name) override;
  // "The query".
  std::string SourceLabel() const override { return "The query"; }
  // "select * from (<query>) where <key> > ? order by <key>" ("is not null"
  // in place of "> ?" without a position): the key must be a column of the
  // query's result, named once in it; a query has no rowid.
  void ApplyIncrementalRead(const TIncrementalRead& read) override;

  TSourceQueryOptions& QueryOptions() { return *queryOptions_; }
  const TSourceQueryOptions& QueryOptions() const { return *queryOptions_; }

private:
  std::unique_ptr<TSourceQueryOptions> queryOptions_;
};

}  // namespace qb
