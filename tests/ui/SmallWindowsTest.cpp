/*
 * Drives the smaller windows of the program through gtest with a live Qt application: the
 * start-task dialog, the database information dialog, the file viewer and its colourings,
 * background work, the error report and screenshots. Each test finds controls by object name and
 * then clicks, triggers or sends key events to them. It checks captions, menu entries, registry
 * values, clipboard text and highlighter formats. Dialogs that the windows open are answered by
 * TPrompts or by WhenDialogShown hooks, so no test waits for a user. A fixture gives every test
 * the application, the registered Sqlite classes, a logged-on test user and a temporary folder.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolButton>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "base/Log.h"
#include "base/Settings.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/SqliteDBClasses.h"
#include "platform/Codepage.h"
#include "platform/Registry.h"
#include "session/RecentFiles.h"
#include "session/SessionObjectFactory.h"
#include "tests/db/DbTestSupport.h"
#include "tests/db/LogonTestUser.h"
#include "tests/ui/UiTestSupport.h"
#include "platform/Error.h"
#include "ui/BackgroundWork.h"
#include "ui/DBInfoDlg.h"
#include "ui/ErrorReportForm.h"
#include "ui/FileViewerForm.h"
#include "ui/MainForm.h"
#include "ui/StartTaskDlg.h"
#include "ui/SyntaxHighlighters.h"

namespace qb {
namespace {

using test::App;
using test::TPrompts;

// Fixture shared by every test in this file. Members are built before the constructor body runs,
// so user_ and dir_ exist before App() is called.
class SmallWindowsTest : public testing::Test {
protected:
  // App() and the Sqlite registration are needed before any test builds a
  // TDBObjectFactory("Sqlite") or a window.
  SmallWindowsTest() {
    App();
    RegisterSqliteDBClasses();
  }
  // The logged-on test user; its DataHome is where the screenshot test expects the picture to be
  // written.
  test::TLogonUser user_;
  // Temporary folder; File(name) gives the paths used for recent lists, databases and viewed
  // files.
  test::TTempDir dir_;
};

// ------------------------------------------------------------ start dialog

// A main window whose export and session actions are enabled and report
// which one ran.
struct TActionSpy {
  // Each of the eight names must match an action of the form, because the findChild result is used
  // without a check. Each action is enabled so that a trigger takes effect. Its triggered signal
  // then appends the name to Ran.
  explicit TActionSpy(TMainForm& form) {
    for (const char* name : {"actTableToFile", "actQueryToFile", "actTablesToFiles", "actTablesToFile",
                             "actTableToFileSession", "actQueryToFileSession", "actTablesToFilesSession",
                             "actTablesToFileSession"}) {
      QAction* action = form.findChild<QAction*>(name);
      action->setEnabled(true);
      connections.push_back(QObject::connect(action, &QAction::triggered, [this, name] { Ran.push_back(name); }));
    }
  }
  // The form outlives every spy in the loop below. Without this disconnect, a later trigger would
  // call a lambda whose captured this points to a destroyed spy.
  ~TActionSpy() {
    for (const QMetaObject::Connection& connection : connections) QObject::disconnect(connection);
  }
  // Names of the actions that fired, in order. Comparing the whole vector catches both a missing
  // trigger and a second one.
  std::vector<std::string> Ran;
  std::vector<QMetaObject::Connection> connections;
};

// Every listed control of the start dialog, when clicked, must run exactly its main-window action
// and close the dialog. A fresh spy and a fresh dialog per case keep Ran limited to that case.
TEST_F(SmallWindowsTest, StartDialogLinksRunTheMainWindowsActions) {
  TDBObjectFactory factory("Sqlite");
  TMainForm form(&factory);
  TPrompts prompts;  // the actions' own windows
  // Maps object names to the expected action. Several controls share one action: "lblTable" and
  // "Image4" both run actTableToFile.
  const struct {
    const char* control;
    const char* action;
  } cases[] = {
      {"lblTable", "actTableToFile"},
      {"Image4", "actTableToFile"},
      {"lbQuery", "actQueryToFile"},
      {"lblAll", "actTablesToFiles"},
      {"Image7", "actTablesToFile"},
      {"lblSimilarTables", "actTablesToFile"},
      {"lblSessionTable", "actTableToFileSession"},
      {"Image2", "actQueryToFileSession"},
      {"btnAllSessions", "actTablesToFilesSession"},
      {"lblSessionSimilarTables", "actTablesToFileSession"},
  };
  for (const auto& c : cases) {
    TActionSpy spy(form);
    // A new export first asks the format: closing that dialog starts nothing.
    auto closeFormat = test::WhenDialogShown("SelectDestFileTypeDlg", [](QWidget* format) { format->close(); });
    TStartTaskDlg dialog(form);
    dialog.show();
    QWidget* control = dialog.findChild<QWidget*>(c.control);
    ASSERT_NE(control, nullptr) << c.control;
    // Controls are either tool buttons or clickable images. An image has no click(), so its
    // Clicked signal is emitted directly. A control of any other type does nothing, and the check
    // below then fails.
    if (auto* button = qobject_cast<QToolButton*>(control))
      button->click();
    else if (auto* image = qobject_cast<TClickableImage*>(control))
      emit image->Clicked();
    EXPECT_EQ(spy.Ran, std::vector<std::string>{c.action}) << c.control;
    EXPECT_FALSE(dialog.isVisible()) << c.control;
  }
}

// Checks every heading and entry caption, and the contents and order of the four recent-session
// menus.
TEST_F(SmallWindowsTest, StartDialogCaptionsAndRecentSessionMenus) {
  // Two recent table sessions, one with "&" in its name; no query sessions.
  TRecentFiles tables(TRecentFiles::KeyFor("TableSessions"));
  // This file is never created, yet it still gets an entry. Added last, it is the most recent.
  const std::string missing = dir_.File("gone.uld");
  // Qt reads a single "&" in action text as a mnemonic marker, so this name tests that the menu
  // escapes it.
  tables.Add(dir_.File("R&D.uld"));
  tables.Add(missing);
  TRecentFiles similar(TRecentFiles::KeyFor("SimilarTablesSessions"));
  similar.Add(dir_.File("similar.uls"));

  TDBObjectFactory factory("Sqlite");
  TMainForm form(&factory);
  TStartTaskDlg dialog(form);
  EXPECT_EQ(dialog.windowTitle(), "Start a task - Quillbarrow");
  const struct {
    const char* name;
    const char* caption;
  } captions[] = {{"lbl2", "New Export Task"},           {"lbl3", "Open Saved Session"},
                  {"lblTable", "Export From Table"},     {"lbQuery", "Export From Query"},
                  {"lblAll", "Export All Tables"},       {"lblSimilarTables", "Export Similar Tables"},
                  {"lblSessionTable", "Export From Table"}, {"lblSessionQuery", "Export From Query"},
                  {"lblSessionAll", "Export All Tables"},   {"lblSessionSimilarTables", "Export Similar Tables"}};
  // Headings must be QLabel and entries QAbstractButton. Anything else fails the assertion at the
  // button cast.
  for (const auto& c : captions) {
    // The headings are labels; the entries are buttons.
    QWidget* control = dialog.findChild<QWidget*>(c.name);
    ASSERT_NE(control, nullptr) << c.name;
    if (auto* label = qobject_cast<QLabel*>(control)) {
      EXPECT_EQ(label->text(), c.caption) << c.name;
    } else {
      auto* button = qobject_cast<QAbstractButton*>(control);
      ASSERT_NE(button, nullptr) << c.name;
      EXPECT_EQ(button->text(), c.caption) << c.name;
      // StrongFocus lets the entries be reached by Tab as well as by mouse.
      EXPECT_EQ(button->focusPolicy(), Qt::StrongFocus) << c.name;
    }
  }
  // The mnemonic marker is removed before comparing, so the test does not depend on which letter
  // carries it.
  EXPECT_EQ(QString(dialog.findChild<QCheckBox*>("chkNotShow")->text()).remove('&'), "Do not show on start");
  EXPECT_EQ(dialog.findChild<QPushButton*>("btnClose")->text(), "Close");

  QMenu* tableMenu = dialog.findChild<QMenu*>("pmTableSessions");
  ASSERT_NE(tableMenu, nullptr);
  // One entry per Add, including the file that does not exist.
  ASSERT_EQ(tableMenu->actions().size(), 2);
  // Most recent first; the caption shows the name exactly.
  EXPECT_EQ(tableMenu->actions()[0]->data().toString().toStdString(), missing);
  // The caption doubles the ampersand, which Qt displays as one, so the user sees the name
  // exactly.
  EXPECT_EQ(tableMenu->actions()[1]->text(), QString::fromStdString(dir_.File("R&&D.uld")));
  EXPECT_TRUE(dialog.findChild<QMenu*>("pmQuerySessions")->actions().isEmpty());
  EXPECT_EQ(dialog.findChild<QMenu*>("pmSimilarTablesSessions")->actions().size(), 1);
  EXPECT_TRUE(dialog.findChild<QMenu*>("pmAllSessions")->actions().isEmpty());

  // From the keyboard, Down on the arrow button drops its menu down.
  QString opened;
  // The zero-delay timer runs on the next event-loop pass, which happens while the popup is open.
  // It records which popup is active and closes it, so sendEvent can return.
  QTimer::singleShot(0, [&opened] {
    if (QWidget* popup = QApplication::activePopupWidget()) {
      opened = popup->objectName();
      popup->close();
    }
  });
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
  QApplication::sendEvent(dialog.findChild<QToolButton*>("btnTableSessions"), &down);
  EXPECT_EQ(opened, "pmTableSessions");
}

// Choosing a recent session whose file is gone closes the dialog and reports exactly one error
// with the path in it.
TEST_F(SmallWindowsTest, ARecentSessionThatIsGoneReportsTheLoadingError) {
  const std::string missing = dir_.File("gone.uld");
  // The temporary list object is destroyed at once. The dialog must still see the entry, so the
  // test relies on the list being stored beyond the object.
  TRecentFiles(TRecentFiles::KeyFor("TableSessions")).Add(missing);
  test::RunInApp([&] {
    test::TErrorCapture errors;
    TPrompts prompts;
    TMainForm form;
    TStartTaskDlg dialog(form);
    dialog.show();
    // Index 0 is the only entry, the one added above.
    dialog.findChild<QMenu*>("pmTableSessions")->actions()[0]->trigger();
    EXPECT_FALSE(dialog.isVisible());
    ASSERT_EQ(errors.Messages.size(), 1u);
    EXPECT_EQ(errors.Messages[0], "File " + missing + " not exists.");
  });
}

// For every kind the dialog lists, its recent-list subkey must equal the one the session settings
// use for the same convert type, so each menu shows the files that kind of session records.
TEST_F(SmallWindowsTest, RecentSessionListsAreTheOnesSessionsFill) {
  test::RunInApp([] {
    for (const TStartTaskDlg::TSessionKind& kind : TStartTaskDlg::kSessionKinds)
      EXPECT_EQ(SessionObjectFactory()->GetSessionSetting(kind.ConvertType).RecentSubKey, kind.RecentSubKey)
          << kind.ConvertType;
  });
}

// Clicking the check box writes the setting to the registry and to ProgramSettings at once,
// without closing the dialog.
TEST_F(SmallWindowsTest, DoNotShowOnStartIsStoredAtOnce) {
  TRegistry registry;
  // "-1" stands for checked, as the assertion below expects. Clicking writes "0"; clicking again
  // restores "-1".
  registry.WriteString(kRegistryKey, "NotShowLaunch", "-1");
  TDBObjectFactory factory("Sqlite");
  TMainForm form(&factory);
  {
    TStartTaskDlg dialog(form);
    auto* box = dialog.findChild<QCheckBox*>("chkNotShow");
    EXPECT_TRUE(box->isChecked());
    box->click();
    // value_or("?") makes a missing value fail with a different text from a wrong value.
    EXPECT_EQ(registry.ReadString(kRegistryKey, "NotShowLaunch").value_or("?"), "0");
    EXPECT_FALSE(ProgramSettings().NotShowLaunch);
    box->click();
    EXPECT_EQ(registry.ReadString(kRegistryKey, "NotShowLaunch").value_or("?"), "-1");
    EXPECT_TRUE(ProgramSettings().NotShowLaunch);
  }
  // Switched off: the start of the program shows nothing.
  TDialogFactory dialogs(form);
  dialogs.ShowStartDialogOnce();
  EXPECT_FALSE(dialogs.StartDialogShown());
}

// ------------------------------------------------------ database information

// What the sqlite3 shell reads from `db` for `sql` (one value).
std::string ShellValue(const std::string& db, const std::string& sql) {
  // Runs the sqlite3 shell and expects exit code 0, printing its output otherwise. Trailing
  // newlines are stripped, so "1\n" becomes "1". Neither db nor sql may contain a single quote,
  // because both are wrapped in single quotes for the shell.
  std::string out;
  EXPECT_EQ(test::RunCommand("sqlite3 '" + db + "' '" + sql + "'", &out), 0) << out;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Before logon, ShowInfo shows nothing. After logon, the text has one [Source DB] block whose
// lines match the file, and no target block.
TEST_F(SmallWindowsTest, DatabaseInformationShowsTheSourceBlockOnlyWhenConnected) {
  const std::string db = dir_.File("info.db");
  // Two tables, a view, an index (and the index of a UNIQUE constraint,
  // SQLite's own), a trigger.
  test::MakePlainDb(db,
                    "create table t(a); create table s(b unique); create view vv as select a from t;"
                    "create index it on t(a);"
                    "create trigger tr after insert on t begin insert into s values (new.a); end;"
                    "insert into t values (1), (2);");
  test::RunInApp([&] {
    TDBInfoDlg before;
    before.ShowInfo();
    EXPECT_EQ(before.findChild<QPlainTextEdit*>("memInfo")->toPlainText(), "");

    // The source factory logs on to the file, so a new dialog has a source to describe.
    SourceDBObjectFactory()->Logon().LogonFromParams({"sqlite_database=" + db});
    TDBInfoDlg dialog;
    dialog.show();
    const QString text = dialog.findChild<QPlainTextEdit*>("memInfo")->toPlainText();
    const QStringList lines = text.split('\n');
    // The dialog shows the resolved path, not the spelling dir_ returns.
    const std::string path = std::filesystem::canonical(db).string();
    // Page figures come from a separate sqlite3 process, so they describe the file and not the
    // dialog's own reading. "Indexes: 1" counts only the named index, not SQLite's own index for
    // the UNIQUE constraint. The last "" is there because the text ends with a newline.
    const QStringList expected = {
        "[Source DB]",
        "DB Type: Sqlite",
        QString::fromStdString("Version: " + SourceDBObjectFactory()->ServerVersion()),
        QString::fromStdString("File: " + path),
        QString::fromStdString("File Size: " + std::to_string(std::filesystem::file_size(db)) + " bytes"),
        QString::fromStdString("Page Size: " + ShellValue(db, "pragma page_size") + " bytes"),
        QString::fromStdString("Page Count: " + ShellValue(db, "pragma page_count")),
        QString::fromStdString("Journal Mode: " + ShellValue(db, "pragma journal_mode")),
        "Text Encoding: UTF-8",
        "Encryption: none",
        "Tables: 2",
        "Views: 1",
        "Indexes: 1",
        "Triggers: 1",
        QString("SQLite Version: ") + sqlite3_libversion(),
        "",
    };
    EXPECT_EQ(lines, expected) << text.toStdString();
    // A nonzero page count keeps the Page Count line from matching trivially.
    EXPECT_NE(ShellValue(db, "pragma page_count"), "0");
    EXPECT_FALSE(text.contains("[Target DB]"));

    // Clearing first means an earlier equal clipboard text cannot pass the check.
    QApplication::clipboard()->clear();
    dialog.findChild<QAction*>("actCopy")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), text);
    EXPECT_EQ(dialog.windowTitle(), "Database Information");
  });
}

// The cipher of an encrypted file is named; the figures are the file's.
TEST_F(SmallWindowsTest, DatabaseInformationNamesTheEncryptionScheme) {
  // Each scheme paired with the line the dialog must show for it.
  const struct {
    const char* scheme;
    const char* shown;
  } cases[] = {{"sqlcipher4", "Encryption: SQLCipher 4 (sqlcipher4)"}, {"chacha20", "Encryption: ChaCha20-Poly1305 (chacha20)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scheme);
    const std::string db = dir_.File(std::string(c.scheme) + ".db");
    // Looks up the fixture by scheme name. Null means no fixture lists the scheme, and the
    // assertion below stops the case.
    const test::TSchemeFixture* fixture = nullptr;
    for (const auto& f : test::kSchemeFixtures)
      if (std::string(f.Scheme) == c.scheme) fixture = &f;
    ASSERT_NE(fixture, nullptr);
    // An empty result means the file was created and filled without error.
    ASSERT_EQ(test::RunOnEngine(db, "pw", fixture->Settings, "create table a(x); create table b(y); create view c as select 1;"), "");
    test::RunInApp([&] {
      // The password is needed before the dialog can read tables and views from the encrypted
      // file.
      ASSERT_TRUE(SourceDBObjectFactory()->Logon().LogonFromParams({"sqlite_database=" + db, "sqlite_password=pw"}));
      TDBInfoDlg dialog;
      dialog.show();
      const QStringList lines = dialog.findChild<QPlainTextEdit*>("memInfo")->toPlainText().split('\n');
      EXPECT_TRUE(lines.contains(c.shown)) << lines.join('|').toStdString();
      EXPECT_TRUE(lines.contains("Tables: 2"));
      EXPECT_TRUE(lines.contains("Views: 1"));
      EXPECT_TRUE(lines.contains(QString::fromStdString("File Size: " + std::to_string(std::filesystem::file_size(db)) + " bytes")));
    });
  }
}

// With an empty source and a given target, only the [Target DB] block appears. Its CRLF line ends
// become LF, and the block ends with a newline.
TEST_F(SmallWindowsTest, DatabaseInformationShowsATargetBlockWhenGiven) {
  TDBInfoDlg dialog;
  dialog.ShowInfo("", "DB Type: Mysql\r\nVersion: 8.0");
  EXPECT_EQ(dialog.findChild<QPlainTextEdit*>("memInfo")->toPlainText(),
            "[Target DB]\nDB Type: Mysql\nVersion: 8.0\n");
}

// --------------------------------------------------------------- file viewer

// The format the highlighter gave the character at `pos` of the first line
// that contains `line`.
QTextCharFormat FormatAt(const QTextDocument& document, const QString& line, const QString& part, int offset = 0) {
  // Returns the format of the first block containing `line`, at the index of `part` plus `offset`.
  // In "exec \"$PROG\" a#b # note", part "a#b" with offset 1 points to the '#'. A position no
  // format range covers gives a default format. If no block matches, the test fails.
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    if (!block.text().contains(line)) continue;
    const int pos = static_cast<int>(block.text().indexOf(part)) + offset;
    for (const QTextLayout::FormatRange& range : block.layout()->formats())
      if (pos >= range.start && pos < range.start + range.length) return range.format;
    return {};
  }
  ADD_FAILURE() << "no line " << line.toStdString();
  return {};
}

// Extensions match regardless of letter case ("REPORT.XML", "out.Json"). JSON gets the JavaScript
// colouring. csv and files without an extension get no highlighter at all.
TEST_F(SmallWindowsTest, FileViewerChoosesTheColouringByExtension) {
  const struct {
    const char* name;
    TSyntaxKind kind;
  } cases[] = {{"REPORT.XML", TSyntaxKind::skXml},  {"data.csv", TSyntaxKind::skNone},
               {"out.Json", TSyntaxKind::skJavaScript}, {"dump.sql", TSyntaxKind::skSql},
               {"x.ini", TSyntaxKind::skIni},       {"run.sh", TSyntaxKind::skShell},
               {"old.bat", TSyntaxKind::skShell},   {"noext", TSyntaxKind::skNone}};
  for (const auto& c : cases) {
    const std::string file = dir_.File(c.name);
    // The file must exist for LoadFile to succeed; only its name matters here.
    test::WriteFile(file, "text\n");
    TFileViewerForm viewer;
    viewer.LoadFile(QString::fromStdString(file));
    EXPECT_EQ(viewer.Kind(), c.kind) << c.name;
    EXPECT_EQ(viewer.windowTitle().toStdString(), file);
    EXPECT_EQ(viewer.Highlighter() != nullptr, c.kind != TSyntaxKind::skNone) << c.name;
    if (viewer.Highlighter()) {
      EXPECT_EQ(viewer.Highlighter()->Kind(), c.kind) << c.name;
    }
  }
  TFileViewerForm missing;
  // A file that does not exist makes LoadFile throw.
  EXPECT_THROW(missing.LoadFile(QString::fromStdString(dir_.File("none.txt"))), std::exception);
}

// Covers plain UTF-8, a UTF-8 byte order mark, both UTF-16 byte orders, and bytes that are not
// valid UTF-8.
TEST_F(SmallWindowsTest, FileViewerDecodesByteOrderMarksUtf8AndTheAnsiCodePage) {
  const struct {
    QByteArray bytes;
    QString text;
  } cases[] = {
      {QByteArray("caf\xc3\xa9"), QString::fromUtf8("caf\xc3\xa9")},
      {QByteArray("\xef\xbb\xbf" "abc"), "abc"},
      {QByteArray("\xff\xfe" "a\0b\0", 6), "ab"},
      {QByteArray("\xfe\xff\0a\0b", 6), "ab"},
      {QByteArray("caf\xe9"), QString::fromStdString(AnsiToUtf8("caf\xe9"))},
  };
  // The bytes are printed in hex on failure, since they may not be printable.
  for (const auto& c : cases) EXPECT_EQ(TFileViewerForm::DecodeText(c.bytes), c.text) << c.bytes.toHex().toStdString();
}

// Each highlighter must tell strings and comments apart from code, including markers inside
// literals and comments that span lines.
TEST_F(SmallWindowsTest, ColouringsKeepStringsAndCommentsApart) {
  const TSyntaxStyle& style = TSyntaxStyle::Default();
  {
    // The doubled quote keeps the string open, so "-- text" stays string. The block comment opened
    // on line two ends on line three, and "where" after it is a keyword again.
    QTextDocument document("select 'it''s -- text' from t -- a comment\n/* one\ntwo */ where 1");
    TSqlHighlighter highlighter(&document);
    // rehighlight applies the formats now, so FormatAt can read them.
    highlighter.rehighlight();
    EXPECT_EQ(FormatAt(document, "select", "select").foreground(), style.Keyword.foreground());
    EXPECT_EQ(FormatAt(document, "select", "-- text").foreground(), style.String.foreground());
    EXPECT_EQ(FormatAt(document, "select", "from").foreground(), style.Keyword.foreground());
    EXPECT_EQ(FormatAt(document, "select", "a comment").foreground(), style.Comment.foreground());
    EXPECT_EQ(FormatAt(document, "two */", "two").foreground(), style.Comment.foreground());
    EXPECT_EQ(FormatAt(document, "two */", "where").foreground(), style.Keyword.foreground());
  }
  {
    // The key gets Attribute, the "//" inside a string value stays String, and 12 is a Number.
    QTextDocument document("{\"name\": \"a // b\", \"n\": 12}");
    TJavaScriptHighlighter highlighter(&document);
    highlighter.rehighlight();
    EXPECT_EQ(FormatAt(document, "name", "name").foreground(), style.Attribute.foreground());
    EXPECT_EQ(FormatAt(document, "name", "// b").foreground(), style.String.foreground());
    EXPECT_EQ(FormatAt(document, "name", "12").foreground(), style.Number.foreground());
  }
  {
    // Text outside tags with an apostrophe is not a string. The comment runs onto the next line
    // and ends before <b.
    QTextDocument document("<row id=\"1\">it's <!-- note\nstill --><b/></row>");
    TXmlHighlighter highlighter(&document);
    highlighter.rehighlight();
    EXPECT_EQ(FormatAt(document, "<row", "row").foreground(), style.Name.foreground());
    EXPECT_EQ(FormatAt(document, "<row", "id").foreground(), style.Attribute.foreground());
    EXPECT_EQ(FormatAt(document, "<row", "\"1\"").foreground(), style.String.foreground());
    EXPECT_NE(FormatAt(document, "<row", "it's").foreground(), style.String.foreground());
    EXPECT_EQ(FormatAt(document, "still", "still").foreground(), style.Comment.foreground());
    EXPECT_EQ(FormatAt(document, "still", "<b").foreground(), style.Name.foreground());
  }
  {
    // The #! line is a comment. A '#' inside a word (a#b) is not, but one after a blank starts a
    // comment.
    QTextDocument document("#!/bin/sh\nexec \"$PROG\" a#b # note");
    TShellHighlighter highlighter(&document);
    highlighter.rehighlight();
    EXPECT_EQ(FormatAt(document, "#!/bin/sh", "#!").foreground(), style.Comment.foreground());
    EXPECT_EQ(FormatAt(document, "exec", "exec").foreground(), style.Keyword.foreground());
    EXPECT_EQ(FormatAt(document, "exec", "\"$PROG\"").foreground(), style.String.foreground());
    // Offset 1 points to the '#' of "a#b".
    EXPECT_NE(FormatAt(document, "exec", "a#b", 1).foreground(), style.Comment.foreground());
    EXPECT_EQ(FormatAt(document, "exec", "# note").foreground(), style.Comment.foreground());
  }
  {
    // The section name, the key before "=", and a ";" line that contains "=" but is still a
    // comment.
    QTextDocument document("[Unload]\nDestType=Csv\n; a comment = no key");
    TIniHighlighter highlighter(&document);
    highlighter.rehighlight();
    EXPECT_EQ(FormatAt(document, "[Unload]", "Unload").foreground(), style.Name.foreground());
    EXPECT_EQ(FormatAt(document, "DestType", "DestType").foreground(), style.Attribute.foreground());
    EXPECT_EQ(FormatAt(document, "a comment", "a comment").foreground(), style.Comment.foreground());
  }
}

