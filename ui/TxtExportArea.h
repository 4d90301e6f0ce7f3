#pragma once
#include <string>

#include "ui/DataConvertView.h"
#include "ui/DestAreas.h"
#include "writer/TxtExportOptions.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;

namespace qb {

// The delimited-text area of the TXT, CSV and TSV pages: cbbDelimiter,
// cbbQuote, chkHeader, chkReplaceCRLF, btnDelimiterCustom, btnQuoteCustom;
// chkQuotedNumber, chkAppendTrailing, btnBlobFieldSetting (optional).
class TTxtExportUIPackage : public TPartUIPackage {
public:
  void BindControls(TUIPage& page) override;

  QComboBox* cbbDelimiter = nullptr;
  QComboBox* cbbQuote = nullptr;
  QCheckBox* chkHeader = nullptr;
  QCheckBox* chkReplaceCRLF = nullptr;
  QAbstractButton* btnDelimiterCustom = nullptr;
  QAbstractButton* btnQuoteCustom = nullptr;
  QCheckBox* chkQuotedNumber = nullptr;
  QCheckBox* chkAppendTrailing = nullptr;
  QAbstractButton* btnBlobFieldSetting = nullptr;
};

// Delimiter, quote, header and line-break choices. The page's preset
// delimiter decides the file type word ("|" "txt", "," "csv", "TAB" "tsv");
// a TXT page starts with the delimiter remembered from the last page, every
// page with the remembered quote; both are remembered when the view goes.
class TTxtExportView : public TWidgetView {
public:
  explicit TTxtExportView(TTxtExportUIPackage& package);
  ~TTxtExportView() override;

  // "Custom Delimiter" / "Custom Quote": the entered text is added to the
  // list when missing and chosen.
  void AskCustomDelimiter();
  void AskCustomQuote();

  const std::string& FileType() const { return fileType_; }
  TTxtExportUIPackage& Package() const { return package_; }

private:
  TTxtExportUIPackage& package_;
  std::string fileType_;
};

// Moves the delimited-text export options to and from the area.
class TTxtExportController : public TFileExportController {
public:
  void SaveOwnOptions() override;
  void LoadOwnOptions() override;
  void CreateView() override;
  void SetOptions(TDataConvertModel& model) override;
  // A source that matches columns by name gets a header line.
  void SourceChanged(TSourceOptions& source) override;

  TTxtExportView* TxtView() const { return view_; }

private:
  TTxtExportView* view_ = nullptr;
  TTxtExportOptions* options_ = nullptr;
};

}  // namespace qb
