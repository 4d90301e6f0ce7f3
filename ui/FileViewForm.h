#pragma once
#include <QDialog>
#include <QString>

class QPlainTextEdit;

namespace qb {

// The file viewer: a window captioned "File" with a read-only editor showing
// a text file (at most its first 16 MiB, with a note when it is longer).
class TFileViewForm : public QDialog {
  Q_OBJECT
public:
  static constexpr qint64 kMaxBytes = 16 * 1024 * 1024;

  explicit TFileViewForm(QWidget* parent = nullptr);
  // Loads the file; a file that cannot be read shows the reason instead.
  void LoadFile(const QString& fileName);
  QPlainTextEdit* Editor() const { return editor_; }

private:
  QPlainTextEdit* editor_;
};

// Opens a viewer window on the file; it deletes itself when closed.
void ShowFileViewer(const QString& fileName);

}  // namespace qb
