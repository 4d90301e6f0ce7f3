#include "ui/Help.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "platform/Paths.h"
#include "ui/Prompts.h"

namespace qb {

QString HelpFolder() {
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
  const QString folder = HelpFolder();
  const QString page = folder.isEmpty() ? QString() : QDir(folder).filePath(topic);
  if (page.isEmpty() || !QFileInfo(page).isFile()) {
    ShowMessage(parent, "The help page \"" + topic + "\" is not installed.", TMessageKind::mkWarning);
    return;
  }
  OpenWithDesktop(parent, page);
}

void OpenWithDesktop(QWidget* parent, const QString& fileName) {
  if (!QFileInfo(fileName).exists()) {
    ShowMessage(parent, "File " + fileName + " not exists.", TMessageKind::mkWarning);
    return;
  }
  // A test answering the prompts sees the request; nothing is started.
  if (AnswerOpenDocument(fileName)) return;
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(fileName)))
    ShowMessage(parent, "Cannot open " + fileName + " with the desktop.", TMessageKind::mkWarning);
}

}  // namespace qb
