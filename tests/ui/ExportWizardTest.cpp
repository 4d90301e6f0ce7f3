/*
 * Drives the export wizards page by page against the kShop database and checks the files each run
 * writes. It then saves the session and runs the program on it from the command line, expecting
 * the same bytes. The fixture sends view-file requests into viewed_ instead of opening files, and
 * puts the previous handler back on destruction. Helpers read the output memo, run the program on
 * a saved session, and count CSV records with Python's csv module. Cases cover one table, one
 * query, similar tables into one file, several tables into separate files, a new account's
 * documents folder, many scripts, and sessions saved with plain and encrypted logons.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <QLabel>
#include <sys/stat.h>

#include "db/DBLogonOption.h"
#include "db/PasswordCipher.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "session/ConvertSession.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/ui/WizardTestSupport.h"
#include "ui/ConvertWizard.h"
#include "ui/DestAreas.h"
#include "ui/FileNameEdit.h"
#include "ui/SessionSaveDlg.h"
#include "ui/StepStrip.h"
#include "ui/WizardLauncher.h"

namespace qb {
namespace {

using test::ReadFile;

// The orders rows include a comma, embedded double quotes, a CR LF break, a null and an empty
// text, so CSV quoting is exercised. orders_2020 shares the orders columns, and "Sales/2019" has a
// slash that cannot appear in a file name. Row counts are 4, 2, 2 and 2, and big_orders is a view.
const char* const kShop =
    "create table orders (id integer, customer text, total real, note text);"
    "insert into orders values (1, 'Ann', 9.5, 'plain'), (2, 'Bob, Jr.', 12, 'says \"hi\"'),"
    " (3, 'Zoë', null, 'line1' || char(13) || char(10) || 'line2'), (4, 'Dan', 120.25, '');"
    "create table orders_2020 (id integer, customer text, total real, note text);"
    "insert into orders_2020 values (10, 'Eve', 1.5, 'old'), (11, 'Fay', 2, null);"
    "create table customers (id integer, name text);"
    "insert into customers values (1, 'Ann'), (2, 'Bob');"
    "create table \"Sales/2019\" (id integer, amount real);"
    "insert into \"Sales/2019\" values (1, 10), (2, 20);"
    "create view big_orders as select * from orders where total > 10;";

class ExportWizardTest : public test::TWizardTestBase {
protected:
  ExportWizardTest() : TWizardTestBase(kShop) {
    // Destination files go under out/, which must exist before a page accepts a path there.
    std::filesystem::create_directories(dir_.File("out"));
    // Each view request is recorded as "word file", for example "Csv /path/orders.csv".
    previousViewer_ = SetViewFileHandler(
        [this](const std::string& word, const std::string& file) { viewed_.push_back(word + " " + file); });
  }
  ~ExportWizardTest() override { SetViewFileHandler(previousViewer_); }

  std::vector<std::string> viewed_;
  TViewFileHandler previousViewer_;

  // The caller owns the wizard, and its pages live only as long as it does.
  std::unique_ptr<TConvertWizardBase> Start(const std::string& kind, const std::string& format) {
    auto wizard = NewExportWizard(factory_, kind, format);
    wizard->Start();
    return wizard;
  }

  // The memo's lines.
  static std::vector<std::string> OutputLines(const QWidget& page) {
    std::vector<std::string> lines;
    for (const QString& line : Get<QPlainTextEdit>(page, "memOutput").toPlainText().split('\n'))
      lines.push_back(line.toStdString());
    return lines;
  }
  // rfind with start 0 only matches at position 0, so this is a starts-with test.
  static bool HasLine(const std::vector<std::string>& lines, const std::string& prefix) {
    for (const std::string& line : lines)
      if (line.rfind(prefix, 0) == 0) return true;
    return false;
  }

  // Runs the saved session from the command line; its output replaces the
  // wizard's files.
  void RunCommandLine(const std::string& sessionFile) {
    std::string output;
    // Paths are wrapped in single quotes so blanks in the temporary folder survive the shell.
    const int status = test::RunCommand("'" + test::ProgramPath() + "' sqlite_database='" + database_ + "' session='" +
                                            sessionFile + "' logfile='" + dir_.File("cmd.log") + "'",
                                        &output);
    // On failure the log file, if any, is appended to the message; ASSERT in a void helper ends
    // only this helper.
    ASSERT_EQ(status, 0) << output << (test::FileExists(dir_.File("cmd.log")) ? ReadFile(dir_.File("cmd.log")) : "");
  }

  // Saves the session from the execution page as `sessionName` and runs the
  // saved file from the command line: it writes every file of `files` (path
  // and the wizard's content) exactly as the wizard did.
  void ExpectTheSavedSessionWritesTheSame(QWidget& convert, const std::string& sessionName,
                                          const std::vector<std::pair<std::string, std::string>>& files) {
    // The test's save dialogs write to SaveTo.
    saveDialogs_.SaveTo = dir_.File(sessionName);
    Click(convert, "btnSaveConfig");
    ASSERT_TRUE(test::FileExists(saveDialogs_.SaveTo));
    // The wizard's files are deleted first, so passing proves the command-line run wrote them
    // again.
    for (const auto& [path, content] : files) std::filesystem::remove(path);
    RunCommandLine(saveDialogs_.SaveTo);
    for (const auto& [path, content] : files) EXPECT_EQ(ReadFile(path), content) << path;
  }

  // The rows of a CSV file read back by Python's csv module.
  int CsvRows(const std::string& file, const std::string& quote) {
    std::string output;
    test::RunCommand("python3 -c \"import csv,sys; print(len(list(csv.reader(open(sys.argv[1], newline='', "
                     "encoding='utf-8'), quotechar=sys.argv[2]))))\" '" +
                         file + "' \"" + (quote == "\"" ? "\\\"" : quote) + "\"",
                     &output, false);
    // atoi gives 0 when the output is not a number, so a failed run shows up as a wrong count.
    return std::atoi(output.c_str());
  }
};

// The real "Save Session" window in place of the test's while it lives.
class TRealSaveWindow {
public:
  // Installs window-based save dialogs and keeps the ones they replace, so the destructor can put
  // those back.
  TRealSaveWindow() : previous_(SetSessionSaveDialogs(&dialogs_)) {}
  ~TRealSaveWindow() { SetSessionSaveDialogs(previous_); }
  // Copying is deleted so the previous dialogs are restored exactly once.
  TRealSaveWindow(const TRealSaveWindow&) = delete;
  TRealSaveWindow& operator=(const TRealSaveWindow&) = delete;

private:
  TWindowSessionSaveDialogs dialogs_;
  TSessionSaveDialogs* previous_;
};

// A session saved from the wizard holds the logon: "quillbarrow session=FILE"
// alone writes byte for byte what the wizard wrote, from a plain database and
// from an encrypted one whose password was saved at the logon. A password
// that was not saved stays out of the file; the window says how a run gets
// it, and the run does get it from the environment.
TEST_F(ExportWizardTest, ASavedSessionRunsAloneWithTheLogonOfTheWizard) {
  // The password mixes blanks, single quotes and a non-ASCII letter, so quoting and encoding on
  // the way into the session and back are exercised.
  const std::string password = "pa ss 'wörd'";
  const std::string secret = dir_.File("secret shop.db");
  test::MakeCipherDb(secret, password, test::kSchemeFixtures[0].Settings, kShop);
  // Each case sets the logon, whether the password is saved, the scheme name the session section
  // must carry, and the start of the password note.
  struct Case {
    const char* name;
    std::string database;
    std::string password;
    bool savePassword;
    const char* scheme;  // the "EncryptionAlgorithm" the section names
    const char* note;    // the start of the window's password note; empty: none shown
  } cases[] = {
      {"plain", database_, "", false, "", ""},
      {"encrypted, password saved", secret, password, true, "sqlcipher4", "The database password is saved"},
      {"encrypted, password not saved", secret, password, false, "sqlcipher4", "The database password is not saved"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case logs on afresh, switching between the plain and the encrypted database.
    ASSERT_TRUE(dbFactory_->Logon().LogonFromParams({"sqlite_database=" + c.database, "sqlite_password=" + c.password}));
    // As the logon dialog leaves it when "Save Password" is (not) ticked.
    dbFactory_->Logon().LogonOption().SavePassword = c.savePassword;

    auto wizard = Start("TableToSelectFile", "Csv");
    Get<QComboBox>(*wizard->CurrentPage(), "cbbSourceTable").setCurrentText("orders");
    Click(*wizard->CurrentPage(), "btnNext");
    const std::string out = dir_.File("out/orders.csv");
    // A previous case's output and its backup are removed so this run starts from nothing.
    std::filesystem::remove(out);
    std::filesystem::remove(out + ".bak");
    Get<TFileNameEdit>(*wizard->CurrentPage(), "edtDataFile").SetFileName(QString::fromStdString(out));
    Get<QComboBox>(*wizard->CurrentPage(), "cbbEncoding").setCurrentText("UTF-8");
    Click(*wizard->CurrentPage(), "btnNext");
    // The two clicks go from the destination page to the summary and then to the execution page.
    Click(*wizard->CurrentPage(), "btnNext");
    QWidget& convert = *wizard->CurrentPage();
    ASSERT_EQ(convert.objectName(), "OutputDlg");
    ASSERT_TRUE(messages_.empty()) << messages_.front();
    const std::string written = ReadFile(out);
    ASSERT_NE(written.find("Zoë"), std::string::npos) << written;

    // Saved through the window, as a bare name: into the sessions folder.
    const std::string session = SessionsFolder().toStdString() + "/my_orders.uld";
    std::filesystem::remove(session);
    QString note;
    bool noteShown = false;
    {
      TRealSaveWindow window;
      // The watcher captures the note and whether it shows, types the bare name and confirms.
      auto watch = test::WhenDialogShown("SessionSaveDlg", [&](QWidget* dialog) {
        auto* label = dialog->findChild<QLabel*>("lblPassword");
        note = label->text();
        noteShown = label->isVisibleTo(dialog);
        dialog->findChild<TFileNameEdit*>("edtSessionFile")->SetFileName("my orders");
        Click(*dialog, "btnOK");
      });
      Click(convert, "btnSaveConfig");
    }
    ASSERT_TRUE(test::FileExists(session));
    // *c.note != 0 means the case expects a note, and a note must be shown exactly then.
    EXPECT_EQ(noteShown, *c.note != 0) << note.toStdString();
    EXPECT_TRUE(*c.note ? note.startsWith(c.note) : note.isEmpty()) << note.toStdString();
    // An unsaved password's note names both ways to supply it: the environment variable and the
    // password-file parameter.
    if (*c.note && !c.savePassword) {
      EXPECT_TRUE(note.contains("QUILLBARROW_SQLITE_PASSWORD")) << note.toStdString();
      EXPECT_TRUE(note.contains("sqlite_password_file=")) << note.toStdString();
    }
    // Nothing was kept of the empty file the window made first.
    EXPECT_FALSE(test::FileExists(session + ".bak"));
    struct stat st {};
    ASSERT_EQ(::stat(session.c_str(), &st), 0);
    // The session file is readable and writable by the owner only (0600).
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string text = ReadFile(session);
    if (!c.password.empty()) {
      // Whether saved or not, the clear password must not appear in the file.
      EXPECT_EQ(text.find("pa ss"), std::string::npos) << text;
    }
    TIniFile ini(session);
    EXPECT_EQ(ini.ReadString("SourceDB", "Database", ""), c.database);
    EXPECT_EQ(ini.ReadString("SourceDB", "EncryptionAlgorithm", ""), c.scheme);
    EXPECT_EQ(ini.ReadString("SourceDB", "SavePassword", ""), c.savePassword ? "1" : "0");
    const std::string stored = ini.ReadString("SourceDB", "Password", "");
    // A saved password is stored encrypted and must decrypt to the logon's password; otherwise the
    // entry is empty.
    EXPECT_EQ(stored.empty() ? std::string() : DecryptPassword(stored), c.savePassword ? password : "");

    // The session alone, with no password anywhere but in the session.
    std::filesystem::remove(out);
    std::string output;
    // env -u removes the variable, so the run can find a password only in the session.
    const std::string run = "env -u QUILLBARROW_SQLITE_PASSWORD '" + test::ProgramPath() + "' session='" + session + "'";
    const int status = test::RunCommand(run, &output);
    if (c.password.empty() || c.savePassword) {
      EXPECT_EQ(status, 0) << output;
      EXPECT_EQ(ReadFile(out), written);
    } else {
      // Without a password the run exits with status 1, writes no file, and names the variable to
      // set.
      EXPECT_EQ(status, 1) << output;
      EXPECT_FALSE(test::FileExists(out));
      EXPECT_NE(output.find("QUILLBARROW_SQLITE_PASSWORD"), std::string::npos) << output;
      // The way the window named: the password in the environment.
      test::TScopedEnv env;
      env.Set("QUILLBARROW_SQLITE_PASSWORD", password);
      EXPECT_EQ(test::RunCommand("'" + test::ProgramPath() + "' session='" + session + "'", &output), 0) << output;
      EXPECT_EQ(ReadFile(out), written);
    }
    // The wizard is dropped before the next case logs on again.
    wizard.reset();
  }
}

TEST_F(ExportWizardTest, TableToCsvRunsWhatTheCommandLineRunsOfTheSavedSession) {
  auto wizard = Start("TableToSelectFile", "Csv");
  QWidget& source = *wizard->CurrentPage();
  EXPECT_EQ(source.objectName(), "OpenTableDlg");
  Get<QComboBox>(source, "cbbSourceTable").setCurrentText("orders");
  auto& data = Get<QTableWidget>(source, "grdData");
  // The preview grid shows all four orders rows before the page is left.
  EXPECT_EQ(data.rowCount(), 4);
  EXPECT_EQ(data.horizontalHeaderItem(1)->text(), "customer");
  EXPECT_EQ(data.item(1, 1)->text(), "Bob, Jr.");
  Click(source, "btnNext");

  QWidget& dest = *wizard->CurrentPage();
  ASSERT_EQ(dest.objectName(), "SaveTxtDlg");
  auto& file = Get<TFileNameEdit>(dest, "edtDataFile");
  // The proposed file is the documents folder plus the table name with .csv.
  EXPECT_EQ(file.FileName().toStdString(), DocumentsFolder() + "/orders.csv");
  const std::string out = dir_.File("out/orders.csv");
  file.SetFileName(QString::fromStdString(out));
  Get<QComboBox>(dest, "cbbEncoding").setCurrentText("UTF-8");
  Get<QComboBox>(dest, "cbbQuote").setCurrentText("\"");
  EXPECT_TRUE(Get<QCheckBox>(dest, "chkHeader").isChecked());
  EXPECT_EQ(Get<QTableWidget>(dest, "grdFields").rowCount(), 4);
  Click(dest, "btnNext");

  QWidget& summary = *wizard->CurrentPage();
  ASSERT_EQ(summary.objectName(), "SimpleSummaryDlg");
  const QString description = Get<QPlainTextEdit>(summary, "memSummary").toPlainText();
  EXPECT_TRUE(description.startsWith("From : ")) << description.toStdString();
  EXPECT_TRUE(description.contains("\nTo : ")) << description.toStdString();
  Click(summary, "btnNext");

  QWidget& convert = *wizard->CurrentPage();
  ASSERT_EQ(convert.objectName(), "OutputDlg");
  const auto lines = OutputLines(convert);
  EXPECT_EQ(lines.front(), "Converting...");
  EXPECT_TRUE(HasLine(lines, "Start Convert"));
  EXPECT_TRUE(HasLine(lines, "Total Convert Records: 4"));
  EXPECT_TRUE(HasLine(lines, "End Convert"));
  EXPECT_TRUE(messages_.empty()) << messages_.front();
  // Five records are expected: the header plus four rows, although one note contains a CR LF.
  EXPECT_EQ(CsvRows(out, "\""), 5);
  const std::string written = ReadFile(out);
  Click(convert, "btnView");
  // View hands the format word and the written file to the handler.
  EXPECT_EQ(viewed_, std::vector<std::string>{"Csv " + out});

  ExpectTheSavedSessionWritesTheSame(convert, "orders.uld", {{out, written}});
}

// Ticks exactly the named tables of a table-set page.
void ChooseTables(const QWidget& page, const std::vector<QString>& names) {
  auto& grid = test::TWizardTestBase::Get<QTableWidget>(page, "grdTableList");
  for (int row = 0; row < grid.rowCount(); ++row) {
    const bool chosen = std::find(names.begin(), names.end(), grid.item(row, 1)->text()) != names.end();
    grid.item(row, 0)->setCheckState(chosen ? Qt::Checked : Qt::Unchecked);
  }
}

TEST_F(ExportWizardTest, QueryToCsvRunsWhatTheCommandLineRunsOfTheSavedSession) {
  auto wizard = Start("QueryToSelectFile", "Csv");
  QWidget& source = *wizard->CurrentPage();
  ASSERT_EQ(source.objectName(), "OpenQueryDlg");
  Get<QPlainTextEdit>(source, "edtSql").setPlainText("select customer, total from orders where total > 5 order by id;");
  Click(source, "btnGetFields");
  auto& data = Get<QTableWidget>(source, "grdData");
  // Three orders have a total above 5 (9.5, 12 and 120.25); the null total is left out.
  EXPECT_EQ(data.rowCount(), 3);
  EXPECT_EQ(data.columnCount(), 2);
  Click(source, "btnNext");

  QWidget& dest = *wizard->CurrentPage();
  ASSERT_EQ(dest.objectName(), "SaveTxtDlg");
  auto& file = Get<TFileNameEdit>(dest, "edtDataFile");
  // A query has no table name, so the proposed file is data.csv.
  EXPECT_EQ(file.FileName().toStdString(), DocumentsFolder() + "/data.csv");
  const std::string out = dir_.File("out/big.csv");
  file.SetFileName(QString::fromStdString(out));
  Get<QComboBox>(dest, "cbbEncoding").setCurrentText("UTF-8");
  EXPECT_EQ(Get<QTableWidget>(dest, "grdFields").rowCount(), 2);
  Click(dest, "btnNext");
  Click(*wizard->CurrentPage(), "btnNext");

  QWidget& convert = *wizard->CurrentPage();
  ASSERT_EQ(convert.objectName(), "OutputDlg");
  EXPECT_TRUE(HasLine(OutputLines(convert), "Total Convert Records: 3"));
  EXPECT_TRUE(messages_.empty()) << messages_.front();
  const std::string written = ReadFile(out);
  EXPECT_NE(written.find("Bob, Jr."), std::string::npos) << written;

  ExpectTheSavedSessionWritesTheSame(convert, "big.ulq", {{out, written}});
}

// A new account has no documents folder: the page proposes a file there, and
// leaving the page makes the folder (for the user only) instead of refusing.
// Checking the destination leaves nothing behind, so the first export leaves
// its file and no backup of an empty one.
TEST_F(ExportWizardTest, ANewAccountGetsItsDocumentsFolderAndTheFirstExportLeavesOnlyItsFile) {
  test::TScopedEnv env;
  const std::string documents = dir_.File("new user/Documents");
  // The variable points at a folder that does not exist yet, standing for a new account's
  // documents folder.
  env.Set("XDG_DOCUMENTS_DIR", documents);
  auto wizard = Start("TableToSelectFile", "Csv");
  Get<QComboBox>(*wizard->CurrentPage(), "cbbSourceTable").setCurrentText("orders");
  Click(*wizard->CurrentPage(), "btnNext");
  QWidget& dest = *wizard->CurrentPage();
  ASSERT_EQ(dest.objectName(), "SaveTxtDlg");
  EXPECT_EQ(Get<TFileNameEdit>(dest, "edtDataFile").FileName().toStdString(), documents + "/orders.csv");
  // Proposing the file creates nothing; the folder is made only when the page is left.
  ASSERT_FALSE(std::filesystem::exists(dir_.File("new user")));
  Click(dest, "btnNext");
  EXPECT_TRUE(messages_.empty()) << messages_.front();
  ASSERT_EQ(wizard->CurrentPage()->objectName(), "SimpleSummaryDlg");
  // The documents folder and its missing parent are both made, owner-only (0700).
  for (const std::string& folder : {dir_.File("new user"), documents}) {
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0) << folder;
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
  }
  // Checking the destination leaves the folder empty, so the run has no earlier file to back up.
  EXPECT_TRUE(std::filesystem::is_empty(documents));
  Click(*wizard->CurrentPage(), "btnNext");
  ASSERT_EQ(wizard->CurrentPage()->objectName(), "OutputDlg");
  EXPECT_TRUE(messages_.empty()) << messages_.front();
  // (The run makes the folder of rejected records there as well.)
  std::vector<std::string> files;
  // Only files are listed, because the run also makes a folder for rejected records.
  for (const auto& entry : std::filesystem::directory_iterator(documents))
    if (!entry.is_directory()) files.push_back(entry.path().filename());
  EXPECT_EQ(files, std::vector<std::string>{"orders.csv"});
  EXPECT_EQ(CsvRows(documents + "/orders.csv", "\""), 5);
}

// Texts of many scripts through the CSV wizard that keeps every default of
// its pages: Python's csv reads back every text exactly.
TEST_F(ExportWizardTest, CsvWithEveryPageDefaultKeepsEveryText) {
  const char* const kTexts[] = {
      "\xD0\x96\xD1\x83\xD0\xBA\xD0\xBE\xD0\xB2",           // Cyrillic
      "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",                // CJK
      "\xE1\xBC\x88\xCE\xB8\xCE\xB7\xCE\xBD\xE1\xBE\xB6",   // Greek
      "\xF0\x9F\x98\x80 \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD",  // emoji
      "O'Brien, \"Jr.\"",
  };
  std::string sql = "select * from (";
  for (std::size_t i = 0; i < std::size(kTexts); ++i) {
    std::string text = kTexts[i];
    // Each single quote is doubled for the SQL literal, and at += 2 steps past the new pair:
    // O'Brien gives O''Brien.
    for (std::size_t at = 0; (at = text.find('\'', at)) != std::string::npos; at += 2) text.insert(at, 1, '\'');
    // Each text gets its index as n, so "order by n" keeps the array order in the output.
    sql += std::string(i ? " union all " : "") + "select " + std::to_string(i) + " as n, '" + text + "' as name";
  }
  sql += ") order by n;";
  auto wizard = Start("QueryToSelectFile", "Csv");
  Get<QPlainTextEdit>(*wizard->CurrentPage(), "edtSql").setPlainText(QString::fromStdString(sql));
  Click(*wizard->CurrentPage(), "btnGetFields");
  Click(*wizard->CurrentPage(), "btnNext");
  QWidget& dest = *wizard->CurrentPage();
  const std::string out = dir_.File("out/names.csv");
  Get<TFileNameEdit>(dest, "edtDataFile").SetFileName(QString::fromStdString(out));
  Click(dest, "btnNext");
  Click(*wizard->CurrentPage(), "btnNext");
  ASSERT_EQ(wizard->CurrentPage()->objectName(), "OutputDlg");
  EXPECT_TRUE(messages_.empty()) << messages_.front();

  std::string output;
  // Each record after the header prints its second field's UTF-8 bytes as hex, so any change to a
  // byte shows up.
  ASSERT_EQ(test::RunCommand("python3 -c \"import csv,sys; [print(r[1].encode().hex()) for r in "
                             "list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8')))[1:]]\" '" +
                                 out + "'",
                             &output),
            0)
      << output;
  std::string expected;
  for (const char* text : kTexts) {
    for (const unsigned char c : std::string(text)) {
      static const char* const kHex = "0123456789abcdef";
      // High nibble first, then low: byte 'O' (0x4F) gives "4f".
      expected += kHex[c >> 4];
      expected += kHex[c & 15];
    }
    expected += '\n';
  }
  EXPECT_EQ(output, expected);
}

TEST_F(ExportWizardTest, SimilarTablesToOneCsvRunWhatTheCommandLineRunsOfTheSavedSession) {
  auto wizard = Start("TableSetToSelectFile", "Csv");
  QWidget& source = *wizard->CurrentPage();
  ASSERT_EQ(source.objectName(), "SelectSourceDBSchemaDlg");
  // The first page has no earlier page, so Back is hidden.
  EXPECT_TRUE(Get<QPushButton>(source, "btnBack").isHidden());
  auto& tables = Get<QTableWidget>(source, "grdTableList");
  // Four tables are listed; the view is not among them.
  ASSERT_EQ(tables.rowCount(), 4);
  ChooseTables(source, {"orders", "orders_2020"});
  Click(source, "btnNext");

  QWidget& dest = *wizard->CurrentPage();
  ASSERT_EQ(dest.objectName(), "SaveTxtDlg");
  const std::string out = dir_.File("out/all_orders.csv");
  Get<TFileNameEdit>(dest, "edtDataFile").SetFileName(QString::fromStdString(out));
  Get<QComboBox>(dest, "cbbEncoding").setCurrentText("UTF-8");
  Click(dest, "btnNext");
  Click(*wizard->CurrentPage(), "btnNext");

  QWidget& convert = *wizard->CurrentPage();
  ASSERT_EQ(convert.objectName(), "OutputAllDlg");
  const auto lines = OutputLines(convert);
  // 6 records are the 4 of orders plus the 2 of orders_2020, written into one file.
  EXPECT_TRUE(HasLine(lines, "Total Convert Records: 6"));
  EXPECT_TRUE(HasLine(lines, "Total 2 tables"));
  EXPECT_TRUE(HasLine(lines, "Succeeded 2 tables"));
  // The batch bar ends at the number of tables converted.
  EXPECT_EQ(Get<QProgressBar>(convert, "pbBatch").value(), 2);
  EXPECT_TRUE(messages_.empty()) << messages_.front();
  const std::string written = ReadFile(out);
  EXPECT_NE(written.find("Fay"), std::string::npos) << written;
  EXPECT_NE(written.find("Dan"), std::string::npos) << written;

  ExpectTheSavedSessionWritesTheSame(convert, "orders.uls", {{out, written}});
}

TEST_F(ExportWizardTest, TablesToCsvFilesRunWhatTheCommandLineRunsOfTheSavedSession) {
  auto wizard = Start("TableSetToSelectFileSet", "Csv");
  QWidget& source = *wizard->CurrentPage();
  ChooseTables(source, {"orders", "customers", "Sales/2019"});
  Click(source, "btnNext");

  QWidget& dest = *wizard->CurrentPage();
  ASSERT_EQ(dest.objectName(), "SaveTxtSetDlg");
  // The default delimiter is a comma.
  EXPECT_EQ(Get<QComboBox>(dest, "cbbDelimiter").currentText(), ",");
  const std::string folder = dir_.File("out/set");
  std::filesystem::create_directories(folder);
  Get<TFolderEdit>(dest, "edtDataFolder").SetFolder(QString::fromStdString(folder));
  Get<QComboBox>(dest, "cbbEncoding").setCurrentText("UTF-8");
  Click(dest, "btnNext");

  QWidget& map = *wizard->CurrentPage();
  ASSERT_EQ(map.objectName(), "ItemMapDlg");
  auto& items = Get<QTableWidget>(map, "grdTables");
  ASSERT_EQ(items.rowCount(), 3);
  std::vector<std::string> listed;
  for (int row = 0; row < items.rowCount(); ++row) listed.push_back(items.item(row, 1)->text().toStdString());
  // Three tables were ticked, and the map lists them in this order.
  EXPECT_EQ(listed, (std::vector<std::string>{"customers", "orders", "Sales/2019"}));
  Click(map, "btnNext");
  ASSERT_EQ(wizard->CurrentPage()->objectName(), "SimpleSummaryDlg");
  Click(*wizard->CurrentPage(), "btnNext");

  QWidget& convert = *wizard->CurrentPage();
  ASSERT_EQ(convert.objectName(), "OutputAllDlg");
  EXPECT_EQ(Get<QPushButton>(convert, "btnView").text(), "View &Last");
  const auto lines = OutputLines(convert);
  // 8 records are 4 from orders, 2 from customers and 2 from Sales/2019.
  EXPECT_TRUE(HasLine(lines, "Total Convert Records: 8"));
  EXPECT_TRUE(HasLine(lines, "Succeeded 3 tables"));
  EXPECT_TRUE(messages_.empty()) << messages_.front();
  std::vector<std::pair<std::string, std::string>> files;
  // The slash in "Sales/2019" becomes an underscore in its file name.
  for (const char* name : {"orders.csv", "customers.csv", "Sales_2019.csv"}) {
    const std::string path = folder + "/" + name;
    ASSERT_TRUE(test::FileExists(path)) << path;
    files.emplace_back(path, ReadFile(path));
  }
  // View Last: the file of the table written last.
  Click(convert, "btnView");
  // Sales_2019.csv is viewed because it was the last file written.
  EXPECT_EQ(viewed_, std::vector<std::string>{"Csv " + folder + "/Sales_2019.csv"});

  ExpectTheSavedSessionWritesTheSame(convert, "all.ula", files);

  // The saved session opens on its summary; the earlier pages hold it.
  auto reopened = NewSessionWizard(factory_, "TableSetToSelectFileSet", saveDialogs_.SaveTo);
  reopened->OpenSession(saveDialogs_.SaveTo);
  ASSERT_EQ(reopened->CurrentPage()->objectName(), "SimpleSummaryDlg");
  Click(*reopened->CurrentPage(), "btnBack");
  ASSERT_EQ(reopened->CurrentPage()->objectName(), "ItemMapDlg");
  EXPECT_EQ(Get<QTableWidget>(*reopened->CurrentPage(), "grdTables").rowCount(), 3);
  Click(*reopened->CurrentPage(), "btnBack");
  ASSERT_EQ(reopened->CurrentPage()->objectName(), "SaveTxtSetDlg");
  EXPECT_EQ(Get<TFolderEdit>(*reopened->CurrentPage(), "edtDataFolder").Folder().toStdString(), folder);
  Click(*reopened->CurrentPage(), "btnBack");
  auto& tables = Get<QTableWidget>(*reopened->CurrentPage(), "grdTableList");
  std::vector<std::string> ticked;
  for (int row = 0; row < tables.rowCount(); ++row)
    if (tables.item(row, 0)->checkState() == Qt::Checked) ticked.push_back(tables.item(row, 1)->text().toStdString());
  EXPECT_EQ(ticked, (std::vector<std::string>{"customers", "orders", "Sales/2019"}));
  EXPECT_TRUE(messages_.empty()) << messages_.front();
}

}  // namespace
}  // namespace qb
