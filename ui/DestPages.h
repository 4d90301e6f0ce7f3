#pragma once
#include <string>

#include "ui/WizardDlg.h"

class QComboBox;
class QGridLayout;

namespace qb {

class TFileNameEdit;

// Base of the destination pages: the output file or folder with its
// encoding at the top, the page's format controls, and the column map below.
class TDestPageBase : public TWizardWindow {
  Q_OBJECT
protected:
  // fileEdit: a file-name edit "Filename:", else a folder edit "Data Folder:".
  TDestPageBase(bool fileEdit, bool setPage);
  // Adds a row of the format area: label and control(s).
  void AddRow(const char* labelName, const QString& caption, QWidget* field, QWidget* extra = nullptr);
  void AddWide(QWidget* control);
  // The column map: "Columns Map", the grid and its buttons; a set page has
  // "Map Columns For Similar Files". The "IsNumeric" column is on the set
  // pages and where asked (read-only where asked).
  enum class TNumericColumn { None, Editable, ReadOnly };
  void AddColumnMap(TNumericColumn numeric = TNumericColumn::None);
  // Hides the encoding list and its label (the Excel pages).
  void HideEncoding();
  // The delimited-text controls of the TXT, CSV and TSV pages.
  void AddTxtControls();
  // The delimiter and quote a "Csv" or "Tsv" page starts with.
  void PresetTxtControls(const std::string& word);
  // Sets the default extension and filter of the file edit.
  void SetFileKind(const QString& extension, const QString& filter);
  QGridLayout& Grid() const { return *grid_; }
  TFileNameEdit* FileEdit() const { return fileEdit_; }

private:
  QGridLayout* grid_;
  TFileNameEdit* fileEdit_ = nullptr;
  bool setPage_;
  int row_ = 0;
};

// The destination page of a TXT, CSV or TSV file; told its kind by the
// factory ("Txt", "Csv", "Tsv").
class TSaveTxtDlg : public TDestPageBase {
  Q_OBJECT
public:
  TSaveTxtDlg();
  // "Csv": delimiter ",", extension "csv"; "Tsv": "TAB", "tsv"; "Txt": "txt".
  void Configure(const TSessionPartArgs& args) override;
};

// The destination page of one TXT, CSV or TSV file per table.
class TSaveTxtSetDlg : public TDestPageBase {
  Q_OBJECT
public:
  TSaveTxtSetDlg();
  // "Csv": delimiter ","; "Tsv": "TAB"; "Txt" keeps "|".
  void Configure(const TSessionPartArgs& args) override;
};

// The destination page of an HTML file.
class TSaveHtmlDlg : public TDestPageBase {
  Q_OBJECT
public:
  TSaveHtmlDlg();
};

// The destination page of one HTML file per table.
class TSaveFileSetDlg : public TDestPageBase {
  Q_OBJECT
public:
  TSaveFileSetDlg();
};

// The destination page of an Excel workbook.
class TSaveExcelDlg : public TDestPageBase {
  Q_OBJECT
public:
  TSaveExcelDlg();
};

// The destination page of an XML file.
class TSaveXmlDlg : public TDestPageBase {
  Q_OBJECT
public:
  TSaveXmlDlg();
};

// The destination page of a JSON file.
class TSaveJsonDlg : public TDestPageBase {
  Q_OBJECT
public:
  TSaveJsonDlg();
};

// The destination page of a file of SQL statements.
class TSaveSqlDlg : public TDestPageBase {
  Q_OBJECT
public:
  TSaveSqlDlg();
};

// The destination page of one workbook per table.
class TSaveExcelSetDlg : public TDestPageBase {
  Q_OBJECT
public:
  TSaveExcelSetDlg();
};

// The destination page of one XML file per table.
class TSaveXmlSetDlg : public TDestPageBase {
  Q_OBJECT
public:
  TSaveXmlSetDlg();
};

// The destination page of one JSON file per table.
class TSaveJsonSetDlg : public TDestPageBase {
  Q_OBJECT
public:
  TSaveJsonSetDlg();
};

// The destination page of one SQL file per table.
class TSaveSqlSetDlg : public TDestPageBase {
  Q_OBJECT
public:
  TSaveSqlSetDlg();
};

// The map page of the tables-to-files wizard: the tables written.
class TItemMapDlg : public TWizardWindow {
  Q_OBJECT
public:
  TItemMapDlg();
};

}  // namespace qb
