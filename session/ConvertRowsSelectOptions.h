#pragma once
#include <string>
#include <utility>
#include <vector>

#include "base/DataConvertModel.h"

namespace qb {

// Whether all rows are exported or only a window of them, and whether only
// the rows added since the last successful run are read.
//
// Reading only the added rows ("IncrementalKey" not empty): the rows are read
// in the order of the key column ("rowid" for the table's rowid) and only
// those whose key is above the stored position; after a run whose output is
// in place, the run stores the key of the last row it handled. Positions are
// kept per item: "IncrementalPosition" for a session of one table or query,
// "IncrementalPosition." + the table name (bytes other than letters, digits,
// "_", "-", "." and non-ASCII written as %XX) for each table of a session of
// several tables. A position is stored in the form of FormatKeyValue
// ("integer:42", "text:..."); an empty one reads the rows from the start.
class TConvertRowsSelectOptions : public TDataConvertModel {
public:
  std::string LoadRowsType;  // "All" or "Part"
  long long LoadRows = 0;    // rows to export when "Part"
  long long SkipRows = 0;    // leading rows skipped when "Part"
  std::string IncrementalKey;  // empty: every row is read; "rowid": the rowid

  // The key of the table's rowid in IncrementalKey.
  static constexpr const char* kRowidKey = "rowid";

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;

  // LoadRowsType is "Part" in any letter case.
  bool IsPart() const;
  // Only the rows added since the last run are read.
  bool IsIncremental() const;
  // The stored position of an item (empty name: the one item of a session of
  // one table or query); empty when none is stored.
  std::string Position(const std::string& item) const;
  void SetPosition(const std::string& item, const std::string& position);
  // Forgets every position: the next run reads from the start.
  void ResetPositions();
  // Items and their positions, in the order they were read or set.
  const std::vector<std::pair<std::string, std::string>>& Positions() const { return positions_; }
  // The session-file key of an item's position.
  static std::string PositionKey(const std::string& item);

private:
  std::vector<std::pair<std::string, std::string>> positions_;
};

}  // namespace qb
