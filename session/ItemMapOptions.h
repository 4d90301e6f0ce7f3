#pragma once
#include <memory>
#include <string>
#include <vector>

#include "base/DataConvertModel.h"

namespace qb {

class TConvertSessionObjectFactory;
class TConvertTypeOptions;
class TSourceSetOptions;
class TDestSetOptions;

// One row of the item map of a one-file-per-table session.
struct TItemMapItem {
  bool Included = true;
  std::string SourceItemName;
  std::string DestItemName;

  bool operator==(const TItemMapItem&) const = default;
};

// Turns an item index into a configured pair of source and destination.
// Neither set is owned.
class TItemMapOptions : public TDataConvertModel {
public:
  virtual void SetSourceSet(TSourceSetOptions* sourceSet) { sourceSet_ = sourceSet; }
  virtual void SetDestSet(TDestSetOptions* destSet) { destSet_ = destSet; }
  // The source set's count.
  virtual int GetItemCount() const;
  // Points the sets at the item; true when the item is the twentieth of a
  // several-to-one session.
  virtual bool SelectItem(int index) = 0;

  TSourceSetOptions* SourceSet() const { return sourceSet_; }
  TDestSetOptions* DestSet() const { return destSet_; }
  // What the run's log should say about the item SelectItem chose, or
  // nothing.
  const std::string& ItemNotice() const { return notice_; }

protected:
  std::string notice_;

private:
  TSourceSetOptions* sourceSet_ = nullptr;
  TDestSetOptions* destSet_ = nullptr;
};

// Sessions of one item: nothing to point.
class T1To1ItemMapOptions : public TItemMapOptions {
public:
  void SaveToFile(const std::string&, const std::string&) override {}
  void LoadFromFile(const std::string&, const std::string&) override {}
  bool SameAs(const TDataConvertModel& other) const override;
  bool SelectItem(int) override { return false; }
};

// Several tables into one file: the writer is opened by the first item and
// finished after the last.
class TNTo1ItemMapOptions : public TItemMapOptions {
public:
  void SaveToFile(const std::string&, const std::string&) override {}
  void LoadFromFile(const std::string&, const std::string&) override {}
  bool SameAs(const TDataConvertModel& other) const override;
  bool SelectItem(int index) override;
};

// The source column of the item map: the names of the map items.
class TItemMapSourceColumnOptions : public TDataConvertModel {
public:
  void SaveToFile(const std::string&, const std::string&) override {}
  void LoadFromFile(const std::string&, const std::string&) override {}
  bool SameAs(const TDataConvertModel& other) const override;

  // The map items this column works on (not owned).
  void SetMapItems(std::vector<TItemMapItem>* items) { items_ = items; }
  void SetSourceSet(TSourceSetOptions* sourceSet) { sourceSet_ = sourceSet; }
  // Rebuilds the map items: one included item per name.
  void SetItems(const std::vector<std::string>& names);
  // The map items (absent before SetMapItems).
  const std::vector<TItemMapItem>* MapItems() const { return items_; }
  TSourceSetOptions* SourceSet() const { return sourceSet_; }

protected:
  std::vector<TItemMapItem>* items_ = nullptr;
  TSourceSetOptions* sourceSet_ = nullptr;
};

// Table names read from "SelectedItems", else "SelectedTables", else "Tables",
// else the table choice's remaining older keys ("Collections", "TableMaps").
class TTableItemMapSourceColumnOptions : public TItemMapSourceColumnOptions {
public:
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
};

// The destination column of the item map.
class TItemMapDestColumnOptions : public TDataConvertModel {
public:
  void SaveToFile(const std::string&, const std::string&) override {}
  void LoadFromFile(const std::string&, const std::string&) override {}
  bool SameAs(const TDataConvertModel& other) const override;

  // Slots 5, 6 and 8.
  virtual void AfterItemApplied(const std::string& sourceItemName) { (void)sourceItemName; }
  virtual std::string MapName(const std::string& name) { return name; }
  virtual std::string GetDestItemName(int index) const = 0;

  void SetMapItems(std::vector<TItemMapItem>* items) { items_ = items; }
  void SetSourceSet(TSourceSetOptions* sourceSet) { sourceSet_ = sourceSet; }
  void SetDestSet(TDestSetOptions* destSet) { destSet_ = destSet; }

protected:
  std::vector<TItemMapItem>* items_ = nullptr;
  TSourceSetOptions* sourceSet_ = nullptr;
  TDestSetOptions* destSet_ = nullptr;
};

// Files named after the tables.
class TFileItemMapDestColumnOptions : public TItemMapDestColumnOptions {
public:
  // Without MapColumns the output columns are the current table's columns.
  void AfterItemApplied(const std::string& sourceItemName) override;
  // The map item's source name through the source set.
  std::string GetDestItemName(int index) const override;
};

// One file per table: the map items say which tables are written and under
// which names.
class TNToNItemMapOptions : public TItemMapOptions {
public:
  TNToNItemMapOptions(TConvertSessionObjectFactory& factory, const TConvertTypeOptions& convertType);
  ~TNToNItemMapOptions() override;

  // Nothing is saved: the chosen tables are written by the source set.
  void SaveToFile(const std::string&, const std::string&) override {}
  // The source column reads the table names; all are included.
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;

  void SetSourceSet(TSourceSetOptions* sourceSet) override;
  void SetDestSet(TDestSetOptions* destSet) override;
  // The number of included map items.
  int GetItemCount() const override;
  bool SelectItem(int index) override;

  // The list position of the n-th included map item; raises
  // "TNToNItemMapOptions.GetOriginIndex(" + n + ")" when there are fewer.
  int GetOriginIndex(int n) const;

  std::vector<TItemMapItem>& Items() { return items_; }
  const std::vector<TItemMapItem>& Items() const { return items_; }
  TItemMapSourceColumnOptions& SourceColumnOptions() { return *sourceColumnOptions_; }
  TItemMapDestColumnOptions& DestColumnOptions() { return *destColumnOptions_; }

private:
  // The item's file name (without folder and extension): the one its
  // destination name gives, unless an earlier item of the run has that file
  // (letter case ignored, as "a/b" and "a_b" both give "a_b"); then the first
  // free of name_2, name_3 and so on, and takenBy is the table that has the
  // file (otherwise empty).
  std::string OwnFileName(const std::string& destName, const std::string& sourceName, std::string& takenBy);

  std::vector<TItemMapItem> items_;
  // The files given to the items of this run, with the table of each.
  std::vector<std::pair<std::string, std::string>> usedFiles_;
  std::unique_ptr<TItemMapSourceColumnOptions> sourceColumnOptions_;
  std::unique_ptr<TItemMapDestColumnOptions> destColumnOptions_;
};

}  // namespace qb
