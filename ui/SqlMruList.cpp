/*
 * Keeps the recent SQL files in the stored list and rebuilds the attached menu from that list each
 * time a menu is attached or a file is added, so the menu always shows the list's current order;
 * picking an item passes its file name to the open callback.
 */
#include "ui/SqlMruList.h"

#include <QAction>
#include <QMenu>

namespace qb {

QString PlainMenuText(const QString& text) { return QString(text).replace("&", "&&"); }

TSqlMruList::TSqlMruList(std::function<void(const QString&)> open)
    : list_(TRecentFiles::KeyFor(kSubKey)), open_(std::move(open)) {}

void TSqlMruList::AttachMenu(QMenu* menu) {
  menu_ = menu;
  Fill();
}

void TSqlMruList::AddFile(const std::string& fileName) {
  list_.Add(fileName);
  Fill();
}

void TSqlMruList::Fill() {
  if (!menu_) return;
  menu_->clear();
  const std::vector<std::string> files = list_.Items();
  if (files.empty()) {
    QAction* none = menu_->addAction("No recent Sql files");
    none->setEnabled(false);
    return;
  }
  int number = 0;
  for (const std::string& file : files) {
    const QString name = QString::fromStdString(file);
    ++number;
    // Only the first nine items get an accelerator ("&1 " to "&9 "); the tenth reads "10 " and has
    // no underlined key.
    const QString hotKey = number < 10 ? QString("&%1 ").arg(number) : QString("%1 ").arg(number);
    QAction* item = menu_->addAction(hotKey + PlainMenuText(name));
    item->setData(name);
    // The name is captured by value, so each item opens the file it shows.
    QObject::connect(item, &QAction::triggered, menu_, [this, name] { open_(name); });
  }
}

}  // namespace qb
