/*
 * A source set owns one TSourceOptions made by the factory from the source word. The one-item set
 * saves, loads and compares through it alone; the several-item set also owns a choice object that
 * lists the tables and names the destinations. Loading a several-item set reads the choice, reads
 * the column template only when it applies, then points the options at the first chosen table.
 * SelectItem moves the same options from table to table during a run, so they hold one table at a
 * time.
 */
#include "session/SourceSetOptions.h"

#include "platform/AtomicFile.h"
#include "session/SessionFile.h"
#include "session/SessionObjectFactory.h"

namespace qb {

TSourceSetOptions::TSourceSetOptions(TConvertSessionObjectFactory& factory, std::string sourceWord)
    : sourceWord_(std::move(sourceWord)), sourceOptions_(factory.NewSourceOptions(sourceWord_)) {}

// ---------------------------------------------------- T1ItemSourceSetOptions

void T1ItemSourceSetOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  CurrentSourceOptions().SaveToFile(fileName, section);
}

void T1ItemSourceSetOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  CurrentSourceOptions().LoadFromFile(fileName, section);
  // The sample is read again after loading; this needs an installed source database.
  CurrentSourceOptions().Refresh();
}

bool T1ItemSourceSetOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const T1ItemSourceSetOptions*>(&other);
  return o && CurrentSourceOptions().SameAs(o->CurrentSourceOptions());
}

std::string T1ItemSourceSetOptions::GetSetDescription() const { return CurrentSourceOptions().GetSourceDescription(); }

// ---------------------------------------------------- TNItemSourceSetOptions

TNItemSourceSetOptions::TNItemSourceSetOptions(TConvertSessionObjectFactory& factory, const std::string& sourceWord,
                                               std::string setType)
    : TSourceSetOptions(factory, sourceWord),
      setType_(std::move(setType)),
      choice_(factory.NewSourceSetChoiceOptions(sourceWord)) {
  // The options learn the set type, so PrepareConvert and its messages follow the several-to-one
  // rules where they apply.
  CurrentSourceOptions().SetSetTypeWord(setType_);
}

void TNItemSourceSetOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  choice_->SaveToFile(fileName, section);
  CurrentSourceOptions().SaveToFile(fileName, section);
}

void TNItemSourceSetOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  choice_->LoadFromFile(fileName, section);
  bool loadTemplate = setType_ == SetTypeWord(TSetType::NTo1);
  if (!loadTemplate) {
    std::string text;
    ReadWholeFile(TSessionFile(fileName).FileName(), text);
    // For other set types the template is read only when "MapColumns=" appears anywhere in the
    // file's text, not just in this section.
    loadTemplate = text.find("MapColumns=") != std::string::npos;
  }
  if (loadTemplate) CurrentSourceOptions().LoadFromFile(fileName, section);
  // The sample shows the first table; with no table chosen there is nothing
  // to show.
  const std::string first = choice_->GetFirstItem();
  CurrentSourceOptions().SetItemName(first);
  // The item name is set even when empty; only the sample read is skipped.
  if (!first.empty()) CurrentSourceOptions().Refresh();
}

bool TNItemSourceSetOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TNItemSourceSetOptions*>(&other);
  return o && choice_->SameAs(*o->choice_) && CurrentSourceOptions().SameAs(o->CurrentSourceOptions());
}

void TNItemSourceSetOptions::Refresh() { choice_->Refresh(); }

void TNItemSourceSetOptions::SelectItem(int index) {
  TSourceOptions& source = CurrentSourceOptions();
  // A run of a several-to-one session starts from the session's choice of
  // columns, not from what the first table of an earlier run settled.
  if (setType_ == SetTypeWord(TSetType::NTo1) && index == 0) source.RestoreChosenSelection();
  choice_->ApplyItem(source, index);
  // Several-to-several without MapColumns drops the selection, so PrepareConvert selects each
  // table's own columns.
  if (setType_ == SetTypeWord(TSetType::NToN) && !source.MapColumns) source.ClearSelection();
  // Read after ApplyItem, so the sample is that of the new table.
  source.Refresh();
}

int TNItemSourceSetOptions::GetItemCount() const { return choice_->GetChoiceCount(); }

std::string TNItemSourceSetOptions::GetSetDescription() const { return choice_->GetChoiceDescription(); }

std::string TNItemSourceSetOptions::GetDestItemName(const std::string& sourceItemName) const {
  return choice_->GetDestItemName(sourceItemName);
}

}  // namespace qb
