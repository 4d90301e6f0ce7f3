#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/DataConvertModel.h"
#include "session/SourceOptions.h"

namespace qb {

// A list as one comma-separated text: a name holding a blank, a comma, a
// double quote or any character up to the blank is enclosed in double quotes
// with inner double quotes doubled; a single empty name is written "".
std::string DelimitedText(const std::vector<std::string>& names);
// Reads such a text; outside quotes, blanks also separate names.
std::vector<std::string> ParseDelimitedText(std::string_view text);

// The tables chosen for a several-tables session, in the user's order.
class TSourceItemsOptions : public TDataConvertModel {
public:
  std::vector<std::string> Items;

  // "SelectedItems" as a comma-separated list.
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  // "SelectedItems", else the older "Tables", "Collections", "TableMaps"
  // (entries "flag#name" separated by "|"; entries whose flag is true), and
  // "SelectedTables".
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
};

// Base of the choice of items of a several-items source.
class TSourceSetChoiceOptions : public TDataConvertModel {
public:
  virtual std::string GetFirstItem() const = 0;
  virtual int GetChoiceCount() const = 0;
  // Points the source options at the item with this index.
  virtual void ApplyItem(TSourceOptions& sourceOptions, int index) = 0;
  // Position of the name in the choice, letter case ignored; -1 if absent.
  virtual int IndexOfItem(const std::string& name) const = 0;
  virtual std::vector<std::string> GetItems() const = 0;
  virtual std::string GetChoiceDescription() const = 0;
  virtual std::string GetDestItemName(const std::string& sourceItemName) const { return sourceItemName; }
};

// Tables of one schema.
class TSchemaChoiceOptions : public TSourceSetChoiceOptions {
public:
  TSchemaChoiceOptions();

  // The schema options, then the items options.
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;

  std::string GetFirstItem() const override;
  int GetChoiceCount() const override;
  // Sets the table source options' schema and their table (SetItemName).
  void ApplyItem(TSourceOptions& sourceOptions, int index) override;
  int IndexOfItem(const std::string& name) const override;
  std::vector<std::string> GetItems() const override;
  // The schema, or the database name when the schema is empty.
  std::string GetChoiceDescription() const override;

  TSourceSchemaOptions& SchemaOptions() { return *schemaOptions_; }
  const TSourceSchemaOptions& SchemaOptions() const { return *schemaOptions_; }
  TSourceItemsOptions& ItemsOptions() { return *itemsOptions_; }
  const TSourceItemsOptions& ItemsOptions() const { return *itemsOptions_; }

private:
  std::unique_ptr<TSourceSchemaOptions> schemaOptions_;
  std::unique_ptr<TSourceItemsOptions> itemsOptions_;
};

}  // namespace qb
