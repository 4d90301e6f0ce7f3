#pragma once
#include <string>

#include "writer/FileExportOptions.h"
#include "writer/HtmlWriter.h"

namespace qb {

// The HTML format has no settings of its own: nothing is saved or loaded,
// two models are always equal.
class THtmlExportOptions : public TFileExportOptions {
public:
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;

  void Assign(const TFileExportOptions& other) override;
  void CreateWriter() override;
  void ConfigWriter() override;
  std::string FileExt() const override { return "html"; }

  THtmlWriter* HtmlWriter() const { return htmlWriter_; }

private:
  THtmlWriter* htmlWriter_ = nullptr;
};

}  // namespace qb
