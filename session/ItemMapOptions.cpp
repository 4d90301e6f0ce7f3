/*
 * Maps source items to destination items during a run. The one-to-one and many-to-one maps pass
 * item selection to the source set; the many-to-one map also flags the first, last and twentieth
 * item on the destination options. The N-to-N map keeps an item list that it shares with its
 * source and destination column options. It selects only the included items by position, settles
 * each destination name, and gives every item a file name that no earlier item of the run has
 * used. When it has to rename a file, it leaves a notice.
 */
#include "session/ItemMapOptions.h"

#include "app/Log.h"
#include "platform/Error.h"
#include "platform/Utf8.h"
#include "session/DestSetOptions.h"
#include "session/SchemaChoiceOptions.h"
#include "session/SessionFile.h"
#include "session/SessionObjectFactory.h"
#include "session/SourceSetOptions.h"

namespace qb {

namespace {
// A destination name that tells SelectItem to ask the source set for the name; compared ignoring
// case.
constexpr const char* kToBeCreated = "To Be Created";

template <class T>
bool SameClass(const TDataConvertModel& other) {
  // Only the class is checked, so any two maps of the same class compare equal.
  return dynamic_cast<const T*>(&other) != nullptr;
}
}  // namespace

// Without a source set there are no items.
int TItemMapOptions::GetItemCount() const { return sourceSet_ ? sourceSet_->GetItemCount() : 0; }

bool T1To1ItemMapOptions::SameAs(const TDataConvertModel& other) const {
  return SameClass<T1To1ItemMapOptions>(other);
}

bool TNTo1ItemMapOptions::SameAs(const TDataConvertModel& other) const {
  return SameClass<TNTo1ItemMapOptions>(other);
}

bool TNTo1ItemMapOptions::SelectItem(int index) {
  notice_.clear();
  SourceSet()->SelectItem(index);
  TDestOptions& dest = DestSet()->CurrentDestOptions();
  dest.NTo1 = true;
  // Example: with 3 items, index 2 sets LastItem and index 0 sets FirstItem. A single item is both
  // first and last.
  dest.FirstItem = index == 0;
  dest.LastItem = GetItemCount() == index + 1;
  dest.TwentiethItem = index == 19;
  // The result is true only at index 19, matching TwentiethItem.
  return index == 19;
}

// ------------------------------------------------ item map column options

bool TItemMapSourceColumnOptions::SameAs(const TDataConvertModel& other) const {
  return SameClass<TItemMapSourceColumnOptions>(other);
}

void TItemMapSourceColumnOptions::SetItems(const std::vector<std::string>& names) {
  items_->clear();
  // Each name is included, with an empty destination name.
  for (const std::string& name : names) items_->push_back({true, name, ""});
}

void TTableItemMapSourceColumnOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TSessionFile file(fileName);
  // The newest key is tried first. Each older key is tried only while the result is still empty.
  std::vector<std::string> names = ParseDelimitedText(file.ReadList(section, "SelectedItems"));
  if (names.empty()) names = ParseDelimitedText(file.ReadList(section, "SelectedTables"));
  if (names.empty()) names = ParseDelimitedText(file.ReadList(section, "Tables"));
  if (names.empty()) {
    // The remaining older keys of the table choice ("Collections",
    // "TableMaps"): the tables it selects are the items to run, so a file
    // that names its tables only there does not run nothing.
    TSourceItemsOptions chosen;
    chosen.LoadFromFile(fileName, section);
    names = std::move(chosen.Items);
  }
  SetItems(names);
}

bool TItemMapDestColumnOptions::SameAs(const TDataConvertModel& other) const {
  return SameClass<TItemMapDestColumnOptions>(other);
}

void TFileItemMapDestColumnOptions::AfterItemApplied(const std::string&) {
  const TSourceOptions& source = sourceSet_->CurrentSourceOptions();
  // Only the column names are replaced; date formats and null texts keyed by name are kept.
  if (!source.MapColumns) destSet_->CurrentDestOptions().SetColumnNames(source.AllColumns());
}

std::string TFileItemMapDestColumnOptions::GetDestItemName(int index) const {
  // at() throws for an index outside the item list.
  return sourceSet_->GetDestItemName(items_->at(index).SourceItemName);
}

// ------------------------------------------------------ TNToNItemMapOptions

TNToNItemMapOptions::TNToNItemMapOptions(TConvertSessionObjectFactory& factory, const TConvertTypeOptions& convertType)
    : sourceColumnOptions_(factory.NewItemMapSourceColumnOptions(convertType.SourceType)),
      destColumnOptions_(factory.NewItemMapDestColumnOptions(convertType.DestType)) {
  // Both column options point at items_, so they see the same list; the pointers are valid only
  // while this map exists.
  sourceColumnOptions_->SetMapItems(&items_);
  destColumnOptions_->SetMapItems(&items_);
}

TNToNItemMapOptions::~TNToNItemMapOptions() = default;

void TNToNItemMapOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  sourceColumnOptions_->LoadFromFile(fileName, section);
  destColumnOptions_->LoadFromFile(fileName, section);
}

