#include "ui/SqlForm.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTextBlock>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>

#include "base/Log.h"
#include "db/DBDictionary.h"
#include "db/DBObjectFactory.h"
#include "db/SqlSecrets.h"
#include "db/SqliteApi.h"
#include "db/UniConnection.h"
#include "db/UniQuery.h"
#include "db/UniScript.h"
#include "platform/Error.h"
#include "ui/BackgroundWork.h"
#include "ui/DefinedValuesParser.h"
#include "ui/Prompts.h"
#include "ui/SqlMruList.h"
#include "ui/SqlResultModel.h"
#include "ui/SyntaxHighlighters.h"

namespace qb {

namespace {

// The name filter shared by the open and save dialogs.
constexpr const char* kSqlFilter = "Sql file (*.sql)";
// In pixels; applied after the columns are sized to their contents.
constexpr int kMaxColumnWidth = 200;

// Built from the view's bytes and length, so the view needs no terminating null.
QString Q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// A small picture for the word-wrap button: lines, the last one bent back.
QIcon WrapIcon() {
  // Drawn at three sizes; QIcon picks the closest one for each use.
  QIcon icon;
  for (int size : {16, 24, 32}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    p.setPen(QPen(QColor(50, 50, 50), s / 12, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(0.12 * s, 0.22 * s), QPointF(0.88 * s, 0.22 * s));
    QPainterPath bend;
    bend.moveTo(0.12 * s, 0.5 * s);
    bend.lineTo(0.72 * s, 0.5 * s);
    // Starting at 90 degrees and sweeping -180, the arc turns the middle line down and back to the
    // left, where the lower line runs on.
    bend.arcTo(QRectF(0.58 * s, 0.5 * s, 0.3 * s, 0.28 * s), 90, -180);
    bend.lineTo(0.45 * s, 0.78 * s);
    p.setBrush(Qt::NoBrush);
    p.drawPath(bend);
    // These two strokes and the next form the arrowhead at the end of the bent line.
    p.drawLine(QPointF(0.45 * s, 0.78 * s), QPointF(0.55 * s, 0.68 * s));
    p.drawLine(QPointF(0.45 * s, 0.78 * s), QPointF(0.55 * s, 0.88 * s));
    icon.addPixmap(pixmap);
  }
  return icon;
}

// A pencil for the navigator's Edit button.
QIcon PencilIcon() {
  QIcon icon;
  for (int size : {16, 24, 32}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    // The origin moves to the centre and turns 45 degrees, so the pencil, drawn upright, lies
    // along the diagonal.
    p.translate(0.5 * s, 0.5 * s);
    p.rotate(45);
    const qreal w = 0.22 * s;
    // Body, end and point along the diagonal, the point at the lower left.
    p.setPen(QPen(QColor(60, 60, 60), s / 24));
    p.setBrush(QColor(240, 190, 60));
    p.drawRect(QRectF(-w / 2, -0.42 * s, w, 0.56 * s));
    p.setBrush(QColor(200, 90, 90));
    p.drawRect(QRectF(-w / 2, -0.48 * s, w, 0.08 * s));
    QPainterPath point;
    point.moveTo(-w / 2, 0.14 * s);
    point.lineTo(w / 2, 0.14 * s);
    point.lineTo(0, 0.42 * s);
    point.closeSubpath();
    p.setBrush(QColor(245, 225, 190));
    p.drawPath(point);
    icon.addPixmap(pixmap);
  }
  return icon;
}

// The first word of a statement text, after blanks and comments, lower-cased.
QString LeadingText(const QString& text) {
  // SkipBlankSql counts in the UTF-8 bytes, so the text is converted before the cut. The whole
  // rest comes back, not one word: "  -- c\nSELECT 1" gives "select 1", and callers test its
  // start.
  const std::string utf8 = text.toStdString();
  const std::size_t skip = SkipBlankSql(utf8);
  return QString::fromStdString(utf8.substr(skip)).trimmed().toLower();
}

// DEFINE lines become comments before the text is sent: they are the
// window's own commands, not SQL.
QString CommentDefineLines(const QString& text) {
  // Matches DEFINE as a whole word at the start of any line after spaces or tabs; the match is
  // case-sensitive, so "define" is left alone.
  static const QRegularExpression define(R"(^([ \t]*)(DEFINE\b))", QRegularExpression::MultilineOption);
  QString result = text;
  // Keeps the indent: "  DEFINE x = 1" becomes "  -- DEFINE x = 1".
  result.replace(define, "\\1-- \\2");
  return result;
}

}  // namespace

// --------------------------------------------------------------- TPanDBGrid

TPanDBGrid::TPanDBGrid(QWidget* parent) : QTableView(parent) {
  setObjectName("SqlGrid");
  setAccessibleName("Query result");
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  // Only a cell that can be written back opens an editor (the model says
  // which); typing into one starts editing it, as F2 and a double click do.
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed);
  setAlternatingRowColors(true);
  setWordWrap(false);
  setTextElideMode(Qt::ElideRight);
  // Rows have a fixed height of the font's line height plus 6 pixels.
  verticalHeader()->setMinimumWidth(30);
  verticalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  horizontalHeader()->setHighlightSections(true);
  // Header clicks go through the grid's own methods so select_ records the column or row mode that
  // copying later reads.
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) { SelectColumn(column); });
  connect(verticalHeader(), &QHeaderView::sectionClicked, this, [this](int row) { SelectRecord(row); });
  // The first button child found is taken as the corner button; its click selects everything
  // through SelectEverything so the mode is recorded too.
  if (auto* corner = findChild<QAbstractButton*>())
    connect(corner, &QAbstractButton::clicked, this, [this] { SelectEverything(); });
}

void TPanDBGrid::SetResultModel(TSqlResultModel* model) {
  model_ = model;
  setModel(model);
  // A new or cleared result drops the recorded selection, so a later copy cannot use a row or
  // column of the old one.
  connect(model, &QAbstractItemModel::modelReset, this, [this] { select_ = TDBGridSelectOptions(); });
}

void TPanDBGrid::SelectColumn(int column) {
  // select_ holds the mode, the column and the row, with -1 where a mode does not use one.
  if (!model_ || column < 0 || column >= model_->columnCount()) return;
  select_ = {TDBGridSelectOptions::smColumn, column, -1};
  // A column already selected is left as it is; only the recorded mode changes.
  if (!selectionModel()->isColumnSelected(column)) selectColumn(column);
}

void TPanDBGrid::SelectRecord(int row) {
  if (!model_ || row < 0 || row >= model_->rowCount()) return;
  select_ = {TDBGridSelectOptions::smRow, -1, row};
  if (!selectionModel()->isRowSelected(row)) selectRow(row);
}

