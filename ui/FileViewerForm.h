#pragma once
#include <QDialog>
#include <QString>

#include "ui/SyntaxHighlighters.h"

class QLabel;
class QPlainTextEdit;

namespace qb {

// Shows an output file as text, coloured by its kind (XML, JSON, SQL, INI,
// shell scripts).
class TFileViewerForm : public QDialog {
  Q_OBJECT
public:
  // Files above this size show their beginning only, and files above the
  // colouring limit are shown without colours, so that a large export opens
  // at once.
  static constexpr qint64 kMaxShownBytes = 32LL * 1024 * 1024;
  static constexpr qint64 kMaxColouredBytes = 4LL * 1024 * 1024;

  explicit TFileViewerForm(QWidget* parent = nullptr);

  // Creates the window, shows the file modally and frees the window. A file
  // that cannot be read raises its error.
  static void ShowFile(const QString& fileName, QWidget* parent = nullptr);

  // Loads the file into the window: caption, colouring and text. The text is
  // decoded by its byte-order mark, else as UTF-8, else in the ANSI code page.
  void LoadFile(const QString& fileName);

  TSyntaxKind Kind() const { return kind_; }
  TRuleHighlighter* Highlighter() const { return highlighter_; }

  // The text of a file's bytes as LoadFile decodes it.
  static QString DecodeText(const QByteArray& bytes);

private:
  QPlainTextEdit* edtFileContent_;
  QLabel* lblNotice_;
  TRuleHighlighter* highlighter_ = nullptr;
  TSyntaxKind kind_ = TSyntaxKind::skNone;
};

}  // namespace qb
