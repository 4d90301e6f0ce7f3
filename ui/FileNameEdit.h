#pragma once
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

namespace qb {

// A file-name field: a line edit and a "..." button that opens a file
// dialog. The default extension is appended by the dialog to a name typed
// without one; the filter is given in the "description|patterns|..." form of
// the session settings.
class TFileNameEdit : public QWidget {
  Q_OBJECT
public:
  explicit TFileNameEdit(QWidget* parent = nullptr);

  QString FileName() const;
  void SetFileName(const QString& fileName);
  // Without the dot, e.g. "txt".
  QString DefaultExt() const { return defaultExt_; }
  void SetDefaultExt(const QString& extension) { defaultExt_ = extension; }
  QString Filter() const { return filter_; }
  void SetFilter(const QString& filter) { filter_ = filter; }
  // Whether the name may be typed; the dialog always sets it.
  void SetTypingEnabled(bool enabled);
  // The folder the dialog starts in while the field holds no name (the
  // program's working folder when none is set).
  QString StartFolder() const { return startFolder_; }
  void SetStartFolder(const QString& folder) { startFolder_ = folder; }

  QLineEdit* LineEdit() const { return edit_; }
  QToolButton* BrowseButton() const { return browse_; }

  // "Text file (*.txt)|*.txt" gives "Text file (*.txt)"; several pairs become
  // several filters.
  static QString DialogFilter(const QString& filter);

signals:
  void FileNameChanged(const QString& fileName);

private:
  void Browse();

  QLineEdit* edit_;
  QToolButton* browse_;
  QString defaultExt_;
  QString filter_;
  QString startFolder_;
};

// A folder field: a line edit and a "..." button that opens a folder dialog.
class TFolderEdit : public QWidget {
  Q_OBJECT
public:
  explicit TFolderEdit(QWidget* parent = nullptr);

  QString Folder() const;
  void SetFolder(const QString& folder);

  QLineEdit* LineEdit() const { return edit_; }
  QToolButton* BrowseButton() const { return browse_; }

signals:
  void FolderChanged(const QString& folder);

private:
  void Browse();

  QLineEdit* edit_;
  QToolButton* browse_;
};

// Makes `label` the caption of `field`: its access key moves the focus to the
// field, and the field (or, for a field built of an edit and its browse
// button, the edit inside it) takes the label's text, without "&" and a
// closing ":", as its accessible name unless it has one already.
void SetFieldLabel(QLabel& label, QWidget& field);

// The text of a caption as a screen reader says it: "&File name:" gives
// "File name".
QString AccessibleCaption(const QString& caption);

}  // namespace qb