void TPanDBGrid::SelectCell(int row, int column) {
  if (!model_ || row < 0 || row >= model_->rowCount() || column < 0 || column >= model_->columnCount()) return;
  select_ = {TDBGridSelectOptions::smCell, column, row};
  const QModelIndex index = model_->index(row, column);
  // ClearAndSelect leaves the one cell as the whole selection.
  if (currentIndex() != index || !selectionModel()->isSelected(index))
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

bool TPanDBGrid::BeginEdit() {
  const QModelIndex index = currentIndex();
  if (!index.isValid()) return false;
  // An open editor counts as success; no second one is opened.
  if (Editing()) return true;
  // AllEditTriggers makes the view try whatever triggers it is set to; the model's flags still
  // decide whether an editor opens.
  return edit(index, QAbstractItemView::AllEditTriggers, nullptr);
}

void TPanDBGrid::PostEdit() {
  if (!Editing()) return;
  if (QWidget* editor = indexWidget(currentIndex())) {
    // The value is committed before the editor closes, because closing with NoHint does not commit
    // it.
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
  }
}

void TPanDBGrid::CancelEdit() {
  if (!Editing()) return;
  // RevertModelCache closes the editor without writing its text to the model.
  if (QWidget* editor = indexWidget(currentIndex())) closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

bool TPanDBGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
  // While busy, editors open only for the CurrentChanged and SelectedClicked triggers; a double
  // click, a typed key and F2 are refused.
  if (busy_ && trigger != QAbstractItemView::CurrentChanged && trigger != QAbstractItemView::SelectedClicked)
    return false;
  const bool wasEditing = Editing();
  const bool opened = QTableView::edit(index, trigger, event);
  // Reported only on the change from not editing to editing.
  if (opened && !wasEditing && Editing()) emit editingChanged(true);
  // Asked for in so many words (F2, the navigator): say why not. A double
  // click shows a long value instead, and a typed key searches.
  if (!opened && model_ && index.isValid() &&
      (trigger == QAbstractItemView::EditKeyPressed || trigger == QAbstractItemView::AllEditTriggers)) {
    // An empty reason means there is nothing to tell, and no message is sent.
    const QString reason = model_->EditorReason(index.row(), index.column());
    if (!reason.isEmpty()) emit editRefused(reason);
  }
  return opened;
}

void TPanDBGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  QTableView::closeEditor(editor, hint);
  // Reported after every close with the state then current.
  emit editingChanged(Editing());
}

void TPanDBGrid::SelectEverything() {
  if (!model_) return;
  select_ = {TDBGridSelectOptions::smAll, -1, -1};
  selectAll();
}

QString TPanDBGrid::SelectionText() {
  // An empty result copies nothing in any mode.
  if (!model_ || model_->rowCount() == 0) return {};
  const QString tab = "\t";
  const QString crlf = "\r\n";
  switch (select_.Mode) {
    case TDBGridSelectOptions::smNone:
      return {};
    case TDBGridSelectOptions::smCell: {
      const QModelIndexList indexes = selectionModel()->selectedIndexes();
      // With at most one selected index the recorded cell is copied, even when the selection model
      // holds none.
      if (indexes.size() <= 1) return model_->CellText(select_.Row, select_.Column);
      // Several cells: the rows and columns that hold a selected cell, each
      // row on a line.
      std::vector<int> rows;
      std::vector<int> columns;
      for (const QModelIndex& index : indexes) {
        rows.push_back(index.row());
        columns.push_back(index.column());
      }
      std::sort(rows.begin(), rows.end());
      rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
      std::sort(columns.begin(), columns.end());
      columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
      QString text;
      for (int row : rows) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
          if (c > 0) text += tab;
          if (selectionModel()->isSelected(model_->index(row, columns[c]))) text += model_->CellText(row, columns[c]);
        }
        text += crlf;
      }
      return text;
    }
    case TDBGridSelectOptions::smRow: {
      QStringList values;
      // The recorded row, tab-separated, without titles and without a line end.
      for (int c = 0; c < model_->columnCount(); ++c) values << model_->CellText(select_.Row, c);
      return values.join(tab);
    }
    case TDBGridSelectOptions::smColumn: {
      // Copying a column or everything needs every row: the rest is read first, and a stopped or
      // failed read copies nothing. Without a fetch function only the rows loaded so far are
      // copied.
      if (fetchAll_ && !fetchAll_()) return {};
      // The title line comes first; value() gives an empty title for a column out of range.
      QString text = model_->Titles().value(select_.Column) + crlf;
      for (int r = 0; r < model_->rowCount(); ++r) text += model_->CellText(r, select_.Column) + crlf;
      return text;
    }
    case TDBGridSelectOptions::smAll: {
      if (fetchAll_ && !fetchAll_()) return {};
      // A tab-separated title line, then each row on its own CRLF-ended line.
      QString text = model_->Titles().join(tab) + crlf;
      for (int r = 0; r < model_->rowCount(); ++r) {
        for (int c = 0; c < model_->columnCount(); ++c) {
          if (c > 0) text += tab;
          text += model_->CellText(r, c);
        }
        text += crlf;
      }
      return text;
    }
  }
  return {};
}

void TPanDBGrid::CopySelection() {
  if (!model_ || model_->rowCount() == 0 || select_.Mode == TDBGridSelectOptions::smNone) return;
  // The current cell is set again after the text is gathered.
  const QModelIndex current = currentIndex();
  QString text;
  {
    TWaitCursor wait;
    text = SelectionText();
  }
  if (current.isValid()) setCurrentIndex(current);
  // Empty text reaches the clipboard only in cell mode, so copying an empty cell empties it while
  // a stopped column or whole-grid copy leaves it as it was.
  if (!text.isEmpty() || select_.Mode == TDBGridSelectOptions::smCell) QApplication::clipboard()->setText(text);
}

bool TPanDBGrid::event(QEvent* event) {
  // Accepting the override keeps copy, select-all and paste from firing any window shortcut, so
  // they arrive in keyPressEvent below; while an editor is open the keys go on to it.
  if (event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key == QKeySequence::Copy || key == QKeySequence::SelectAll || key == QKeySequence::Paste) && !Editing()) {
      event->accept();
      return true;
    }
  }
  return QTableView::event(event);
}

void TPanDBGrid::keyPressEvent(QKeyEvent* event) {
  if (event == QKeySequence::Copy) {
    CopySelection();
    return;
  }
  if (event == QKeySequence::SelectAll) {
    SelectEverything();
    return;
  }
  if (event == QKeySequence::Paste) {
    // The window answers this signal by writing the clipboard into the current cell.
    emit pasteRequested();
    return;
  }
  const QModelIndex current = currentIndex();
  // Ctrl+Space selects the current column and Shift+Space the current row; any other modifier
  // combination falls through.
  if (event->key() == Qt::Key_Space && current.isValid()) {
    if (event->modifiers() == Qt::ControlModifier) {
      SelectColumn(current.column());
      return;
    }
    if (event->modifiers() == Qt::ShiftModifier) {
      SelectRecord(current.row());
      return;
    }
  }
  QTableView::keyPressEvent(event);
  const QModelIndex moved = currentIndex();
  // A key that moved the current cell records that cell as the copy target.
  if (moved.isValid() && moved != current) {
    select_ = {TDBGridSelectOptions::smCell, moved.column(), moved.row()};
  }
}

void TPanDBGrid::mousePressEvent(QMouseEvent* event) {
  QTableView::mousePressEvent(event);
  const QModelIndex index = currentIndex();
  // Runs after the base handling so the clicked cell is already current; header clicks are
  // recorded through sectionClicked instead.
  if (index.isValid()) select_ = {TDBGridSelectOptions::smCell, index.column(), index.row()};
}

// ------------------------------------------------------------ TTextViewForm

TTextViewForm::TTextViewForm(QWidget* parent) : QDialog(parent) {
  setObjectName("TextViewForm");
  setWindowTitle("Text");
  resize(560, 380);
  memText_ = new QPlainTextEdit(this);
  memText_->setObjectName("memText");
  // Read-only, but its text can still be selected by mouse and keyboard for copying.
  memText_->setReadOnly(true);
  memText_->setAccessibleName("Text");
  memText_->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(memText_);
}

void TTextViewForm::SetText(const QString& text) { memText_->setPlainText(text); }
QString TTextViewForm::Text() const { return memText_->toPlainText(); }

// ----------------------------------------------------------------- TSqlForm

