#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "base/DataConvertModel.h"

namespace qb {

// How many items a session kind reads and writes.
enum class TSetType {
  None,      // plain source, several destinations: no such kind
  OneToOne,  // "SetType1To1"
  NTo1,      // "SetTypeNTo1": several tables into one file
  NToN,      // "SetTypeNToN": several tables into one file each
};

// "SetType1To1", "SetTypeNTo1", "SetTypeNToN"; empty for None.
std::string SetTypeWord(TSetType setType);

// A destination word as the program spells it. A session file written by
// hand may give "CSV", "json" or "SqlSET"; a word the program does not know
// stays as it is, and its session fails naming it.
std::string DestWordSpelling(const std::string& word);

// A word naming several tables or files: it contains "Set".
bool IsSetWord(std::string_view word);
// The text before the first "Set" ("TableSet" gives "Table"); the word itself
// when it holds no "Set".
std::string BaseWord(std::string_view word);

// The four words of a session kind.
class TConvertTypeOptions : public TDataConvertModel {
public:
  std::string ConvertType;      // kind name, e.g. "TableToSelectFile"
  std::string SourceType;       // "Table", "Query", "TableSet"
  std::string DestType;         // "SelectFile", "Txt", ..., or a set word
  std::string SourceStoreType;  // storage kind of a file source; empty here

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
  std::string GetDescription() const override;

  TSetType GetSetType() const;
};

// Options for a kind name: SourceType is the text before the first "To",
// DestType the text after it ("TableSetToSelectFileSet" gives "TableSet" and
// "SelectFileSet"); a name without "To" gives empty words.
std::unique_ptr<TConvertTypeOptions> NewConvertTypeOptions(const std::string& convertType);
// A copy in which an empty SourceType or DestType is filled from ConvertType.
std::unique_ptr<TConvertTypeOptions> CopyConvertTypeOptions(const TConvertTypeOptions& options);

}  // namespace qb
