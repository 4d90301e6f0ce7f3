/*
 * Implements the HTML model, which has no settings: saving and loading do nothing, any HTML model
 * counts as equal, and Assign only checks the class. CreateWriter keeps a typed pointer to the
 * writer it hands to the base, so ConfigWriter can give it the table structure.
 */
#include "writer/HtmlExportOptions.h"

#include "platform/Error.h"

namespace qb {

void THtmlExportOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  (void)fileName;
  (void)section;
}

void THtmlExportOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  (void)fileName;
  (void)section;
}

bool THtmlExportOptions::SameAs(const TDataConvertModel& other) const {
  return dynamic_cast<const THtmlExportOptions*>(&other) != nullptr;
}

void THtmlExportOptions::Assign(const TFileExportOptions& other) {
  if (!dynamic_cast<const THtmlExportOptions*>(&other))
    throw Exception("THtmlExportOptions.Assign: cannot copy from " + other.ClassName());
}

void THtmlExportOptions::CreateWriter() {
  auto writer = std::make_unique<THtmlWriter>();
  htmlWriter_ = writer.get();
  SetWriter(std::move(writer));
}

void THtmlExportOptions::ConfigWriter() {
  // The kept pointer is refused when the base no longer holds that writer.
  if (!htmlWriter_ || Writer() != htmlWriter_)
    throw Exception("THtmlExportOptions.ConfigWriter: no writer was created");
  htmlWriter_->SetDestTableStruct(&TableStruct());
}

}  // namespace qb
