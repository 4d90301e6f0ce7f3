// The format areas of the destination pages (Excel, XML, JSON, SQL and the
// tables-to-workbooks frame) driven through their pages, and one export per
// format through the windows whose output equals the command line's run of
// the saved session.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/ui/WizardTestSupport.h"
#include "ui/ConvertWizard.h"
#include "ui/DestAreas.h"
#include "ui/FileNameEdit.h"
#include "ui/SqlExportArea.h"
#include "ui/UIPage.h"
#include "ui/WizardLauncher.h"

namespace qb {
namespace {

using test::ReadFile;

// Drives export wizards page by page through their controls, found by object name, and judges each
// step by the messages collected in messages_, the page that is current afterwards and where the
// focus lies. kShop gives the tests three tables whose values test escaping: a comma, embedded
// double quotes, a non-ASCII letter, a null, markup characters, an empty string and an apostrophe.
// Written files are never parsed in C++: the Python script in kReader reads each one and prints
// it, and the tests compare that text with expected strings. Each test gets out/ and reader.py in
// its folder and a do-nothing file-view handler, which the destructor swaps back. The final test
// also saves each session, runs it through the program's command line, and then reopens it and
// runs it, requiring the same files each time.
const char* const kShop =
    "create table orders (id integer, customer text, total real, note text);"
    "insert into orders values (1, 'Ann', 9.5, 'plain'), (2, 'Bob, Jr.', 12, 'says \"hi\"'),"
    " (3, 'Zoë', null, 'a <b> & c'), (4, 'Dan', 120.25, '');"
    "create table orders_2020 (id integer, customer text, total real, note text);"
    "insert into orders_2020 values (10, 'Eve', 1.5, 'old'), (11, 'Fay', 2, null);"
    "create table customers (id integer primary key, name text);"
    "insert into customers values (1, 'Ann'), (2, 'O''Brien');";

// Reads workbooks, JSON, XML, HTML and SQL files back with Python's own
// readers (openpyxl and xlrd for workbooks, sqlite3 for statements) and
// prints what they hold, one line per finding.
const char* const kReader = R"PY(
import sys, os, json, csv, sqlite3, html.parser, xml.etree.ElementTree as ET
kind, path = sys.argv[1], sys.argv[2]
if kind == "book":
    if path.endswith(".xls"):
        import xlrd
        book = xlrd.open_workbook(path)
        for sheet in book.sheets():
            print(sheet.name, [sheet.row_values(r) for r in range(sheet.nrows)])
    else:
        import openpyxl
        book = openpyxl.load_workbook(path, read_only=True)
        for sheet in book.worksheets:
            print(sheet.title, [list(row) for row in sheet.iter_rows(values_only=True)])
elif kind == "json":
    print(json.dumps(json.load(open(path, encoding="utf-8")), sort_keys=True))
elif kind == "jsonlines":
    for line in open(path, encoding="utf-8"):
        if line.strip():
            print(json.dumps(json.loads(line), sort_keys=True))
elif kind == "xml":
    root = ET.parse(path).getroot()
    print(root.tag, [(child.tag, sorted(child.attrib.items()), [(e.tag, e.text) for e in child]) for child in root])
elif kind == "html":
    class Cells(html.parser.HTMLParser):
        def __init__(self):
            super().__init__(); self.rows = []; self.cell = None
        def handle_starttag(self, tag, attrs):
            if tag == "tr": self.rows.append([])
            if tag in ("td", "th"): self.cell = ""
        def handle_endtag(self, tag):
            if tag in ("td", "th"): self.rows[-1].append(self.cell); self.cell = None
        def handle_data(self, data):
            if self.cell is not None: self.cell += data
    p = Cells(); p.feed(open(path, encoding="utf-8").read()); print(p.rows)
elif kind == "tsv":
    print(list(csv.reader(open(path, newline="", encoding="utf-8"), delimiter="\t", quotechar='"')))
elif kind == "txt":
    print([line.split("|") for line in open(path, newline="", encoding="utf-8").read().split("\r\n") if line])
elif kind.startswith("sqlite:"):
    db = sqlite3.connect(":memory:")
    db.executescript(kind[len("sqlite:"):])
    db.executescript(open(path, encoding="utf-8").read())
    for table in sorted(r[0] for r in db.execute("select name from sqlite_master where type = 'table'")):
        print(table, db.execute('select * from "%s" order by 1' % table).fetchall())
)PY";

// gtest builds a fresh fixture for every TEST_F, so out/, reader.py and the handler swap are set
// up and undone once per test.
class FormatAreasTest : public test::TWizardTestBase {
protected:
  // kShop is handed to the base; the tables it creates (orders, orders_2020, customers) are the
  // ones every test below selects and reads back.
  FormatAreasTest() : TWizardTestBase(kShop) {
    // Every file and folder edit in these tests points into out/, so it must exist before any page
    // is driven.
    std::filesystem::create_directories(dir_.File("out"));
    // Read runs this script by its path, so it has to be written before any test reads output.
    test::WriteFile(dir_.File("reader.py"), kReader);
    // Installs a handler that ignores both of its string arguments and keeps the one it replaces,
    // so the destructor can restore it.
    previousViewer_ = SetViewFileHandler([](const std::string&, const std::string&) {});
  }
  // Restores the handler taken in the constructor, so code outside this fixture again sees the
  // handler it had before.
  ~FormatAreasTest() override { SetViewFileHandler(previousViewer_); }

  // Builds the wizard for a conversion kind and format from factory_ and starts it. The caller
  // owns the result. The tests then treat the current page as the source page.
  std::unique_ptr<TConvertWizardBase> Start(const std::string& kind, const std::string& format) {
    auto wizard = NewExportWizard(factory_, kind, format);
    wizard->Start();
    return wizard;
  }

  // A wizard on its destination page: the table "orders" for one table, all
  // tables for a set; the output file or folder in out/.
  std::unique_ptr<TConvertWizardBase> AtDestination(const std::string& kind, const std::string& format,
                                                    const std::string& file = "x") {
    // The page that is current after Start is the source page. Only the one-table kind needs a
    // table chosen here; the set kinds move on with their default selection.
    auto wizard = Start(kind, format);
    if (kind == "TableToSelectFile") Get<QComboBox>(*wizard->CurrentPage(), "cbbSourceTable").setCurrentText("orders");
    // After Next, CurrentPage is the destination page, so it is read again rather than reused.
    Click(*wizard->CurrentPage(), "btnNext");
    QWidget& dest = *wizard->CurrentPage();
    if (auto* edit = dest.findChild<TFileNameEdit*>("edtDataFile"))
      edit->SetFileName(QString::fromStdString(dir_.File("out/" + file)));
    if (auto* folder = dest.findChild<TFolderEdit*>("edtDataFolder"))
      folder->SetFolder(QString::fromStdString(dir_.File("out")));
    return wizard;
  }

