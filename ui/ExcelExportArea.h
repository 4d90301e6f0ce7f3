#pragma once
#include <memory>
#include <string>

#include "session/ExcelFolderContainOptions.h"
#include "ui/DataConvertView.h"
#include "ui/DestAreas.h"
#include "writer/ExcelExportOptions.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QSpinBox;

namespace qb {

class TExcelObject;
class TFolderEdit;

// The rows a sheet of a workbook holds: 65536 in an ".xls" workbook, 1048576
// in an ".xlsx" one.
inline constexpr int kXlsSheetRows = 65536;
inline constexpr int kXlsxSheetRows = 1048576;

// The radio items of a group box that stands for a radio group: its radio
// buttons in the order they were added.
QString ChosenRadioText(const QGroupBox& group);
// Chooses the radio item with the text; false when there is none.
bool ChooseRadio(QGroupBox& group, const QString& text);
void ChooseRadioIndex(QGroupBox& group, int index);

// ------------------------------------------------------------- one workbook

// The Excel area of the one-file page: chkNewFile, cbbSheetName, btnNewSheet,
// edtRecordsPerSheet; rgSaveType (optional, a group of radio buttons).
class TExcelExportUIPackage : public TPartUIPackage {
public:
  void BindControls(TUIPage& page) override;

  QCheckBox* chkNewFile = nullptr;
  QComboBox* cbbSheetName = nullptr;
  QAbstractButton* btnNewSheet = nullptr;
  QSpinBox* edtRecordsPerSheet = nullptr;
  QGroupBox* rgSaveType = nullptr;
};

// The sheet of the workbook: the sheets of an existing workbook to choose
// from, whether the workbook is replaced, and the rows per sheet within what
// the workbook's type holds.
class TExcelExportView : public TWidgetView {
public:
  explicit TExcelExportView(TExcelExportUIPackage& package);
  ~TExcelExportView() override;

  // Refuses an empty sheet name with "Choose or enter a sheet name.".
  bool Validate() override;

  // The output file changed: its type sets the rows per sheet, the replace
  // box is enabled when it exists, and an existing workbook's sheets fill the
  // sheet list ("Data", else the first, is chosen). A workbook that cannot
  // be read reports its error and lists no sheets.
  void SetFileName(const std::string& fileName);
  // Chooses the listed sheet of that name, the first listed sheet when none
  // has it, or takes the name when the list is empty.
  void ChooseSheet(const std::string& name);
  // Keeps the rows per sheet within what the workbook's type holds, with a
  // message when it corrects them; returns the value kept.
  int CheckLimit(int records);
  // "New Sheet": the entered name is added to the list and chosen.
  void AskNewSheet();
  // The largest rows per sheet of the current file.
  int SheetRowsOfFile() const;

  TExcelExportUIPackage& Package() const { return package_; }

private:
  TExcelExportUIPackage& package_;
  std::unique_ptr<TExcelObject> inspector_;
  std::string fileName_;
};

// Moves the Excel export options to and from the area.
class TExcelExportController : public TFileExportController {
public:
  void SaveOwnOptions() override;
  void LoadOwnOptions() override;
  void CreateView() override;
  void SetOptions(TDataConvertModel& model) override;
  void FileNameChanged(const std::string& fileName) override;
  // The sheet takes the source's name.
  void SourceChanged(TSourceOptions& source) override;

  TExcelExportView* ExcelView() const { return view_; }

private:
  TExcelExportView* view_ = nullptr;
  TExcelExportOptions* options_ = nullptr;
};

// ----------------------------------------------------- one workbook per table

// The frame of the tables-to-Excel-files page: edtDataFolder, cbbEncoding,
// rgFileType (a group of radio buttons), edtRecordsPerSheet.
class TExcelFolderContainUIPackage : public TPartUIPackage {
public:
  void BindControls(TUIPage& page) override;

  TFolderEdit* edtDataFolder = nullptr;
  QComboBox* cbbEncoding = nullptr;
  QGroupBox* rgFileType = nullptr;
  QSpinBox* edtRecordsPerSheet = nullptr;
};

// The folder of the workbooks ("export_tables" in the documents folder, made
// when missing), their type and the rows per sheet.
class TExcelFolderContainView : public TWidgetView {
public:
  explicit TExcelFolderContainView(TExcelFolderContainUIPackage& package);

  // "Please choose a data file folder." for an empty folder, "Directory " + the
  // folder in double quotes + " does not exist." for a missing one.
  bool Validate() override;

  // Keeps the rows per sheet within what the chosen type holds, with a
  // message when it corrects them; returns the value kept.
  int CheckLimit(int records);
  // The most rows a sheet of the chosen type holds.
  int SheetRowsOfType() const;
  std::string Folder() const;

  TExcelFolderContainUIPackage& Package() const { return package_; }

private:
  TExcelFolderContainUIPackage& package_;
};

class TExcelFolderContainController : public TDestSetContainController {
public:
  void SaveOwnOptions() override;
  void LoadOwnOptions() override;
  // Makes the view; the model takes its folder.
  void CreateView() override;
  void SetOptions(TDataConvertModel& model) override;

  TExcelFolderContainView* FrameView() const { return view_; }

private:
  TExcelFolderContainView* view_ = nullptr;
  TExcelFolderContainOptions* options_ = nullptr;
};

}  // namespace qb