bool TNToNItemMapOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TNToNItemMapOptions*>(&other);
  // The source column options are not compared; the items and the destination column options are.
  return o && items_ == o->items_ && destColumnOptions_->SameAs(*o->destColumnOptions_);
}

void TNToNItemMapOptions::SetSourceSet(TSourceSetOptions* sourceSet) {
  TItemMapOptions::SetSourceSet(sourceSet);
  // Both column options get the source set, but only the destination column options get the
  // destination set.
  sourceColumnOptions_->SetSourceSet(sourceSet);
  destColumnOptions_->SetSourceSet(sourceSet);
}

void TNToNItemMapOptions::SetDestSet(TDestSetOptions* destSet) {
  TItemMapOptions::SetDestSet(destSet);
  destColumnOptions_->SetDestSet(destSet);
}

int TNToNItemMapOptions::GetItemCount() const {
  int count = 0;
  for (const TItemMapItem& item : items_)
    if (item.Included) ++count;
  return count;
}

// Maps the n-th included item to its position in items_. Example: included flags T, F, T give n =
// 1 → 2. An n past the last included item throws.
int TNToNItemMapOptions::GetOriginIndex(int n) const {
  int included = -1;
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (items_[i].Included && ++included == n) return static_cast<int>(i);
  throw Exception("TNToNItemMapOptions.GetOriginIndex(" + std::to_string(n) + ")");
}

std::string TNToNItemMapOptions::OwnFileName(const std::string& destName, const std::string& sourceName,
                                             std::string& takenBy) {
  takenBy.clear();
  auto* destSet = dynamic_cast<TNItemDestSetOptions*>(DestSet());
  // Without a one-file-per-table destination set there is no frame, so the name is empty and
  // nothing is recorded.
  if (!destSet) return {};
  const std::string wanted = destSet->Frame().GetItemFileName(destName);
  auto owner = [this](const std::string& name) -> const std::string* {
    for (const auto& [file, table] : usedFiles_)
      if (SameText(file, name)) return &table;
    return nullptr;
  };
  std::string name = wanted;
  // Names are compared ignoring case. Example: if "Orders" and "Orders_2" are taken, the name
  // becomes "Orders_3", and takenBy holds the table that owns "Orders".
  if (const std::string* table = owner(wanted)) {
    takenBy = *table;
    int n = 2;
    do {
      name = wanted + "_" + std::to_string(n++);
    } while (owner(name));
  }
  // Every name given out is recorded, renamed or not, so later items avoid it.
  usedFiles_.emplace_back(name, sourceName);
  return name;
}

bool TNToNItemMapOptions::SelectItem(int index) {
  notice_.clear();
  // A run starts with its first item: no file is given yet.
  if (index == 0) usedFiles_.clear();
  const int p = GetOriginIndex(index);
  const std::string sourceName = items_[p].SourceItemName;
  std::string destName = destColumnOptions_->GetDestItemName(p);

  auto* sourceSet = dynamic_cast<TNItemSourceSetOptions*>(SourceSet());
  if (!sourceSet)
    throw Exception("Cast Error: TSourceSetOptions to TNItemSourceSetOptions, Real type: " +
                    (SourceSet() ? SourceSet()->ClassName() : std::string("nil")));
  // The source set is selected by name, since its own order can differ from the map's.
  sourceSet->SelectItem(sourceSet->Choice().IndexOfItem(sourceName));

  if (SameText(destName, kToBeCreated)) destName = sourceSet->GetDestItemName(sourceName);
  // A mapping failure is logged and the unmapped name is kept, so one bad name does not stop the
  // run.
  try {
    destName = destColumnOptions_->MapName(destName);
  } catch (const std::exception& error) {
    TLog::GetGlobalLogger().Error(error.what());
  }

  items_[p].DestItemName = destName;
  std::string takenBy;
  const std::string fileName = OwnFileName(destName, sourceName, takenBy);
  // The file name is the one OwnFileName found, so the frame uses it instead of its default name.
  DestSet()->ApplyItem({destName, sourceSet->CurrentSourceOptions().ItemLabel(), fileName});
  if (!takenBy.empty()) {
    const std::string file = DestSet()->CurrentDestOptions().GetItemName();
    // The extension is what the written file name has beyond the chosen base name. Example:
    // "Orders_2.csv" after "Orders_2" gives ".csv".
    const std::string extension = file.size() >= fileName.size() ? file.substr(fileName.size()) : std::string();
    // takenBy is non-empty only when OwnFileName found a TNItemDestSetOptions, so this cast
    // matches the one made there.
    const std::string wanted = dynamic_cast<TNItemDestSetOptions&>(*DestSet()).Frame().GetItemFileName(destName);
    notice_ = "Table \"" + sourceName + "\" is written to \"" + file + "\", since \"" + wanted + extension +
              "\" is the file of table \"" + takenBy + "\".";
  }
  // CreateWriter reads this flag later and passes it to the export options.
  DestSet()->CurrentDestOptions().MultiFiles = true;
  destColumnOptions_->AfterItemApplied(sourceName);
  // Unlike the many-to-one map, this always returns false.
  return false;
}

}  // namespace qb