TSqlForm::TSqlForm(QWidget* parent)
    : QWidget(parent),
      connection_(std::make_unique<TUniConnection>()),
      query_(std::make_unique<TUniQuery>()),
      script_(std::make_unique<TUniScript>()) {
  setObjectName("SqlForm");
  setWindowTitle("Query");
  model_ = new TSqlResultModel(this);
  // The model asks for more rows through RequestFetch, which defers the read to the event loop.
  model_->SetFetchRequest([this] { RequestFetch(); });
  CreateActions();
  CreateControls();
  // Needs the actions and controls made above: it sets their enabled states and cursors for the
  // idle window.
  SetRunning(false);
  // Escape stops a statement wherever the focus is in the window.
  edtSql_->installEventFilter(this);
  SqlGrid_->installEventFilter(this);
  // stopRequested_ is set before the run is told to stop, so the fetch loop and the catch blocks
  // that check it see the stop.
  connect(actPause_, &QAction::triggered, this, [this] {
    if (!running_) return;
    stopRequested_ = true;
    run_.Stop();
  });
}

TSqlForm::~TSqlForm() {
  // The open result is closed before the members are destroyed.
  query_->Close();
}

void TSqlForm::CreateActions() {
  QStyle* s = style();
  // Each action is added to the window with WidgetWithChildrenShortcut, so its keys work only
  // while the focus is inside this window.
  auto action = [this](const char* name, const QString& caption, const QString& hint, const QIcon& icon) {
    auto* a = new QAction(icon, caption, this);
    a->setObjectName(name);
    a->setToolTip(hint);
    a->setStatusTip(hint);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(a);
    return a;
  };
  actRunSql_ = action("actRunSql", "Run", "Execute", s->standardIcon(QStyle::SP_MediaPlay));
  // Both F8 and F5 run the text.
  actRunSql_->setShortcuts({QKeySequence(Qt::Key_F8), QKeySequence(Qt::Key_F5)});
  actRunSql_->setToolTip("Execute (F8, F5)");
  connect(actRunSql_, &QAction::triggered, this, [this] { RunGuarded([this] { Run(); }); });
  actClear_ = action("actClear", "Clear", "Clear Text", s->standardIcon(QStyle::SP_LineEditClearButton));
  actClear_->setShortcut(QKeySequence("Ctrl+Shift+Del"));
  connect(actClear_, &QAction::triggered, this, [this] {
    // Undoable, as typing is.
    QTextCursor cursor(edtSql_->document());
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
  });
  // Its trigger is connected in the constructor, after the controls exist.
  actPause_ = action("actPause", "Stop Execute", "Stop Fetch (Esc)", s->standardIcon(QStyle::SP_MediaStop));
  actLoad_ = action("actLoad", "Open Sql File", "Open Sql File", s->standardIcon(QStyle::SP_DialogOpenButton));
  actLoad_->setShortcut(QKeySequence("Ctrl+Shift+O"));
  actLoad_->setToolTip("Open Sql File (Ctrl+Shift+O)");
  connect(actLoad_, &QAction::triggered, this, [this] { RunGuarded([this] { LoadFromDialog(); }); });
  actSave_ = action("actSave", "Save Sql", "Save Sql", s->standardIcon(QStyle::SP_DialogSaveButton));
  actSave_->setShortcut(QKeySequence::Save);
  actSave_->setToolTip("Save Sql (" + QKeySequence(QKeySequence::Save).toString(QKeySequence::NativeText) + ")");
  connect(actSave_, &QAction::triggered, this, [this] { RunGuarded([this] { SaveToDialog(); }); });
  actWrap_ = action("actWrap", "Word Wrap", "Word Wrap", WrapIcon());
  actWrap_->setCheckable(true);
  actWrap_->setShortcut(QKeySequence("Alt+Z"));
  actWrap_->setToolTip("Word Wrap (Alt+Z)");
  connect(actWrap_, &QAction::toggled, this, [this](bool on) {
    edtSql_->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  });
  actCopyGrid_ = new QAction("Copy", this);
  actCopyGrid_->setObjectName("actCopyGrid");
  actCopyGrid_->setToolTip("Copy From Grid");
  actCopyGrid_->setShortcut(QKeySequence::Copy);
  // WidgetShortcut: the grid's copy and paste keys act only while the grid itself has the focus.
  actCopyGrid_->setShortcutContext(Qt::WidgetShortcut);
  connect(actCopyGrid_, &QAction::triggered, this, [this] { RunGuarded([this] { SqlGrid_->CopySelection(); }); });
  actPasteGrid_ = new QAction("Paste", this);
  actPasteGrid_->setObjectName("actPasteGrid");
  actPasteGrid_->setToolTip("Paste To Grid");
  actPasteGrid_->setStatusTip("Paste To Grid");
  actPasteGrid_->setShortcut(QKeySequence::Paste);
  actPasteGrid_->setShortcutContext(Qt::WidgetShortcut);
  connect(actPasteGrid_, &QAction::triggered, this, [this] { RunGuarded([this] { PasteToGrid(); }); });

  // The record navigator.
  auto navigate = [this](const char* name, const QString& caption, const QIcon& icon, const QString& key) {
    auto* a = new QAction(icon, caption, this);
    a->setObjectName(name);
    a->setToolTip(key.isEmpty() ? caption : caption + " (" + key + ")");
    a->setStatusTip(caption);
    return a;
  };
  actFirst_ = navigate("actFirst", "First Record", s->standardIcon(QStyle::SP_MediaSkipBackward), "Ctrl+Home");
  actPrior_ = navigate("actPrior", "Prior Record", s->standardIcon(QStyle::SP_MediaSeekBackward), "Up");
  actNext_ = navigate("actNext", "Next Record", s->standardIcon(QStyle::SP_MediaSeekForward), "Down");
  actLast_ = navigate("actLast", "Last Record", s->standardIcon(QStyle::SP_MediaSkipForward), "Ctrl+End");
  actEdit_ = navigate("actEdit", "Edit Record", PencilIcon(), "F2");
  actPost_ = navigate("actPost", "Post Edit", s->standardIcon(QStyle::SP_DialogApplyButton), "Enter");
  actCancel_ = navigate("actCancel", "Cancel Edit", s->standardIcon(QStyle::SP_DialogCancelButton), "Esc");
  connect(actFirst_, &QAction::triggered, this, [this] { RunGuarded([this] { FirstRecord(); }); });
  connect(actPrior_, &QAction::triggered, this, [this] { RunGuarded([this] { PriorRecord(); }); });
  connect(actNext_, &QAction::triggered, this, [this] { RunGuarded([this] { NextRecord(); }); });
  connect(actLast_, &QAction::triggered, this, [this] { RunGuarded([this] { LastRecord(); }); });
  connect(actEdit_, &QAction::triggered, this, [this] {
    // The grid takes the focus first so the editor opens in it.
    SqlGrid_->setFocus();
    SqlGrid_->BeginEdit();
  });
  connect(actPost_, &QAction::triggered, this, [this] { SqlGrid_->PostEdit(); });
  connect(actCancel_, &QAction::triggered, this, [this] { SqlGrid_->CancelEdit(); });

  actFont_ = new QAction("Font", this);
  actFont_->setObjectName("actFont");
  connect(actFont_, &QAction::triggered, this, [this] {
    bool ok = false;
    // The chosen font applies to the result grid only; the editor keeps its fixed font.
    const QFont font = QFontDialog::getFont(&ok, SqlGrid_->font(), this, "Font");
    if (ok) SqlGrid_->setFont(font);
  });
}

