/*
 * Reads a file off the window's thread, decodes it and shows it read-only with syntax colouring,
 * plus a notice when the file was cut short or left uncoloured. LoadFile reads at most
 * kMaxShownBytes, removes a partial UTF-8 character at the cut, decodes the bytes with DecodeText
 * and replaces the previous highlighter with a new one for the file's kind. ShowFile runs all of
 * this in a modal window on the stack.
 */
#include "ui/FileViewerForm.h"

#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStringDecoder>
#include <QVBoxLayout>

#include "platform/Codepage.h"
#include "platform/Error.h"
#include "platform/Utf8.h"
#include "ui/BackgroundWork.h"

namespace qb {

TFileViewerForm::TFileViewerForm(QWidget* parent) : QDialog(parent) {
  setObjectName("FileViewerForm");
  setWindowTitle("File");
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);
  resize(760, 520);

  edtFileContent_ = new QPlainTextEdit(this);
  edtFileContent_->setObjectName("edtFileContent");
  edtFileContent_->setReadOnly(true);
  edtFileContent_->setLineWrapMode(QPlainTextEdit::NoWrap);
  edtFileContent_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  edtFileContent_->setAccessibleName("File content");
  edtFileContent_->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);

  lblNotice_ = new QLabel(this);
  lblNotice_->setObjectName("lblNotice");
  lblNotice_->setWordWrap(true);
  lblNotice_->setVisible(false);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(lblNotice_);
  layout->addWidget(edtFileContent_);
}

QString TFileViewerForm::DecodeText(const QByteArray& bytes) {
  // A byte-order mark chooses the decoder. Without one, valid UTF-8 is used as it is, and anything
  // else is converted from the ANSI code page.
  if (std::optional<QStringConverter::Encoding> bom = QStringConverter::encodingForData(bytes)) {
    QStringDecoder decoder(*bom);
    return decoder.decode(bytes);
  }
  const std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  if (IsValidUtf8(view)) return QString::fromUtf8(bytes);
  return QString::fromStdString(AnsiToUtf8(view));
}

void TFileViewerForm::LoadFile(const QString& fileName) {
  setWindowTitle(fileName);
  QByteArray bytes;
  qint64 fileSize = 0;
  QString error;
  // The lambda fills bytes, fileSize and error by reference, and they are read after the call.
  RunInBackground([&] {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
      error = file.errorString();
      return;
    }
    fileSize = file.size();
    bytes = file.read(kMaxShownBytes);
    if (file.error() != QFileDevice::NoError) error = file.errorString();
  });
  // An open or read error raises an exception before the caption is the only thing changed; the
  // text, notice and highlighter stay as they were.
  if (!error.isEmpty()) throw Exception("Cannot read file " + fileName.toStdString() + ": " + error.toStdString());

  kind_ = SyntaxKindOfFile(fileName);
  delete highlighter_;
  highlighter_ = nullptr;
  QStringList notes;
  if (fileSize > kMaxShownBytes)
    notes << QString("The file has %1 bytes; the first %2 are shown.").arg(fileSize).arg(kMaxShownBytes);
  // Colouring is turned off when more than kMaxColouredBytes were read. For example, a 5 MiB XML
  // file is shown plain with a note.
  if (kind_ != TSyntaxKind::skNone && bytes.size() > kMaxColouredBytes) {
    notes << "The file is shown without colours because of its size.";
    kind_ = TSyntaxKind::skNone;
  }
  lblNotice_->setText(notes.join(' '));
  lblNotice_->setVisible(!notes.isEmpty());

  // A beginning cut inside a character loses that character's bytes, so
  // that UTF-8 text still reads as UTF-8.
  if (fileSize > bytes.size()) {
    // Up to three trailing bytes, fewer than one four-byte UTF-8 character, are dropped while the
    // text is invalid and the last byte has its high bit set. An ASCII last byte stops the loop,
    // because the fault then lies earlier in the text.
    for (int cut = 1; cut <= 3 && !IsValidUtf8(std::string_view(bytes.constData(), bytes.size())); ++cut) {
      const char last = bytes.back();
      if ((static_cast<unsigned char>(last) & 0x80) == 0) break;
      bytes.chop(1);
    }
  }
  edtFileContent_->setPlainText(DecodeText(bytes));
  highlighter_ = NewHighlighter(kind_, edtFileContent_->document());
}

void TFileViewerForm::ShowFile(const QString& fileName, QWidget* parent) {
  // The form lives on the stack, so it is freed when exec returns; a read error from LoadFile
  // leaves before the window is shown.
  TFileViewerForm form(parent);
  form.LoadFile(fileName);
  form.exec();
}

}  // namespace qb
