#pragma once
#include <QStringList>
#include <memory>
#include <string>

#include "session/DestOptions.h"
#include "session/SessionControllers.h"
#include "session/SourceOptions.h"
#include "ui/DataConvertView.h"

class QAbstractButton;
class QCheckBox;
class QTableWidget;

namespace qb {

class TDateFormatParser;
class TDateFormatMatcher;

// The column map of a destination page: cbMapColumns (check box, only on the
// destination-set pages; optional), grdFields (grid), btnSelectAll,
// btnSelectNone.
class TFieldMapUIPackage : public TPartUIPackage {
public:
  void BindControls(TUIPage& page) override;

  QCheckBox* cbMapColumns = nullptr;
  QTableWidget* grdFields = nullptr;
  QAbstractButton* btnSelectAll = nullptr;
  QAbstractButton* btnSelectNone = nullptr;
};

// The grid of the column map. Columns by position: 0 "Include" (check box),
// 1 "Source Column", 2 "Destination Column" (editable), 3 "Date Format"
// (a list), 4 "NullIf", 5 "IsNumeric" (check box; only some pages have it).
class TFieldMapView : public TWidgetView {
public:
  enum TColumn { colInclude = 0, colSource = 1, colDest = 2, colDateFormat = 3, colNullIf = 4, colNumeric = 5 };

  explicit TFieldMapView(TFieldMapUIPackage& package);

  // Accepts an unchecked map box; refuses "Please select table fields." with
  // no included row, "Please enter a name for field #" + n for an included row without
  // a name (unless that check is off), and "field #" + later + " should not
  // same as field #" + earlier + " please change it." for two included rows
  // with the same destination name (letter case counts).
  bool Validate() override;

  // Slot after Validate: the date format list was put into column 3.
  virtual void AfterDateFormatsSet() {}
  virtual std::string DestName(int row) const;
  virtual void SetDestName(int row, const std::string& name);
  virtual bool NumericMark(int row) const { (void)row; return false; }
  virtual void SetNumericMark(int row, bool mark) { (void)row; (void)mark; }

  // The entries of the "Date Format" lists; an empty list hides the column.
  void SetDateFormats(const QStringList& formats);
  const QStringList& DateFormats() const { return dateFormats_; }
  void SetEmptyNameCheck(bool on) { emptyNameCheck_ = on; }

  // Rows.
  void ClearRows();
  int AddRow(const std::string& sourceName);
  int RowCount() const;
  bool Included(int row) const;
  void SetIncluded(int row, bool included);
  void CheckAll(bool checked);
  std::string SourceName(int row) const;
  std::string DateFormat(int row) const;
  void SetDateFormat(int row, const std::string& format);
  std::string NullIf(int row) const;
  void SetNullIf(int row, const std::string& text);

  // Whether the map box exists and is unchecked: the map is off.
  bool MapOff() const;
  bool HasMapBox() const { return mapBox_ != nullptr; }
  void SetMapColumns(bool on);
  QTableWidget* Grid() const { return grid_; }

protected:
  QStringList& DateFormatList() { return dateFormats_; }
  std::string Text(int row, int column) const;
  void SetText(int row, int column, const std::string& text);

private:
  void ShowMap();

  QCheckBox* mapBox_;
  QTableWidget* grid_;
  QAbstractButton* selectAll_;
  QAbstractButton* selectNone_;
  QStringList dateFormats_;
  bool emptyNameCheck_ = true;
  int dateColumnWidth_ = 0;
};

// The column map of the file destinations: "Not A Date" heads the date
// format list, and the numeric mark is column 5 when the grid has it.
class TFileColumnMapView : public TFieldMapView {
public:
  using TFieldMapView::TFieldMapView;

  void AfterDateFormatsSet() override;
  bool NumericMark(int row) const override;
  void SetNumericMark(int row, bool mark) override;
};

// The column map of every session kind of this program: one row per column
// of the current source; the included rows become the source's column
// selection and the destination's columns.
class TFileColumnMapController : public TFieldMapController {
public:
  TFileColumnMapController();
  ~TFileColumnMapController() override;

  void SaveOwnOptions() override;
  void LoadOwnOptions() override;
  // Hides "NullIf" when the session object factory does not show it.
  void CreateView() override;
  void SetOptions(TDataConvertModel& model) override;
  // Remembers whether the factory shows the "NullIf" column.
  void Configure(const TSessionPartArgs& args) override;

  // The format the matcher detects from the sample rows; empty for no date
  // column and for "yyyymm" and "yymmdd".
  std::string DetectDateFormat(const std::string& columnName, int columnPosition) override;
  void RebuildRows() override;
  void AfterRebuildRows() override {}
  void SetDestOptions(TDestOptions& destOptions) override;
  void SourceChanged() override;
  void DestChanged() override;

  // Whether the sample values of the column all read as numbers (empty
  // values and "N/A" left out; at least one value needed).
  bool DetectNumeric(int columnPosition) const;

  TFieldMapView* MapView() const { return view_; }

private:
  void FillDateFormats();

  TFieldMapView* view_ = nullptr;
  TSourceOptions* source_ = nullptr;
  TDestOptions* dest_ = nullptr;
  std::unique_ptr<TDateFormatParser> parser_;
  std::unique_ptr<TDateFormatMatcher> matcher_;
  bool showNullIf_ = true;
};

}  // namespace qb