void TSqlForm::CreateControls() {
  ToolBar2_ = new QToolBar(this);
  ToolBar2_->setObjectName("ToolBar2");
  ToolBar2_->setOrientation(Qt::Vertical);
  ToolBar2_->setToolButtonStyle(Qt::ToolButtonIconOnly);
  ToolBar2_->setIconSize(QSize(20, 20));
  // Each button takes its action's icon, text and enabled state.
  auto button = [this](const char* name, QAction* action) {
    auto* b = new QToolButton(ToolBar2_);
    b->setObjectName(name);
    b->setDefaultAction(action);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::TabFocus);
    b->setAccessibleName(action->text());
    ToolBar2_->addWidget(b);
    return b;
  };
  tbLoad_ = button("tbLoad", actLoad_);
  tbSave_ = button("tbSave", actSave_);
  ToolBar2_->addSeparator();
  tbClear_ = button("tbClear", actClear_);
  ToolBar2_->addSeparator();
  tbRun_ = button("tbRun", actRunSql_);
  tbBreak_ = button("tbBreak", actPause_);
  ToolBar2_->addSeparator();
  btnWrap_ = button("btnWrap", actWrap_);

  edtSql_ = new QPlainTextEdit(this);
  edtSql_->setObjectName("edtSql");
  edtSql_->setAccessibleName("SQL text");
  edtSql_->setLineWrapMode(QPlainTextEdit::NoWrap);
  // The system's fixed-width font, so SQL columns line up.
  edtSql_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  edtSql_->setTabChangesFocus(false);
  // Parented to the editor's document, which owns it.
  new TSqlHighlighter(edtSql_->document());
  pmEdit_ = new QMenu(edtSql_);
  pmEdit_->setObjectName("pmEdit");
  struct TEditItem {
    const char* name;
    const char* caption;
    QKeySequence::StandardKey key;
    std::function<void()> run;
  } edits[] = {
      {"actEditCut", "Cu&t", QKeySequence::Cut, [this] { edtSql_->cut(); }},
      {"actEditCopy", "&Copy", QKeySequence::Copy, [this] { edtSql_->copy(); }},
      {"actEditPaste", "&Paste", QKeySequence::Paste, [this] { edtSql_->paste(); }},
      {"actEditUndo", "&Undo", QKeySequence::Undo, [this] { edtSql_->undo(); }},
      {"actEditSelectAll", "Select &All", QKeySequence::SelectAll, [this] { edtSql_->selectAll(); }},
  };
  for (TEditItem& edit : edits) {
    QAction* item = pmEdit_->addAction(edit.caption);
    item->setObjectName(edit.name);
    // The editor handles the keys itself; the menu shows them.
    item->setShortcut(edit.key);
    item->setShortcutContext(Qt::WidgetShortcut);
    connect(item, &QAction::triggered, this, edit.run);
  }
  edtSql_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(edtSql_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    pmEdit_->popup(edtSql_->viewport()->mapToGlobal(pos));
  });

  SqlGrid_ = new TPanDBGrid(this);
  SqlGrid_->SetResultModel(model_);
  // Copying a whole column or the whole grid reads the remaining rows through FetchAll.
  SqlGrid_->SetFetchAll([this] { return FetchAll(); });
  SqlGrid_->addAction(actCopyGrid_);
  SqlGrid_->addAction(actPasteGrid_);
  pmGrid_ = new QMenu(SqlGrid_);
  pmGrid_->setObjectName("pmGrid");
  pmGrid_->addAction(actFont_);
  pmGrid_->addAction(actCopyGrid_);
  pmGrid_->addAction(actPasteGrid_);
  connect(SqlGrid_, &TPanDBGrid::pasteRequested, this, [this] { RunGuarded([this] { PasteToGrid(); }); });
  connect(SqlGrid_, &TPanDBGrid::editRefused, this,
          [this](const QString& reason) { ShowMessage(this, reason, TMessageKind::mkInformation); });
  connect(SqlGrid_, &TPanDBGrid::editingChanged, this, [this] { UpdateNavigator(); });
  // Queued so WriteCell runs from the event loop; row, column and text are copied into the call,
  // so they outlive the model's call.
  model_->SetEditRequest([this](int row, int column, QString text) {
    // After the editor has closed: the write runs beside the window.
    QMetaObject::invokeMethod(
        this, [this, row, column, text] { RunGuarded([&] { WriteCell(row, column, text); }); },
        Qt::QueuedConnection);
  });
  connect(model_, &QAbstractItemModel::modelReset, this, [this] { UpdateNavigator(); });
  connect(model_, &QAbstractItemModel::rowsInserted, this, [this] { UpdateNavigator(); });
  connect(SqlGrid_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { UpdateNavigator(); });

  dbnvgr1_ = new QToolBar(this);
  dbnvgr1_->setObjectName("dbnvgr1");
  dbnvgr1_->setAccessibleName("Record navigator");
  dbnvgr1_->setToolButtonStyle(Qt::ToolButtonIconOnly);
  dbnvgr1_->setIconSize(QSize(16, 16));
  struct TNavButton {
    const char* name;
    QAction* action;
  } navButtons[] = {{"nbFirst", actFirst_}, {"nbPrior", actPrior_}, {"nbNext", actNext_},    {"nbLast", actLast_},
                    {"nbEdit", actEdit_},   {"nbPost", actPost_},   {"nbCancel", actCancel_}};
  // A separator sets the edit buttons apart from the four move buttons.
  for (const TNavButton& nav : navButtons) {
    if (nav.action == actEdit_) dbnvgr1_->addSeparator();
    auto* b = new QToolButton(dbnvgr1_);
    b->setObjectName(nav.name);
    b->setDefaultAction(nav.action);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::TabFocus);
    b->setAccessibleName(nav.action->text());
    dbnvgr1_->addWidget(b);
  }
  SqlGrid_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(SqlGrid_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    pmGrid_->popup(SqlGrid_->viewport()->mapToGlobal(pos));
  });
  // Activating a cell opens the long-value viewer; ShowCellValue ignores short values.
  connect(SqlGrid_, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
    RunGuarded([this, index] { ShowCellValue(index.row(), index.column()); });
  });

  pnlGrid_ = new QWidget(this);
  pnlGrid_->setObjectName("pnlGrid");
  auto* gridLayout = new QVBoxLayout(pnlGrid_);
  gridLayout->setContentsMargins(0, 0, 0, 0);
  gridLayout->setSpacing(0);
  gridLayout->addWidget(dbnvgr1_);
  gridLayout->addWidget(SqlGrid_, 1);

  pnlInfo_ = new QWidget(this);
  pnlInfo_->setObjectName("pnlInfo");
  memInfo_ = new QPlainTextEdit(pnlInfo_);
  memInfo_->setObjectName("memInfo");
  memInfo_->setAccessibleName("Messages");
  memInfo_->setReadOnly(true);
  memInfo_->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
  memInfo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto* infoLayout = new QVBoxLayout(pnlInfo_);
  infoLayout->setContentsMargins(0, 0, 0, 0);
  infoLayout->addWidget(memInfo_);

  // The messages panel and the grid panel share one place; ShowInfoPanel and ShowGridPanel switch
  // between them.
  pnlResult_ = new QStackedWidget(this);
  pnlResult_->setObjectName("pnlResult");
  pnlResult_->addWidget(pnlInfo_);
  pnlResult_->addWidget(pnlGrid_);

  splSql_ = new QSplitter(Qt::Vertical, this);
  splSql_->setObjectName("splSql");
  splSql_->setChildrenCollapsible(false);
  splSql_->addWidget(edtSql_);
  splSql_->addWidget(pnlResult_);
  // On resize the results take the extra height and the editor keeps its own.
  splSql_->setStretchFactor(0, 0);
  splSql_->setStretchFactor(1, 1);
  splSql_->setSizes({150, 400});

  SqlStatusBar_ = new QStatusBar(this);
  SqlStatusBar_->setObjectName("SqlStatusBar");
  SqlStatusBar_->setSizeGripEnabled(false);
  lblStatus_ = new QLabel(SqlStatusBar_);
  lblStatus_->setObjectName("lblStatus");
  lblStatus_->setAccessibleName("Result statistics");
  SqlStatusBar_->addWidget(lblStatus_, 1);
  lblEdit_ = new QLabel(SqlStatusBar_);
  lblEdit_->setObjectName("lblEdit");
  lblEdit_->setAccessibleName("Editing");
  SqlStatusBar_->addPermanentWidget(lblEdit_);

  auto* right = new QVBoxLayout;
  right->setContentsMargins(0, 0, 0, 0);
  right->setSpacing(0);
  right->addWidget(splSql_, 1);
  right->addWidget(SqlStatusBar_);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(ToolBar2_);
  layout->addLayout(right, 1);

  // Giving the window focus puts it in the editor.
  setFocusProxy(edtSql_);
  setTabOrder(edtSql_, SqlGrid_);
  UpdateNavigator();
  setTabOrder(SqlGrid_, memInfo_);
  // The window starts on the messages panel.
  ShowInfoPanel();
}

