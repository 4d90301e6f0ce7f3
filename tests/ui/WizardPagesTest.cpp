/*
 * Drives the export wizards' pages against a small database that the fixture seeds, and checks the
 * results: which pages and step captions each wizard kind builds, that every field can be found by
 * a name, the refusals a page gives on Next, Back and Cancel, format presets and remembered
 * choices, the format dialog, a missing page class, opening and saving sessions, the log file
 * field, and the data window. Controls are reached by object name through Get and clicked through
 * Click. Outcomes are read from the pages and from the fixture's messages_, prompts_ and
 * saveDialogs_. Start puts a wizard on its first page, but Pages(), DestPage() and SummaryPage()
 * can be read before that.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/RttiUtil.h"
#include "base/Settings.h"
#include "platform/Registry.h"
#include "platform/Paths.h"
#include "session/ConvertSession.h"
#include "session/FileDestOptions.h"
#include "session/TableSourceOptions.h"
#include "tests/ui/WizardTestSupport.h"
#include "ui/ConvertWizard.h"
#include "ui/FileNameEdit.h"
#include "ui/ItemMapArea.h"
#include "ui/SessionSaveDlg.h"
#include "ui/StepStrip.h"
#include "ui/WizardLauncher.h"
#include "writer/TxtExportOptions.h"

namespace qb {
namespace {

using test::ReadFile;

// The seeded data drives several numbers below: orders has two rows and only Bob's has a total
// above 10, customers has one row, and the view big_orders therefore holds exactly Bob's row.
class WizardPagesTest : public test::TWizardTestBase {
protected:
  // Four statements are passed as one string, one after the other, so the view is created after
  // the orders it selects from.
  WizardPagesTest()
      : TWizardTestBase(
            "create table orders (id integer, customer text, total real);"
            "insert into orders values (1, 'Ann', 9.5), (2, 'Bob', 12);"
            "create table customers (id integer, name text);"
            "insert into customers values (1, 'Ann');"
            "create view big_orders as select * from orders where total > 10;") {}

  // Builds the wizard of the given kind and output format, starts it on its first page and hands
  // ownership to the caller.
  std::unique_ptr<TConvertWizardBase> Start(const std::string& kind, const std::string& format) {
    auto wizard = NewExportWizard(factory_, kind, format);
    wizard->Start();
    return wizard;
  }
  // A table-to-CSV wizard on its destination page, with orders chosen.
  std::unique_ptr<TConvertWizardBase> AtDestination(const std::string& table = "orders") {
    auto wizard = Start("TableToSelectFile", "Csv");
    // The name must be one of the listed tables; Next then checks the source page, and only if
    // that check passes does the wizard move to the destination page.
    Get<QComboBox>(*wizard->CurrentPage(), "cbbSourceTable").setCurrentText(QString::fromStdString(table));
    Click(*wizard->CurrentPage(), "btnNext");
    return wizard;
  }
  // A null page prints as "(none)" rather than crashing, so a comparison against CurrentPage() or
  // focusWidget() still reports a readable name when there is no widget.
  static std::string Name(const QWidget* page) { return page ? page->objectName().toStdString() : "(none)"; }
};

TEST_F(WizardPagesTest, PagesStepsAndCaptionsOfEachWizard) {
  // pages lists the object names in wizard order; each entry of steps is a caption and comment
  // pair, and page i's window title must equal the caption of step i.
  struct Case {
    const char* kind;
    const char* format;
    std::vector<std::string> pages;
    TStepList steps;
  } cases[] = {
      {"TableToSelectFile", "Csv", {"OpenTableDlg", "SaveTxtDlg", "SimpleSummaryDlg", "OutputDlg"},
       {{"Source", "Open Source"}, {"Target", "Set Target"}, {"Summary", "Summary"}, {"Convert", "Convert Data"}}},
      {"QueryToSelectFile", "Txt", {"OpenQueryDlg", "SaveTxtDlg", "SimpleSummaryDlg", "OutputDlg"},
       {{"Source", "Open Source"}, {"Target", "Set Target"}, {"Summary", "Summary"}, {"Convert", "Convert Data"}}},
      {"TableSetToSelectFile", "Html", {"SelectSourceDBSchemaDlg", "SaveHtmlDlg", "SimpleSummaryDlg", "OutputAllDlg"},
       {{"Open Source", "Open Source Set"}, {"Target", "Set Target"}, {"Summary", "Summary"}, {"Convert", "Convert Data"}}},
      {"TableSetToSelectFileSet", "Tsv",
       {"SelectSourceDBSchemaDlg", "SaveTxtSetDlg", "ItemMapDlg", "SimpleSummaryDlg", "OutputAllDlg"},
       {{"Open Source", "Open Source Set"},
        {"Target", "Set Target Set"},
        {"Map", "Map Items"},
        {"Summary", "Summary"},
        {"Convert", "Convert Data"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    auto wizard = NewExportWizard(factory_, c.kind, c.format);
    std::vector<std::string> pages;
    for (const auto& page : wizard->Pages()) pages.push_back(Name(page.get()));
    EXPECT_EQ(pages, c.pages);
    EXPECT_EQ(wizard->Steps(), c.steps);
    // Every page carries the whole step list in a disabled strip named "wimg1", whose current step
    // is the page's own index; page 2 of the CSV wizard, for example, shows Summary as current.
    for (std::size_t i = 0; i < wizard->Pages().size(); ++i) {
      const TWizardWindow& page = *wizard->Pages()[i];
      EXPECT_EQ(page.windowTitle().toStdString(), c.steps[i].first);
      const TStepStrip& strip = page.StepStrip();
      EXPECT_EQ(strip.objectName(), "wimg1");
      EXPECT_FALSE(strip.isEnabled());
      ASSERT_EQ(strip.Steps().size(), c.steps.size());
      EXPECT_EQ(strip.Current(), static_cast<int>(i));
      for (std::size_t s = 0; s < c.steps.size(); ++s) {
        EXPECT_EQ(strip.Steps()[s].Caption.toStdString(), c.steps[s].first);
        EXPECT_EQ(strip.Steps()[s].Comment.toStdString(), c.steps[s].second);
      }
    }
    // The first page has no Back; Next is the default button.
    EXPECT_TRUE(Get<QPushButton>(*wizard->Pages().front(), "btnBack").isHidden());
    EXPECT_TRUE(Get<QPushButton>(*wizard->Pages().front(), "btnNext").isDefault());
    wizard->Start();
    EXPECT_EQ(wizard->CurrentPage(), wizard->Pages().front().get());
    // The started first page must open at exactly this size.
    EXPECT_EQ(wizard->CurrentPage()->size(), QSize(624, 442));
  }
}

// Every field of the page can be found by its name: a label that is its
// buddy, or an accessible name of its own.
void ExpectFieldsNamed(const QWidget& page) {
  SCOPED_TRACE(page.objectName().toStdString());
  // Any widget that some QLabel names as its buddy counts as labelled.
  std::set<const QWidget*> labelled;
  for (const QLabel* label : page.findChildren<QLabel*>())
    if (label->buddy()) labelled.insert(label->buddy());
  std::vector<QWidget*> fields;
  for (QWidget* widget : page.findChildren<QWidget*>()) {
    // The line edits inside the program's own fields and lists are theirs.
    const bool inner = qobject_cast<QLineEdit*>(widget) && widget->parentWidget() &&
                       (qobject_cast<QComboBox*>(widget->parentWidget()) ||
                        qobject_cast<TFileNameEdit*>(widget->parentWidget()) ||
                        qobject_cast<TFolderEdit*>(widget->parentWidget()) ||
                        qobject_cast<QAbstractSpinBox*>(widget->parentWidget()));
    if (inner) continue;
    // Inputs, grids, progress bars and the program's file and folder edits count as fields, and so
    // do group boxes, which also pass when they have a non-empty title.
    if (qobject_cast<QComboBox*>(widget) || qobject_cast<QSpinBox*>(widget) || qobject_cast<QLineEdit*>(widget) ||
        qobject_cast<QPlainTextEdit*>(widget) || qobject_cast<QTableWidget*>(widget) ||
        qobject_cast<QProgressBar*>(widget) || qobject_cast<TFileNameEdit*>(widget) ||
        qobject_cast<TFolderEdit*>(widget) || qobject_cast<QGroupBox*>(widget))
      fields.push_back(widget);
  }
  // A page with no fields at all fails, so the check below cannot pass just because nothing was
  // collected.
  EXPECT_FALSE(fields.empty());
  // A field passes through any of three routes; on failure, its object name is added to the
  // message.
  for (QWidget* field : fields)
    EXPECT_TRUE(labelled.count(field) || !field->accessibleName().isEmpty() ||
                (qobject_cast<QGroupBox*>(field) && !qobject_cast<QGroupBox*>(field)->title().isEmpty()))
        << field->objectName().toStdString();
}

TEST_F(WizardPagesTest, EveryFieldHasALabelOrAnAccessibleName) {
  // Every page of each wizard is checked, including pages the wizard has not shown yet.
  for (const auto& [kind, format] : std::vector<std::pair<std::string, std::string>>{
           {"TableToSelectFile", "Csv"}, {"QueryToSelectFile", "Html"}, {"TableSetToSelectFileSet", "Csv"}}) {
    auto wizard = NewExportWizard(factory_, kind, format);
    for (const auto& page : wizard->Pages()) ExpectFieldsNamed(*page);
  }
}

// The pages of the other formats hold the controls their areas bind, by
// name.
TEST_F(WizardPagesTest, PagesOfTheOtherFormatsHoldTheirNamedControls) {
  struct Case {
    const char* page;
    std::vector<const char*> controls;
  } cases[] = {
      {"SaveExcelDlg", {"edtDataFile", "cbbEncoding", "chkNewFile", "cbbSheetName", "btnNewSheet", "edtRecordsPerSheet",
                        "grdFields", "btnSelectAll", "btnSelectNone"}},
      {"SaveXmlDlg", {"edtDataFile", "cbbEncoding", "edtRootName", "edtRecordName", "cbbFieldNodeType", "grdFields"}},
      {"SaveJsonDlg", {"edtDataFile", "cbbEncoding", "cbbJsonFormat", "edtArrayName", "grdFields"}},
      {"SaveSqlDlg", {"edtDataFile", "cbbEncoding", "cbbDBType", "edtTable", "cbbMode", "lblUpdateKey", "edtUpdateKey",
                      "cbbUpdateKey", "grdFields"}},
      {"SaveExcelSetDlg", {"edtDataFolder", "cbbEncoding", "rgFileType", "edtRecordsPerSheet", "cbMapColumns", "grdFields"}},
      {"SaveXmlSetDlg", {"edtDataFolder", "cbbEncoding", "cbbFieldNodeType", "cbMapColumns", "grdFields"}},
      {"SaveJsonSetDlg", {"edtDataFolder", "cbbEncoding", "cbbJsonFormat", "edtArrayName", "cbMapColumns", "grdFields"}},
      {"SaveSqlSetDlg", {"edtDataFolder", "cbbEncoding", "cbbDBType", "cbMapColumns", "grdFields"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    // The page is built straight from the type registry, without a wizard; QualifiedClassName
    // turns the short page name into the name it is registered under.
    auto page = TRttiUtil::Create<TWizardWindow>(TConvertSessionObjectFactory::QualifiedClassName(c.page));
    EXPECT_EQ(page->objectName(), c.page);
    // Each control only has to exist somewhere among the page's children; the missing control's
    // name is printed on failure.
    for (const char* control : c.controls) EXPECT_NE(page->findChild<QWidget*>(control), nullptr) << control;
    ExpectFieldsNamed(*page);
  }
  // The Excel pages hide the encoding; the JSON set page its array name.
  auto excel = TRttiUtil::Create<TWizardWindow>(TConvertSessionObjectFactory::QualifiedClassName("SaveExcelDlg"));
  EXPECT_TRUE(Get<QComboBox>(*excel, "cbbEncoding").isHidden());
  EXPECT_EQ(Get<QSpinBox>(*excel, "edtRecordsPerSheet").value(), 65536);
  auto json = TRttiUtil::Create<TWizardWindow>(TConvertSessionObjectFactory::QualifiedClassName("SaveJsonSetDlg"));
  EXPECT_TRUE(Get<QLineEdit>(*json, "edtArrayName").isHidden());
  EXPECT_EQ(Get<QTableWidget>(*json, "grdFields").columnCount(), 6);
}

TEST_F(WizardPagesTest, ValidationRefusalsKeepThePageWithTheirMessage) {
  // This path points into a folder that is never created, so the destination file cannot be made
  // there.
  const std::string missing = dir_.File("missing/out.csv");
  // arrange drives the wizard up to the check being tested; stays is the page that must still be
  // current afterwards, and focus is the widget that must hold focus, or nullptr when focus is not
  // checked.
  struct Case {
    const char* name;
    const char* kind;
    std::function<void(TConvertWizardBase&)> arrange;
    std::string message;
    const char* stays;
    const char* focus;
  } cases[] = {
      {"no table", "TableToSelectFile", [](TConvertWizardBase&) {}, "Choose or enter a table name.", "OpenTableDlg",
       "cbbSourceTable"},
      {"empty query", "QueryToSelectFile",
       [](TConvertWizardBase& w) { Get<QPlainTextEdit>(*w.CurrentPage(), "edtSql").setPlainText("  \n "); },
       "Please enter a query.", "OpenQueryDlg", "edtSql"},
      {"no table ticked", "TableSetToSelectFile",
       [](TConvertWizardBase& w) { Click(*w.CurrentPage(), "btnSelectNone"); }, "Please select items.",
       "SelectSourceDBSchemaDlg", "grdTableList"},
      {"no output file", "TableToSelectFile",
       [](TConvertWizardBase& w) {
         Get<QComboBox>(*w.CurrentPage(), "cbbSourceTable").setCurrentText("orders");
         Click(*w.CurrentPage(), "btnNext");
         // Clearing the file name leaves the destination page with nothing to write to.
         Get<TFileNameEdit>(*w.CurrentPage(), "edtDataFile").SetFileName("");
       },
       "Please enter a data file name.", "SaveTxtDlg", nullptr},
      {"output folder missing", "TableToSelectFile",
       [&](TConvertWizardBase& w) {
         Get<QComboBox>(*w.CurrentPage(), "cbbSourceTable").setCurrentText("orders");
         Click(*w.CurrentPage(), "btnNext");
         Get<TFileNameEdit>(*w.CurrentPage(), "edtDataFile").SetFileName(QString::fromStdString(missing));
       },
       "Cannot create data file \"" + missing + "\": No such file or directory", "SaveTxtDlg", nullptr},
      {"no column included", "TableToSelectFile",
       [&](TConvertWizardBase& w) {
         Get<QComboBox>(*w.CurrentPage(), "cbbSourceTable").setCurrentText("orders");
         Click(*w.CurrentPage(), "btnNext");
         Get<TFileNameEdit>(*w.CurrentPage(), "edtDataFile").SetFileName(QString::fromStdString(dir_.File("a.csv")));
         Click(*w.CurrentPage(), "btnSelectNone");
       },
       "Please select table fields.", "SaveTxtDlg", "grdFields"},
      {"two columns under one name", "TableToSelectFile",
       [&](TConvertWizardBase& w) {
         Get<QComboBox>(*w.CurrentPage(), "cbbSourceTable").setCurrentText("orders");
         Click(*w.CurrentPage(), "btnNext");
         Get<TFileNameEdit>(*w.CurrentPage(), "edtDataFile").SetFileName(QString::fromStdString(dir_.File("a.csv")));
         // Row 2 holds the third column, total; renaming its output name to "id" clashes with row
         // 0, which produces the one-based message "Field #3 ... field #1".
         Get<QTableWidget>(*w.CurrentPage(), "grdFields").item(2, 2)->setText("id");
       },
       "Field #3 should not be the same as field #1; please change it.", "SaveTxtDlg", "grdFields"},
      {"empty output folder", "TableSetToSelectFileSet",
       [](TConvertWizardBase& w) {
         // On the set wizard the first Next passes with the default ticks; the "no table ticked"
         // case needs Select None to be refused.
         Click(*w.CurrentPage(), "btnNext");
         Get<TFolderEdit>(*w.CurrentPage(), "edtDataFolder").SetFolder("");
       },
       "Please choose a data file folder.", "SaveTxtSetDlg", nullptr},
      {"missing output folder", "TableSetToSelectFileSet",
       [&](TConvertWizardBase& w) {
         Click(*w.CurrentPage(), "btnNext");
         Get<TFolderEdit>(*w.CurrentPage(), "edtDataFolder").SetFolder(QString::fromStdString(dir_.File("nothere")));
       },
       "Directory \"" + dir_.File("nothere") + "\" does not exist.", "SaveTxtSetDlg", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto wizard = Start(c.kind, "Csv");
    c.arrange(*wizard);
    // Messages raised while arranging are dropped, so only the refusal from the last Next is
    // compared, and exactly one message is expected.
    messages_.clear();
    Click(*wizard->CurrentPage(), "btnNext");
    EXPECT_EQ(messages_, std::vector<std::string>{c.message});
    EXPECT_EQ(Name(wizard->CurrentPage()), c.stays);
    if (c.focus) {
      EXPECT_EQ(Name(wizard->CurrentPage()->focusWidget()), c.focus);
    }
  }
}

// "ID" and "id" count as different names here, and the session keeps the name exactly as typed.
TEST_F(WizardPagesTest, ColumnNamesDifferingOnlyInLetterCaseAreAccepted) {
  auto wizard = AtDestination();
  Get<TFileNameEdit>(*wizard->CurrentPage(), "edtDataFile").SetFileName(QString::fromStdString(dir_.File("a.csv")));
  auto& grid = Get<QTableWidget>(*wizard->CurrentPage(), "grdFields");
  EXPECT_EQ(grid.item(0, 4)->text(), "NULL");
  grid.item(2, 2)->setText("ID");
  Click(*wizard->CurrentPage(), "btnNext");
  EXPECT_TRUE(messages_.empty()) << messages_.front();
  EXPECT_EQ(Name(wizard->CurrentPage()), "SimpleSummaryDlg");
  // The renamed third column reaches the session's destination options in grid order.
  EXPECT_EQ(wizard->Session().DestSetOptions().CurrentDestOptions().ColumnNames(),
            (std::vector<std::string>{"id", "customer", "ID"}));
  // Leaving the page checked that the file can be made, without making it.
  EXPECT_FALSE(test::FileExists(dir_.File("a.csv")));
}

// Back hides the destination page and shows the source page, and values survive in both
// directions; Next returns to the same page object, not a new one.
TEST_F(WizardPagesTest, BackKeepsTheValuesAndCancelClosesEveryPage) {
  auto wizard = AtDestination("customers");
  QWidget& dest = *wizard->CurrentPage();
  const QString file = QString::fromStdString(dir_.File("people.csv"));
  Get<TFileNameEdit>(dest, "edtDataFile").SetFileName(file);
  Click(dest, "btnBack");
  QWidget& source = *wizard->CurrentPage();
  EXPECT_EQ(Name(&source), "OpenTableDlg");
  EXPECT_FALSE(dest.isVisible());
  EXPECT_TRUE(source.isVisible());
  EXPECT_EQ(Get<QComboBox>(source, "cbbSourceTable").currentText(), "customers");
  Click(source, "btnNext");
  EXPECT_EQ(wizard->CurrentPage(), &dest);
  EXPECT_EQ(Get<TFileNameEdit>(dest, "edtDataFile").FileName(), file);

  Click(dest, "btnCancel");
  EXPECT_TRUE(wizard->Closed());
  for (const auto& page : wizard->Pages()) EXPECT_FALSE(page->isVisible()) << Name(page.get());
  // An untouched wizard closes on Cancel without asking to save its session.
  EXPECT_TRUE(saveDialogs_.Questions.empty());
}

TEST_F(WizardPagesTest, ChoosingATableNamesTheFileAndShowsItsRows) {
  auto wizard = Start("TableToSelectFile", "Csv");
  QWidget& source = *wizard->CurrentPage();
  // SQLite has no schemas: Show Views is the first control of the row.
  EXPECT_TRUE(Get<QComboBox>(source, "cbbSourceSchema").isHidden());
  EXPECT_TRUE(Get<QLabel>(source, "lblSourceSchema").isHidden());
  auto& tables = Get<QComboBox>(source, "cbbSourceTable");
  // Without views only the two tables are listed; ticking Show Views appends the view after them,
  // at index 2.
  EXPECT_EQ(tables.count(), 2);
  Get<QCheckBox>(source, "chkShowViews").setChecked(true);
  EXPECT_EQ(tables.count(), 3);
  EXPECT_EQ(tables.itemText(2), "big_orders");
  tables.setCurrentText("big_orders");
  auto& grid = Get<QTableWidget>(source, "grdData");
  // big_orders yields only Bob's row (a total of 12, above 10); the row header counts from 1.
  EXPECT_EQ(grid.rowCount(), 1);
  EXPECT_EQ(grid.verticalHeaderItem(0)->text(), "1");
  EXPECT_EQ(grid.item(0, 1)->text(), "Bob");
  // The destination page is read before the wizard moves to it; its proposed name is the documents
  // folder plus the table name plus ".csv".
  auto& file = Get<TFileNameEdit>(wizard->DestPage(), "edtDataFile");
  EXPECT_EQ(file.FileName().toStdString(), DocumentsFolder() + "/big_orders.csv");
  // The name the page proposed follows the table; one the user typed stays.
  tables.setCurrentText("orders");
  EXPECT_EQ(file.FileName().toStdString(), DocumentsFolder() + "/orders.csv");
  file.SetFileName(QString::fromStdString(dir_.File("x.csv")));
  tables.setCurrentText("customers");
  EXPECT_EQ(file.FileName().toStdString(), dir_.File("x.csv"));
}

TEST_F(WizardPagesTest, FormatKindSetsDelimiterExtensionAndTheRememberedChoices) {
  // Nothing remembered: CSV and TSV start with the double quote their
  // readers expect, TXT with its single quote; every page writes UTF-8.
  const auto forget = [] {
    TRegistry().DeleteValue(kRegistryKey, "QuotedBy");
    TRegistry().DeleteValue(kRegistryKey, "Delimiter");
  };
  for (const auto& [format, quote] : {std::pair{"Csv", "\""}, std::pair{"Tsv", "\""}, std::pair{"Txt", "'"}}) {
    SCOPED_TRACE(format);
    forget();
    // The remembered quote must be empty before each wizard is built, or the preset would not be
    // what is checked.
    ASSERT_EQ(RememberedTxtQuotedBy(), "");
    auto wizard = NewExportWizard(factory_, "TableToSelectFile", format);
    EXPECT_EQ(Get<QComboBox>(wizard->DestPage(), "cbbQuote").currentText(), quote);
    EXPECT_EQ(Get<QComboBox>(wizard->DestPage(), "cbbEncoding").currentText(), "UTF-8");
  }
  // A remembered quote wins over every page's preset.
  RememberTxtChoices("#", "\"");
  struct Case {
    const char* format;
    const char* delimiter;
    const char* extension;
    const char* filter;
  } cases[] = {
      {"Txt", "#", "txt", "Text file (*.txt)|*.txt|Text file, gzip or zstd compressed|*.txt.gz;*.txt.zst"},
      {"Tsv", "TAB", "tsv", "TSV file (*.tsv)|*.tsv|TSV file, gzip or zstd compressed|*.tsv.gz;*.tsv.zst"},
      {"Csv", ",", "csv", "CSV file (*.csv)|*.csv|CSV file, gzip or zstd compressed|*.csv.gz;*.csv.zst"},
  };
  // Only the TXT page takes the remembered "#"; TSV and CSV keep their own delimiters. Each wizard
  // is destroyed at the end of its iteration and stores its choices, so order matters: CSV runs
  // last and leaves ",".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    auto wizard = NewExportWizard(factory_, "TableToSelectFile", c.format);
    TWizardWindow& dest = wizard->DestPage();
    EXPECT_EQ(Get<QComboBox>(dest, "cbbDelimiter").currentText(), c.delimiter);
    EXPECT_EQ(Get<QComboBox>(dest, "cbbQuote").currentText(), "\"");
    EXPECT_EQ(Get<TFileNameEdit>(dest, "edtDataFile").DefaultExt(), c.extension);
    // The filter is a list of description|pattern pairs, each format offering a plain file and a
    // compressed one.
    EXPECT_EQ(Get<TFileNameEdit>(dest, "edtDataFile").Filter(), c.filter);
    EXPECT_EQ(Get<QComboBox>(dest, "cbbEncoding").currentText(), "UTF-8");
    EXPECT_FALSE(Get<QCheckBox>(dest, "chkHeader").isChecked());
    EXPECT_TRUE(Get<QCheckBox>(dest, "chkReplaceCRLF").isChecked());
  }
  // The page's choices are remembered when its wizard goes: a CSV page leaves
  // "," for the next TXT page.
  EXPECT_EQ(RememberedTxtDelimiter(), ",");
  auto wizard = NewExportWizard(factory_, "TableToSelectFile", "Txt");
  EXPECT_EQ(Get<QComboBox>(wizard->DestPage(), "cbbDelimiter").currentText(), ",");

  // A custom delimiter joins the list.
  promptAnswer_ = ";";
  Click(wizard->DestPage(), "btnDelimiterCustom");
  EXPECT_EQ(prompts_, std::vector<std::string>{"Custom Delimiter/Delimiter"});
  auto& delimiter = Get<QComboBox>(wizard->DestPage(), "cbbDelimiter");
  EXPECT_EQ(delimiter.currentText(), ";");
  EXPECT_EQ(delimiter.itemText(delimiter.count() - 1), ";");
}

TEST_F(WizardPagesTest, FormatDialogMapsItsItemsAndIsReused) {
  // The dialog is a shared instance: the same object comes back on every call, and it keeps the
  // last item chosen.
  TSelectDestFileTypeDlg& dialog = SelectDestFileTypeDialog(nullptr);
  EXPECT_EQ(dialog.windowTitle(), "Select Convert Type");
  // A fresh dialog has its first item, SQL, chosen.
  EXPECT_EQ(dialog.ChosenItem(), "SQL");
  EXPECT_EQ(TSelectDestFileTypeDlg::Items(),
            (QStringList{"SQL", "TXT", "CSV", "TSV", "Excel", "XML", "JSON", "Html"}));
  const std::pair<const char*, const char*> words[] = {{"SQL", "Sql"},     {"TXT", "Txt"}, {"CSV", "Csv"},
                                                       {"TSV", "Tsv"},     {"Excel", "Excel"}, {"XML", "Xml"},
                                                       {"JSON", "Json"}, {"Html", "Html"}};
  // Each display item maps to the format word the wizards take; an unknown item throws, with the
  // item named in the message.
  for (const auto& [item, word] : words) EXPECT_EQ(TSelectDestFileTypeDlg::DestTypeOf(item), word);
  try {
    TSelectDestFileTypeDlg::DestTypeOf("PDF");
    ADD_FAILURE() << "no error";
  } catch (const std::exception& error) {
    EXPECT_STREQ(error.what(), "Wrong Export File Type: PDF");
  }
  // OK accepts; closing otherwise leaves the flag clear.
  dialog.ChooseItem("CSV");
  // Accepted is set back to false before each open because the reused dialog keeps the flag;
  // btnNext then acts as OK and hides the dialog.
  dialog.Accepted = false;
  dialog.open();
  Click(dialog, "btnNext");
  EXPECT_TRUE(dialog.Accepted);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.DestType(), "Csv");
  dialog.Accepted = false;
  dialog.open();
  dialog.reject();
  EXPECT_FALSE(dialog.Accepted);
  // Later calls return the same object, still set to CSV.
  EXPECT_EQ(&SelectDestFileTypeDialog(nullptr), &dialog);
  EXPECT_EQ(SelectDestFileTypeDialog(nullptr).ChosenItem(), "CSV");
}

TEST_F(WizardPagesTest, APageClassTheProgramLacksFailsWithAClearMessage) {
  const std::string name = TConvertSessionObjectFactory::QualifiedClassName("SaveTxtDlg");
  // The creator taken out is put back before any expectation runs, so later wizards can still
  // build this page.
  TRttiUtil::TCreator previous = TRttiUtil::UnregisterType(name);
  std::string error;
  try {
    NewExportWizard(factory_, "TableToSelectFile", "Csv");
  } catch (const std::exception& failure) {
    error = failure.what();
  }
  TRttiUtil::RegisterType(name, std::move(previous));
  // The registry's own error text is kept, after a prefix that names the page role and the format.
  EXPECT_EQ(error, "The Dest page for Csv is not part of this program yet: Can not find class type: " + name);
}

TEST_F(WizardPagesTest, ASavedSessionOpensOnItsSummaryAndRunsWithTheChangesMadeAfterLoading) {
  // A saved session of the customers table, written in part rows.
  const std::string out = dir_.File("customers.txt");
  {
    // The session is built and saved inside its own scope, so it is destroyed before the wizard
    // reads the file: customers with no quoting, a "," delimiter and a partial load of 5 rows.
    auto kind = NewConvertTypeOptions("TableToSelectFile");
    kind->DestType = "Csv";
    auto session = factory_.NewSession(std::move(kind));
    dynamic_cast<TTableSourceOptions&>(session->SourceSetOptions().CurrentSourceOptions()).SetItemName("customers");
    auto& dest = dynamic_cast<TFileDestOptions&>(session->DestSetOptions().CurrentDestOptions());
    dest.FileOptions().DestFile = out;
    dest.FileOptions().Encoding = "UTF-8";
    auto& txt = dynamic_cast<TTxtExportOptions&>(dest.ExportOptions());
    txt.Delimiter = ",";
    txt.QuotedBy = "None";
    session->RowsSelectOptions().LoadRowsType = "PART";
    session->RowsSelectOptions().LoadRows = 5;
    session->SaveToFile(dir_.File("people.uld"));
  }
  auto wizard = NewSessionWizard(factory_, "TableToSelectFile", dir_.File("people.uld"));
  // Opening a session places the wizard on its summary page, with the earlier pages already filled
  // from the file.
  wizard->OpenSession(dir_.File("people.uld"));
  QWidget& summary = *wizard->CurrentPage();
  ASSERT_EQ(Name(&summary), "SimpleSummaryDlg");
  EXPECT_TRUE(messages_.empty()) << messages_.front();
  // "PART" in any letter case is the "Part" entry, with its fields shown.
  EXPECT_EQ(Get<QComboBox>(summary, "cbbConvertRows").currentText(), "Part");
  EXPECT_FALSE(Get<QSpinBox>(summary, "edtConvertRows").isHidden());
  EXPECT_EQ(Get<QSpinBox>(summary, "edtConvertRows").value(), 5);
  // Choosing All hides both the row-count box and the skip-rows box.
  Get<QComboBox>(summary, "cbbConvertRows").setCurrentText("All");
  EXPECT_TRUE(Get<QSpinBox>(summary, "edtConvertRows").isHidden());
  EXPECT_TRUE(Get<QSpinBox>(summary, "edtSkipRows").isHidden());

  // Back leads to the filled earlier pages; a change there is run.
  Click(summary, "btnBack");
  QWidget& dest = *wizard->CurrentPage();
  ASSERT_EQ(Name(&dest), "SaveTxtDlg");
  EXPECT_EQ(Get<TFileNameEdit>(dest, "edtDataFile").FileName().toStdString(), out);
  Click(dest, "btnBack");
  EXPECT_EQ(Get<QComboBox>(*wizard->CurrentPage(), "cbbSourceTable").currentText(), "customers");
  Click(*wizard->CurrentPage(), "btnNext");
  // dest is the same page object the wizard returns to, so the reference taken earlier still
  // reaches it; this delimiter change is made after loading.
  Get<QComboBox>(dest, "cbbDelimiter").setCurrentText("|");
  Click(dest, "btnNext");
  Click(*wizard->CurrentPage(), "btnNext");
  // The one customers row is written with the new "|" delimiter, no quotes (QuotedBy "None") and a
  // CRLF line ending, which shows the run used the edited options.
  EXPECT_EQ(ReadFile(out), "1|Ann\r\n");

  // Closing asks to save the changed session; a No closes the wizard.
  Click(wizard->ConvertPage(), "btnClose");
  // The session changed after loading, so exactly one save question is asked.
  EXPECT_EQ(saveDialogs_.Questions.size(), 1u);
  EXPECT_TRUE(wizard->Closed());
}

TEST_F(WizardPagesTest, CloseAfterRunningAnUnchangedSessionAsksNothing) {
  auto wizard = AtDestination("customers");
  Get<TFileNameEdit>(*wizard->CurrentPage(), "edtDataFile").SetFileName(QString::fromStdString(dir_.File("c.csv")));
  Click(*wizard->CurrentPage(), "btnNext");
  Click(*wizard->CurrentPage(), "btnNext");
  TConvertDlg& convert = wizard->ConvertPage();
  // After a run, View is enabled on the convert page.
  EXPECT_TRUE(Get<QPushButton>(convert, "btnView").isEnabled());
  // SaveTo is the path the fixture's save dialog will return, so btnSaveConfig stores the session
  // and closing afterwards finds nothing unsaved.
  saveDialogs_.SaveTo = dir_.File("c.uld");
  Click(convert, "btnSaveConfig");
  Click(convert, "btnClose");
  EXPECT_TRUE(saveDialogs_.Questions.empty());
  EXPECT_TRUE(wizard->Closed());
}

TEST_F(WizardPagesTest, LogFileThatCannotBeWrittenIsRefusedAndEmptied) {
  auto wizard = AtDestination();
  // The log file field is read-only and comes pre-filled with a ".log" file that already exists on
  // disk.
  auto& log = Get<TFileNameEdit>(wizard->SummaryPage(), "edtLogFile");
  EXPECT_TRUE(log.LineEdit()->isReadOnly());
  EXPECT_TRUE(log.FileName().endsWith(".log"));
  EXPECT_TRUE(test::FileExists(log.FileName().toStdString()));
  const std::string bad = dir_.File("no/such/folder/run.log");
  // A path whose folder does not exist produces one message that names the file and the reason,
  // and the field is then emptied.
  log.SetFileName(QString::fromStdString(bad));
  EXPECT_EQ(messages_, std::vector<std::string>{"Cannot create log file \"" + bad +
                                                "\": No such file or directory. Please select another file."});
  EXPECT_EQ(log.FileName(), "");
}

TEST_F(WizardPagesTest, DataWindowShowsTheCountAndTheRowsOfATable) {
  TViewDataForm form;
  EXPECT_EQ(form.windowTitle(), "View Data");
  // An empty schema name works for this database; the count label and the grid both come from the
  // orders table.
  form.ShowTable("", "orders");
  EXPECT_EQ(form.CountLabel()->text(), "2 Records");
  ASSERT_EQ(form.Grid()->rowCount(), 2);
  EXPECT_EQ(form.Grid()->horizontalHeaderItem(1)->text(), "customer");
  EXPECT_EQ(form.Grid()->item(1, 1)->text(), "Bob");
  // A table name containing a space is wrapped in square brackets in the generated query.
  EXPECT_EQ(TTableItemMapSourceColumnView::DataSql("my table"), "select * from [my table]");
}

TEST_F(WizardPagesTest, SaveWindowChecksTheFileBeforeSaving) {
  auto kind = NewConvertTypeOptions("TableToSelectFile");
  kind->DestType = "Csv";
  auto session = factory_.NewSession(std::move(kind));
  // A bare name is saved into this folder under the documents folder.
  const std::string folder = DocumentsFolder() + "/Quillbarrow";
  struct Case {
    const char* name;
    std::string typed;
    bool saved;
    std::string file;
    std::vector<std::string> messages;
  } cases[] = {
      {"nothing typed", "  ", false, "", {"Please choose or enter a session file."}},
      {"a bare name", "my session", true, folder + "/my_session.uld", {}},
      {"a name with its extension", dir_.File("orders.uld"), true, dir_.File("orders.uld"), {}},
      {"a folder that does not exist", dir_.File("none/x.uld"), false, "",
       {"Cannot create session file \"" + dir_.File("none/x.uld") +
        "\": No such file or directory. Please select another file."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages_.clear();
    // Each case builds a fresh dialog, so Saved starts cleared and no earlier file name carries
    // over.
    TSessionSaveDlg dialog(*session);
    EXPECT_EQ(dialog.windowTitle(), "Save Session");
    EXPECT_EQ(dialog.FileEdit()->DefaultExt(), "uld");
    EXPECT_TRUE(Get<QLabel>(dialog, "lblDescription").text().startsWith("Save Session (From : "));
    // A blank entry is refused; "my session" becomes "my_session.uld" in the folder above, with
    // the space replaced and the default "uld" extension added; a full path is kept as given.
    dialog.FileEdit()->SetFileName(QString::fromStdString(c.typed));
    Click(dialog, "btnOK");
    EXPECT_EQ(dialog.Saved, c.saved);
    EXPECT_EQ(messages_, c.messages);
    if (c.saved) {
      EXPECT_EQ(dialog.FileName().toStdString(), c.file);
      // A freshly built session saves as a single CRLF line ending.
      EXPECT_EQ(ReadFile(c.file), "\r\n");
    }
  }
}

}  // namespace
}  // namespace qb
