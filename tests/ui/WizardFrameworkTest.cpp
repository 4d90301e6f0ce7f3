/*
 * Tests the wizard's page framework against a real SQLite file in a temporary folder. It covers
 * packages that bind controls by object name, views that silence and restore control events,
 * controllers that load session options into controls and write edits back, validation messages
 * and focus, proposed file names, and a full session view configuration built from parts
 * registered under the factory's class names. The fixture builds the database, installs it as the
 * source database and collects plain messages in `messages_`. Each test binds packages to a
 * `TTestPage` whose control names match those the packages look for.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/SqliteDBClasses.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "session/ConvertSessionViewConfiguration.h"
#include "session/FileDestOptions.h"
#include "session/SessionControllers.h"
#include "session/SessionObjectFactory.h"
#include "session/TableSourceOptions.h"
#include "source/DBConvertObjectFactory.h"
#include "source/DBSourceDatabase.h"
#include "tests/common/TestEnv.h"
#include "tests/db/DbTestSupport.h"
#include "ui/DestFileArea.h"
#include "ui/FileNameEdit.h"
#include "ui/SourceTableArea.h"
#include "ui/UIClasses.h"
#include "ui/UIPage.h"
#include "writer/WriterClasses.h"

namespace qb {
namespace {

// The names in a folder, hidden ones included.
std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  // `directory_iterator` yields no "." or ".." entries, so only real files and folders are listed.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  // Iteration order is unspecified, so the names are sorted to let a listing taken before an
  // action be compared with one taken after it.
  std::sort(names.begin(), names.end());
  return names;
}

QApplication& App() {
  // Reuses a QApplication that another test in the same process already made. A plain
  // QCoreApplication fails the cast and leads to a new one.
  if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
  // Qt requires argc and argv to stay valid for the application's lifetime, hence statics.
  static int argc = 1;
  static char name[] = "test_ui";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

// Returns the `what()` text of a `std::exception` thrown by `action`, or a fixed text when nothing
// is thrown, so an expected error that never comes fails with a readable value. Other exception
// types pass through.
template <class F>
std::string ErrorOf(F&& action) {
  try {
    action();
  } catch (const std::exception& error) {
    return error.what();
  }
  return "(no error)";
}

// Replaces a name of the class registry while it lives.
class TScopedClass {
public:
  TScopedClass(std::string name, TRttiUtil::TCreator creator)
      : name_(std::move(name)), previous_(TRttiUtil::UnregisterType(name_)) {
    TRttiUtil::RegisterType(name_, std::move(creator));
  }
  ~TScopedClass() {
    // The test's creator is removed first. The old one is put back only if there was one, so a
    // name that was free before ends free again.
    TRttiUtil::UnregisterType(name_);
    if (previous_) TRttiUtil::RegisterType(name_, std::move(previous_));
  }
  // Not copyable, so the old registration is restored exactly once.
  TScopedClass(const TScopedClass&) = delete;
  TScopedClass& operator=(const TScopedClass&) = delete;

private:
  std::string name_;
  TRttiUtil::TCreator previous_;
};

// A page with the source-table and output-file areas, each control named and
// labelled as on the wizard's pages.
struct TTestPage {
  QWidget widget;
  QComboBox* tables;
  TFileNameEdit* file;
  QComboBox* encodings;

  // With `withFileEdit` false the page has no `edtDataFile`, which exercises the optional binding.
  explicit TTestPage(bool withFileEdit = true) {
    widget.setObjectName("TestPage");
    auto* form = new QFormLayout(&widget);
    auto* tableLabel = new QLabel("Table", &widget);
    // Only the table label is named, since the table package binds `lblSourceTable`; the file and
    // encoding labels stay unnamed.
    tableLabel->setObjectName("lblSourceTable");
    tables = new QComboBox(&widget);
    tables->setObjectName("cbbSourceTable");
    tableLabel->setBuddy(tables);
    form->addRow(tableLabel, tables);
    // The raw pointer fields are not otherwise initialized, so the no-file-edit page must set this
    // one explicitly.
    file = nullptr;
    if (withFileEdit) {
      file = new TFileNameEdit(&widget);
      file->setObjectName("edtDataFile");
      file->SetDefaultExt("csv");
      file->SetFilter("CSV file (*.csv)|*.csv");
      auto* fileLabel = new QLabel("Filename:", &widget);
      fileLabel->setBuddy(file);
      form->addRow(fileLabel, file);
    }
    encodings = new QComboBox(&widget);
    encodings->setObjectName("cbbEncoding");
    // These four texts are what the tests select and later expect to find in the saved options.
    encodings->addItems({"ANSI", "UTF-8", "UTF-8 + BOM", "Unicode"});
    auto* encodingLabel = new QLabel("Encoding:", &widget);
    encodingLabel->setBuddy(encodings);
    form->addRow(encodingLabel, encodings);
  }
};

// The areas of the test page as the source and destination areas of a
// table-to-file session. They stand in for the source-set and destination-set
// parts of the pages, which bind more areas than the test page has: the
// source set runs the table area on the table options and makes a newly
// chosen table the item's name; the destination set runs the output-file
// area on the file options and proposes the file name of the source item.
class TTableAreaPackage : public TPartUIPackage {
public:
  TSourceTableUIPackage Table;
  // Binds only the table area, which is all the test page carries.
  void BindControls(TUIPage& page) override { Table.BindControls(page); }
};

class TFileAreaPackage : public TPartUIPackage {
public:
  TDestFileUIPackage File;
  void BindControls(TUIPage& page) override { File.BindControls(page); }
};

class TTableSetController : public TSourceSetController {
public:
  TTableSetController() {
    table_ = &AddSubController(std::make_unique<TSourceTableController>());
    // The item name is set before listeners are notified, so a destination that reacts reads the
    // new table name. This handler uses `source_`, so `SetOptions` must run before the table area
    // reports any change.
    table_->OnChange = [this](TChangeSender sender) {
      source_->SetItemName(table_->Options().TableName);
      NotifyChanged(sender);
    };
  }
  void SetOptions(TDataConvertModel& model) override {
    TSourceSetOptions& set = ModelAs<TSourceSetOptions>(model);
    // A reference `dynamic_cast` throws `std::bad_cast` if the current source is not table
    // options.
    source_ = &dynamic_cast<TTableSourceOptions&>(set.CurrentSourceOptions());
    table_->SetOptions(source_->TableOptions());
    TSourceSetController::SetOptions(model);
  }
  // `Package()` must be a `TTableAreaPackage`; the configuration test registers that class for the
  // source-area package name.
  void InitUIForSubControllers() override { table_->InitUI(PackageAs<TTableAreaPackage>(*Package()).Table); }

private:
  TSourceTableController* table_;
  TTableSourceOptions* source_ = nullptr;
};

class TFileSetController : public TDestSetController {
public:
  TFileSetController() {
    file_ = &AddSubController(std::make_unique<TDestFileController>());
    // File-area changes reach the set's listeners through `ViewChanged`.
    file_->OnChange = [this](TChangeSender sender) { ViewChanged(sender); };
  }
  void SetOptions(TDataConvertModel& model) override {
    TDestSetOptions& set = ModelAs<TDestSetOptions>(model);
    file_->SetOptions(dynamic_cast<TFileDestOptions&>(set.CurrentDestOptions()).FileOptions());
    TDestSetController::SetOptions(model);
  }
  void InitUIForSubControllers() override { file_->InitUI(PackageAs<TFileAreaPackage>(*Package()).File); }
  void SetSourceSet(TSourceSetOptions& sourceSet) override { sourceSet_ = &sourceSet; }
  // `SetSourceSet` must come first, since `sourceSet_` is null until then. The item name becomes
  // the file name the area proposes.
  void SourceChanged() override { file_->SetDefaultName(sourceSet_->CurrentSourceOptions().GetItemName()); }
  // Left empty: these tests never show a destination.
  void ViewDestination() override {}

private:
  TDestFileController* file_;
  TSourceSetOptions* sourceSet_ = nullptr;
};

// The areas the test page does not show.
class TCountingFieldMap : public TFieldMapController {
public:
  // Counts `DestChanged` calls; the configuration test expects 0 after loading and at least 1
  // after the destination's name follows a new table.
  int DestChanges = 0;
  std::string DetectDateFormat(const std::string&, int) override { return {}; }
  void RebuildRows() override {}
  void AfterRebuildRows() override {}
  void SetDestOptions(TDestOptions&) override {}
  void SourceChanged() override {}
  void DestChanged() override { ++DestChanges; }
};

class TIdleExecute : public TSessionExecuteController {
public:
  // Reports failure without running anything; no test here starts an execution.
  bool Execute() override { return false; }
  void Stop() override {}
};

class WizardFrameworkTest : public ::testing::Test {
protected:
  WizardFrameworkTest() {
    App();
    RegisterSqliteDBClasses();
    RegisterWriterClasses();
    RegisterUIClasses();
    // The database holds an ordinary table with rows, an empty one, a name with a slash and
    // capital letter for the name tests, and a view that is listed only when views are shown.
    database_ = dir_.File("shop.db");
    test::MakePlainDb(database_,
                      "create table orders (id integer, customer text, total real);"
                      "insert into orders values (1, 'Ann', 9.5), (2, 'Bob', 12);"
                      "create table customers (id integer, name text);"
                      "create table \"Sales/2019\" (id integer);"
                      "create view big_orders as select * from orders where total > 10;");
    dbFactory_ = std::make_unique<TDBObjectFactory>("Sqlite");
    // A throw from the fixture's constructor fails the test before its body runs.
    if (!dbFactory_->Logon().LogonFromParams({"sqlite_database=" + database_}))
      throw Exception("the test database did not open");
    convertFactory_.SetConnection(dbFactory_->Connection());
    sourceDatabase_ = std::make_unique<TDBSourceDatabase>(*dbFactory_, convertFactory_);
    // The previous database and message handler are kept so the destructor can put them back.
    previousDatabase_ = SetSourceDatabase(sourceDatabase_.get());
    previousHandler_ = SetPlainMessageHandler([this](const QString& text) { messages_.push_back(text.toStdString()); });
  }
  ~WizardFrameworkTest() override {
    // This body runs before the members are destroyed, so the global source database never points
    // at the freed `sourceDatabase_`.
    SetPlainMessageHandler(previousHandler_);
    SetSourceDatabase(previousDatabase_);
  }

  // A saved one-table session to CSV, loaded back through the factory.
  std::unique_ptr<TConvertSession> SavedSession(const std::string& table, const std::string& destFile) {
    // Builds a table-to-CSV session through the factory, then saves and reloads it, so tests work
    // on what survives a file round trip. `sessionFile_` keeps the path for later reloads.
    auto kind = NewConvertTypeOptions("TableToSelectFile");
    kind->DestType = "Csv";
    auto session = factory_.NewSession(std::move(kind));
    auto& source = dynamic_cast<TTableSourceOptions&>(session->SourceSetOptions().CurrentSourceOptions());
    // The table is given through the item name; the load test below expects it to come back as the
    // table area's selection.
    source.SetItemName(table);
    auto& dest = dynamic_cast<TFileDestOptions&>(session->DestSetOptions().CurrentDestOptions());
    dest.FileOptions().DestFile = destFile;
    dest.FileOptions().Encoding = "UTF-8";
    sessionFile_ = dir_.File("orders.uld");
    session->SaveToFile(sessionFile_);
    return factory_.LoadConvertSession(sessionFile_);
  }

  // Both helpers throw `std::bad_cast` if the session is not table-to-file.
  static TSourceTableOptions& TableOptions(TConvertSession& session) {
    return dynamic_cast<TTableSourceOptions&>(session.SourceSetOptions().CurrentSourceOptions()).TableOptions();
  }
  static TDestFileOptions& FileOptions(TConvertSession& session) {
    return dynamic_cast<TFileDestOptions&>(session.DestSetOptions().CurrentDestOptions()).FileOptions();
  }
  static std::vector<std::string> Items(const QComboBox& box) {
    std::vector<std::string> items;
    for (int i = 0; i < box.count(); ++i) items.push_back(box.itemText(i).toStdString());
    return items;
  }

  test::TTempDir dir_;
  std::string database_;
  std::string sessionFile_;
  std::unique_ptr<TDBObjectFactory> dbFactory_;
  TDBConvertObjectFactory convertFactory_;
  std::unique_ptr<TDBSourceDatabase> sourceDatabase_;
  TSourceDatabase* previousDatabase_ = nullptr;
  TPlainMessageHandler previousHandler_;
  std::vector<std::string> messages_;
  TDBExportSessionObjectFactory factory_;
};

TEST_F(WizardFrameworkTest, PackagesBindControlsByName) {
  TTestPage page;
  TSourceTableUIPackage table;
  // Binding looks controls up by object name among the page's current children.
  BindPackage(table, page.widget);
  EXPECT_EQ(table.cbbSourceTable, page.tables);
  EXPECT_EQ(table.lblSourceTable->text(), "Table");
  // A missing optional control binds as null rather than failing.
  EXPECT_EQ(table.btnShowSourceTableData, nullptr);  // optional, absent
  auto* dataButton = new QPushButton("Data", &page.widget);
  dataButton->setObjectName("btnShowSourceTableData");
  // Binding again picks up a control added since the last bind.
  BindPackage(table, page.widget);
  EXPECT_EQ(table.btnShowSourceTableData, dataButton);

  TDestFileUIPackage file;
  BindPackage(file, page.widget);
  EXPECT_EQ(file.edtDataFile, page.file);
  EXPECT_EQ(file.cbbEncoding, page.encodings);

  delete page.tables;
  // A required control that is gone makes binding throw, naming both the control and the page.
  EXPECT_EQ(ErrorOf([&] { BindPackage(table, page.widget); }), "Can not find 'cbbSourceTable' in 'TestPage'");
  // The real combo box is renamed so only the line edit carries the name, which triggers the type
  // check.
  page.encodings->setObjectName("cbbOther");
  auto* wrongKind = new QLineEdit(&page.widget);
  wrongKind->setObjectName("cbbEncoding");
  EXPECT_EQ(ErrorOf([&] { BindPackage(file, page.widget); }), "Cast Error: QObject to QComboBox, Real type: QLineEdit");
}

TEST_F(WizardFrameworkTest, SuspendedEventsReachNobodyAndComeBackAsTheyWere) {
  TTestPage page;
  TDestFileUIPackage package;
  BindPackage(package, page.widget);
  TDestFileView view(package);
  std::vector<TChangeSender> changes;
  view.OnChange = [&](TChangeSender sender) { changes.push_back(sender); };
  // The view registers one handler per bound control, listed as name plus event.
  EXPECT_EQ(view.RegisteredEvents(), (QStringList{"cbbEncoding.OnChange", "edtDataFile.OnChange"}));

  page.file->SetFileName("/tmp/a.csv");
  page.encodings->setCurrentText("Unicode");
  // The sender passed to `OnChange` is the control that changed, in the order of the edits.
  EXPECT_EQ(changes, (std::vector<TChangeSender>{page.file, page.encodings}));

  // Suspended twice, resumed once: every control gets its events back.
  changes.clear();
  // Suspending twice and resuming once restores every handler, so suspension does not nest.
  view.DisableEvents();
  view.DisableEvents();
  EXPECT_TRUE(view.EventsDisabled());
  page.file->SetFileName("/tmp/b.csv");
  page.encodings->setCurrentText("ANSI");
  EXPECT_TRUE(changes.empty());
  view.EnableEvents();
  EXPECT_FALSE(view.EventsDisabled());
  // No saved handler remains after resuming.
  EXPECT_EQ(view.SavedHandlers().Count(), 0);
  EXPECT_FALSE(page.file->signalsBlocked());
  EXPECT_FALSE(page.encodings->signalsBlocked());
  page.encodings->setCurrentText("UTF-8");
  EXPECT_EQ(changes.size(), 1u);

  // A control that someone else had silenced stays silent afterwards.
  page.encodings->blockSignals(true);
  // Resuming restores each control's earlier blocked state instead of unblocking it.
  view.DisableEvents();
  view.EnableEvents();
  EXPECT_TRUE(page.encodings->signalsBlocked());
  EXPECT_FALSE(page.file->signalsBlocked());
}

TEST_F(WizardFrameworkTest, ControllersLoadARealSessionAndSaveTheUsersEditsBack) {
  const std::string outFolder = dir_.File("out");
  // The output folder must exist or the destination area would reject the file.
  std::filesystem::create_directory(outFolder);
  auto session = SavedSession("orders", outFolder + "/orders.csv");
  TTestPage page;
  TSourceTableUIPackage tablePackage;
  TDestFileUIPackage filePackage;
  BindPackage(tablePackage, page.widget);
  BindPackage(filePackage, page.widget);
  TSourceTableController table;
  TDestFileController file;
  // Options are set before `InitUI`, matching the order the set controllers use.
  table.SetOptions(TableOptions(*session));
  file.SetOptions(FileOptions(*session));
  table.InitUI(tablePackage);
  file.InitUI(filePackage);
  // Handlers are attached only after `InitUI`, so the count starts with the load.
  int heard = 0;
  table.OnChange = [&](TChangeSender) { ++heard; };
  file.OnChange = [&](TChangeSender) { ++heard; };

  // The tables of the database in the dictionary's order, no views.
  EXPECT_EQ(Items(*page.tables), (std::vector<std::string>{"customers", "orders", "Sales/2019"}));

  table.LoadSessionOptions();
  file.LoadSessionOptions();
  EXPECT_EQ(page.tables->currentText(), "orders");
  EXPECT_EQ(page.file->FileName().toStdString(), outFolder + "/orders.csv");
  EXPECT_EQ(page.encodings->currentText(), "UTF-8");
  // Loading writes controls with events suspended, so no change is reported.
  EXPECT_EQ(heard, 0);  // loading is not the user's change
  EXPECT_TRUE(messages_.empty());

  // The user's edits reach the models at once.
  page.tables->setCurrentText("customers");
  page.file->SetFileName(QString::fromStdString(outFolder + "/people.csv"));
  page.encodings->setCurrentText("Unicode");
  // One change per edited control: table, file and encoding.
  EXPECT_EQ(heard, 3);
  EXPECT_EQ(TableOptions(*session).TableName, "customers");
  EXPECT_EQ(FileOptions(*session).DestFile, outFolder + "/people.csv");
  EXPECT_EQ(FileOptions(*session).Encoding, "Unicode");

  // Views follow the tables; the chosen table stays chosen.
  table.TableView()->SetShowViews(true);
  // Turning views on appends the view after the tables and keeps the current selection.
  EXPECT_EQ(Items(*page.tables), (std::vector<std::string>{"customers", "orders", "Sales/2019", "big_orders"}));
  EXPECT_EQ(page.tables->currentText(), "customers");
  // `ShowViews` reaches the options only when the options are saved, unlike the edits above, which
  // arrive at once.
  table.SaveSessionOptions();
  EXPECT_TRUE(TableOptions(*session).ShowViews);

  session->SaveToFile(sessionFile_);
  auto reloaded = factory_.LoadConvertSession(sessionFile_);
  EXPECT_EQ(TableOptions(*reloaded).TableName, "customers");
  EXPECT_EQ(FileOptions(*reloaded).DestFile, outFolder + "/people.csv");
  EXPECT_EQ(FileOptions(*reloaded).Encoding, "Unicode");
}

TEST_F(WizardFrameworkTest, ValidationRefusesWithItsMessageAndFocusInTheControl) {
  TTestPage page;
  TSourceTableUIPackage tablePackage;
  TDestFileUIPackage filePackage;
  BindPackage(tablePackage, page.widget);
  BindPackage(filePackage, page.widget);
  TSourceTableView tableView(tablePackage);
  TDestFileView fileView(filePackage);

  struct Case {
    const char* name;
    std::function<void()> arrange;
    TDataConvertView& view;
    QWidget* focus;
    std::string message;
  } cases[] = {
      {"no table", [&] { page.tables->setCurrentIndex(-1); }, tableView, page.tables, "Choose or enter a table name."},
      {"no file name", [&] { page.file->SetFileName(""); }, fileView, page.file->LineEdit(),
       "Please enter a data file name."},
      {"a folder that does not exist",
       [&] { page.file->SetFileName(QString::fromStdString(dir_.File("missing/out.csv"))); }, fileView,
       page.file->LineEdit(), "Cannot create data file \"" + dir_.File("missing/out.csv") + "\": No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages_.clear();
    // Focus is moved away first, so the check below sees only focus that `Validate` set.
    page.widget.setFocus();
    c.arrange();
    EXPECT_FALSE(c.view.Validate());
    EXPECT_EQ(messages_, std::vector<std::string>{c.message});
    EXPECT_EQ(page.widget.focusWidget(), c.focus);
  }

  // Accepted: whether a new file can be made there is asked without making
  // it, so nothing is left in the folder; an existing one is left alone.
  messages_.clear();
  const std::string out = dir_.File("out.csv");
  page.file->SetFileName(QString::fromStdString(out));
  page.tables->setCurrentText("orders");
  // The listing taken before validation must match the one after, which proves the writability
  // check created nothing.
  const auto before = FolderEntries(dir_.Path());
  EXPECT_TRUE(fileView.Validate());
  EXPECT_TRUE(tableView.Validate());
  EXPECT_EQ(FolderEntries(dir_.Path()), before);
  // An existing file passes validation with its contents untouched.
  test::WriteFile(out, "kept");
  EXPECT_TRUE(fileView.Validate());
  EXPECT_EQ(test::ReadFile(out), "kept");
  EXPECT_TRUE(messages_.empty());

  // A loaded table that no longer exists: its message, an empty box, and the
  // page then refuses.
  tableView.SelectTable("gone");
  EXPECT_EQ(messages_, std::vector<std::string>{"Source DB Table: \"gone\" does not exist."});
  EXPECT_EQ(page.tables->currentText(), "");
  EXPECT_FALSE(tableView.Validate());
}

TEST_F(WizardFrameworkTest, OptionalFileEditAbsentLeavesTheAreaWorking) {
  auto session = SavedSession("orders", "/data/orders.csv");
  TTestPage page(false);
  TDestFileUIPackage package;
  BindPackage(package, page.widget);
  EXPECT_EQ(package.edtDataFile, nullptr);
  TDestFileController file;
  file.SetOptions(FileOptions(*session));
  // With no file edit bound, loading, proposing a name and validating still work.
  file.InitUI(package);
  file.LoadSessionOptions();
  file.SetDefaultName("customers");
  EXPECT_TRUE(file.Validate());
  page.encodings->setCurrentText("ANSI");
  EXPECT_EQ(FileOptions(*session).Encoding, "ANSI");
  // A proposed name has no edit to land in, so the session's file stays unchanged.
  EXPECT_EQ(FileOptions(*session).DestFile, "/data/orders.csv");
}

// The page proposes a name for an empty field and replaces only its own
// proposal: a name the user typed (or a session brought) stays.
TEST_F(WizardFrameworkTest, DefaultFileNameFromTheItemName) {
  TTestPage page;
  TDestFileUIPackage package;
  BindPackage(package, page.widget);
  TDestFileView view(package);
  struct Case {
    const char* typed;  // what the user typed first; nullptr: nothing
    const char* item;
    std::string expected;
  } cases[] = {
      {"", "Orders", DocumentsFolder() + "/orders.csv"},
      {nullptr, "Sales/2019", DocumentsFolder() + "/sales_2019.csv"},
      {nullptr, "My\"Big|Ta*ble:1\\", DocumentsFolder() + "/mybig_ta_ble:1_.csv"},
      {nullptr, "ÄRGER", DocumentsFolder() + "/ärger.csv"},
      {"/data/out/mine.csv", "Customers", "/data/out/mine.csv"},
      {nullptr, "Orders", "/data/out/mine.csv"},
      {"plain.csv", "Orders", "plain.csv"},
      {" ", "Orders", DocumentsFolder() + "/orders.csv"},
  };
  // The cases run in order on one view and build on each other. The second, with nothing typed,
  // replaces the first's proposal. The sixth keeps the name typed in the fifth. The last shows
  // that a blank field counts as empty.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    if (c.typed) page.file->SetFileName(c.typed);
    // The proposal is the lower-cased item name plus ".csv" in the documents folder. For example,
    // `My"Big|Ta*ble:1\` becomes `mybig_ta_ble:1_`: the quote is dropped, `|`, `*` and `\` become
    // underscores, and the colon is kept.
    view.SetDefaultName(c.item);
    EXPECT_EQ(page.file->FileName().toStdString(), c.expected);
  }
}

TEST_F(WizardFrameworkTest, ConfigurationFillsThePageAndCarriesAChangeFromSourceToDestination) {
  const std::string outFolder = dir_.File("out");
  std::filesystem::create_directory(outFolder);
  auto session = SavedSession("orders", outFolder + "/orders.csv");
  // `name` gives the qualified name the factory looks classes up by; `part` wraps a constructor as
  // a creator returning `TObject`.
  auto name = [](const char* word) { return TConvertSessionObjectFactory::QualifiedClassName(word); };
  auto part = [](auto make) { return [make] { return std::unique_ptr<TObject>(make()); }; };
  // Declared before the package and configuration, so those are created with these parts and
  // destroyed before the original registrations come back at scope end. Parts the page does not
  // show get plain packages and controllers.
  TScopedClass classes[] = {
      {name("ShowDataSourceUIPackage"), part([] { return new TTableAreaPackage(); })},
      {name("FileDestUIPackage"), part([] { return new TFileAreaPackage(); })},
      {name("FieldMapUIPackage"), part([] { return new TPartUIPackage(); })},
      {name("ConvertRowsSelectUIPackage"), part([] { return new TPartUIPackage(); })},
      {name("ConvertExecuteUIPackage"), part([] { return new TPartUIPackage(); })},
      {name("ConvertMiscUIPackage"), part([] { return new TPartUIPackage(); })},
      {name("1ItemSourceSetController"), part([] { return new TTableSetController(); })},
      {name("1ItemDestSetController"), part([] { return new TFileSetController(); })},
      {name("FileColumnMapController"), part([] { return new TCountingFieldMap(); })},
      {name("ConvertRowsSelectController"), part([] { return new TDataConvertController(); })},
      {name("ConvertSessionExecuteController"), part([] { return new TIdleExecute(); })},
      {name("ConvertMiscController"), part([] { return new TDataConvertController(); })},
  };

  // Packages bound to their page, then the configuration.
  TTestPage page;
  auto package = factory_.NewConvertUIPackage(session->ConvertTypeOptions());
  auto& sessionPackage = dynamic_cast<TConvertUIPackage&>(*package);
  // Only the source and destination areas are bound; the other packages have nothing on the page.
  BindPackage(sessionPackage.SourceAreaPackage(), page.widget);
  BindPackage(sessionPackage.DestAreaPackage(), page.widget);
  auto configuration = factory_.NewSessionViewConfiguration(*session, *package);
  auto& wizard = dynamic_cast<TConvertSessionViewConfiguration&>(*configuration);
  EXPECT_EQ(page.tables->currentText(), "");  // nothing loaded yet

  // Loading fills the page from the saved file without reporting a destination change to the
  // column map.
  wizard.LoadSession(sessionFile_);
  EXPECT_EQ(page.tables->currentText(), "orders");
  EXPECT_EQ(page.file->FileName().toStdString(), outFolder + "/orders.csv");
  auto& fieldMap = dynamic_cast<TCountingFieldMap&>(wizard.FieldMapController());
  EXPECT_EQ(fieldMap.DestChanges, 0);

  // Choosing another table keeps the file the session names; a name the
  // page proposes follows the table, and the column map hears that the
  // destination changed.
  page.tables->setCurrentText("Sales/2019");
  // A file name the session brought is not the page's own proposal, so a new table leaves it in
  // place.
  EXPECT_EQ(page.file->FileName().toStdString(), outFolder + "/orders.csv");
  EXPECT_EQ(session->SourceSetOptions().CurrentSourceOptions().GetItemName(), "Sales/2019");
  // Once the field is emptied, the next table change proposes a name, and later table changes
  // replace that proposal.
  page.file->SetFileName("");
  page.tables->setCurrentText("orders");
  EXPECT_EQ(page.file->FileName().toStdString(), DocumentsFolder() + "/orders.csv");
  page.tables->setCurrentText("Sales/2019");
  EXPECT_EQ(page.file->FileName().toStdString(), DocumentsFolder() + "/sales_2019.csv");
  // The proposed name reaches the session's file options, not only the control.
  EXPECT_EQ(FileOptions(*session).DestFile, DocumentsFolder() + "/sales_2019.csv");
  EXPECT_GE(fieldMap.DestChanges, 1);

  // Leaving the page with an empty file name: the first refusal only.
  page.file->SetFileName("");
  messages_.clear();
  // Validation stops at the first area that refuses, so exactly one message is shown.
  EXPECT_FALSE(wizard.FormMapper().Validate());
  EXPECT_EQ(messages_, std::vector<std::string>{"Please enter a data file name."});
  page.file->SetFileName(QString::fromStdString(outFolder + "/final.csv"));
  EXPECT_TRUE(wizard.FormMapper().Validate());

  // Control values reach the options before the save, so the reload sees the final table and file.
  wizard.SaveSessionOptions();
  session->SaveToFile(sessionFile_);
  auto reloaded = factory_.LoadConvertSession(sessionFile_);
  EXPECT_EQ(TableOptions(*reloaded).TableName, "Sales/2019");
  EXPECT_EQ(FileOptions(*reloaded).DestFile, outFolder + "/final.csv");
}

}  // namespace
}  // namespace qb