void TSqlForm::SetFactory(TDBObjectFactory* factory) {
  factory_ = factory;
  // The query and the script use the window's own connection, not the factory's; it is set only
  // when the factory has a connection, and PrepareConnection copies that connection's settings
  // before each run.
  TUniConnection* connection = factory && factory->Connection() ? connection_.get() : nullptr;
  query_->SetConnection(connection);
  // Rows are read as they are needed.
  query_->SpecificOptions().SetValue("FetchAll", "False");
  // Each fetch reads the model's page size in rows.
  query_->SetFetchRows(TSqlResultModel::kPageRows);
  script_->SetConnection(connection);
  // A script's row-returning statements leave their rows in query_, which Run then shows.
  script_->SetDataSet(query_.get());
}

void TSqlForm::SetSqlText(const QString& text) { edtSql_->setPlainText(text); }
QString TSqlForm::SqlText() const { return edtSql_->toPlainText(); }

void TSqlForm::LoadFile(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    throw Exception("Cannot open file " + fileName.toStdString() + ": " + file.errorString().toStdString());
  // The whole file is read as UTF-8 and replaces the editor's text.
  SetSqlText(QString::fromUtf8(file.readAll()));
}

void TSqlForm::LoadFromDialog() {
  QFileDialog dialog(this, "Open Sql File");
  dialog.setObjectName("dlgOpen");
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setDefaultSuffix("sql");
  dialog.setNameFilter(kSqlFilter);
  const QString file = RunOpenFileDialog(dialog);
  if (file.isEmpty()) return;
  LoadFile(file);
  // The recent-files list is updated only after the load succeeded, since LoadFile throws on
  // failure.
  if (sqlFiles_) sqlFiles_->AddFile(file.toStdString());
}

void TSqlForm::SaveToDialog() {
  // An empty editor saves nothing and shows no dialog.
  if (SqlText().isEmpty()) return;
  const QString file = ChooseSaveFile(this, "Save Sql", QString(), kSqlFilter, "sql");
  if (file.isEmpty()) return;
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed write
  // leaves an existing file as it was.
  QSaveFile out(file);
  if (!out.open(QIODevice::WriteOnly))
    throw Exception("Cannot write file " + file.toStdString() + ": " + out.errorString().toStdString());
  out.write(SqlText().toUtf8());
  if (!out.commit())
    throw Exception("Cannot write file " + file.toStdString() + ": " + out.errorString().toStdString());
  if (sqlFiles_) sqlFiles_->AddFile(file.toStdString());
  ShowMessage(this, "Sql File \"" + file + "\" Saved");
}

QString TSqlForm::TextToRun() const {
  const QTextCursor cursor = edtSql_->textCursor();
  if (cursor.hasSelection()) {
    // selectedText marks line breaks with Unicode separators; turning them into '\n' keeps
    // statements that span lines intact.
    QString text = cursor.selectedText();
    text.replace(QChar::ParagraphSeparator, '\n');
    text.replace(QChar::LineSeparator, '\n');
    return text;
  }
  return SqlText();
}

QString TSqlForm::Substitute(const QString& text) {
  QString script = text;
  TDefinedValuesParser parser;
  parser.SetScript(&script);
  parser.SetPromptParent(this);
  // The definitions are gathered from the script's DEFINE lines and then applied to its text.
  parser.CollectDefinitions();
  parser.ApplyDefinitions();
  std::vector<std::pair<QString, QString>> values;
  // Parameters are looked for in text whose DEFINE lines are commented, and each name found is
  // asked for.
  for (const QString& name : ScriptParameters(CommentDefineLines(script)))
    values.emplace_back(name, parser.AskValue(name));
  // Commented again in the final text, so no DEFINE line reaches the database.
  return CommentDefineLines(ApplyParameters(script, values));
}

void TSqlForm::Run() {
  // A second run while one is under way is ignored.
  if (running_) return;
  const QString text = TextToRun();
  affected_ = 0;
  // The clock starts before any prompt for values, so the shown time includes the time spent
  // answering them.
  elapsed_.start();
  lblStatus_->clear();
  // This line is the first of the messages and is removed once the work is done.
  SetInfo("Executing...", false);
  // Whether the result's records are counted: the dialect's judgement.
  countRecords_ = true;
  // Asked of the unsubstituted text and only when connected; otherwise records are counted.
  if (factory_ && factory_->Connected())
    countRecords_ = factory_->Dictionary().CanCountByQuery(text.toStdString());
  // The previous result is closed before the new text runs.
  CloseResult();
  TLog::GetGlobalLogger().Debug(text.toStdString());
  ShowInfoPanel();

  const QString sql = Substitute(text);
  const QString leading = LeadingText(sql);
  if (leading.startsWith("select") || leading.startsWith("pragma"))
    OpenQuery(sql);
  else
    ExecuteScript(sql);

  // The "Executing..." line goes.
  QString info = memInfo_->toPlainText();
  // Everything up to the first line end goes; when "Executing..." was the only line, the messages
  // end up empty.
  const qsizetype lineEnd = info.indexOf('\n');
  memInfo_->setPlainText(lineEnd < 0 ? QString() : info.mid(lineEnd + 1));

  // Rows from either path show in the grid; otherwise the affected count and the time are added to
  // the messages, after any error text.
  if (query_->Active() && query_->FieldCount() > 0) {
    ShowQueryResult();
  } else {
    CloseResult();
    ShowInfoPanel();
    AddInfo(QString::number(affected_) + " Affected");
    AddInfo(ElapsedSeconds() + " seconds. ");
  }
}

void TSqlForm::PrepareConnection() {
  TUniConnection* shared = factory_ ? factory_->Connection() : nullptr;
  if (!shared) return;
  // The window follows the factory to another database or key.
  TUniConnection& own = *connection_;
  // Unchanged means the same database and the same specific options, with equal names and values
  // in the same order.
  bool same = own.Database() == shared->Database() &&
              own.SpecificOptions().Count() == shared->SpecificOptions().Count();
  for (std::size_t i = 0; same && i < shared->SpecificOptions().Count(); ++i)
    same = own.SpecificOptions().Name(i) == shared->SpecificOptions().Name(i) &&
           own.SpecificOptions().ValueAt(i) == shared->SpecificOptions().ValueAt(i);
  // Unchanged settings keep the open connection and any result on it.
  if (same) return;
  // Otherwise the result is closed and the connection dropped before it takes the provider,
  // database and options; it connects again inside RunWork.
  CloseResult();
  own.Disconnect();
  own.SetProviderName(shared->ProviderName());
  own.SetDatabase(shared->Database());
  own.SpecificOptions() = shared->SpecificOptions();
}

