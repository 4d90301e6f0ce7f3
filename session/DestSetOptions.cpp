/*
 * Holds the destination options that the factory creates from the destination word, and routes
 * saving, loading, comparison and per-item setup to them. With one output file, everything goes
 * straight to those options. With one file per table, a frame stores the folder-level settings
 * and, for each item, points the same destination options at that item's file before they are
 * refreshed.
 */
#include "session/DestSetOptions.h"

#include "session/SessionObjectFactory.h"

namespace qb {

// destWord_ is declared before destOptions_, so it is already filled when the factory reads it;
// the moved-from parameter must not be used here.
TDestSetOptions::TDestSetOptions(TConvertSessionObjectFactory& factory, std::string destWord)
    : destWord_(std::move(destWord)), destOptions_(factory.NewDestOptions(destWord_)) {}

// ------------------------------------------------------ T1ItemDestSetOptions

void T1ItemDestSetOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  CurrentDestOptions().SaveToFile(fileName, section);
}

void T1ItemDestSetOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  CurrentDestOptions().LoadFromFile(fileName, section);
  // Refreshing right after loading keeps the options consistent with the values just read.
  CurrentDestOptions().Refresh();
}

bool T1ItemDestSetOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const T1ItemDestSetOptions*>(&other);
  // The comparison covers only the destination options, which hold all of a one-file set's
  // settings.
  return o && CurrentDestOptions().SameAs(o->CurrentDestOptions());
}

std::string T1ItemDestSetOptions::GetSetDescription() const { return CurrentDestOptions().GetDestDescription(); }

// ------------------------------------------------------ TNItemDestSetOptions

TNItemDestSetOptions::TNItemDestSetOptions(TConvertSessionObjectFactory& factory, const std::string& destWord)
    : TDestSetOptions(factory, destWord), frame_(factory.NewDestSetContainOptions(destWord)) {}

void TNItemDestSetOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  // Only the frame is saved; the destination options get their per-item values from ApplyItem
  // during a run.
  frame_->SaveToFile(fileName, section);
}

void TNItemDestSetOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  frame_->LoadFromFile(fileName, section);
}

bool TNItemDestSetOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TNItemDestSetOptions*>(&other);
  return o && frame_->SameAs(*o->frame_);
}

void TNItemDestSetOptions::Refresh() { frame_->Refresh(); }

void TNItemDestSetOptions::ApplyItem(const TItemPair& pair) {
  // The frame writes the item's file name and settings first; the refresh then works on those
  // values.
  frame_->ApplyToItem(CurrentDestOptions(), pair);
  CurrentDestOptions().Refresh();
}

std::string TNItemDestSetOptions::GetSetDescription() const { return frame_->GetFolder(); }

}  // namespace qb