  // What the reader prints of a file.
  std::string Read(const std::string& kind, const std::string& path) {
    // The reader's stdout is collected here and returned even if the run fails, so a mismatch also
    // shows up in the caller's comparison.
    std::string output;
    // Paths are wrapped in single quotes. kind is wrapped in double quotes because the sqlite:
    // kinds carry SQL with single quotes inside, such as insert into people values (2, 'old').
    const int status = test::RunCommand(
        "/usr/bin/python3 '" + dir_.File("reader.py") + "' \"" + kind + "\" '" + path + "'", &output);
    // EXPECT rather than ASSERT: a fatal gtest assertion can only be used in a function returning
    // void, and this helper returns the text.
    EXPECT_EQ(status, 0) << output;
    return output;
  }

  void RunCommandLine(const std::string& sessionFile) {
    // Runs the program with the test database, the saved session and a log file in the test
    // folder, and captures its console output for the failure message.
    std::string output;
    const int status = test::RunCommand("'" + test::ProgramPath() + "' sqlite_database='" + database_ + "' session='" +
                                            sessionFile + "' logfile='" + dir_.File("cmd.log") + "'",
                                        &output);
    // A fatal failure here only returns from this helper. The calling test keeps going and then
    // fails in its own comparison of the files.
    ASSERT_EQ(status, 0) << output;
  }

  // Prints "(none)" for a null widget, so a failure message about focus can still be built when
  // nothing has focus.
  static std::string Name(const QWidget* widget) { return widget ? widget->objectName().toStdString() : "(none)"; }
  // Whether the page's focus is in the named control (or inside it).
  static bool FocusIn(const QWidget& page, const char* name) {
    // Walks up from the focused widget, stopping at the page. A control counts as focused when its
    // own child holds the focus, for example an editor inside a composite control.
    for (const QWidget* w = page.focusWidget(); w && w != &page; w = w->parentWidget())
      if (w->objectName() == name) return true;
    // Reached when no widget has focus or the focus is outside the page.
    return false;
  }
  static void ClickRadio(const QWidget& page, const char* group, const QString& text) {
    // Only radios whose text matches exactly are clicked; a misspelled text clicks nothing and
    // reports nothing. click() emits clicked as well as toggled, as a user's click would.
    for (QRadioButton* radio : Get<QGroupBox>(page, group).findChildren<QRadioButton*>())
      if (radio->text() == text) radio->click();
  }
  // The destination names of the column map, in order.
  static QStringList DestColumns(const QWidget& page) {
    QStringList names;
    auto& grid = Get<QTableWidget>(page, "grdFields");
    for (int row = 0; row < grid.rowCount(); ++row) names << grid.item(row, 2)->text();
    return names;
  }

