/*
 * Tests the SQLite logon dialog, which the logon creates by name the first time it shows a dialog.
 * Each test makes a TDBLogon and gets its dialog through Form, or it queues a WhenModal callback
 * that fills in the dialog while LogonByDialog shows it. The tests then read the captions, colours
 * and focus of the dialog, the prompts caught by TPrompts, and what the option writes to the
 * registry and to session files. They also check the state of the connection or the tunnel. The
 * last tests cover the SSH tunnel fields and the question about an unknown server key, asked on
 * the window thread.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>
#include <QToolButton>

#include "db/DBLogon.h"
#include "db/DBLogonOption.h"
#include "db/DBObjectFactory.h"
#include "db/SqliteDBClasses.h"
#include "db/SSHConnection.h"
#include "db/SqliteDBLogonOption.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "tests/common/SshTestServer.h"
#include "tests/db/DbTestSupport.h"
#include "tests/db/LogonTestUser.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/BackgroundWork.h"
#include "ui/SqliteLogonForm.h"

namespace qb {
namespace {

using test::App;
using test::TPrompts;

// Drops every "&" so that captions compare without their access-key markers, so "&Connect" gives
// "Connect"; a doubled "&&" loses both characters.
QString Plain(const QString& caption) { return QString(caption).remove('&'); }

// Returns the message of a std::exception that the action throws, or "<no error>" when it returns
// normally, so that one EXPECT_EQ can check the error text; exceptions of other types pass
// through.
std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<no error>";
}

// Answers prompts with `hook` while it lives.
class THookGuard {
public:
  // SetPromptHook returns the hook it replaces. Keeping that hook lets the destructor put it back,
  // so the answers of one test do not reach later tests.
  explicit THookGuard(TPromptHook hook) : previous_(SetPromptHook(std::move(hook))) {}
  ~THookGuard() { SetPromptHook(std::move(previous_)); }
  // Copies are deleted so that only one guard restores the saved hook.
  THookGuard(const THookGuard&) = delete;
  THookGuard& operator=(const THookGuard&) = delete;

private:
  // The hook in force before this guard; it is moved back when the guard is destroyed.
  TPromptHook previous_;
};

class LogonFormTest : public testing::Test {
protected:
  LogonFormTest() {
    // Sets up the application and registers the SQLite classes before any test makes a logon by
    // the name "Sqlite".
    App();
    RegisterSqliteDBClasses();
  }

  // The dialog of a logon, as the logon creates it by name.
  TSqliteLogonForm& Form(TDBLogon& logon) {
    // The first interactive logon creates the form: show it once, closed at once.
    if (!logon.LogonForm()) {
      // The queued callback rejects the dialog as soon as it is shown modally, so LogonByDialog
      // returns without connecting and leaves the new form on the logon.
      test::WhenModal([&logon] { dynamic_cast<TSqliteLogonForm*>(logon.LogonForm())->Dialog()->reject(); });
      logon.LogonByDialog();
    }
    // The cast to a reference throws std::bad_cast if the logon made a form of another class, so a
    // wrong form fails the test instead of giving a null pointer.
    return dynamic_cast<TSqliteLogonForm&>(*logon.LogonForm());
  }

  test::TLogonUser user_;
  // The temporary folder in which the tests put their database and session files.
  test::TTempDir dir_;
};

TEST_F(LogonFormTest, TheLogonCreatesTheDialogByName) {
  // The form is registered under its qualified class name; the logon creates the dialog through
  // that name, and the cast below checks the class it got.
  EXPECT_TRUE(TRttiUtil::IsRegistered("USqliteLogonForm.TSqliteLogonForm"));
  TDBLogon logon("Sqlite");
  Form(logon);
  EXPECT_NE(dynamic_cast<TSqliteLogonForm*>(logon.LogonForm()), nullptr);
}

TEST_F(LogonFormTest, ControlsCarryNamesCaptionsAndBuddies) {
  TDBLogon logon("Sqlite");
  TSqliteLogonDialog* d = Form(logon).Dialog();
  EXPECT_EQ(d->windowTitle(), "Logon - Quillbarrow");
  const struct {
    const char* name;
    const char* caption;
  } captions[] = {{"Label1", "Recent Databases"}, {"lblFile", "SQLite File"},         {"lbPassword", "Password"},
                  {"chkSavePassword", "Save Password"}, {"chkUseUnicode", "Use Unicode"}, {"btnConnect", "Connect"},
                  {"btnNew", "New "},               {"lblConnect", "Not Connected."}};
  // The text is read from a label or from a button. A control that is neither gives an empty text
  // and fails the comparison, and "New " keeps its trailing blank.
  for (const auto& c : captions) {
    QWidget* control = d->findChild<QWidget*>(c.name);
    ASSERT_NE(control, nullptr) << c.name;
    QString text;
    if (auto* label = qobject_cast<QLabel*>(control)) text = label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(control)) text = button->text();
    EXPECT_EQ(Plain(text), c.caption) << c.name;
  }
  // Each field's caption is its label.
  EXPECT_EQ(d->Label1->buddy(), d->cbbRecentDatabases);
  EXPECT_EQ(d->lblFile->buddy(), d->edtSqliteFile);
  EXPECT_EQ(d->lbPassword->buddy(), d->edtPassword);
  // The browse button is checked for a non-empty accessible name rather than for a caption.
  EXPECT_FALSE(d->btnBrowse->accessibleName().isEmpty());
  EXPECT_EQ(d->edtPassword->echoMode(), QLineEdit::Password);
  EXPECT_FALSE(d->cbbRecentDatabases->isEditable());
  // Initial state: Connect is the default button, New is hidden, Use Unicode is ticked and Save
  // Password is not.
  EXPECT_TRUE(d->btnConnect->isDefault());
  EXPECT_TRUE(d->btnNew->isHidden());
  EXPECT_TRUE(d->chkUseUnicode->isChecked());
  EXPECT_FALSE(d->chkSavePassword->isChecked());
  EXPECT_NE(d->findChild<QPushButton*>("btnHelp"), nullptr);
}

TEST_F(LogonFormTest, UseModesChangeCaptionsAndControls) {
  TDBLogon logon("Sqlite");
  TSqliteLogonForm& form = Form(logon);
  TSqliteLogonDialog* d = form.Dialog();
  // The config mode renames Connect to "Test Connection" and blanks the status. The switch mode
  // hides Connect, Help and the status, and the single mode brings them back with their usual
  // captions.
  form.SetFormUseMode(fumConfig);
  EXPECT_EQ(Plain(d->btnConnect->text()), "Test Connection");
  EXPECT_EQ(d->lblConnect->text(), "");
  form.SetFormUseMode(fumSwitchLogon);
  EXPECT_TRUE(d->btnConnect->isHidden());
  EXPECT_TRUE(d->btnHelp->isHidden());
  EXPECT_TRUE(d->lblConnect->isHidden());
  form.SetFormUseMode(fumSingleLogon);
  EXPECT_FALSE(d->btnConnect->isHidden());
  EXPECT_EQ(Plain(d->btnConnect->text()), "Connect");
  EXPECT_EQ(d->lblConnect->text(), "Not Connected.");
  EXPECT_EQ(d->windowTitle(), "Logon - Quillbarrow");

  // A dialog without one of the bound controls.
  delete d->btnHelp;
  // Once btnHelp is deleted, setting the mode throws an error that names the missing control and
  // the form. This shows that the mode looks up its controls by name each time it is set.
  try {
    form.SetFormUseMode(fumSingleLogon);
    ADD_FAILURE() << "no error for a missing control";
  } catch (const std::exception& error) {
    EXPECT_STREQ(error.what(), "Can not find 'btnHelp' in 'SqliteLogonForm'");
  }
}

TEST_F(LogonFormTest, AnEmptyFileNameIsRefused) {
  TDBLogon logon("Sqlite");
  TSqliteLogonForm& form = Form(logon);
  TPrompts prompts;
  TSqliteLogonDialog* d = form.Dialog();
  // A name made only of blanks counts as empty. The message is shown, the focus goes back to the
  // file field, and nothing connects.
  d->edtSqliteFile->setText("   ");
  form.ConnectClicked();
  EXPECT_EQ(prompts.LastMessage(), "Please input Sqlite file name.");
  EXPECT_EQ(d->focusWidget(), d->edtSqliteFile);
  EXPECT_FALSE(logon.Connection().Connected());
}

TEST_F(LogonFormTest, ConnectSavesTheLogonWithTheSavedPasswordEnciphered) {
  const std::string db = dir_.File("secret.db");
  // The file is enciphered with the password, using the settings of the first fixture scheme.
  test::MakeCipherDb(db, "pa55word", test::kSchemeFixtures[0].Settings, "create table t(a);");
  TDBLogon logon("Sqlite");
  TPrompts prompts;
  QString status;
  QColor statusColor;
  // The callback runs while LogonByDialog shows the dialog. Clicking Connect connects from inside
  // the dialog, and then the status and its colour are read. The dialog is rejected only if the
  // connect left it open.
  test::WhenModal([&] {
    TSqliteLogonDialog* d = dynamic_cast<TSqliteLogonForm*>(logon.LogonForm())->Dialog();
    EXPECT_EQ(d->lblConnect->text(), "Not Connected.");
    EXPECT_EQ(d->cbbRecentDatabases->count(), 0);
    d->edtSqliteFile->setText(QString::fromStdString(db));
    d->edtPassword->setText("pa55word");
    d->chkSavePassword->setChecked(true);
    d->chkUseUnicode->setChecked(false);
    d->btnConnect->click();
    status = d->lblConnect->text();
    statusColor = d->lblConnect->palette().color(QPalette::WindowText);
    if (d->isVisible()) d->reject();
  });
  ASSERT_TRUE(logon.LogonByDialog()) << prompts.LastMessage().toStdString();
  EXPECT_EQ(status, "Connected.");
  // Green status (0, 128, 0) on success; a failure uses red (200, 0, 0).
  EXPECT_EQ(statusColor, QColor(0, 128, 0));

  // Saved under the file's name, the password enciphered (8 characters give
  // one block of 16 hexadecimal digits).
  EXPECT_EQ(logon.LogonOption().LastLogonName(""), db);
  TRegistry registry;
  const std::string key = logon.LogonOption().SavedLogonKey(db);
  // value_or turns a missing value into an empty string, so the size check fails cleanly instead
  // of dereferencing an empty optional.
  const std::string stored = registry.ReadString(key, "Password").value_or("");
  EXPECT_EQ(stored.size(), 16u) << stored;
  // The password as typed must not appear anywhere in the stored text.
  EXPECT_EQ(stored.find("pa55word"), std::string::npos);
  EXPECT_EQ(registry.ReadString(key, "Database").value_or(""), db);
  // The unticked Use Unicode box is stored as "0".
  EXPECT_EQ(registry.ReadString(key, "UseUnicode").value_or(""), "0");

  // The next logon offers the saved values.
  logon.Logoff();
  // After the logoff the next dialog is filled from the saved logon, with the password deciphered
  // back into the field.
  test::WhenModal([&] {
    TSqliteLogonDialog* d = dynamic_cast<TSqliteLogonForm*>(logon.LogonForm())->Dialog();
    EXPECT_EQ(d->cbbRecentDatabases->currentText().toStdString(), db);
    EXPECT_EQ(d->edtSqliteFile->text().toStdString(), db);
    EXPECT_EQ(d->edtPassword->text(), "pa55word");
    EXPECT_TRUE(d->chkSavePassword->isChecked());
    EXPECT_FALSE(d->chkUseUnicode->isChecked());
    d->btnConnect->click();
    if (d->isVisible()) d->reject();
  });
  EXPECT_TRUE(logon.LogonByDialog());
}

TEST_F(LogonFormTest, AFailedConnectKeepsTheDialogOpenInRed) {
  const std::string db = dir_.File("secret.db");
  test::MakeCipherDb(db, "right", test::kSchemeFixtures[0].Settings, "create table t(a);");
  TDBLogon logon("Sqlite");
  TPrompts prompts;
  bool stayedOpen = false;
  QString status;
  QColor statusColor;
  // After the failed click the dialog is still visible, Connect is enabled again and the progress
  // bar is hidden. The callback rejects the dialog itself so that LogonByDialog can return false.
  test::WhenModal([&] {
    TSqliteLogonDialog* d = dynamic_cast<TSqliteLogonForm*>(logon.LogonForm())->Dialog();
    d->edtSqliteFile->setText(QString::fromStdString(db));
    d->edtPassword->setText("wrong");
    d->btnConnect->click();
    stayedOpen = d->isVisible();
    status = d->lblConnect->text();
    statusColor = d->lblConnect->palette().color(QPalette::WindowText);
    EXPECT_TRUE(d->btnConnect->isEnabled());
    EXPECT_TRUE(d->prbConnecting->isHidden());
    d->reject();
  });
  EXPECT_FALSE(logon.LogonByDialog());
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(status, "Cannot Connect.");
  EXPECT_EQ(statusColor, QColor(200, 0, 0));
  // Exactly one message; it ends with two blanks, "Sqlite file: " and the path.
  ASSERT_EQ(prompts.Messages().size(), 1u);
  EXPECT_TRUE(prompts.LastMessage().endsWith(QString::fromStdString("  Sqlite file: " + db)))
      << prompts.LastMessage().toStdString();
  // Nothing was saved.
  EXPECT_TRUE(logon.LogonOption().SavedLogonNames().empty());
}

TEST_F(LogonFormTest, APasswordOfBlanksOpensAPlainFile) {
  const std::string db = dir_.File("plain.db");
  test::MakePlainDb(db, "create table t(a);");
  TDBLogon logon("Sqlite");
  TPrompts prompts;
  test::WhenModal([&] {
    TSqliteLogonDialog* d = dynamic_cast<TSqliteLogonForm*>(logon.LogonForm())->Dialog();
    // Blanks around the path are trimmed, and a password made only of blanks counts as no
    // password, so the plain file opens under its trimmed name.
    d->edtSqliteFile->setText(QString::fromStdString("  " + db + " "));
    d->edtPassword->setText("   ");
    d->btnConnect->click();
    if (d->isVisible()) d->reject();
  });
  EXPECT_TRUE(logon.LogonByDialog()) << prompts.LastMessage().toStdString();
  EXPECT_EQ(logon.Connection().Database(), db);
}

TEST_F(LogonFormTest, RecentDatabasesStartAtTheLastLogon) {
  TDBLogon logon("Sqlite");
  auto& saved = dynamic_cast<TSqliteDBLogonOption&>(logon.LogonOption());
  // Two logons are saved straight to the registry, the second one with its password and the save
  // flag, and the second is marked as the last logon.
  saved.Database = "/data/first.db";
  saved.SaveToRegistry(saved.Database);
  saved.Database = "/data/second.db";
  saved.Password = "x y";
  saved.SavePassword = true;
  saved.SaveToRegistry(saved.Database);
  saved.SetLastLogonName("/data/second.db", "");

  TSqliteLogonForm& form = Form(logon);
  // SetConnection fills the dialog from the saved logons: both files in the list, with the last
  // logon chosen and its fields shown.
  form.SetConnection(&logon.Connection());
  TSqliteLogonDialog* d = form.Dialog();
  ASSERT_EQ(d->cbbRecentDatabases->count(), 2);
  EXPECT_EQ(d->cbbRecentDatabases->itemText(0), "/data/first.db");
  EXPECT_EQ(d->cbbRecentDatabases->currentText(), "/data/second.db");
  EXPECT_EQ(d->edtSqliteFile->text(), "/data/second.db");
  EXPECT_EQ(d->edtPassword->text(), "x y");
  EXPECT_TRUE(d->chkSavePassword->isChecked());

  // setCurrentIndex does not emit activated, because QComboBox emits it only on user interaction,
  // so the test emits it itself. Choosing the first file loads its fields: no password and the
  // save box unticked.
  d->cbbRecentDatabases->setCurrentIndex(0);
  emit d->cbbRecentDatabases->activated(0);
  EXPECT_EQ(d->edtSqliteFile->text(), "/data/first.db");
  EXPECT_EQ(d->edtPassword->text(), "");
  EXPECT_FALSE(d->chkSavePassword->isChecked());
}

TEST_F(LogonFormTest, ADamagedSavedLogonIsReportedAndTheDialogStillOpens) {
  TDBLogon logon("Sqlite");
  TRegistry registry;
  const std::string key = logon.LogonOption().SavedLogonKey("/data/broken.db");
  // The logon is marked as enciphered but its password is not hex. Loading reports "Error: not a
  // Hex String", yet the list still holds the entry.
  registry.WriteString(key, "PasswordEncrypted", "1");
  registry.WriteString(key, "Password", "not hex!");
  registry.WriteString(key, "Database", "/data/broken.db");
  TPrompts prompts;
  TSqliteLogonForm& form = Form(logon);
  form.SetConnection(&logon.Connection());
  EXPECT_EQ(form.Dialog()->cbbRecentDatabases->count(), 1);
  EXPECT_EQ(prompts.LastMessage(), "Error: not a Hex String");
}

TEST_F(LogonFormTest, BrowseFillsTheFileFromTheChooser) {
  TDBLogon logon("Sqlite");
  TSqliteLogonForm& form = Form(logon);
  TPrompts prompts;
  // The queued name is the chooser's answer; Seen records the request, so its filter and default
  // suffix can be checked.
  prompts.Files.push_back("/data/chosen.sqlite");
  form.Dialog()->btnBrowse->click();
  ASSERT_EQ(prompts.Seen.size(), 1u);
  EXPECT_EQ(prompts.Seen[0].Filter, "SQLite DB Files (*.db *.db3 *.sqlite)");
  EXPECT_EQ(prompts.Seen[0].DefaultSuffix, "db");
  EXPECT_EQ(form.Dialog()->edtSqliteFile->text(), "/data/chosen.sqlite");
}

// ------------------------------------------------------------- the tunnel

TEST_F(LogonFormTest, TunnelFieldsShowWhileTickedWithCaptionsAndBuddies) {
  TDBLogon logon("Sqlite");
  TSqliteLogonDialog* d = Form(logon).Dialog();
  const struct {
    QAbstractButton* button;
    const char* name;
    const char* caption;
  } buttons[] = {{d->chkUseSSH, "chkUseSSH", "Use SSH Tunnel"},
                 {d->chkSSHSavePassword, "chkSSHSavePassword", "Save SSH Password"}};
  for (const auto& b : buttons) {
    EXPECT_EQ(b.button->objectName(), b.name);
    EXPECT_EQ(Plain(b.button->text()), b.caption);
  }
  const struct {
    QLabel* label;
    QWidget* field;
    const char* labelName;
    const char* fieldName;
    const char* caption;
  } fields[] = {{d->lblSSHHost, d->edtSSHHost, "lblSSHHost", "edtSSHHost", "SSH Host"},
                {d->lblSSHPort, d->edtSSHPort, "lblSSHPort", "edtSSHPort", "SSH Port"},
                {d->lblSSHUserName, d->edtSSHUserName, "lblSSHUserName", "edtSSHUserName", "SSH User Name"},
                {d->lblSSHPassword, d->edtSSHPassword, "lblSSHPassword", "edtSSHPassword", "SSH Password"}};
  for (const auto& f : fields) {
    EXPECT_EQ(f.label->objectName(), f.labelName);
    EXPECT_EQ(f.field->objectName(), f.fieldName);
    EXPECT_EQ(Plain(f.label->text()), f.caption);
    EXPECT_EQ(f.label->buddy(), f.field) << f.labelName;
  }
  EXPECT_EQ(d->edtSSHPassword->echoMode(), QLineEdit::Password);
  // The port field starts at 22, the standard SSH port.
  EXPECT_EQ(d->edtSSHPort->value(), 22);
  EXPECT_FALSE(d->chkUseSSH->isChecked());
  // Counts the tunnel fields that are not hidden. isHidden reflects show and hide even while the
  // dialog itself is not shown, which isVisible would not.
  auto shown = [d] {
    int count = 0;
    for (QWidget* field : d->SSHFields()) count += field->isHidden() ? 0 : 1;
    return count;
  };
  // Nine tunnel fields: ticking the box shows all of them and unticking hides all of them.
  EXPECT_EQ(d->SSHFields().size(), 9u);
  EXPECT_EQ(shown(), 0);
  d->chkUseSSH->setChecked(true);
  EXPECT_EQ(shown(), 9);
  d->chkUseSSH->setChecked(false);
  EXPECT_EQ(shown(), 0);
}

// The fields go into the option, the saved logon and the session file, and
// a logon from that session hands them to its tunnel, which refuses to carry
// a database file.
TEST_F(LogonFormTest, TunnelFieldsTravelToSavedLogonSessionFileAndTunnel) {
  struct TCase {
    bool savePassword;
  };
  // The whole path is run once with the tunnel password saved and once without it.
  for (const TCase c : {TCase{true}, TCase{false}}) {
    SCOPED_TRACE(c.savePassword);
    const std::string db = dir_.File("plain.db");
    // The database is made only if it is missing, because both cases use the same folder.
    if (!test::FileExists(db)) test::MakePlainDb(db, "create table t(a);");
    TDBLogon logon("Sqlite");
    TSqliteLogonForm& form = Form(logon);
    TSqliteLogonDialog* d = form.Dialog();
    d->edtSqliteFile->setText(QString::fromStdString(db));
    d->chkUseSSH->setChecked(true);
    // The host gets blanks around it and is read back trimmed, while the tunnel password keeps its
    // blanks as typed.
    d->edtSSHHost->setText(" gate.example ");
    d->edtSSHPort->setValue(2222);
    d->edtSSHUserName->setText("alice");
    d->edtSSHPassword->setText(" tunnel pw ");
    d->chkSSHSavePassword->setChecked(c.savePassword);

    TSqliteDBLogonOption read;
    form.ReadOption(read);
    EXPECT_TRUE(read.UseSSH);
    EXPECT_EQ(read.SSHOptions.SSHHost, "gate.example");
    EXPECT_EQ(read.SSHOptions.SSHPort, 2222);
    EXPECT_EQ(read.SSHOptions.SSHUserName, "alice");
    EXPECT_EQ(read.SSHOptions.SSHPassword, " tunnel pw ");
    EXPECT_EQ(read.SSHOptions.SSHSavePassword, c.savePassword);

    // Saved logon: shown again as it was saved.
    read.SaveToRegistry(db);
    TSqliteDBLogonOption reloaded;
    reloaded.LoadFromRegistry(db);
    // The box and the host are cleared first, so ShowOption has to put back the saved values;
    // ticking the box also shows the host field again.
    d->chkUseSSH->setChecked(false);
    d->edtSSHHost->clear();
    form.ShowOption(reloaded);
    EXPECT_TRUE(d->chkUseSSH->isChecked());
    EXPECT_FALSE(d->edtSSHHost->isHidden());
    EXPECT_EQ(d->edtSSHHost->text(), "gate.example");
    EXPECT_EQ(d->edtSSHPort->value(), 2222);
    EXPECT_EQ(d->edtSSHUserName->text(), "alice");
    EXPECT_EQ(d->edtSSHPassword->text(), c.savePassword ? " tunnel pw " : "");
    EXPECT_EQ(d->chkSSHSavePassword->isChecked(), c.savePassword);

    // Session file: the tunnel password only when saved, never in clear.
    const std::string session = dir_.File("tunnel.uld");
    // The option is written to the SourceDB section. The password must never appear in the file as
    // typed, and its key is present only when the password is saved.
    read.SaveToIni(session, "SourceDB");
    const std::string text = test::ReadFile(session);
    EXPECT_EQ(text.find("tunnel pw"), std::string::npos);
    TIniFile ini(session);
    EXPECT_EQ(ini.ReadString("SourceDB", "SSHPassword", "").empty(), !c.savePassword);

    // A logon from the session file fails because the tunnel cannot carry a database file. The
    // tunnel still receives every field, and it uses PublicKey authentication when no password was
    // saved.
    TDBLogon fromSession("Sqlite");
    EXPECT_EQ(ErrorOf([&] { fromSession.LogonFromIni(session, "SourceDB"); }),
              "Can not via ini login database " + db + ". At SSH connect: " + kTunnelNeedsServerMessage);
    EXPECT_EQ(fromSession.Tunnel().Host(), "gate.example");
    EXPECT_EQ(fromSession.Tunnel().Port(), 2222);
    EXPECT_EQ(fromSession.Tunnel().UserName(), "alice");
    EXPECT_EQ(fromSession.Tunnel().Password(), c.savePassword ? " tunnel pw " : "");
    EXPECT_EQ(fromSession.Tunnel().Authentication(), c.savePassword ? "Password" : "PublicKey");
    EXPECT_FALSE(fromSession.Connection().Connected());
  }
}

// With the tunnel ticked, Connect fails with the tunnel message followed by the file name. The
// tunnel is never opened and no logon is saved.
TEST_F(LogonFormTest, ConnectWithTheTunnelTickedSaysWhyAndOpensNothing) {
  const std::string db = dir_.File("plain.db");
  test::MakePlainDb(db, "create table t(a);");
  TDBLogon logon("Sqlite");
  TPrompts prompts;
  QString status;
  test::WhenModal([&] {
    TSqliteLogonDialog* d = dynamic_cast<TSqliteLogonForm*>(logon.LogonForm())->Dialog();
    d->edtSqliteFile->setText(QString::fromStdString(db));
    d->chkUseSSH->setChecked(true);
    d->edtSSHHost->setText("127.0.0.1");
    d->btnConnect->click();
    status = d->lblConnect->text();
    d->reject();
  });
  EXPECT_FALSE(logon.LogonByDialog());
  EXPECT_EQ(status, "Cannot Connect.");
  EXPECT_EQ(prompts.LastMessage().toStdString(), std::string(kTunnelNeedsServerMessage) + "  Sqlite file: " + db);
  EXPECT_FALSE(logon.Tunnel().IsOpen());
  EXPECT_TRUE(logon.LogonOption().SavedLogonNames().empty());
}

// The windowed program asks about an unknown server key, on the window
// thread even when the tunnel opens on a worker.
TEST_F(LogonFormTest, UnknownServerKeyIsAskedInTheWindows) {
  test::TScopedEnv env;
  // SSH_AUTH_SOCK is unset so that an ssh agent in the environment takes no part in the
  // authentication.
  env.Unset("SSH_AUTH_SOCK");
  test::TSshTestServer server;
  // Without a test SSH server the test is skipped rather than failed.
  if (const std::string why = server.Start(); !why.empty()) GTEST_SKIP() << "no test SSH server could start: " << why;
  test::TEchoServer echo;
  THostKeyQuestionInstaller installed;
  struct TCase {
    const char* name;
    bool onWorker;
    bool accept;
  };
  // Three cases: opened on the window thread and accepted, opened on a worker and accepted, and
  // opened on a worker and refused.
  for (const TCase c : {TCase{"window thread, OK", false, true}, TCase{"worker, OK", true, true},
                        TCase{"worker, Cancel", true, false}}) {
    SCOPED_TRACE(c.name);
    test::TFakeUser user;  // nothing accepted yet
    server.InstallUserKey(user.Home());
    std::vector<TPromptRequest> seen;
    bool askedOnWindowThread = false;
    // The hook records the request and whether it runs on the application's thread, and answers as
    // the case says.
    THookGuard answer([&](const TPromptRequest& request) {
      askedOnWindowThread = QThread::currentThread() == QCoreApplication::instance()->thread();
      seen.push_back(request);
      TPromptAnswer reply;
      reply.Accepted = c.accept;
      return reply;
    });
    TSSHConnection tunnel;
    tunnel.SetHost(server.Host());
    tunnel.SetPort(server.Port());
    tunnel.SetUserName(server.UserName());
    tunnel.SetAuthentication(kSSHPublicKeyAuthentication);
    tunnel.SetDestPort(echo.Port());
    tunnel.SetLocalPort(test::FindFreePortRun(kSSHLocalPortsTried));
    // On a worker the tunnel opens through RunInBackground. The refusal case expects the worker's
    // error here, so that error has to reach the caller.
    const std::string error = ErrorOf([&] {
      if (c.onWorker)
        RunInBackground([&] { tunnel.Open(); });
      else
        tunnel.Open();
    });
    // Exactly one question in each case, always asked on the window thread, with the server's MD5
    // fingerprint and a key length of 256 bits.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(askedOnWindowThread);
    EXPECT_EQ(seen[0].Type, TPromptRequest::ptConfirm);
    EXPECT_EQ(seen[0].Title, "Quillbarrow");
    EXPECT_EQ(seen[0].Text.toStdString(),
              "The authenticity of server can not be verified.\n"
              "Fingerprint for the key received from server: " +
                  server.HostKeyMd5() + ".\nKey length: 256 bits.\nAre you sure you want to continue connecting?");
    // Once the key is accepted, data sent through the local port comes back from the echo server.
    // Opening the tunnel again asks no second question, because the key is now known.
    if (c.accept) {
      EXPECT_EQ(error, "<no error>");
      EXPECT_EQ(test::RoundTrip(tunnel.LocalPort(), "window"), "window");
      // Known now: no second question.
      tunnel.Close();
      tunnel.Open();
      EXPECT_EQ(seen.size(), 1u);
    } else {
      // A refused key fails with an error that names the server's host and port, and the tunnel
      // stays closed.
      EXPECT_EQ(error, "The key of SSH server 127.0.0.1:" + std::to_string(server.Port()) + " was not accepted.");
      EXPECT_FALSE(tunnel.IsOpen());
    }
  }
}

}  // namespace
}  // namespace qb
