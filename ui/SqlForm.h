#pragma once
// The SQL query window: an SQL editor with colouring, the statements run on
// the logged-on database, rows of a query in a grid read page by page,
// affected-row counts and messages of other statements, DEFINE values and
// parameter prompts, SQL files and the recent-file list.

#include <QDialog>
#include <QElapsedTimer>
#include <QString>
#include <QTableView>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "db/RowEditor.h"
#include "ui/BackgroundWork.h"

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QStackedWidget;
class QStatusBar;
class QToolBar;
class QToolButton;

namespace qb {

class TDBObjectFactory;
class TSqlMruList;
class TSqlResultModel;
class TUniConnection;
class TUniQuery;
class TUniScript;

// What of the grid is selected, for copying.
struct TDBGridSelectOptions {
  enum TMode { smNone, smColumn, smRow, smCell, smAll } Mode = smNone;
  int Column = -1;
  int Row = -1;
};

// The result grid: the record number in the row header, selection of a
// cell, a row (row header), a column (column title) or everything (the corner
// cell), and copying the selection as tab-separated text.
class TPanDBGrid : public QTableView {
  Q_OBJECT
public:
  explicit TPanDBGrid(QWidget* parent = nullptr);

  void SetResultModel(TSqlResultModel* model);
  TSqlResultModel* ResultModel() const { return model_; }
  // Reads the rest of the result before a copy that takes every record;
  // false when that was stopped (nothing is copied then).
  void SetFetchAll(std::function<bool()> fetchAll) { fetchAll_ = std::move(fetchAll); }

  const TDBGridSelectOptions& SelectOptions() const { return select_; }
  void SelectColumn(int column);
  void SelectRecord(int row);
  void SelectCell(int row, int column);
  void SelectEverything();

  // Editing a cell of a result that can be written back: Edit opens the
  // editor on the current cell (false, with editRefused, when the cell is
  // read-only), Post ends it and hands the text to the model, Cancel ends it
  // and keeps the cell as it was.
  bool BeginEdit();
  void PostEdit();
  void CancelEdit();
  bool Editing() const { return state() == QAbstractItemView::EditingState; }
  // While the window's statement runs no editor opens.
  void SetBusy(bool busy) { busy_ = busy; }

  // The text copied for the selection (see CopySelection); empty when the
  // result has no records or nothing is selected.
  QString SelectionText();
  // Puts SelectionText on the clipboard:
  //   column: the title, CRLF, then the value of every record, each + CRLF;
  //   row:    the values of the record separated by TAB, no line end;
  //   cell:   the value (several cells: their rows, TAB between values,
  //           CRLF after each row);
  //   all:    the titles separated by TAB + CRLF, then every record so.
  void CopySelection();

public slots:
  // The Copy command of the main window's Edit actions.
  void copy() { CopySelection(); }

signals:
  // The user asked to edit a cell that cannot be written, and why.
  void editRefused(const QString& reason);
  // An editor opened or closed.
  void editingChanged(bool editing);
  // The paste key in the grid.
  void pasteRequested();

protected:
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

private:
  TSqlResultModel* model_ = nullptr;
  std::function<bool()> fetchAll_;
  TDBGridSelectOptions select_;
  bool busy_ = false;
};

// The text viewer of the SQL window (caption "Text", read-only).
class TTextViewForm : public QDialog {
  Q_OBJECT
public:
  explicit TTextViewForm(QWidget* parent = nullptr);
  void SetText(const QString& text);
  QString Text() const;

private:
  QPlainTextEdit* memText_;
};

class TSqlForm : public QWidget {
  Q_OBJECT
public:
  explicit TSqlForm(QWidget* parent = nullptr);
  ~TSqlForm() override;

  // The database the window works on (its connection), and the recent SQL
  // files that loading and saving add to.
  void SetFactory(TDBObjectFactory* factory);
  void SetSqlFiles(TSqlMruList* files) { sqlFiles_ = files; }

  void SetSqlText(const QString& text);
  QString SqlText() const;
  // Loads the editor from an SQL file (UTF-8); a file that cannot be read
  // raises its error.
  void LoadFile(const QString& fileName);
  // Runs the selected text, or the whole text when nothing is selected.
  void Run();
  // Asks the running statement to stop.
  void Stop();
  bool Running() const { return running_; }

  // The toolbar's open and save buttons.
  void LoadFromDialog();
  void SaveToDialog();

  // Writes a text into a cell of the result and shows what the table then
  // holds. The cell stays as it was, with a message saying why, when the
  // result or the column cannot be written, the database refuses the value
  // or the row is gone. True when written.
  bool WriteCell(int row, int column, const QString& text);
  // The clipboard's text into the current cell (actPasteGrid).
  bool PasteToGrid();