  // Set in the constructor and handed back to SetViewFileHandler in the destructor.
  TViewFileHandler previousViewer_;
};

// ------------------------------------------------------------ the checks

TEST_F(FormatAreasTest, RefusalsStopOnTheDestinationPageWithTheFocusInTheirControl) {
  // One refusal per case: arrange puts the destination page into a state Next must reject; message
  // is the single expected message and focus names the control that must hold the focus
  // afterwards. The "no target kind" cases arrange nothing, because the kind combo starts with no
  // choice on both pages.
  struct Case {
    const char* name;
    const char* kind;
    const char* format;
    std::function<void(QWidget&)> arrange;
    std::string message;
    const char* focus;
  } cases[] = {
      {"no sheet name", "TableToSelectFile", "Excel",
       [](QWidget& p) { Get<QComboBox>(p, "cbbSheetName").setEditText(""); }, "Choose or enter a sheet name.",
       "cbbSheetName"},
      {"no workbook folder", "TableSetToSelectFileSet", "Excel",
       [](QWidget& p) { Get<TFolderEdit>(p, "edtDataFolder").SetFolder(""); }, "Please choose a data file folder.",
       "edtDataFolder"},
      {"workbook folder missing", "TableSetToSelectFileSet", "Excel",
       [this](QWidget& p) { Get<TFolderEdit>(p, "edtDataFolder").SetFolder(QString::fromStdString(dir_.File("no"))); },
       "Directory \"" + dir_.File("no") + "\" does not exist.", "edtDataFolder"},
      {"no node type", "TableToSelectFile", "Xml",
       [](QWidget& p) { Get<QComboBox>(p, "cbbFieldNodeType").setCurrentIndex(-1); }, "Choose Node Type",
       "cbbFieldNodeType"},
      {"no root name", "TableToSelectFile", "Xml", [](QWidget& p) { Get<QLineEdit>(p, "edtRootName").clear(); },
       "Enter Root Name", "edtRootName"},
      {"no record name", "TableSetToSelectFile", "Xml",
       [](QWidget& p) { Get<QLineEdit>(p, "edtRecordName").clear(); }, "Enter Record Name", "edtRecordName"},
      {"no node type on the folder page", "TableSetToSelectFileSet", "Xml",
       [](QWidget& p) { Get<QComboBox>(p, "cbbFieldNodeType").setCurrentIndex(-1); }, "Choose Node Type",
       "cbbFieldNodeType"},
      {"no JSON format", "TableToSelectFile", "Json",
       [](QWidget& p) { Get<QComboBox>(p, "cbbJsonFormat").setCurrentIndex(-1); }, "Choose JSON Format",
       "cbbJsonFormat"},
      {"no JSON format on the folder page", "TableSetToSelectFileSet", "Json",
       [](QWidget& p) { Get<QComboBox>(p, "cbbJsonFormat").setCurrentIndex(-1); }, "Choose JSON Format",
       "cbbJsonFormat"},
      {"no target kind", "TableToSelectFile", "Sql", [](QWidget&) {}, "Choose DB Type", "cbbDBType"},
      {"no target kind on the folder page", "TableSetToSelectFileSet", "Sql", [](QWidget&) {}, "Choose DB Type",
       "cbbDBType"},
      {"no table name", "TableToSelectFile", "Sql",
       [](QWidget& p) {
         // A kind is chosen first so the "Choose DB Type" refusal is passed and the empty table
         // name is the check that fails.
         Get<QComboBox>(p, "cbbDBType").setCurrentText("MySQL");
         Get<QLineEdit>(p, "edtTable").clear();
       },
       "Enter Table Name", "edtTable"},
      {"update without a key", "TableToSelectFile", "Sql",
       [](QWidget& p) {
         // PostgreSQL with Update and an empty key reaches the key check rather than the kind
         // check.
         Get<QComboBox>(p, "cbbDBType").setCurrentText("PostgreSQL");
         Get<QComboBox>(p, "cbbMode").setCurrentText("Update");
       },
       "Enter Update Key", "edtUpdateKey"},
      {"key in another letter case", "TableToSelectFile", "Sql",
       [](QWidget& p) {
         // "ID" against the column "id" is refused, so the key is compared with the destination
         // names case-sensitively.
         Get<QComboBox>(p, "cbbDBType").setCurrentText("MySQL");
         Get<QComboBox>(p, "cbbMode").setCurrentText("Update");
         Get<QLineEdit>(p, "edtUpdateKey").setText("ID");
       },
       "The update key must be one of the selected destination columns.", "edtUpdateKey"},
      {"key of a column left out", "TableToSelectFile", "Sql",
       [](QWidget& p) {
         // Row 0 is the id column. Unchecking it removes id from the selected destination columns,
         // so the key "id" is refused even though Upsert is available for SQLite.
         Get<QComboBox>(p, "cbbDBType").setCurrentText("SQLite");
         Get<QComboBox>(p, "cbbMode").setCurrentText("Upsert");
         Get<QLineEdit>(p, "edtUpdateKey").setText("id");
         Get<QTableWidget>(p, "grdFields").item(0, 0)->setCheckState(Qt::Unchecked);
       },
       "The update key must be one of the selected destination columns.", "edtUpdateKey"},
      {"key of a renamed column", "TableToSelectFile", "Sql",
       [](QWidget& p) {
         // Row 0's destination name becomes order_id. The key is compared with destination names,
         // not source names, so "id" no longer matches anything.
         Get<QComboBox>(p, "cbbDBType").setCurrentText("Oracle");
         Get<QComboBox>(p, "cbbMode").setCurrentText("Update");
         Get<QTableWidget>(p, "grdFields").item(0, 2)->setText("order_id");
         Get<QLineEdit>(p, "edtUpdateKey").setText("id");
       },
       "The update key must be one of the selected destination columns.", "edtUpdateKey"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new wizard per case keeps one case's edits from leaking into the next.
    auto wizard = AtDestination(c.kind, c.format);
    QWidget& dest = *wizard->CurrentPage();
    // The page name is taken before Next, so the check after it proves the wizard stayed put.
    const std::string page = Name(&dest);
    c.arrange(dest);
    // Cleared so that only what this Next reports is compared, not the messages from building the
    // wizard.
    messages_.clear();
    Click(dest, "btnNext");
    // Exactly one message. A second refusal reported for the same click would fail here.
    EXPECT_EQ(messages_, std::vector<std::string>{c.message});
    EXPECT_EQ(Name(wizard->CurrentPage()), page);
    // If the focus is elsewhere, the name of the focused widget is printed.
    EXPECT_TRUE(FocusIn(dest, c.focus)) << Name(dest.focusWidget());
  }
}

TEST_F(FormatAreasTest, AKeyOfAnIncludedDestinationColumnIsAccepted) {
  // The same path as the refused key cases, but with a key that names an included destination
  // column.
  auto wizard = AtDestination("TableToSelectFile", "Sql");
  QWidget& dest = *wizard->CurrentPage();
  Get<QComboBox>(dest, "cbbDBType").setCurrentText("MySQL");
  Get<QComboBox>(dest, "cbbMode").setCurrentText("Update");
  Get<QLineEdit>(dest, "edtUpdateKey").setText("customer");
  Click(dest, "btnNext");
  // The streamed front() is evaluated only when the expectation fails, and the list is then
  // non-empty, so it never reads an empty vector. The same pattern recurs below.
  EXPECT_TRUE(messages_.empty()) << messages_.front();
  // Acceptance is shown by reaching the summary page.
  EXPECT_EQ(Name(wizard->CurrentPage()), "SimpleSummaryDlg");
}

// A page whose destination names cannot be edited offers the update key as
// a list of those names.
TEST_F(FormatAreasTest, AKeyListOffersTheDestinationNamesWhenTheyCannotBeEdited) {
  // A bare page that carries only the object names the SQL area uses, so TSqlExportView is tested
  // without a wizard.
  QWidget page;
  page.setObjectName("KeyListPage");
  auto* kind = new QComboBox(&page);
  kind->setObjectName("cbbDBType");
  // The kind combo is editable and the mode combo is not. setCurrentText therefore sets the edit
  // text of the first and selects a matching item in the second.
  kind->setEditable(true);
  kind->addItems({"MySQL", "DBF"});
  auto* table = new QLineEdit("orders", &page);
  table->setObjectName("edtTable");
  auto* mode = new QComboBox(&page);
  mode->setObjectName("cbbMode");
  mode->addItems({"Insert", "Update", "Upsert"});
  (new QLabel("Update Key:", &page))->setObjectName("lblUpdateKey");
  (new QLineEdit(&page))->setObjectName("edtUpdateKey");
  (new QComboBox(&page))->setObjectName("cbbUpdateKey");
  auto* grid = new QTableWidget(2, 3, &page);
  grid->setObjectName("grdFields");
  // With no edit triggers the destination names cannot be edited, which is the case this test
  // expects KeyFromList to report.
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  for (int row = 0; row < 2; ++row) {
    grid->setItem(row, 0, new QTableWidgetItem());
    // Both rows are checked, so both destination names are included and offered as keys.
    grid->item(row, 0)->setCheckState(Qt::Checked);
    grid->setItem(row, 2, new QTableWidgetItem(row == 0 ? "order_id" : "buyer"));
  }
  // The package is bound to the page before the view is built on it.
  TSqlExportUIPackage package;
  BindPackage(package, page);
  TSqlExportView view(package);
  EXPECT_TRUE(view.KeyFromList());
  kind->setCurrentText("MySQL");
  // With MySQL and Update the key is needed. The line edit hides and the combo is filled from
  // column 2 in row order.
  mode->setCurrentText("Update");
  EXPECT_TRUE(Get<QLineEdit>(page, "edtUpdateKey").isHidden());
  auto& keys = Get<QComboBox>(page, "cbbUpdateKey");
  EXPECT_FALSE(keys.isHidden());
  ASSERT_EQ(keys.count(), 2);
  EXPECT_EQ(keys.itemText(0), "order_id");
  EXPECT_EQ(keys.itemText(1), "buyer");
  // Index -1 means no choice, which Validate refuses with a message and focus on the list.
  keys.setCurrentIndex(-1);
  EXPECT_FALSE(view.Validate());
  EXPECT_EQ(messages_, std::vector<std::string>{"Choose Update Key"});
  EXPECT_TRUE(FocusIn(page, "cbbUpdateKey"));
  // Index 1 is "buyer", the second row's destination name.
  keys.setCurrentIndex(1);
  EXPECT_TRUE(view.Validate());
  EXPECT_EQ(view.UpdateKey(), "buyer");
  // A new table empties the list: it is filled from the names again.
  view.SetTableName("sales");
  // Renaming the target table clears the key list.
  EXPECT_EQ(keys.count(), 0);
  // It also returns the mode to Insert.
  EXPECT_EQ(mode->currentText(), "Insert");
}

TEST_F(FormatAreasTest, SheetRowsFollowTheWorkbookTypeAndAreCorrectedWithAMessage) {
  // typed is the value put into the spin box; messages are what the correction reports; kept is
  // the value left afterwards. For example, 100000 typed for a.xls reports the xls limit and
  // leaves 65536.
  struct Case {
    const char* name;
    const char* kind;
    std::function<void(QWidget&)> arrange;
    int typed;
    std::vector<std::string> messages;
    int kept;
  } cases[] = {
      {"xls", "TableToSelectFile",
       [this](QWidget& p) {
         Get<TFileNameEdit>(p, "edtDataFile").SetFileName(QString::fromStdString(dir_.File("out/a.xls")));
       },
       100000, {"xls file sheet max records 65536."}, 65536},
      {"xlsx in capitals is xlsx", "TableToSelectFile",
       [this](QWidget& p) {
         // The upper-case extension A.XLSX gets the same xlsx limit as a.xlsx.
         Get<TFileNameEdit>(p, "edtDataFile").SetFileName(QString::fromStdString(dir_.File("out/A.XLSX")));
       },
       2000000, {"xlsx file sheet max records 1048576."}, 1048576},
      {"xlsx", "TableToSelectFile",
       [this](QWidget& p) {
         Get<TFileNameEdit>(p, "edtDataFile").SetFileName(QString::fromStdString(dir_.File("out/a.xlsx")));
       },
       2000000, {"xlsx file sheet max records 1048576."}, 1048576},
      {"xlsx rows within the limit", "TableToSelectFile",
       [this](QWidget& p) {
         // 100000 is below the xlsx limit of 1048576, so it stays and nothing is reported.
         Get<TFileNameEdit>(p, "edtDataFile").SetFileName(QString::fromStdString(dir_.File("out/a.xlsx")));
       },
       100000, {}, 100000},
      {"xls workbooks", "TableSetToSelectFileSet", [](QWidget&) {}, 70000, {"xls file sheet max records 65536."},
       65536},
      {"xlsx workbooks", "TableSetToSelectFileSet",
       [](QWidget& p) { ClickRadio(p, "rgFileType", "Xlsx (Excel 2007)"); }, 2000000,
       {"xlsx file sheet max records 1048576."}, 1048576},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto wizard = AtDestination(c.kind, "Excel");
    QWidget& dest = *wizard->CurrentPage();
    c.arrange(dest);
    // Messages are cleared after the page and the file are set up, so only the correction caused
    // by setValue is compared.
    messages_.clear();
    auto& records = Get<QSpinBox>(dest, "edtRecordsPerSheet");
    // setValue alone triggers the check; no Next is needed.
    records.setValue(c.typed);
    EXPECT_EQ(messages_, c.messages);
    EXPECT_EQ(records.value(), c.kept);
  }
}

TEST_F(FormatAreasTest, TheFileTypeSetsTheRowsOfASheet) {
  // Picking a file sets the rows per sheet to that type's limit, in either direction, without a
  // message.
  auto one = AtDestination("TableToSelectFile", "Excel");
  QWidget& page = *one->CurrentPage();
  auto& file = Get<TFileNameEdit>(page, "edtDataFile");
  auto& records = Get<QSpinBox>(page, "edtRecordsPerSheet");
  file.SetFileName(QString::fromStdString(dir_.File("out/b.xlsx")));
  EXPECT_EQ(records.value(), 1048576);
  file.SetFileName(QString::fromStdString(dir_.File("out/b.xls")));
  EXPECT_EQ(records.value(), 65536);

  auto set = AtDestination("TableSetToSelectFileSet", "Excel");
  QWidget& frame = *set->CurrentPage();
  auto& rows = Get<QSpinBox>(frame, "edtRecordsPerSheet");
  // The folder page starts at the xls limit before any radio is clicked.
  EXPECT_EQ(rows.value(), 65536);
  ClickRadio(frame, "rgFileType", "Xlsx (Excel 2007)");
  EXPECT_EQ(rows.value(), 1048576);
  ClickRadio(frame, "rgFileType", "Xls (Excel)");
  EXPECT_EQ(rows.value(), 65536);
  // Changing the type only sets the limit, so no message is expected in this test.
  EXPECT_TRUE(messages_.empty()) << messages_.front();
}

TEST_F(FormatAreasTest, AnExistingWorkbookListsItsSheetsWithRows) {
  const std::string withData = dir_.File("with_data.xlsx");
  const std::string without = dir_.File("without.xlsx");
  std::string output;
  // Writes two workbooks. with_data.xlsx holds Intro and Data with a value in A1 and Empty with no
  // cells; without.xlsx holds First and Second, both with a value in A1.
  ASSERT_EQ(test::RunCommand("/usr/bin/python3 -c \"import openpyxl, sys\n"
                             "for path, names in ((sys.argv[1], ['Intro', 'Empty', 'Data']), (sys.argv[2], ['First', 'Second'])):\n"
                             "    book = openpyxl.Workbook(); book.remove(book.active)\n"
                             "    for name in names:\n"
                             "        sheet = book.create_sheet(name)\n"
                             "        if name != 'Empty': sheet['A1'] = name\n"
                             "    book.save(path)\" '" +
                                 withData + "' '" + without + "'",
                             &output),
            0)
      << output;
  // new.xlsx does not exist yet in out/.
  auto wizard = AtDestination("TableToSelectFile", "Excel", "new.xlsx");
  QWidget& dest = *wizard->CurrentPage();
  auto& sheets = Get<QComboBox>(dest, "cbbSheetName");
  auto& replace = Get<QCheckBox>(dest, "chkNewFile");
  // A new workbook: no list, the table's name, nothing to replace.
  EXPECT_EQ(sheets.count(), 0);
  EXPECT_EQ(sheets.currentText(), "orders");
  // Replacing stays checked but disabled while the file does not exist.
  EXPECT_FALSE(replace.isEnabled());
  EXPECT_TRUE(replace.isChecked());

  auto& file = Get<TFileNameEdit>(dest, "edtDataFile");
  file.SetFileName(QString::fromStdString(withData));
  QStringList listed;
  for (int i = 0; i < sheets.count(); ++i) listed << sheets.itemText(i);
  // Empty, the sheet with no cells, is left out of the list.
  EXPECT_EQ(listed, QStringList({"Intro", "Data"}));
  // Data is the sheet chosen for this file.
  EXPECT_EQ(sheets.currentText(), "Data");
  // Once the file exists, replacing can be switched off.
  EXPECT_TRUE(replace.isEnabled());

  file.SetFileName(QString::fromStdString(without));
  EXPECT_EQ(sheets.currentText(), "First");
  // Choosing another file replaces the list rather than adding to it: two entries, not four.
  EXPECT_EQ(sheets.count(), 2);

  // "New Sheet" adds the entered name and chooses it.
  promptAnswer_ = "Summary";
  Click(dest, "btnNewSheet");
  EXPECT_EQ(prompts_, std::vector<std::string>{"New Sheet/Sheet Name"});
  EXPECT_EQ(sheets.currentText(), "Summary");
  // The entered name is added to the two listed sheets.
  EXPECT_EQ(sheets.count(), 3);
  EXPECT_TRUE(messages_.empty()) << messages_.front();

  // A file that is no workbook says so and lists nothing.
  const std::string text = dir_.File("notes.xlsx");
  // A text file with an .xlsx name: the extension alone does not make it readable.
  test::WriteFile(text, "these are notes, not a workbook\n");
  file.SetFileName(QString::fromStdString(text));
  ASSERT_EQ(messages_.size(), 1u);
  // rfind at position 0 checks only the prefix, because the reader's error text after the colon is
  // not fixed here.
  EXPECT_EQ(messages_[0].rfind("Can not read file \"" + text + "\" as Excel file: ", 0), 0u) << messages_[0];
  EXPECT_EQ(sheets.count(), 0);
}

TEST_F(FormatAreasTest, TheSqlModesFollowTheTargetKindAndANewTableWritesInserts) {
  auto wizard = AtDestination("TableToSelectFile", "Sql");
  QWidget& dest = *wizard->CurrentPage();
  auto& kind = Get<QComboBox>(dest, "cbbDBType");
  auto& mode = Get<QComboBox>(dest, "cbbMode");
  // Returns the current items of the mode combo as a list, so each kind change can be checked
  // against it.
  auto modes = [&mode] {
    QStringList items;
    for (int i = 0; i < mode.count(); ++i) items << mode.itemText(i);
    return items;
  };
  // The target table name starts as the source table's name.
  EXPECT_EQ(Get<QLineEdit>(dest, "edtTable").text(), "orders");
  EXPECT_TRUE(Get<QLabel>(dest, "lblUpdateKey").isHidden());
  EXPECT_TRUE(Get<QLineEdit>(dest, "edtUpdateKey").isHidden());
  // Upsert needs a key. Because the grid's names can be edited here, the line edit shows and the
  // key combo stays hidden.
  mode.setCurrentText("Upsert");
  EXPECT_FALSE(Get<QLineEdit>(dest, "edtUpdateKey").isHidden());
  EXPECT_FALSE(Get<QLabel>(dest, "lblUpdateKey").isHidden());
  EXPECT_TRUE(Get<QComboBox>(dest, "cbbUpdateKey").isHidden());

  // DBF has no upserts: the mode goes back to inserts, the key is hidden.
  kind.setCurrentText("DBF");
  // DBF offers only Insert and Update.
  EXPECT_EQ(modes(), QStringList({"Insert", "Update"}));
  EXPECT_EQ(mode.currentText(), "Insert");
  EXPECT_TRUE(Get<QLineEdit>(dest, "edtUpdateKey").isHidden());
  kind.setCurrentText("MySQL");
  // Switching back to MySQL brings Upsert back.
  EXPECT_EQ(modes(), QStringList({"Insert", "Update", "Upsert"}));
  mode.setCurrentText("Update");
  // Access drops Upsert, but Update is still offered, so the chosen mode and the visible key
  // survive the switch.
  kind.setCurrentText("Access");
  EXPECT_EQ(modes(), QStringList({"Insert", "Update"}));
  EXPECT_EQ(mode.currentText(), "Update");
  EXPECT_FALSE(Get<QLineEdit>(dest, "edtUpdateKey").isHidden());

  // Another table: its name, and inserts again.
  Click(dest, "btnBack");
  Get<QComboBox>(*wizard->CurrentPage(), "cbbSourceTable").setCurrentText("customers");
  Click(*wizard->CurrentPage(), "btnNext");
  // A new source table resets the target name and the mode.
  EXPECT_EQ(Get<QLineEdit>(dest, "edtTable").text(), "customers");
  EXPECT_EQ(mode.currentText(), "Insert");
  EXPECT_TRUE(Get<QLineEdit>(dest, "edtUpdateKey").isHidden());
  EXPECT_TRUE(messages_.empty()) << messages_.front();
}

TEST_F(FormatAreasTest, TheNamesOfXmlAndJsonComeFromTheTable) {
  // For the table orders the root name is orders, the record name is order, and fields default to
  // child elements.
  auto xml = AtDestination("TableToSelectFile", "Xml");
  EXPECT_EQ(Get<QLineEdit>(*xml->CurrentPage(), "edtRootName").text(), "orders");
  EXPECT_EQ(Get<QLineEdit>(*xml->CurrentPage(), "edtRecordName").text(), "order");
  EXPECT_EQ(Get<QComboBox>(*xml->CurrentPage(), "cbbFieldNodeType").currentText(), "Child Element");

  auto json = AtDestination("TableToSelectFile", "Json");
  QWidget& page = *json->CurrentPage();
  auto& name = Get<QLineEdit>(page, "edtArrayName");
  auto& format = Get<QComboBox>(page, "cbbJsonFormat");
  // A named array is the default JSON format, and it shows the array name taken from the table.
  EXPECT_EQ(format.currentText(), "Array With Name");
  EXPECT_EQ(name.text(), "orders");
  EXPECT_FALSE(name.isHidden());
  format.setCurrentText("JSON Lines");
  // JSON Lines has no array to name, so the name field hides and shows again on switching back.
  EXPECT_TRUE(name.isHidden());
  format.setCurrentText("Array With Name");
  EXPECT_FALSE(name.isHidden());
  // The folder page never shows it.
  auto set = AtDestination("TableSetToSelectFileSet", "Json");
  auto& setFormat = Get<QComboBox>(*set->CurrentPage(), "cbbJsonFormat");
  // Switching through both formats on the folder page still leaves the field hidden.
  setFormat.setCurrentText("JSON Lines");
  setFormat.setCurrentText("Array With Name");
  EXPECT_TRUE(Get<QLineEdit>(*set->CurrentPage(), "edtArrayName").isHidden());
}

TEST_F(FormatAreasTest, LoadingASessionReportsWhatThePageCannotShowAndKeepsTheRest) {
  // keys is the file body after the [Unload] line; messages are what opening must report; check
  // inspects the destination page afterwards.
  struct Case {
    const char* name;
    const char* file;
    std::string keys;
    std::vector<std::string> messages;
    std::function<void(QWidget&)> check;
  } cases[] = {
      {"empty node type", "nodes.uld",
       "ConvertType=TableToSelectFile\nSourceType=Table\nDestType=Xml\nSourceTable=orders\nDestFile=" +
           dir_.File("out/o.xml") + "\nFieldNodeType=\nRootName=list\nRecordName=item\n",
       {"Cannot set Node Type to \"\"."},
       [](QWidget& p) {
         // The empty node type is reported and the page keeps its default, Child Element, while
         // the names in the file still load.
         EXPECT_EQ(Get<QComboBox>(p, "cbbFieldNodeType").currentText(), "Child Element");
         EXPECT_EQ(Get<QLineEdit>(p, "edtRootName").text(), "list");
         EXPECT_EQ(Get<QLineEdit>(p, "edtRecordName").text(), "item");
       }},
      {"too many rows per xlsx sheet", "books.ula",
       "ConvertType=TableSetToSelectFileSet\nSourceType=TableSet\nDestType=ExcelSet\nSelectedItems=orders\n"
       "DestFolder=" + dir_.File("out") + "\nFileType=Xlsx (Excel 2007)\nRecordLimit=2000000\n",
       {"xlsx file sheet max records 1048576."},
       [this](QWidget& p) {
         // 2000000 is brought down to the xlsx limit with a message. The second radio in
         // findChildren order is the one expected checked.
         EXPECT_EQ(Get<QSpinBox>(p, "edtRecordsPerSheet").value(), 1048576);
         EXPECT_TRUE(Get<QGroupBox>(p, "rgFileType").findChildren<QRadioButton*>()[1]->isChecked());
         EXPECT_EQ(Get<TFolderEdit>(p, "edtDataFolder").Folder().toStdString(), dir_.File("out"));
       }},
      {"update on a typed kind", "update.uld",
       "ConvertType=TableToSelectFile\nSourceType=Table\nDestType=Sql\nSourceTable=customers\nDestFile=" +
           dir_.File("out/c.sql") + "\nDestDBType=PostgreSQL\nDestTable=people\nDestMode=update\nDestUpdateKey=id\n",
       {},
       [](QWidget& p) {
         EXPECT_EQ(Get<QComboBox>(p, "cbbDBType").currentText(), "PostgreSQL");
         EXPECT_EQ(Get<QLineEdit>(p, "edtTable").text(), "people");
         // The file says "update" and the page shows "Update", so the mode is loaded without
         // regard to letter case.
         EXPECT_EQ(Get<QComboBox>(p, "cbbMode").currentText(), "Update");
         EXPECT_FALSE(Get<QLineEdit>(p, "edtUpdateKey").isHidden());
         EXPECT_EQ(Get<QLineEdit>(p, "edtUpdateKey").text(), "id");
       }},
      {"JSON lines", "lines.uld",
       "ConvertType=TableToSelectFile\nSourceType=Table\nDestType=Json\nSourceTable=customers\nDestFile=" +
           dir_.File("out/c.json") + "\nJsonFormat=JSON Lines\nArrayName=people\n",
       {},
       [](QWidget& p) {
         EXPECT_EQ(Get<QComboBox>(p, "cbbJsonFormat").currentText(), "JSON Lines");
         // The array name is loaded even though JSON Lines keeps the field hidden.
         EXPECT_EQ(Get<QLineEdit>(p, "edtArrayName").text(), "people");
         EXPECT_TRUE(Get<QLineEdit>(p, "edtArrayName").isHidden());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir_.File(c.file);
    // Every case file starts with the [Unload] section header.
    test::WriteFile(file, "[Unload]\n" + c.keys);
    messages_.clear();
    // The .ula extension picks the folder kind; the .uld files open as one-table exports.
    const std::string kind = std::string(c.file).find(".ula") != std::string::npos ? "TableSetToSelectFileSet"
                                                                                   : "TableToSelectFile";
    auto wizard = NewSessionWizard(factory_, kind, file);
    // Opening a session must end on the summary page even when some values could not be shown.
    wizard->OpenSession(file);
    EXPECT_EQ(messages_, c.messages);
    EXPECT_EQ(Name(wizard->CurrentPage()), "SimpleSummaryDlg");
    // The current page is the summary, so the destination page is reached through DestPage.
    c.check(wizard->DestPage());
  }
}

// A workbook sheet that the workbook does not hold yet stays the session's
// sheet when the session is opened: running it adds that sheet.
TEST_F(FormatAreasTest, ALoadedSheetNameTheWorkbookLacksIsKept) {
  const std::string book = dir_.File("out/book.xlsx");
  std::string output;
  // Creates book.xlsx holding only the sheet Data, with "kept" in A1.
  ASSERT_EQ(test::RunCommand("/usr/bin/python3 -c \"import openpyxl, sys\nbook = openpyxl.Workbook()\n"
                             "book.active.title = 'Data'\nbook.active['A1'] = 'kept'\nbook.save(sys.argv[1])\" '" +
                                 book + "'",
                             &output),
            0)
      << output;
  const std::string file = dir_.File("sheet.uld");
  // The session names the sheet people, which the workbook lacks, and sets ReplaceExistFile=0, so
  // the workbook is added to rather than replaced.
  test::WriteFile(file, "[Unload]\nConvertType=TableToSelectFile\nSourceType=Table\nDestType=Excel\n"
                        "SourceTable=customers\nDestFile=" + book +
                            "\nSheetName=people\nSaveType=Replace\nReplaceExistFile=0\nRecordLimit=1048576\n");
  auto wizard = NewSessionWizard(factory_, "TableToSelectFile", file);
  wizard->OpenSession(file);
  QWidget& dest = wizard->DestPage();
  EXPECT_EQ(Get<QComboBox>(dest, "cbbSheetName").currentText(), "people");
  // Only one entry is listed, and the text still shows the session's sheet.
  EXPECT_EQ(Get<QComboBox>(dest, "cbbSheetName").count(), 1);
  // Unchecked, matching ReplaceExistFile=0.
  EXPECT_FALSE(Get<QCheckBox>(dest, "chkNewFile").isChecked());
  // Next on the summary page runs the export.
  Click(*wizard->CurrentPage(), "btnNext");
  EXPECT_TRUE(messages_.empty()) << messages_.front();
  // Data is untouched and people is added with a header row. Python prints O'Brien in double
  // quotes because the string holds an apostrophe.
  EXPECT_EQ(Read("book", book), "Data [['kept']]\npeople [['id', 'name'], [1, 'Ann'], [2, \"O'Brien\"]]\n");
}

// ------------------------------------------------- one export per format

// Every format once, with choices of its area, through the windows; the saved
// session run from the command line writes the same files, and the session
// opened again and run writes them once more.
TEST_F(FormatAreasTest, EachFormatThroughTheWindowsWritesWhatTheCommandLineWrites) {
  // destPage is the object name the destination page must have; source arranges the first page and
  // dest the destination page before each Next.
  struct Case {
    const char* name;
    const char* kind;
    const char* format;
    const char* destPage;
    std::function<void(QWidget&)> source;
    std::function<void(QWidget&)> dest;
    // Output files in out/ and the reader of each.
    std::vector<std::pair<std::string, std::string>> files;
    std::string expected;
  };
  // Captures the literal's pointer, which lives for the whole program, so the returned lambda can
  // run after this call.
  const auto table = [](const char* name) {
    return [name](QWidget& p) { Get<QComboBox>(p, "cbbSourceTable").setCurrentText(name); };
  };
  // Sets the SQL and clicks btnGetFields, so the query's fields are fetched before Next.
  const auto query = [](const char* sql) {
    return [sql](QWidget& p) {
      Get<QPlainTextEdit>(p, "edtSql").setPlainText(sql);
      Click(p, "btnGetFields");
    };
  };
  // Only sets check marks, checking rows whose column 1 text is in the list and unchecking the
  // rest. The order of names therefore has no effect; output follows the grid.
  const auto tables = [](std::vector<QString> names) {
    return [names](QWidget& p) {
      auto& grid = Get<QTableWidget>(p, "grdTableList");
      for (int row = 0; row < grid.rowCount(); ++row) {
        const bool chosen = std::find(names.begin(), names.end(), grid.item(row, 1)->text()) != names.end();
        grid.item(row, 0)->setCheckState(chosen ? Qt::Checked : Qt::Unchecked);
      }
    };
  };
  // UTF-8 is chosen wherever the page shows an encoding, because the reader opens every text file
  // as UTF-8 and Zoë must read back the same.
  const auto file = [this](const char* name) {
    return [this, name](QWidget& p) {
      Get<TFileNameEdit>(p, "edtDataFile").SetFileName(QString::fromStdString(dir_.File(std::string("out/") + name)));
      if (auto* encoding = p.findChild<QComboBox*>("cbbEncoding"); encoding && !encoding->isHidden())
        encoding->setCurrentText("UTF-8");
    };
  };
  const auto folder = [this](QWidget& p) {
    Get<TFolderEdit>(p, "edtDataFolder").SetFolder(QString::fromStdString(dir_.File("out")));
    if (auto* encoding = p.findChild<QComboBox*>("cbbEncoding"); encoding && !encoding->isHidden())
      encoding->setCurrentText("UTF-8");
  };
  const std::vector<Case> cases = {
      {"one table into a named sheet of an xlsx workbook", "TableToSelectFile", "Excel", "SaveExcelDlg",
       table("orders"),
       [&](QWidget& p) {
         file("orders.xlsx")(p);
         // The sheet is named Orders instead of the default taken from the table.
         Get<QComboBox>(p, "cbbSheetName").setEditText("Orders");
       },
       {{"orders.xlsx", "book"}},
       "Orders [['id', 'customer', 'total', 'note'], [1, 'Ann', 9.5, 'plain'], [2, 'Bob, Jr.', 12, 'says \"hi\"'], "
       "[3, 'Zoë', None, 'a <b> & c'], [4, 'Dan', 120.25, '']]\n"},
      {"one table as SQLite upserts into a renamed table", "TableToSelectFile", "Sql", "SaveSqlDlg",
       table("customers"),
       [&](QWidget& p) {
         // The reader first creates people holding (2, 'old'). The upsert on id then inserts id 1
         // and replaces row 2 with O'Brien, which is what the expected output shows.
         file("customers.sql")(p);
         Get<QComboBox>(p, "cbbDBType").setCurrentText("SQLite");
         Get<QLineEdit>(p, "edtTable").setText("people");
         Get<QComboBox>(p, "cbbMode").setCurrentText("Upsert");
         Get<QLineEdit>(p, "edtUpdateKey").setText("id");
       },
       {{"customers.sql", "sqlite:create table people (id integer primary key, name text);"
                          "insert into people values (2, 'old');"}},
       "people [(1, 'Ann'), (2, \"O'Brien\")]\n"},
      {"one table into text with bars", "TableToSelectFile", "Txt", "SaveTxtDlg", table("customers"),
       [&](QWidget& p) {
         // The txt reader splits lines on CRLF and fields on the bar, with no quote to strip;
         // O'Brien and every other value pass through unquoted.
         file("customers.txt")(p);
         Get<QComboBox>(p, "cbbDelimiter").setCurrentText("|");
         Get<QComboBox>(p, "cbbQuote").setCurrentText("None");
       },
       {{"customers.txt", "txt"}},
       "[['id', 'name'], ['1', 'Ann'], ['2', \"O'Brien\"]]\n"},
      {"a query into a named JSON array", "QueryToSelectFile", "Json", "SaveJsonDlg",
       query("select id, customer from orders where total > 10 order by id"),
       [&](QWidget& p) {
         // total > 10 keeps ids 2 (12) and 4 (120.25). Id 3 has a null total and drops out, since
         // null compares as unknown.
         file("big.json")(p);
         Get<QLineEdit>(p, "edtArrayName").setText("big");
       },
       {{"big.json", "json"}},
       "{\"big\": [{\"customer\": \"Bob, Jr.\", \"id\": 2}, {\"customer\": \"Dan\", \"id\": 4}]}\n"},
      {"a query into tab-separated text", "QueryToSelectFile", "Tsv", "SaveTxtDlg",
       query("select customer, note from orders order by id"),
       [&](QWidget& p) {
         file("notes.tsv")(p);
         // With a double-quote quote character, says "hi" must be escaped so Python's csv reader
         // gives it back intact.
         Get<QComboBox>(p, "cbbQuote").setCurrentText("\"");
       },
       {{"notes.tsv", "tsv"}},
       "[['customer', 'note'], ['Ann', 'plain'], ['Bob, Jr.', 'says \"hi\"'], ['Zoë', 'a <b> & c'], ['Dan', '']]\n"},
      {"similar tables into one XML file of attributes", "TableSetToSelectFile", "Xml", "SaveXmlDlg",
       tables({"orders", "orders_2020"}),
       [&](QWidget& p) {
         file("orders.xml")(p);
         // Attributes make every value a string in the reader's output and leave each record with
         // no child elements.
         Get<QComboBox>(p, "cbbFieldNodeType").setCurrentText("Attribute");
         Get<QLineEdit>(p, "edtRootName").setText("sales");
         Get<QLineEdit>(p, "edtRecordName").setText("sale");
         // Rows 2 and 3 are total and note, so each sale carries only id and customer; orders'
         // rows come before orders_2020's.
         for (int row = 2; row < 4; ++row) Get<QTableWidget>(p, "grdFields").item(row, 0)->setCheckState(Qt::Unchecked);
       },
       {{"orders.xml", "xml"}},
       "sales [('sale', [('customer', 'Ann'), ('id', '1')], []), ('sale', [('customer', 'Bob, Jr.'), ('id', '2')], []), "
       "('sale', [('customer', 'Zoë'), ('id', '3')], []), ('sale', [('customer', 'Dan'), ('id', '4')], []), "
       "('sale', [('customer', 'Eve'), ('id', '10')], []), ('sale', [('customer', 'Fay'), ('id', '11')], [])]\n"},
      {"similar tables into one HTML table", "TableSetToSelectFile", "Html", "SaveHtmlDlg",
       tables({"orders_2020", "orders"}),
       [&](QWidget& p) {
         file("totals.html")(p);
         // Rows 1 and 3 are customer and note, leaving id and total. Id 3's null total comes out
         // as an empty cell, and orders comes first although the list names orders_2020 first.
         for (int row : {1, 3}) Get<QTableWidget>(p, "grdFields").item(row, 0)->setCheckState(Qt::Unchecked);
       },
       {{"totals.html", "html"}},
       "[['id', 'total'], ['1', '9.5'], ['2', '12'], ['3', ''], ['4', '120.25'], ['10', '1.5'], ['11', '2']]\n"},
      {"tables into xls workbooks", "TableSetToSelectFileSet", "Excel", "SaveExcelSetDlg",
       tables({"customers", "orders_2020"}), folder,
       {{"customers.xls", "book"}, {"orders_2020.xls", "book"}},
       "customers [['id', 'name'], [1.0, 'Ann'], [2.0, \"O'Brien\"]]\n"
       "orders_2020 [['id', 'customer', 'total', 'note'], [10.0, 'Eve', 1.5, 'old'], [11.0, 'Fay', 2.0, '']]\n"},
      {"tables into JSON lines files", "TableSetToSelectFileSet", "Json", "SaveJsonSetDlg",
       tables({"customers", "orders_2020"}),
       [&](QWidget& p) {
         folder(p);
         // One JSON object per line in each file; Fay's null note stays null.
         Get<QComboBox>(p, "cbbJsonFormat").setCurrentText("JSON Lines");
       },
       {{"customers.json", "jsonlines"}, {"orders_2020.json", "jsonlines"}},
       "{\"id\": 1, \"name\": \"Ann\"}\n{\"id\": 2, \"name\": \"O'Brien\"}\n"
       "{\"customer\": \"Eve\", \"id\": 10, \"note\": \"old\", \"total\": 1.5}\n"
       "{\"customer\": \"Fay\", \"id\": 11, \"note\": null, \"total\": 2}\n"},
      {"tables into SQLite insert files", "TableSetToSelectFileSet", "Sql", "SaveSqlSetDlg",
       tables({"customers", "orders"}),
       [&](QWidget& p) {
         folder(p);
         // The reader creates each table before running the file. 12 in the real total column
         // comes back as 12.0, unlike the upsert case, where nothing is stored in a real column.
         Get<QComboBox>(p, "cbbDBType").setCurrentText("SQLite");
       },
       {{"customers.sql", "sqlite:create table customers (id integer, name text);"},
        {"orders.sql", "sqlite:create table orders (id integer, customer text, total real, note text);"}},
       "customers [(1, 'Ann'), (2, \"O'Brien\")]\n"
       "orders [(1, 'Ann', 9.5, 'plain'), (2, 'Bob, Jr.', 12.0, 'says \"hi\"'), (3, 'Zoë', None, 'a <b> & c'), "
       "(4, 'Dan', 120.25, '')]\n"},
  };
  std::vector<std::string> formats;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Collected for the coverage check after the loop.
    formats.push_back(c.format);
    auto wizard = Start(c.kind, c.format);
    c.source(*wizard->CurrentPage());
    Click(*wizard->CurrentPage(), "btnNext");
    QWidget& dest = *wizard->CurrentPage();
    // A wrong page would make every later step meaningless, so the whole test stops here.
    ASSERT_EQ(Name(&dest), c.destPage);
    c.dest(dest);
    Click(dest, "btnNext");
    // Some kinds show a mapping page between the destination and the summary; it is passed with
    // its defaults.
    if (Name(wizard->CurrentPage()) == "ItemMapDlg") Click(*wizard->CurrentPage(), "btnNext");
    ASSERT_EQ(Name(wizard->CurrentPage()), "SimpleSummaryDlg") << (messages_.empty() ? "" : messages_.front());
    // Next on the summary page runs the export.
    Click(*wizard->CurrentPage(), "btnNext");
    EXPECT_TRUE(messages_.empty()) << messages_.front();

    std::string read;
    // Reader outputs are joined in the order the case lists its files.
    for (const auto& [name, reader] : c.files) read += Read(reader, dir_.File("out/" + name));
    EXPECT_EQ(read, c.expected);
    // The files as they are; an xlsx workbook as what it holds (its zip
    // entries carry the time they were written).
    auto readAll = [&] {
      std::string all;
      for (const auto& [name, reader] : c.files) {
        const std::string path = dir_.File("out/" + name);
        all += name + ":\n" + (name.ends_with(".xlsx") ? Read(reader, path) : ReadFile(path));
      }
      return all;
    };
    // The windows' output, kept as the reference for both later runs.
    const std::string written = readAll();
    // saveDialogs_ answers the save dialog with session.<the kind's default extension> in the test
    // folder.
    saveDialogs_.SaveTo = dir_.File(std::string("session.") + factory_.GetSessionSetting(c.kind).DefaultExt);
    Click(wizard->ConvertPage(), "btnSaveConfig");
    ASSERT_TRUE(test::FileExists(saveDialogs_.SaveTo));
    // The outputs are deleted so the command line must write them again; otherwise the files left
    // by the windows run would pass the comparison.
    for (const auto& [name, reader] : c.files) std::filesystem::remove(dir_.File("out/" + name));
    RunCommandLine(saveDialogs_.SaveTo);
    EXPECT_EQ(readAll(), written) << "command line";

    // The same is done before the reopened session runs, for the same reason.
    for (const auto& [name, reader] : c.files) std::filesystem::remove(dir_.File("out/" + name));
    auto reopened = NewSessionWizard(factory_, c.kind, saveDialogs_.SaveTo);
    reopened->OpenSession(saveDialogs_.SaveTo);
    // After OpenSession the summary page is current, so Next runs the export.
    Click(*reopened->CurrentPage(), "btnNext");
    EXPECT_EQ(readAll(), written) << "reopened";
    EXPECT_TRUE(messages_.empty()) << messages_.front();
    // Cleared so the next case starts with no messages.
    messages_.clear();
    // out/ is emptied between cases because names repeat: the upsert case and the SQLite set case
    // both write customers.sql.
    std::filesystem::remove_all(dir_.File("out"));
    std::filesystem::create_directories(dir_.File("out"));
  }
  // The delimited-text kinds share one area and CSV has runs of its own
  // elsewhere; every other format is here.
  std::sort(formats.begin(), formats.end());
  // unique only merges adjacent duplicates, hence the sort first. Excel, Json, Sql and Xml each
  // appear in two cases.
  formats.erase(std::unique(formats.begin(), formats.end()), formats.end());
  EXPECT_EQ(formats, (std::vector<std::string>{"Excel", "Html", "Json", "Sql", "Tsv", "Txt", "Xml"}));
}

}  // namespace
}  // namespace qb