// ------------------------------------------------------------ long work

TEST_F(SmallWindowsTest, BackgroundWorkLetsTheWindowSystemRun) {
  // The work waits for a timer of the window thread: it ends only when the
  // window thread goes on processing events meanwhile.
  std::atomic<bool> timerRan{false};
  // The flag is atomic because the work may read it on another thread while the window thread sets
  // it. If events were not processed during the wait, the timer would never fire.
  QTimer::singleShot(0, [&timerRan] { timerRan = true; });
  bool sawTimer = false;
  RunInBackground([&] {
    // The wait is bounded at about 100 seconds, so a failure ends the test instead of hanging it.
    for (int i = 0; i < 100000 && !timerRan; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    sawTimer = timerRan;
  });
  EXPECT_TRUE(sawTimer);
  // An error of the work reaches the caller.
  try {
    // The work's exception must reach the caller with its message. Reaching the next line means
    // RunInBackground returned normally.
    RunInBackground([] { throw Exception("disk full"); });
    ADD_FAILURE() << "no error";
  } catch (const Exception& error) {
    EXPECT_STREQ(error.what(), "disk full");
  }
}

// --------------------------------------------------------------- error report

TEST_F(SmallWindowsTest, ErrorReportHoldsTheMessageAndOptionallyTheDebugLog) {
  // Logged before the form is built, so the report's log part includes it.
  TLog::GetGlobalLogger().Debug("a debug line for the report");
  // The second argument is the screenshot path that the report names.
  TErrorReportForm form("Something failed", "/tmp/screenshot.jpg");
  EXPECT_TRUE(form.isModal());
  auto* memo = form.findChild<QPlainTextEdit*>("memMessage");
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->toPlainText(), "Something failed");
  // The label's buddy is the memo, so the label's mnemonic moves focus to the message.
  EXPECT_EQ(form.findChild<QLabel*>("lblMessage")->buddy(), memo);
  QString report = form.ReportText();
  EXPECT_TRUE(report.startsWith("Something failed"));
  EXPECT_TRUE(report.contains("Screenshot: /tmp/screenshot.jpg"));
  EXPECT_TRUE(report.contains("a debug line for the report"));
  // Unchecking the box removes the log from ReportText at once.
  form.findChild<QCheckBox*>("chkIncludeLog")->setChecked(false);
  EXPECT_FALSE(form.ReportText().contains("a debug line for the report"));

  form.findChild<QPushButton*>("btnCopy")->click();
  EXPECT_EQ(QApplication::clipboard()->text(), form.ReportText());
}

