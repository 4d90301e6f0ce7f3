#pragma once
// The user guide: HTML pages installed with the program, opened in the
// desktop's browser. F1 in a window opens the page of that window.

#include <QString>
#include <functional>
#include <vector>

class QApplication;
class QUrl;
class QWidget;

namespace qb {

// The folder of the user guide: "docs/help" beside the program or one level
// above it (a build folder inside the source tree), else
// "share/quillbarrow/help" beside the program's folder. Empty when none
// exists.
QString HelpFolder();

// Opens a page of the guide ("logon/sqlite_logon.html", with an anchor:
// "wizard_target.html#excel"); a page that is not installed is reported in a
// message box.
void OpenHelpTopic(QWidget* parent, const QString& topic);

// Opens a local file with the desktop's program for it; a missing file, or
// one the desktop cannot open, is reported in a message box.
void OpenWithDesktop(QWidget* parent, const QString& fileName);

// The guide's page of a window, by the component name of the window the
// widget is in ("SqliteLogonForm" gives "logon/sqlite_logon.html"); the
// contents, "index.html", for a window without a page of its own.
QString HelpTopicOf(const QWidget* widget);

// One row of the table HelpTopicOf reads: a window's component name, the
// page and the anchor on it (may be empty).
struct THelpTopic {
  const char* WindowName;
  const char* Page;
  const char* Anchor;
};
// Every row, for the tests that hold them against the guide.
const std::vector<THelpTopic>& HelpTopics();

// Installs, once on the application, the F1 key of every window: it opens
// HelpTopicOf the window that has the focus. (The main window's Help >
// Content takes F1 there, and opens the contents.)
void InstallContextHelp(QApplication& application);

// Where the desktop is asked to open a URL; a test puts itself there. Returns
// the hook it replaces. Without a hook, QDesktopServices::openUrl.
using TOpenUrlHook = std::function<bool(const QUrl&)>;
TOpenUrlHook SetOpenUrlHook(TOpenUrlHook hook);

}  // namespace qb