void TSqlForm::RunWork(const std::function<void()>& work) {
  // Brought in step with the factory before every piece of work.
  PrepareConnection();
  // A stop from earlier work must not end this one.
  stopRequested_ = false;
  SetRunning(true);
  // The destructor runs even when the work throws, so the window always leaves the running state.
  struct TRunningEnd {
    TSqlForm* form;
    ~TRunningEnd() { form->SetRunning(false); }
  } end{this};
  // Read on the window's thread before the work starts.
  TUniConnection* connection = query_->Connection();
  // The statement runs beside the window on the window's own connection:
  // the tree, the menus and the other windows stay usable meanwhile.
  run_.Run(
      [connection, &work] {
        // Connect is called before each piece of work.
        if (connection) connection->Connect();
        work();
      },
      [connection] {
        if (connection) connection->Interrupt();
      },
      [this] { Stop(); });
}

void TSqlForm::Stop() {
  // Esc and the stop button take the same path through actPause_.
  if (running_) actPause_->trigger();
}

bool TSqlForm::eventFilter(QObject* watched, QEvent* event) {
  // Escape while running stops the work and is swallowed; other events and an idle Escape pass on.
  if (running_ && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    Stop();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

namespace {

// What the worker reads for the grid after a query opened.
struct TFirstPage {
  QStringList Titles;
  QStringList Types;
  TResultPage Page;
};

// With `keyed` the query's first column is the rowid of each row.
void ReadFirstPage(TUniQuery& query, TFirstPage& first, bool keyed = false) {
  // With keyed, column 0 (the rowid) is left out of the titles and types: for "rowid, a, b" the
  // titles are a and b.
  for (int i = keyed ? 1 : 0; i < query.FieldCount(); ++i) {
    first.Titles << Q(query.FieldName(i));
    first.Types << Q(query.FieldDeclType(i));
  }
  // keyed tells ReadPage to keep the first column as each row's key.
  ReadPage(query, TSqlResultModel::kPageRows, first.Page, keyed);
}

}  // namespace

void TSqlForm::OpenQuery(const QString& text) {
  const std::string sql = text.toStdString();
  const QString leading = LeadingText(text);
  query_->SetSQL(sql);
  query_->SetQueryRecCount(countRecords_ && !leading.startsWith("pragma") && !leading.contains(" pivot"));
  TFirstPage first;
  // Reset before Prepare so the table of an earlier result cannot be reused.
  rowEditor_ = TRowEditor();
  try {
    RunWork([this, &first, &sql] {
      // A result of one table's rows is opened with their rowids, so that a
      // changed cell can be written back.
      if (TUniConnection* connection = query_->Connection()) rowEditor_.Prepare(*connection, sql);
      if (rowEditor_.Editable()) query_->SetSQL(rowEditor_.QueryText());
      query_->Open();
      ReadFirstPage(*query_, first, rowEditor_.Editable());
    });
  } catch (const std::exception& error) {
    // After a failure nothing stays open or editable.
    query_->Close();
    rowEditor_ = TRowEditor();
    // SQLite's message may quote a key of the text ("unable to open
    // database: file:x.db?key=..."): it is not shown.
    AddInfo(QString::fromStdString(MaskSqlSecretsInMessage(sql, error.what())).trimmed());
    SetError(true);
    ShowInfoPanel();
    return;
  }
  // A statement that both returns rows and changes some reports the changed count.
  if (query_->RowsAffected() > 0) AddInfo(QString::number(query_->RowsAffected()) + " Affected");
  model_->SetResult(first.Titles, first.Types, std::move(first.Page));
  // The model keeps a pointer to this member; CloseResult clears the model before resetting it.
  model_->SetRowEditor(&rowEditor_);
  UpdateNavigator();
}

void TSqlForm::ExecuteScript(const QString& text) {
  TUniConnection* connection = query_->Connection();
  const std::string sql = text.toStdString();
  script_->SetSQL(sql);
  // Set on the query because a script's last result is left in it.
  query_->SetQueryRecCount(countRecords_);
  std::vector<std::string> errors;
  // Atomic because AfterExecute adds to it from inside the work.
  std::atomic<std::int64_t> total{0};
  // A statement that returns rows leaves them in the query only when no
  // statement follows it.
  script_->BeforeExecute = [this](std::string_view) { query_->Close(); };
  script_->AfterExecute = [this, &total](std::string_view, std::int64_t rows) {
    if (rows <= 0) return;
    // Progress shows only when the running total lands exactly on a multiple of 1000: chunks of
    // 600 give 600 and 1200, and no message at all.
    const std::int64_t now = total += rows;
    // The label is changed by a queued call on the window's thread.
    if (now % 1000 == 0)
      QMetaObject::invokeMethod(
          this, [this, now] { SetInfo("Executing... " + QString::number(now) + " Affected", false); },
          Qt::QueuedConnection);
  };
  // Each error is kept, and the script stops at the first one.
  script_->OnError = [&errors](std::string_view, const std::string& message) {
    errors.push_back(message);
    return TErrorAction::eaAbort;
  };
  TFirstPage first;
  bool opened = false;
  try {
    RunWork([this, &first, &opened] {
      script_->Execute();
      if (query_->Active() && query_->FieldCount() > 0) {
        opened = true;
        ReadFirstPage(*query_, first);
      }
    });
  } catch (const std::exception& error) {
    // A failure of the run itself is kept with the script's errors.
    errors.push_back(error.what());
    query_->Close();
  }
  // The callbacks hold references to locals of this call, which end when it returns.
  script_->BeforeExecute = nullptr;
  script_->AfterExecute = nullptr;
  script_->OnError = nullptr;
  // The sum of the positive row counts of every statement run.
  affected_ = total;
  if (!errors.empty()) {
    for (const std::string& message : errors) {
      // Each error has its secrets masked against the text and is followed by a blank line.
      AddInfo(QString::fromStdString(MaskSqlSecretsInMessage(sql, message)).trimmed());
      AddInfo(QString());
    }
    SetError(true);
    query_->Close();
    // The failed script leaves nothing half open behind.
    if (connection && connection->ProviderName() != "DBF") ResetConnection();
    return;
  }
  if (opened) {
    model_->SetResult(first.Titles, first.Types, std::move(first.Page));
    // A script's result is shown read-only, and the reason says how to get an editable one.
    rowEditor_.ReadOnly("the result of a script; run its SELECT alone to edit its rows");
    model_->SetRowEditor(&rowEditor_);
    UpdateNavigator();
  }
}

void TSqlForm::ResetConnection() {
  TUniConnection* connection = query_->Connection();
  if (!connection) return;
  try {
    TWaitCursor wait;
    connection->Disconnect();
    connection->Connect();
  } catch (const std::exception& error) {
    // A failed reconnect is reported in the messages, with URI secrets masked, instead of being
    // thrown.
    AddInfo(QString::fromStdString(MaskUriSecrets(error.what())));
  }
}

void TSqlForm::ShowQueryResult() {
  ShowGridPanel();
  SqlGrid_->resizeColumnsToContents();
  // Columns are sized to their contents, then any wider than 200 pixels is narrowed to 200.
  for (int c = 0; c < model_->columnCount(); ++c)
    if (SqlGrid_->columnWidth(c) > kMaxColumnWidth) SqlGrid_->setColumnWidth(c, kMaxColumnWidth);
  // The first rows are in sight before the records are counted.
  QString count;
  // Counting runs only when the query was set to count and is still open.
  if (query_->QueryRecCount() && query_->Active()) {
    lblStatus_->setText("Counting records...");
    std::int64_t records = -1;
    try {
      // When every row is already in the model, its row count is the record count and no work
      // runs.
      if (model_->Finished())
        records = model_->rowCount();
      else
        RunWork([this, &records] { records = query_->RecordCount(); });
    } catch (const std::exception& error) {
      // A count that failed without a stop leaves the result as it was and shows no count.
      if (stopRequested_) {
        // A stopped count stops the result too: the statement was told to
        // end.
        query_->Close();
        model_->SetFinished();
        // The stop's message takes the count's place in the status.
        count = QString::fromStdString(error.what()) + "  ";
      }
      // A result that cannot be counted is shown without its count.
    }
    if (records >= 0) count = QString::number(records) + " record(s)  ";
  }
  lblStatus_->setText(count + ElapsedSeconds() + " second(s)");
  // Kept so that ShowWriteOutcome can add to it.
  resultStatus_ = lblStatus_->text();
}

void TSqlForm::ShowWriteOutcome(const QString& text) {
  // For example "12 record(s)  0.034 second(s)  -  1 row updated in "t"".
  lblStatus_->setText(resultStatus_.isEmpty() ? text : resultStatus_ + "  -  " + text);
}

void TSqlForm::CloseResult() {
  // The editor is cancelled before the model is cleared, so none stays open on rows that are gone.
  SqlGrid_->CancelEdit();
  resultStatus_.clear();
  query_->Close();
  model_->Clear();
  // Reset after the model is cleared, since the model keeps a pointer to it.
  rowEditor_ = TRowEditor();
}

bool TSqlForm::WriteCell(int row, int column, const QString& text) {
  // A non-empty reason means the cell cannot be written; the user is told and nothing is written.
  const QString reason = model_->EditReason(row, column);
  if (!reason.isEmpty()) {
    ShowMessage(this, reason, TMessageKind::mkInformation);
    return false;
  }
  // While other work runs the write is refused without a message.
  if (running_) return false;
  const QModelIndex index = model_->index(row, column);
  // Nothing else reads from the connection while the row is written: the
  // rest of the result is read first.
  if (!FetchAll()) {
    ShowMessage(this, "The rest of the result was not read, so the change was not written.",
                TMessageKind::mkWarning);
    // Emitting dataChanged makes the grid show the stored value again instead of the typed text.
    emit model_->dataChanged(index, index);
    return false;
  }
  TUniConnection* connection = query_->Connection();
  const std::int64_t rowId = model_->RowKey(row);
  // The stored value's type picks the type given to the update: no value gives vtNull, qlonglong
  // vtInteger, double vtFloat, a byte array vtBlob, and anything else vtText.
  const QVariant& old = model_->Value(row, column);
  TValueType oldType = TValueType::vtText;
  switch (old.typeId()) {
    case QMetaType::UnknownType:
      oldType = TValueType::vtNull;
      break;
    case QMetaType::LongLong:
      oldType = TValueType::vtInteger;
      break;
    case QMetaType::Double:
      oldType = TValueType::vtFloat;
      break;
    case QMetaType::QByteArray:
      oldType = TValueType::vtBlob;
      break;
    default:
      break;
  }
  const std::string value = text.toStdString();
  TRowUpdate update;
  try {
    // The write runs as work with its values captured; update carries the outcome back.
    RunWork([this, connection, column, rowId, &value, oldType, &update] {
      if (!connection) throw Exception("Not connected.");
      update = rowEditor_.Update(*connection, column, rowId, value, oldType);
    });
  } catch (const std::exception& error) {
    // The database's own message; the cell keeps its value.
    emit model_->dataChanged(index, index);
    ShowWriteOutcome("The change was not written.");
    ShowMessage(this, QString::fromStdString(MaskUriSecrets(error.what())).trimmed(), TMessageKind::mkError);
    return false;
  }
  // Found false: no row with this rowid is left in the table.
  if (!update.Found) {
    emit model_->dataChanged(index, index);
    ShowWriteOutcome("The change was not written.");
    ShowMessage(this,
                "The row is no longer in the table \"" + QString::fromStdString(rowEditor_.Table()) +
                    "\"; the change was not written.",
                TMessageKind::mkWarning);
    return false;
  }
  // A row found but not written leaves the model and the status as they were.
  if (!update.Written) return true;
  // Each column the update returned is stored with the row's rowid after the write; columns it
  // returned no value for keep their stored values.
  for (std::size_t c = 0; c < update.Row.size(); ++c)
    if (update.Row[c]) model_->SetStoredValue(row, static_cast<int>(c), GridValue(*update.Row[c]), update.RowId);
  // A trigger took the row away after the write: the typed text stays.
  if (update.Row.empty()) model_->SetStoredValue(row, column, text, update.RowId);
  // The outcome is added to the result's status line.
  ShowWriteOutcome("1 row updated in \"" + QString::fromStdString(rowEditor_.Table()) + "\"");
  return true;
}

bool TSqlForm::PasteToGrid() {
  // Pastes only while the grid is shown and has a current cell; the clipboard's whole text becomes
  // that one cell's value.
  if (!GridShown()) return false;
  const QModelIndex index = SqlGrid_->currentIndex();
  if (!index.isValid()) return false;
  return WriteCell(index.row(), index.column(), QApplication::clipboard()->text());
}

int TSqlForm::CurrentRecord() const {
  const QModelIndex index = SqlGrid_->currentIndex();
  return index.isValid() ? index.row() : -1;
}

void TSqlForm::MoveToRecord(int row) {
  // A row out of range, including -1 from an empty result, moves nothing.
  if (row < 0 || row >= model_->rowCount()) return;
  SqlGrid_->CancelEdit();
  const QModelIndex current = SqlGrid_->currentIndex();
  // The column stays; with no current cell it is column 0.
  const int column = current.isValid() ? current.column() : 0;
  SqlGrid_->SelectCell(row, column);
  SqlGrid_->scrollTo(model_->index(row, column));
  UpdateNavigator();
}

void TSqlForm::FirstRecord() { MoveToRecord(0); }

// At the first row, or with no current row (-1), the move goes to row 0.
void TSqlForm::PriorRecord() { MoveToRecord(std::max(0, CurrentRecord() - 1)); }

void TSqlForm::NextRecord() {
  const int next = CurrentRecord() + 1;
  // Past the loaded rows one more page is read first: with 100 rows loaded, the move from row 99
  // reads on and lands on row 100, and when no rows come the clamp below keeps row 99.
  if (next >= model_->rowCount() && !model_->Finished()) FetchNextPage();
  MoveToRecord(std::min(next, model_->rowCount() - 1));
}

void TSqlForm::LastRecord() {
  // A stopped or failed read still moves to the last row loaded.
  FetchAll();
  MoveToRecord(model_->rowCount() - 1);
}

QString TSqlForm::EditStatusText() const { return lblEdit_->text(); }

void TSqlForm::ShowEditState() {
  const TRowEditor* editor = model_->RowEditor();
  if (!editor || model_->columnCount() == 0) {
    lblEdit_->clear();
    lblEdit_->setToolTip(QString());
    return;
  }
  if (editor->Editable()) {
    lblEdit_->setText("Editable: \"" + QString::fromStdString(editor->Table()) + "\"");
    lblEdit_->setToolTip("A changed cell is written to the table \"" + QString::fromStdString(editor->Table()) + "\".");
  } else {
    // The reason the model gives for the first cell is shown in place of the table.
    lblEdit_->setText(model_->EditReason(0, 0));
    lblEdit_->setToolTip(lblEdit_->text());
  }
}

void TSqlForm::UpdateNavigator() {
  // Does nothing until the actions and the grid exist.
  if (!actFirst_ || !SqlGrid_) return;
  const int rows = model_->rowCount();
  const int row = CurrentRecord();
  const bool editing = SqlGrid_->Editing();
  const bool idle = !running_;
  // Enabled also when there is no current row (-1), since the move then still goes to row 0.
  actFirst_->setEnabled(idle && rows > 0 && row != 0);
  actPrior_->setEnabled(idle && rows > 0 && row > 0);
  // Next and Last stay enabled at the last loaded row while the model may read more.
  actNext_->setEnabled(idle && rows > 0 && (row < rows - 1 || !model_->Finished()));
  actLast_->setEnabled(idle && rows > 0 && (row < rows - 1 || !model_->Finished()));
  const QModelIndex current = SqlGrid_->currentIndex();
  // Edit needs an idle window, no open editor, a current cell and an editable result.
  actEdit_->setEnabled(idle && !editing && current.isValid() && model_->RowEditor() &&
                       model_->RowEditor()->Editable());
  actPost_->setEnabled(idle && editing);
  actCancel_->setEnabled(idle && editing);
  actPasteGrid_->setEnabled(idle && current.isValid());
  ShowEditState();
}

bool TSqlForm::FetchNextPage() {
  // A finished result reads nothing.
  if (model_->Finished()) return false;
  // A closed query has no more rows: the model is marked finished so it stops asking.
  if (!query_->Active()) {
    model_->SetFinished();
    return false;
  }
  // While other work runs nothing is read; RequestFetch asks again shortly.
  if (running_) return false;
  TResultPage page;
  try {
    RunWork([this, &page] { ReadPage(*query_, TSqlResultModel::kPageRows, page, rowEditor_.Editable()); });
  } catch (const std::exception& error) {
    // Stopped or failed: the rows read so far stay, no more are read.
    query_->Close();
    model_->SetFinished();
    lblStatus_->setText(lblStatus_->text() + "  -  " + QString::fromStdString(MaskUriSecrets(error.what())));
    return false;
  }
  // Returns whether any rows came; the query is closed once the model counts the result as
  // finished.
  const bool read = page.Rows > 0;
  model_->AppendPage(std::move(page));
  if (model_->Finished()) query_->Close();
  return read;
}

bool TSqlForm::FetchAll() {
  if (model_->Finished()) return true;
  if (!query_->Active()) {
    model_->SetFinished();
    return true;
  }
  if (running_) return false;
  std::vector<TResultPage> pages;
  bool stopped = false;
  try {
    RunWork([this, &pages] {
      // Reads until the end, a closed query or a stop.
      while (query_->Active() && !query_->Eof() && !stopRequested_) {
        pages.emplace_back();
        // Each read takes 20 pages' worth of rows at a time.
        ReadPage(*query_, TSqlResultModel::kPageRows * 20, pages.back(), rowEditor_.Editable());
      }
    });
    stopped = stopRequested_;
  } catch (const std::exception& error) {
    stopped = true;
    lblStatus_->setText(lblStatus_->text() + "  -  " + QString::fromStdString(MaskUriSecrets(error.what())));
  }
  // Rows read before a stop or a failure are kept.
  for (TResultPage& page : pages) model_->AppendPage(std::move(page));
  // A stopped or failed read ends the result with the rows read so far and returns false, so a
  // copy or a write depending on it gives up.
  if (stopped) {
    query_->Close();
    model_->SetFinished();
    return false;
  }
  model_->SetFinished();
  query_->Close();
  return true;
}

void TSqlForm::RequestFetch() {
  // Requests made while one is pending collapse into that one.
  if (fetchPending_) return;
  fetchPending_ = true;
  // A zero delay runs the read from the event loop, after the model's own call has returned.
  QTimer::singleShot(0, this, [this] {
    fetchPending_ = false;
    if (running_) {
      // The window's statement has the connection: ask again shortly.
      QTimer::singleShot(100, this, [this] {
        // The retry happens only if the model can still fetch more.
        if (model_->canFetchMore()) RequestFetch();
      });
      return;
    }
    RunGuarded([this] { FetchNextPage(); });
  });
}

void TSqlForm::ShowCellValue(int row, int column) {
  // Short values are shown in the grid itself; only long ones open the viewer.
  if (!model_->IsLongValue(row, column)) return;
  const QVariant& value = model_->Value(row, column);
  // The viewer is made once and reused; byte values are shown as hex text, others as their string.
  if (!textView_) textView_ = new TTextViewForm(this);
  textView_->SetText(value.typeId() == QMetaType::QByteArray ? HexText(value.toByteArray()) : value.toString());
  textView_->exec();
}

QString TSqlForm::ElapsedSeconds() const {
  // Milliseconds over 1000 with three decimals in the system's locale: 1234 ms reads "1.234", or
  // "1,234" where a comma is the decimal sign.
  return QLocale::system().toString(static_cast<double>(elapsed_.elapsed()) / 1000.0, 'f', 3);
}

void TSqlForm::SetInfo(const QString& text, bool error) {
  // Replaces every earlier message.
  memInfo_->setPlainText(text);
  SetError(error);
}

void TSqlForm::AddInfo(const QString& text) {
  memInfo_->appendPlainText(text);
}

void TSqlForm::SetError(bool error) {
  infoError_ = error;
  QPalette palette = memInfo_->palette();
  // Errors show in red; otherwise the application's usual text colour, for the active and inactive
  // states alike.
  const QColor color = error ? QColor(Qt::red) : QApplication::palette().color(QPalette::Text);
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
    palette.setColor(group, QPalette::Text, color);
  memInfo_->setPalette(palette);
}

void TSqlForm::ShowInfoPanel() { pnlResult_->setCurrentWidget(pnlInfo_); }
void TSqlForm::ShowGridPanel() { pnlResult_->setCurrentWidget(pnlGrid_); }
bool TSqlForm::GridShown() const { return pnlResult_->currentWidget() == pnlGrid_; }
QString TSqlForm::InfoText() const { return memInfo_->toPlainText(); }
QString TSqlForm::StatusText() const { return lblStatus_->text(); }

void TSqlForm::SetRunning(bool running) {
  running_ = running;
  actRunSql_->setEnabled(!running);
  actPause_->setEnabled(running);
  actLoad_->setEnabled(!running);
  actClear_->setEnabled(!running);
  // The editor is read-only while work runs, and the grid's busy flag makes edit() refuse new
  // editors.
  edtSql_->setReadOnly(running);
  edtSql_->viewport()->setCursor(running ? Qt::BusyCursor : Qt::IBeamCursor);
  SqlGrid_->viewport()->setCursor(running ? Qt::BusyCursor : Qt::ArrowCursor);
  SqlGrid_->SetBusy(running);
  UpdateNavigator();
}

void TSqlForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A shown window puts the focus in the editor.
  edtSql_->setFocus();
}

void TSqlForm::closeEvent(QCloseEvent* event) {
  // A running window refuses to close; stopping the work comes first.
  if (running_) {
    event->ignore();
    return;
  }
  // The result and its query are closed before the window closes.
  CloseResult();
  QWidget::closeEvent(event);
}

}  // namespace qb
