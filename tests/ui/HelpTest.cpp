/*
 * Tests for the help system: where the guide folder is, the Contents action, the logon dialog's
 * help button, F1 context help, the table of window topics, and the message for a missing page.
 * TOpenedUrls swaps in a URL hook for its lifetime that records each URL instead of opening it. It
 * also turns the last URL into a page path relative to the source tree's docs/help folder, so
 * tests can compare plain page names. GuidePage reads a page's text so anchors can be checked
 * against it.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <fstream>
#include <sstream>

#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/SqliteDBClasses.h"
#include "tests/common/TestEnv.h"
#include "tests/db/LogonTestUser.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/Help.h"
#include "ui/MainForm.h"
#include "ui/SqliteLogonForm.h"
#include "ui/TabRenameDlg.h"

namespace qb {
namespace {

using test::App;

// Keeps the URLs the windows ask the desktop to open, instead of opening them.
class TOpenedUrls {
public:
  TOpenedUrls() {
    // SetOpenUrlHook returns the hook it replaces, which is kept for the destructor; returning
    // true reports the URL as opened.
    previous_ = SetOpenUrlHook([this](const QUrl& url) {
      Urls.push_back(url);
      return true;
    });
  }
  ~TOpenedUrls() { SetOpenUrlHook(std::move(previous_)); }
  // Copying is disabled so that only one object puts back the saved hook.
  TOpenedUrls(const TOpenedUrls&) = delete;
  TOpenedUrls& operator=(const TOpenedUrls&) = delete;

  // The last URL as a page of the source tree's guide ("index.html",
  // "wizard_target.html#excel"); the URL itself when it is not one.
  QString LastTopic() const {
    if (Urls.empty()) return "(nothing opened)";
    const QUrl& url = Urls.back();
    // A trailing slash is added after cleanPath, so the prefix must match the whole folder name;
    // ".../docs/help/logon/sqlite_logon.html" becomes "logon/sqlite_logon.html".
    const QString guide = QDir::cleanPath(QString::fromStdString(test::SourceDir()) + "/docs/help") + "/";
    QString path = QDir::cleanPath(url.toLocalFile());
    if (!path.startsWith(guide)) return url.toString();
    path = path.mid(guide.size());
    return url.hasFragment() ? path + "#" + url.fragment() : path;
  }

  std::vector<QUrl> Urls;

private:
  TOpenUrlHook previous_;
};

std::string GuidePage(const std::string& page) {
  // A page that cannot be read yields an empty string, which the topic test reports as a missing
  // page.
  std::ifstream in(test::SourceDir() + "/docs/help/" + page);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class HelpTest : public testing::Test {
protected:
  HelpTest() {
    // App() runs before any window is built in the tests.
    App();
    RegisterSqliteDBClasses();
  }
  test::TLogonUser user_;
};

// The windows run from the build folder: the guide is the source tree's.
TEST_F(HelpTest, TheGuideIsFoundBesideTheBuildFolder) {
  EXPECT_EQ(QDir::cleanPath(HelpFolder()),
            QDir::cleanPath(QString::fromStdString(test::SourceDir()) + "/docs/help"));
}

TEST_F(HelpTest, ContentOpensTheContentsInTheBrowser) {
  TOpenedUrls opened;
  TDBObjectFactory factory("Sqlite");
  TMainForm form(&factory);
  QAction* content = form.findChild<QAction*>("actHelpContent");
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(content->shortcut(), QKeySequence(QKeySequence::HelpContents));
  content->trigger();
  EXPECT_EQ(opened.LastTopic(), "index.html");
  // Triggering the action records exactly one URL, so Contents opens a single page.
  ASSERT_EQ(opened.Urls.size(), 1u);
  EXPECT_TRUE(opened.Urls.back().isLocalFile());
}

TEST_F(HelpTest, TheLogonHelpButtonOpensTheLogonPage) {
  TOpenedUrls opened;
  TDBLogon logon("Sqlite");
  // The queued callback rejects the dialog while it is modal, so LogonByDialog returns and its
  // form can still be inspected.
  test::WhenModal([&logon] { dynamic_cast<TSqliteLogonForm*>(logon.LogonForm())->Dialog()->reject(); });
  logon.LogonByDialog();
  auto* form = dynamic_cast<TSqliteLogonForm*>(logon.LogonForm());
  ASSERT_NE(form, nullptr);
  form->Dialog()->btnHelp->click();
  EXPECT_EQ(opened.LastTopic(), "logon/sqlite_logon.html");
}

// F1 in a field of a window opens that window's page; a window without a
// page of its own gets the contents.
TEST_F(HelpTest, F1OpensThePageOfTheWindowWithTheFocus) {
  InstallContextHelp(App());
  // Installing a second time must not add a second handler; the count of two after two presses
  // checks this.
  InstallContextHelp(App());  // once only: one page per key press
  TOpenedUrls opened;
  auto pressF1 = [](QWidget* widget) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
  };
  TTabRenameDlg rename;
  pressF1(rename.findChild<QLineEdit*>("edtNewName"));
  EXPECT_EQ(opened.LastTopic(), "tab_rename.html");

  QWidget unnamed;
  QLineEdit field(&unnamed);
  pressF1(&field);
  EXPECT_EQ(opened.LastTopic(), "index.html");
  EXPECT_EQ(opened.Urls.size(), 2u);

  // Other keys pass.
  QKeyEvent other(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
  QApplication::sendEvent(&field, &other);
  EXPECT_EQ(opened.Urls.size(), 2u);
}

TEST_F(HelpTest, EveryWindowsPageAndAnchorIsInTheGuide) {
  ASSERT_FALSE(HelpTopics().empty());
  for (const THelpTopic& topic : HelpTopics()) {
    const std::string page = GuidePage(topic.Page);
    EXPECT_FALSE(page.empty()) << topic.WindowName << ": " << topic.Page;
    // Anchor is a C string; an empty one means the topic has no anchor.
    if (*topic.Anchor) {
      // The anchor must appear in the page as an id="..." attribute.
      EXPECT_NE(page.find(std::string("id=\"") + topic.Anchor + "\""), std::string::npos)
          << topic.WindowName << ": " << topic.Page << "#" << topic.Anchor;
    }
    QWidget window;
    window.setObjectName(topic.WindowName);
    QLineEdit field(&window);
    const QString expected = *topic.Anchor ? QString(topic.Page) + "#" + topic.Anchor : QString(topic.Page);
    // A field inside a window with the topic's object name must resolve to that topic, including
    // its anchor.
    EXPECT_EQ(HelpTopicOf(&field), expected);
  }
}

TEST_F(HelpTest, APageThatIsNotInstalledIsReported) {
  TOpenedUrls opened;
  test::TPrompts prompts;
  // Nothing is opened, and the message names the page without its fragment.
  OpenHelpTopic(nullptr, "no_such_page.html#x");
  EXPECT_TRUE(opened.Urls.empty());
  EXPECT_EQ(prompts.LastMessage(), "The help page \"no_such_page.html\" is not installed.");
}

}  // namespace
}  // namespace qb
