/*
 * Exercises the column map of the export wizard: its grid of source columns with include boxes,
 * destination names, NullIf texts and date formats, the checks made on leaving the page, and what
 * the chosen columns become in the session. TWizardTestBase builds a SQLite database from kSamples
 * and provides factory_, dir_ and the captured messages_. The helpers drive a wizard to its
 * destination page for one table or to its destination-set page for several. The tests then edit
 * the grid, click Next and read the options. Two further tests cover the item-map page that lists
 * chosen tables and the data window's paged reading.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QScrollBar>
#include <QLabel>
#include <QTableWidget>
#include <QToolButton>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "format/DateFormatMatcher.h"
#include "format/DateFormatParser.h"
#include "session/ConvertSession.h"
#include "session/SourceOptions.h"
#include "tests/ui/WizardTestSupport.h"
#include "ui/ColumnMapArea.h"
#include "ui/ConvertWizard.h"
#include "ui/FileNameEdit.h"
#include "ui/ItemMapArea.h"
#include "ui/WizardLauncher.h"

namespace qb {
namespace {

using test::WriteFile;

// Sample values of every kind the column map looks at: a name with ".",
// ":" and "\", numbers among "N/A" and empty values, texts, dates in several
// forms. "wide" has seven columns for the name checks.
const char* const kSamples =
    "create table samples (\"a.b:c\\d\" text, num text, na text, blank text, mixed text, sci text, ym text, ymd text,"
    " day text);"
    "insert into samples values"
    " ('x', '12', 'N/A', '', '12', '1e3', '202401', '240131', '2024-01-31'),"
    " ('y', 'N/A', 'n/a', '', 'abc', '-4.5', '202312', '231130', '2023-12-24'),"
    " ('z', '', 'N/A', null, '3', '7', '202402', '240229', '2024-02-29');"
    "create table wide (c1, c2, c3, c4, c5, c6, c7);"
    "insert into wide values (1, 2, 3, 4, 5, 6, 7);"
    "create table orders (id integer, customer text, total real);"
    "insert into orders values (1, 'Ann', 9.5);"
    "create table customers (id integer, name text);"
    "create table big (n integer, word text);"
    "with recursive c(n) as (select 1 union all select n + 1 from c where n < 120)"
    " insert into big select n, 'w' || n from c;";

// Every test gets a fresh sample database. Tests that build wizards drive them through the helpers
// below rather than through saved sessions, except where a session file is loaded explicitly.
class ColumnMapTest : public test::TWizardTestBase {
protected:
  ColumnMapTest() : TWizardTestBase(kSamples) {}

  // A table-to-CSV wizard on its destination page for the table.
  std::unique_ptr<TConvertWizardBase> AtDestination(const std::string& table, const std::string& format = "Csv") {
    // Picks the table on the source page, moves on, and sets the data file to "<table>.csv" in the
    // temporary folder, leaving the wizard on the destination page.
    auto wizard = NewExportWizard(factory_, "TableToSelectFile", format);
    wizard->Start();
    Get<QComboBox>(*wizard->CurrentPage(), "cbbSourceTable").setCurrentText(QString::fromStdString(table));
    Click(*wizard->CurrentPage(), "btnNext");
    Get<TFileNameEdit>(*wizard->CurrentPage(), "edtDataFile")
        .SetFileName(QString::fromStdString(dir_.File(table + ".csv")));
    return wizard;
  }
  // A tables-to-files wizard on its destination-set page for the tables.
  std::unique_ptr<TConvertWizardBase> AtDestinationSet(const std::vector<QString>& tables) {
    // Checks exactly the tables named in tables (matched on column 1's text) and unchecks the
    // rest. The "set" folder is created first so the folder field points at an existing directory.
    auto wizard = NewExportWizard(factory_, "TableSetToSelectFileSet", "Csv");
    wizard->Start();
    auto& grid = Get<QTableWidget>(*wizard->CurrentPage(), "grdTableList");
    for (int row = 0; row < grid.rowCount(); ++row) {
      const bool chosen = std::find(tables.begin(), tables.end(), grid.item(row, 1)->text()) != tables.end();
      grid.item(row, 0)->setCheckState(chosen ? Qt::Checked : Qt::Unchecked);
    }
    Click(*wizard->CurrentPage(), "btnNext");
    std::filesystem::create_directories(dir_.File("set"));
    Get<TFolderEdit>(*wizard->CurrentPage(), "edtDataFolder").SetFolder(QString::fromStdString(dir_.File("set")));
    return wizard;
  }
  static TFileColumnMapController& Map(TConvertWizardBase& wizard) {
    // dynamic_cast on a reference throws std::bad_cast if the wizard's controller is some other
    // kind of map.
    return dynamic_cast<TFileColumnMapController&>(wizard.Configuration().FieldMapController());
  }
  static QTableWidget& Grid(TConvertWizardBase& wizard) { return Get<QTableWidget>(wizard.DestPage(), "grdFields"); }
  static std::string Cell(QTableWidget& grid, int row, int column) {
    // A missing item reads as an empty string, so cells that were never filled compare equal to
    // "".
    return grid.item(row, column) ? grid.item(row, column)->text().toStdString() : std::string();
  }
  static bool Checked(QTableWidget& grid, int row, int column) {
    return grid.item(row, column) && grid.item(row, column)->checkState() == Qt::Checked;
  }
};

TEST_F(ColumnMapTest, RowsStartIncludedWithCleanNamesNullIfAndTheDetectedDateFormats) {
  auto wizard = AtDestination("samples");
  QTableWidget& grid = Grid(*wizard);
  ASSERT_EQ(grid.rowCount(), 9);
  const std::vector<std::string> columns{"a.b:c\\d", "num", "na", "blank", "mixed", "sci", "ym", "ymd", "day"};
  for (int row = 0; row < 9; ++row) {
    SCOPED_TRACE(columns[row]);
    EXPECT_TRUE(Checked(grid, row, TFieldMapView::colInclude));
    EXPECT_EQ(Cell(grid, row, TFieldMapView::colSource), columns[row]);
    // Only row 0 is renamed: ".", ":" and "\" each become "_", so "a.b:c\d" becomes "a_b_c_d".
    EXPECT_EQ(Cell(grid, row, TFieldMapView::colDest), row == 0 ? "a_b_c_d" : columns[row]);
    // Every row starts with NullIf "NULL".
    EXPECT_EQ(Cell(grid, row, TFieldMapView::colNullIf), "NULL");
  }
  // The date format list starts with "Not A Date"; the dates are detected.
  TFieldMapView& view = *Map(*wizard).MapView();
  ASSERT_FALSE(view.DateFormats().isEmpty());
  EXPECT_EQ(view.DateFormats().front(), "Not A Date");
  const std::string day = Cell(grid, 8, TFieldMapView::colDateFormat);
  EXPECT_FALSE(day.empty());
  EXPECT_TRUE(view.DateFormats().contains(QString::fromStdString(day))) << day;
  // Texts, numbers and the column mixing a number with a text get no date format.
  for (int row : {0, 1, 4}) EXPECT_EQ(Cell(grid, row, TFieldMapView::colDateFormat), "") << columns[row];

  // Columns whose samples read as "yyyymm" or "yymmdd" get no format: the
  // parser finds those in plain numbers.
  const auto& samples = wizard->Session().SourceSetOptions().CurrentSourceOptions().SampleRows();
  std::unique_ptr<TDateFormatParser> parser = CreateDateFormatParser();
  // The parser alone reads column 6 as "yyyymm" and the matcher reads column 7 as "yymmdd". Yet
  // the grid and DetectDateFormat give those columns no format, while column 8 gets the same
  // format from both.
  EXPECT_EQ(parser->DetectColumnFormat(samples, 6), "yyyymm");
  TFileDateFormatMatcher matcher([&parser] { return parser.get(); });
  EXPECT_EQ(matcher.DetectColumn(7, samples), "yymmdd");
  EXPECT_EQ(Cell(grid, 6, TFieldMapView::colDateFormat), "");
  EXPECT_EQ(Cell(grid, 7, TFieldMapView::colDateFormat), "");
  EXPECT_EQ(Map(*wizard).DetectDateFormat("ym", 6), "");
  EXPECT_EQ(Map(*wizard).DetectDateFormat("day", 8), day);
}

TEST_F(ColumnMapTest, NumericColumnsAreTheOnesWhoseSamplesAllReadAsNumbers) {
  auto wizard = AtDestinationSet({"samples"});
  struct Case {
    int position;
    const char* column;
    bool numeric;
  } cases[] = {
      {0, "texts", false},
      {1, "12, N/A and an empty value", true},
      {2, "only N/A in any letter case", false},
      {3, "only empty values and NULL", false},
      {4, "a number and a text", false},
      {5, "1e3, -4.5 and 7", true},
      {6, "numbers that look like months", true},
      {8, "dates", false},
      {9, "past the last column", false},
  };
  TFileColumnMapController& map = Map(*wizard);
  // Position 7 is not checked; position 9 lies past the last column and gives false rather than an
  // error.
  for (const Case& c : cases) EXPECT_EQ(map.DetectNumeric(c.position), c.numeric) << c.column;

  // The set page's "IsNumeric" column shows them once the map is switched on.
  auto& box = Get<QCheckBox>(wizard->DestPage(), "cbMapColumns");
  QTableWidget& grid = Grid(*wizard);
  // On the set page the map starts switched off, with the grid and its buttons hidden until the
  // box is clicked.
  EXPECT_FALSE(box.isChecked());
  EXPECT_TRUE(grid.isHidden());
  EXPECT_TRUE(Get<QPushButton>(wizard->DestPage(), "btnSelectAll").isHidden());
  box.click();
  EXPECT_FALSE(grid.isHidden());
  EXPECT_FALSE(Get<QPushButton>(wizard->DestPage(), "btnSelectNone").isHidden());
  ASSERT_EQ(grid.columnCount(), 6);
  for (const Case& c : cases) {
    // Position 9 has no row in the grid, so it is skipped here.
    if (c.position < grid.rowCount()) {
      EXPECT_EQ(Checked(grid, c.position, TFieldMapView::colNumeric), c.numeric) << c.column;
    }
  }
}

TEST_F(ColumnMapTest, LeavingThePageChecksTheIncludedNames) {
  struct Case {
    const char* name;
    std::function<void(QWidget& page, QTableWidget& grid)> arrange;
    std::string message;
    int selectedRow;
  } cases[] = {
      {"nothing included", [](QWidget& page, QTableWidget&) { Click(page, "btnSelectNone"); },
       "Please select table fields.", -1},
      {"rows 3 and 6 under one name",
       [](QWidget&, QTableWidget& grid) {
         // Rows 2 and 5 count from zero; the message numbers fields from one, so they are fields
         // #3 and #6, and the later row, 5, is selected.
         grid.item(2, 2)->setText("x");
         grid.item(5, 2)->setText("x");
       },
       "Field #6 should not be the same as field #3; please change it.", 5},
      {"the first pair of three in grid order",
       [](QWidget&, QTableWidget& grid) {
         // With rows 1, 3 and 6 sharing a name, only the first clash in grid order, row 3 against
         // row 1, is reported.
         for (int row : {6, 3, 1}) grid.item(row, 2)->setText("same");
       },
       "Field #4 should not be the same as field #2; please change it.", 3},
      {"a renamed column meets another's own name",
       [](QWidget&, QTableWidget& grid) { grid.item(6, 2)->setText("c2"); },
       "Field #7 should not be the same as field #2; please change it.", 6},
      {"one of the two left out", [](QWidget&, QTableWidget& grid) {
         // Leaving row 5 out removes the clash, since only included rows are compared.
         grid.item(2, 2)->setText("x");
         grid.item(5, 2)->setText("x");
         grid.item(5, 0)->setCheckState(Qt::Unchecked);
       },
       "", -1},
      {"letters differing in case",
       [](QWidget&, QTableWidget& grid) {
         // Names differing only in letter case pass.
         grid.item(2, 2)->setText("Name");
         grid.item(5, 2)->setText("NAME");
       },
       "", -1},
      {"an empty name (the file map does not ask for one)",
       [](QWidget&, QTableWidget& grid) { grid.item(1, 2)->setText(""); }, "", -1},
      {"all again after none", [](QWidget& page, QTableWidget&) {
         Click(page, "btnSelectNone");
         Click(page, "btnSelectAll");
       },
       "", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto wizard = AtDestination("wide");
    QWidget& page = *wizard->CurrentPage();
    QTableWidget& grid = Grid(*wizard);
    c.arrange(page, grid);
    // Messages from building the wizard are cleared, so only those from leaving the page are
    // compared.
    messages_.clear();
    Click(page, "btnNext");
    if (c.message.empty()) {
      EXPECT_TRUE(messages_.empty()) << messages_.front();
      // A page that passes moves on to the summary page.
      EXPECT_EQ(wizard->CurrentPage()->objectName(), "SimpleSummaryDlg");
      continue;
    }
    EXPECT_EQ(messages_, std::vector<std::string>{c.message});
    EXPECT_EQ(wizard->CurrentPage(), &page);
    // On a refusal the wizard stays, focus goes to the grid, and the current row is the later row
    // of the clash.
    EXPECT_EQ(page.focusWidget(), &grid);
    if (c.selectedRow >= 0) {
      EXPECT_EQ(grid.currentRow(), c.selectedRow);
    }
  }
}

// A view with the empty-name check on (the file map switches it off).
TEST_F(ColumnMapTest, TheEmptyNameCheckNamesTheRow) {
  QWidget page;
  // The grid and buttons are parented to page, which deletes them.
  TFieldMapUIPackage package;
  package.grdFields = new QTableWidget(0, 5, &page);
  package.btnSelectAll = new QPushButton(&page);
  package.btnSelectNone = new QPushButton(&page);
  TFieldMapView view(package);
  // AddRow returns the new row's index, which then gets its destination name.
  for (const char* name : {"a", "b", "c"}) view.SetDestName(view.AddRow(name), name);
  view.SetDestName(1, "");
  messages_.clear();
  EXPECT_FALSE(view.Validate());
  // The empty-name check numbers fields from one, so row 1 is field #2.
  EXPECT_EQ(messages_, std::vector<std::string>{"Please enter a name for field #2"});
  view.SetIncluded(1, false);
  // An excluded row is not checked, and with the check switched off an included empty name passes
  // too.
  EXPECT_TRUE(view.Validate());
  view.SetEmptyNameCheck(false);
  view.SetIncluded(1, true);
  EXPECT_TRUE(view.Validate());
}

TEST_F(ColumnMapTest, TheChosenColumnsUnderTheirNamesReachTheSession) {
  auto wizard = AtDestination("orders");
  QTableWidget& grid = Grid(*wizard);
  grid.item(1, 0)->setCheckState(Qt::Unchecked);
  grid.item(2, 2)->setText("amount");
  // Column 4 is NullIf and column 3 the date format, as the options read below show.
  grid.item(2, 4)->setText("-");
  grid.item(0, 3)->setText("yyyy-mm-dd");
  Click(*wizard->CurrentPage(), "btnNext");
  ASSERT_EQ(wizard->CurrentPage()->objectName(), "SimpleSummaryDlg");
  const TSourceOptions& source = wizard->Session().SourceSetOptions().CurrentSourceOptions();
  const TDestOptions& dest = wizard->Session().DestSetOptions().CurrentDestOptions();
  EXPECT_TRUE(source.MapColumns);
  // The selection keeps source names and positions. The destination fields hold only the included
  // columns, in grid order, so "total" is field 1 under the name "amount".
  EXPECT_EQ(source.SelectedNames(), (std::vector<std::string>{"id", "total"}));
  EXPECT_EQ(source.SelectedPositions(), (std::vector<int>{0, 2}));
  ASSERT_EQ(dest.GetFieldCount(), 2);
  EXPECT_EQ(dest.GetFieldName(0), "id");
  EXPECT_EQ(dest.GetFieldDateFormat(0), "yyyy-mm-dd");
  EXPECT_EQ(dest.GetFieldName(1), "amount");
  EXPECT_EQ(dest.GetFieldNullText(1), "-");
}

TEST_F(ColumnMapTest, AnUncheckedMapOnASetPageKeepsTheEarlierSelection) {
  auto wizard = AtDestinationSet({"orders"});
  QWidget& page = wizard->DestPage();
  Get<QCheckBox>(page, "cbMapColumns").click();
  Grid(*wizard).item(1, 0)->setCheckState(Qt::Unchecked);
  Click(page, "btnNext");
  // With several tables, Next leads to the item-map page instead of the summary.
  ASSERT_EQ(wizard->CurrentPage()->objectName(), "ItemMapDlg");
  const TSourceOptions& source = wizard->Session().SourceSetOptions().CurrentSourceOptions();
  EXPECT_TRUE(source.MapColumns);
  EXPECT_EQ(source.SelectedNames(), (std::vector<std::string>{"id", "total"}));

  Click(*wizard->CurrentPage(), "btnBack");
  Get<QCheckBox>(page, "cbMapColumns").click();
  // Unchecking the map again hides the grid.
  EXPECT_TRUE(Grid(*wizard).isHidden());
  // With the map off, even no column included is not asked about.
  Click(page, "btnSelectNone");
  messages_.clear();
  Click(page, "btnNext");
  EXPECT_TRUE(messages_.empty()) << messages_.front();
  ASSERT_EQ(wizard->CurrentPage()->objectName(), "ItemMapDlg");
  // With the map off, MapColumns is false but the earlier selection is left as it was.
  EXPECT_FALSE(source.MapColumns);
  EXPECT_EQ(source.SelectedNames(), (std::vector<std::string>{"id", "total"}));
}

TEST_F(ColumnMapTest, ALoadedSelectionNamingAGoneColumnIncludesTheOthers) {
  const std::string file = dir_.File("orders.uld");
  // The saved selection names "gone", which the orders table does not have.
  WriteFile(file, "[Unload]\nConvertType=TableToSelectFile\nSourceType=Table\nDestType=Csv\nSourceTable=orders\n"
                  "DestFile=" + dir_.File("orders.csv") + "\nMapColumns=1\nSelectedColumnNames=total|gone|id\n");
  auto wizard = NewSessionWizard(factory_, "TableToSelectFile", file);
  wizard->OpenSession(file);
  ASSERT_EQ(wizard->CurrentPage()->objectName(), "SimpleSummaryDlg");
  QTableWidget& grid = Grid(*wizard);
  ASSERT_EQ(grid.rowCount(), 3);
  struct Row {
    bool included;
    std::string dest;
  } rows[] = {{true, "id"}, {false, ""}, {true, "total"}};
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(Checked(grid, row, TFieldMapView::colInclude), rows[row].included) << row;
    EXPECT_EQ(Cell(grid, row, TFieldMapView::colDest), rows[row].dest) << row;
  }
  const TSourceOptions& source = wizard->Session().SourceSetOptions().CurrentSourceOptions();
  // The selection keeps its saved order, total before id, without the missing name.
  EXPECT_EQ(source.SelectedNames(), (std::vector<std::string>{"total", "id"}));
}

// A factory of another program that shows no "NullIf" column.
class TNoNullIfFactory : public TDBExportSessionObjectFactory {
public:
  // Turning this off is the only change from the base factory.
  bool ShowNullIfColumn() const override { return false; }
};

TEST_F(ColumnMapTest, TheNullIfColumnShowsWhenTheFactorySaysSo) {
  TNoNullIfFactory noNullIf;
  for (TConvertSessionObjectFactory* factory : {static_cast<TConvertSessionObjectFactory*>(&factory_),
                                                static_cast<TConvertSessionObjectFactory*>(&noNullIf)}) {
    auto wizard = NewExportWizard(*factory, "TableToSelectFile", "Csv");
    // The NullIf column is hidden exactly when the factory says not to show it; the destination
    // column shows either way.
    EXPECT_EQ(Grid(*wizard).isColumnHidden(TFieldMapView::colNullIf), !factory->ShowNullIfColumn());
    EXPECT_FALSE(Grid(*wizard).isColumnHidden(TFieldMapView::colDest));
  }
}

TEST_F(ColumnMapTest, TheMapPageListsTheChosenTablesAndNeedsOne) {
  auto wizard = AtDestinationSet({"orders", "customers"});
  Click(wizard->DestPage(), "btnNext");
  QWidget& map = *wizard->CurrentPage();
  ASSERT_EQ(map.objectName(), "ItemMapDlg");
  auto& grid = Get<QTableWidget>(map, "grdTables");
  ASSERT_EQ(grid.rowCount(), 2);
  std::vector<std::string> listed;
  for (int row = 0; row < grid.rowCount(); ++row) {
    listed.push_back(grid.item(row, 1)->text().toStdString());
    EXPECT_TRUE(Checked(grid, row, 0));
    EXPECT_NE(grid.cellWidget(row, 1)->findChild<QToolButton*>("btnViewData"), nullptr);
  }
  // The chosen tables are listed sorted by name, not in the order they were passed.
  EXPECT_EQ(listed, (std::vector<std::string>{"customers", "orders"}));
  // Only the source items show: no include column, no buttons, no
  // destination or fields column.
  for (int column : {0, 2, 3, 4, 5}) EXPECT_TRUE(grid.isColumnHidden(column)) << column;
  EXPECT_FALSE(grid.isColumnHidden(1));
  EXPECT_TRUE(Get<QPushButton>(map, "btnSelectAll").isHidden());

  // The included rows are the session's items (saved with the pages before
  // the run); none refuses the page.
  grid.item(0, 0)->setCheckState(Qt::Unchecked);
  Click(map, "btnNext");
  ASSERT_EQ(wizard->CurrentPage()->objectName(), "SimpleSummaryDlg");
  // The items reach the session only when the page options are saved, so they are saved by hand
  // before being read.
  wizard->Configuration().SaveSessionOptions();
  auto& itemMap = dynamic_cast<TNToNItemMapOptions&>(wizard->Session().ItemMapOptions());
  std::vector<std::string> items;
  for (const TItemMapItem& item : *itemMap.SourceColumnOptions().MapItems()) items.push_back(item.SourceItemName);
  EXPECT_EQ(items, std::vector<std::string>{"orders"});
  Click(*wizard->CurrentPage(), "btnBack");
  // With both rows unchecked, the page refuses, keeps the wizard where it is and puts focus on the
  // grid.
  grid.item(1, 0)->setCheckState(Qt::Unchecked);
  messages_.clear();
  Click(map, "btnNext");
  EXPECT_EQ(messages_, std::vector<std::string>{"Please select items."});
  EXPECT_EQ(wizard->CurrentPage(), &map);
  EXPECT_EQ(map.focusWidget(), &grid);
}

TEST_F(ColumnMapTest, TheDataWindowReadsFiftyRowsAtATimeAndItsNavigatorMoves) {
  TViewDataForm form;
  form.ShowTable("", "big");
  // The count covers all 120 rows, though only 50 are read at first.
  EXPECT_EQ(form.CountLabel()->text(), "120 Records");
  QTableWidget& grid = *form.Grid();
  EXPECT_EQ(grid.rowCount(), 50);
  EXPECT_FALSE(form.AtEnd());
  EXPECT_EQ(grid.currentRow(), 0);
  // Next past the rows read reads the next fifty.
  grid.setCurrentCell(49, 0);
  // Moving past the last row read reads the next fifty, rows 50 to 99. Row 50 shows n = 51 because
  // the table's n starts at 1.
  Click(form, "btnNextRecord");
  EXPECT_EQ(grid.rowCount(), 100);
  EXPECT_EQ(grid.currentRow(), 50);
  EXPECT_EQ(grid.item(50, 0)->text(), "51");
  Click(form, "btnPrior");
  EXPECT_EQ(grid.currentRow(), 49);
  Click(form, "btnLast");
  // Last reads the remaining rows, so all 120 are loaded and the last one shows "w120".
  EXPECT_EQ(grid.rowCount(), 120);
  EXPECT_EQ(grid.currentRow(), 119);
  EXPECT_EQ(grid.item(119, 1)->text(), "w120");
  EXPECT_TRUE(form.AtEnd());
  Click(form, "btnNextRecord");
  // Next on the last row stays there.
  EXPECT_EQ(grid.currentRow(), 119);
  Click(form, "btnFirst");
  EXPECT_EQ(grid.currentRow(), 0);

  // Scrolled to the end of the rows read, the grid reads the next ones.
  TViewDataForm scrolled;
  scrolled.ShowTable("", "big");
  // The form is shown so the scroll bar gets a range; scrolling to its end then reads the next
  // fifty rows.
  scrolled.show();
  QScrollBar* bar = scrolled.Grid()->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  bar->setValue(bar->maximum());
  EXPECT_EQ(scrolled.Grid()->rowCount(), 100);
  // Each navigator button has an accessible name.
  for (const char* name : {"btnFirst", "btnPrior", "btnNextRecord", "btnLast"})
    EXPECT_FALSE(scrolled.findChild<QWidget*>(name)->accessibleName().isEmpty()) << name;
}

}  // namespace
}  // namespace qb