  // The record navigator: the current record of the grid.
  void FirstRecord();
  void PriorRecord();
  void NextRecord();
  void LastRecord();
  // The current record (0 = the first), -1 without one.
  int CurrentRecord() const;
  // Why the result is read-only, as the status bar shows it (empty when it
  // can be edited).
  QString EditStatusText() const;

  // Shows a cell of a long text or bytes in the text viewer (modal).
  void ShowCellValue(int row, int column);

  TSqlResultModel& ResultModel() const { return *model_; }
  TPanDBGrid& Grid() const { return *SqlGrid_; }
  // The messages panel's text, and whether it shows an error (red).
  QString InfoText() const;
  bool InfoIsError() const { return infoError_; }
  bool GridShown() const;
  QString StatusText() const;
  std::int64_t AffectedRows() const { return affected_; }

  // The rows after those in the grid (what the grid asks for when scrolled
  // to its end); false when nothing was read (the end, a stop, an error).
  bool FetchNextPage();
  // Reads every remaining row (before copying a whole column or everything);
  // false when it was stopped.
  bool FetchAll();

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  void CreateActions();
  void CreateControls();
  QString TextToRun() const;
  // The text after DEFINE values and parameter values went in; false when
  // the run should not go on.
  QString Substitute(const QString& text);
  void ExecuteScript(const QString& text);
  void OpenQuery(const QString& text);
  void ShowQueryResult();
  void CloseResult();
  void ResetConnection();
  void SetInfo(const QString& text, bool error);
  void AddInfo(const QString& text);
  void SetError(bool error);
  void ShowInfoPanel();
  void ShowGridPanel();
  void SetRunning(bool running);
  void RequestFetch();
  QString ElapsedSeconds() const;
  void MoveToRecord(int row);
  void UpdateNavigator();
  void ShowEditState();
  // The outcome of a write after the result's statistics in the status bar.
  void ShowWriteOutcome(const QString& text);
  void RunWork(const std::function<void()>& work);

  // The window's own connection to the factory's database, opened when a
  // statement first needs it: a statement runs on it beside the window, and
  // the tree and the other windows keep the factory's connection meanwhile.
  // Declared before the query and script that use it.
  void PrepareConnection();
  bool eventFilter(QObject* watched, QEvent* event) override;

  TDBObjectFactory* factory_ = nullptr;
  TSqlMruList* sqlFiles_ = nullptr;
  std::unique_ptr<TUniConnection> connection_;
  TResponsiveRun run_{true};
  std::unique_ptr<TUniQuery> query_;
  std::unique_ptr<TUniScript> script_;
  TSqlResultModel* model_ = nullptr;
  // Decides which results and columns can be written back, and writes.
  TRowEditor rowEditor_;
  TTextViewForm* textView_ = nullptr;
  bool running_ = false;
  bool fetchPending_ = false;
  bool infoError_ = false;
  bool countRecords_ = true;
  // Set when the user asks to stop; read by the worker.
  std::atomic<bool> stopRequested_{false};
  std::int64_t affected_ = 0;
  QElapsedTimer elapsed_;

  // Controls.
  QToolBar* ToolBar2_ = nullptr;
  QToolButton* tbLoad_ = nullptr;
  QToolButton* tbSave_ = nullptr;
  QToolButton* tbClear_ = nullptr;
  QToolButton* tbRun_ = nullptr;
  QToolButton* tbBreak_ = nullptr;
  QToolButton* btnWrap_ = nullptr;
  QSplitter* splSql_ = nullptr;
  QPlainTextEdit* edtSql_ = nullptr;
  QStackedWidget* pnlResult_ = nullptr;
  QWidget* pnlGrid_ = nullptr;
  QToolBar* dbnvgr1_ = nullptr;
  TPanDBGrid* SqlGrid_ = nullptr;
  QWidget* pnlInfo_ = nullptr;
  QPlainTextEdit* memInfo_ = nullptr;
  QStatusBar* SqlStatusBar_ = nullptr;
  QLabel* lblStatus_ = nullptr;
  QLabel* lblEdit_ = nullptr;
  // The status bar's statistics of the result shown.
  QString resultStatus_;
  QMenu* pmEdit_ = nullptr;
  QMenu* pmGrid_ = nullptr;

  QAction* actRunSql_ = nullptr;
  QAction* actClear_ = nullptr;
  QAction* actPause_ = nullptr;
  QAction* actCopyGrid_ = nullptr;
  QAction* actPasteGrid_ = nullptr;
  QAction* actFirst_ = nullptr;
  QAction* actPrior_ = nullptr;
  QAction* actNext_ = nullptr;
  QAction* actLast_ = nullptr;
  QAction* actEdit_ = nullptr;
  QAction* actPost_ = nullptr;
  QAction* actCancel_ = nullptr;
  QAction* actLoad_ = nullptr;
  QAction* actSave_ = nullptr;
  QAction* actWrap_ = nullptr;
  QAction* actFont_ = nullptr;
};

}  // namespace qb