// Saving writes exactly ReportText to the chosen file. A folder that does not exist gives false
// and a message.
TEST_F(SmallWindowsTest, ErrorReportSavesToAFileAndSaysWhenItCannot) {
  TErrorReportForm form("Disk full while writing out.csv", "");
  TPrompts prompts;
  const std::string file = dir_.File("report.txt");
  // Answers the save dialog with this path.
  prompts.Files.push_back(QString::fromStdString(file));
  form.findChild<QPushButton*>("btnSave")->click();
  ASSERT_TRUE(test::FileExists(file));
  EXPECT_EQ(QString::fromStdString(test::ReadFile(file)), form.ReportText());
  // A successful save shows no message.
  EXPECT_TRUE(prompts.Messages().empty());

  // SaveReportTo reports failure by returning false, and tells the user why.
  EXPECT_FALSE(form.SaveReportTo(QString::fromStdString(dir_.File("no/such/folder/report.txt"))));
  EXPECT_TRUE(prompts.LastMessage().startsWith("Cannot save "));
}

// SaveScreenshot writes the window as screenshot.jpg under the user's data home. A null window
// gives an empty path.
TEST_F(SmallWindowsTest, ScreenshotOfTheWindowGoesToThePerUserFolder) {
  QWidget window;
  window.resize(120, 80);
  const QString path = SaveScreenshot(&window);
  ASSERT_FALSE(path.isEmpty());
  EXPECT_TRUE(path.endsWith("/screenshot.jpg"));
  EXPECT_TRUE(path.startsWith(QString::fromStdString(user_.User().DataHome())));
  QFile picture(path);
  ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
  EXPECT_EQ(picture.read(3), QByteArray("\xff\xd8\xff"));
  EXPECT_TRUE(SaveScreenshot(nullptr).isEmpty());
}

}  // namespace
}  // namespace qb
