/*
 * Finds the installed help pages, maps a window's object name to a page and anchor, and opens
 * pages or files with the desktop. F1 reaches OpenHelpTopic through an application-wide event
 * filter, installed once by InstallContextHelp, which looks up the topic of the window holding the
 * widget that received the key. All opening goes through OpenUrl, so a hook set with
 * SetOpenUrlHook replaces the desktop call, and the previous hook is returned so it can be
 * restored.
 */
#include "ui/Help.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QKeySequence>
#include <QUrl>
#include <QWidget>
#include <vector>

#include "platform/Paths.h"
#include "ui/Prompts.h"

namespace qb {

namespace {

TOpenUrlHook& OpenUrlHook() {
  // The hook is a function-local static created on first use; while it is empty, OpenUrl uses
  // QDesktopServices.
  static TOpenUrlHook hook;
  return hook;
}

bool OpenUrl(const QUrl& url) { return OpenUrlHook() ? OpenUrlHook()(url) : QDesktopServices::openUrl(url); }

// F1 reaches a window only when no shortcut of it took the key.
class TContextHelpFilter : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Returning false lets every other event reach its target unchanged.
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // The key is matched against the platform's HelpContents sequence rather than a fixed key
    // code.
    if (!key->matches(QKeySequence::HelpContents)) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) return false;
    OpenHelpTopic(widget->window(), HelpTopicOf(widget));
    // Returning true consumes the key, so the widget does not receive it as well.
    return true;
  }
};

}  // namespace

QString HelpFolder() {
  // Candidates are tried in order relative to the program's folder, and the first existing folder
  // is returned cleaned. If none exists the result is empty, which OpenHelpTopic reports as a page
  // that is not installed.
  const QDir programDir = QFileInfo(QString::fromStdString(ExecutablePath())).absoluteDir();
  const QString candidates[] = {
      programDir.filePath("docs/help"),
      programDir.filePath("../docs/help"),
      programDir.filePath("../share/quillbarrow/help"),
  };
  for (const QString& folder : candidates)
    if (QFileInfo(folder).isDir()) return QDir::cleanPath(folder);
  return {};
}

void OpenHelpTopic(QWidget* parent, const QString& topic) {
  // For example, "wizards.html#select-type" splits into the page "wizards.html" and the URL
  // fragment "select-type"; a topic without "#" is taken whole as the page.
  const qsizetype hash = topic.indexOf('#');
  const QString page = hash < 0 ? topic : topic.left(hash);
  const QString folder = HelpFolder();
  const QString file = folder.isEmpty() ? QString() : QDir(folder).filePath(page);
  // A missing help folder and a missing page produce the same warning.
  if (file.isEmpty() || !QFileInfo(file).isFile()) {
    ShowMessage(parent, "The help page \"" + page + "\" is not installed.", TMessageKind::mkWarning);
    return;
  }
  QUrl url = QUrl::fromLocalFile(file);
  if (hash >= 0) url.setFragment(topic.mid(hash + 1));
  // A failure from the hook or from the desktop is reported as a warning, not raised.
  if (!OpenUrl(url)) ShowMessage(parent, "Cannot open " + file + " with the desktop.", TMessageKind::mkWarning);
}

void OpenWithDesktop(QWidget* parent, const QString& fileName) {
  // A missing file is reported before the test answer or the desktop is consulted.
  if (!QFileInfo(fileName).exists()) {
    ShowMessage(parent, "File " + fileName + " does not exist.", TMessageKind::mkWarning);
    return;
  }
  // A test answering the prompts sees the request; nothing is started.
  if (AnswerOpenDocument(fileName)) return;
  if (!OpenUrl(QUrl::fromLocalFile(fileName)))
    ShowMessage(parent, "Cannot open " + fileName + " with the desktop.", TMessageKind::mkWarning);
}

const std::vector<THelpTopic>& HelpTopics() {
  // Entries are looked up by window object name, and the first match wins; an empty anchor means
  // the page alone.
  static const std::vector<THelpTopic> topics = {
      {"MainForm", "main_window.html", ""},
      {"SqliteLogonForm", "logon/sqlite_logon.html", ""},
      {"StartTaskDlg", "start_task.html", ""},
      {"SelectDestFileTypeDlg", "wizards.html", "select-type"},
      {"OpenTableDlg", "wizard_source.html", ""},
      {"OpenQueryDlg", "wizard_source.html", ""},
      {"SelectSourceDBSchemaDlg", "wizard_source.html", ""},
      {"SaveTxtDlg", "wizard_target.html", "text"},
      {"SaveTxtSetDlg", "wizard_target.html", "text"},
      {"SaveExcelDlg", "wizard_target.html", "excel"},
      {"SaveExcelSetDlg", "wizard_target.html", "excel"},
      {"SaveXmlDlg", "wizard_target.html", "xml"},
      {"SaveXmlSetDlg", "wizard_target.html", "xml"},
      {"SaveJsonDlg", "wizard_target.html", "json"},
      {"SaveJsonSetDlg", "wizard_target.html", "json"},
      {"SaveHtmlDlg", "wizard_target.html", "html"},
      {"SaveFileSetDlg", "wizard_target.html", "html"},
      {"SaveSqlDlg", "wizard_target.html", "sql"},
      {"SaveSqlSetDlg", "wizard_target.html", "sql"},
      {"ItemMapDlg", "column_map.html", "item-map"},
      {"ViewDataForm", "column_map.html", "view-data"},
      {"SimpleSummaryDlg", "wizard_summary.html", ""},
      {"OutputDlg", "wizard_convert.html", ""},
      {"OutputAllDlg", "wizard_convert.html", ""},
      {"SessionSaveDlg", "save_session.html", ""},
      {"SqlForm", "sql_query.html", ""},
      {"TextViewForm", "sql_query.html", ""},
      {"CreateTableDlg", "create_table.html", ""},
      {"SqlMessageForm", "create_table.html", ""},
      {"DBInfoDlg", "database_information.html", ""},
      {"LogForm", "log_window.html", ""},
      {"ErrorReportForm", "error_report.html", ""},
      {"FileViewerForm", "file_viewer.html", ""},
      {"TabRenameDlg", "tab_rename.html", ""},
      {"BatchFileDlg", "batch_file.html", ""},
      {"TaskListForm", "scheduled_tasks.html", ""},
      {"TaskEditDlg", "scheduled_tasks.html", ""},
  };
  return topics;
}

QString HelpTopicOf(const QWidget* widget) {
  const QWidget* window = widget ? widget->window() : nullptr;
  const QString name = window ? window->objectName() : QString();
  for (const THelpTopic& topic : HelpTopics())
    if (name == topic.WindowName)
      return *topic.Anchor ? QString(topic.Page) + "#" + topic.Anchor : QString(topic.Page);
  return "index.html";
}

void InstallContextHelp(QApplication& application) {
  // The static pointer makes repeated calls install only one filter, and the application owns it
  // as its parent.
  static TContextHelpFilter* filter = nullptr;
  if (filter) return;
  filter = new TContextHelpFilter(&application);
  application.installEventFilter(filter);
}

TOpenUrlHook SetOpenUrlHook(TOpenUrlHook hook) {
  // The current hook is moved out and then replaced; returning it lets a test put the earlier hook
  // back.
  TOpenUrlHook previous = std::move(OpenUrlHook());
  OpenUrlHook() = std::move(hook);
  return previous;
}

}  // namespace qb
