/*
 * Holds the six option models of one conversion session, built through the factory for the
 * session's kind and owned here. The constructor links the item map to the source and destination
 * sets and records all six in models_ in a fixed order. Loading, saving, comparing and debug
 * logging all walk that list in that order. After a load, kind words the file left empty or
 * unchosen are filled from the file's extension or from the kind the session was built with.
 * Incremental positions go into the session file in one update and then into the row selection
 * options.
 */
#include "session/ConvertSession.h"

#include "base/Log.h"
#include "base/SessionFile.h"
#include "platform/Error.h"
#include "session/SessionObjectFactory.h"

namespace qb {

TConvertSession::TConvertSession(TConvertSessionObjectFactory& factory,
                                 std::unique_ptr<TConvertTypeOptions> convertType)
    : factory_(factory), convertType_(std::move(convertType)) {
  sourceSet_ = factory_.NewSourceSetOptions(*convertType_);
  destSet_ = factory_.NewDestSetOptions(*convertType_);
  itemMap_ = factory_.NewItemMapOptions(*convertType_);
  rowsSelect_ = std::make_unique<TConvertRowsSelectOptions>();
  misc_ = std::make_unique<TConvertMiscOptions>();
  // The item map gets non-owning pointers to the sets; both live as members of this session, so
  // they last as long as the item map does.
  itemMap_->SetSourceSet(sourceSet_.get());
  itemMap_->SetDestSet(destSet_.get());
  // SameAs compares models by index, so two sessions match only when their lists keep this same
  // order.
  models_ = {convertType_.get(), sourceSet_.get(), destSet_.get(), itemMap_.get(), rowsSelect_.get(), misc_.get()};
}

TConvertSession::~TConvertSession() = default;

void TConvertSession::LoadFromFile(const std::string& fileName) {
  TTaskSession::LoadFromFile(fileName);
  // A copy taken before the load overwrites the words, so the kind's own SourceType and DestType
  // can be put back below.
  const TConvertTypeOptions built = *convertType_;
  const std::string& section = UseSection();
  for (TDataConvertModel* model : models_) {
    model->LoadFromFile(fileName, section);
    model->Refresh();
  }
  // Example: for "a/b.x" the dot (3) is after the slash (1), so ".x" is looked up; for "a.d/b" the
  // dot (1) is before the slash (3), so there is no extension and ConvertType stays empty.
  if (convertType_->ConvertType.empty()) {
    const std::size_t slash = fileName.find_last_of('/');
    const std::size_t dot = fileName.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
      convertType_->ConvertType = factory_.GetConvertTypeByExt(fileName.substr(dot));
  }
  // The models were built for the kind's words; a file that does not hold
  // them, or holds no chosen format, cannot mean other ones.
  if (convertType_->SourceType.empty()) convertType_->SourceType = built.SourceType;
  const std::string& dest = convertType_->DestType;
  if (dest.empty() || dest == "SelectFile" || dest == "SelectFileSet") convertType_->DestType = built.DestType;
}

bool TConvertSession::SameAs(const TTaskSession& other) const {
  const auto* o = dynamic_cast<const TConvertSession*>(&other);
  // Another session class, or a different number of models, is never the same.
  if (!o || models_.size() != o->models_.size()) return false;
  for (std::size_t i = 0; i < models_.size(); ++i)
    if (!models_[i]->SameAs(*o->models_[i])) return false;
  return true;
}

void TConvertSession::SaveModels(const std::string& fileName) {
  const std::string& section = UseSection();
  for (TDataConvertModel* model : models_) model->SaveToFile(fileName, section);
}

bool TConvertSession::IsBlank() const {
  // Once the session has a file name it is never blank, whatever its options hold.
  if (!FileName().empty()) return false;
  if (destSet_->GetSetDescription().empty()) return true;
  return GetItemCount() == 0;
}

std::unique_ptr<TTaskSession> TConvertSession::NewOfSameKind() const {
  return factory_.NewSession(CopyConvertTypeOptions(*convertType_));
}

std::string TConvertSession::GetDescription() const {
  return "From : " + sourceSet_->GetSetDescription() + "\r\nTo : " + destSet_->GetSetDescription();
}

int TConvertSession::GetItemCount() const { return itemMap_->GetItemCount(); }

bool TConvertSession::PrepareItem(int index) {
  const bool twentieth = itemMap_->SelectItem(index);
  TLogger& log = TLog::GetGlobalLogger();
  // Descriptions are built only when debug logging is on.
  if (log.Enabled(llDebug))
    for (const TDataConvertModel* model : models_) log.Debug(model->GetDescription());
  return twentieth;
}

std::string TConvertSession::GetSourceItemName() const { return sourceSet_->CurrentSourceOptions().GetItemName(); }

std::string TConvertSession::GetDestItemName() const { return destSet_->CurrentDestOptions().GetItemName(); }

std::string TConvertSession::GetItemNotice() const { return itemMap_->ItemNotice(); }

std::string TConvertSession::IncrementalItemName() const {
  // Example: SourceType "TableSet" gives the current source item's name; "Table" or "Query" gives
  // empty.
  if (convertType_->SourceType.find("Set") == std::string::npos) return {};
  return GetSourceItemName();
}

void TConvertSession::StoreIncrementalPositions(const std::vector<std::pair<std::string, std::string>>& positions) {
  if (positions.empty()) return;
  // Raised before the file is opened, so nothing is written.
  if (FileName().empty()) throw Exception("The session has no file to keep the position in.");
  TSessionFile file(FileName());
  file.Ini().BeginUpdate();
  for (const auto& [item, position] : positions)
    file.WriteString(UseSection(), TConvertRowsSelectOptions::PositionKey(item), position);
  file.Ini().EndUpdate();
  // Reached only after the file update finished, so a failed write leaves the in-memory positions
  // as they were.
  for (const auto& [item, position] : positions) rowsSelect_->SetPosition(item, position);
}

}  // namespace qb
