#pragma once
#include <QPointer>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "session/RecentFiles.h"

class QMenu;

namespace qb {

// The recent SQL files, kept in the per-user registry store under
// "Software\Larkmoor\Quillbarrow\SqlFileList", shown as the items of a menu.
class TSqlMruList {
public:
  static constexpr const char* kSubKey = "SqlFileList";

  // `open` opens a file chosen from the menu.
  explicit TSqlMruList(std::function<void(const QString&)> open);

  // One item per stored file, in stored order, numbered by hand ("&1 ") so
  // that the file name itself stays as it is.
  void AttachMenu(QMenu* menu);
  // Puts the file first in the list and in the menu.
  void AddFile(const std::string& fileName);
  std::vector<std::string> Files() const { return list_.Items(); }

private:
  void Fill();

  TRecentFiles list_;
  std::function<void(const QString&)> open_;
  QPointer<QMenu> menu_;
};

// A menu caption that shows `text` as it is: "&" doubled.
QString PlainMenuText(const QString& text);

}  // namespace qb
