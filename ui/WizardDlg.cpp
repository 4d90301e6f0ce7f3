/*
 * Builds the wizard's page windows: a base dialog with the step strip, a work area and a bottom
 * button bar; summary pages; execution pages that follow a running conversion; and the dialog that
 * picks an export format. Buttons call the std::function callbacks that the wizard sets, each run
 * through Guarded so that a std::exception goes to ReportWizardError instead of leaving the Qt
 * handler. An execution page keeps running_ and closeAfterRun_, so BeginRun and EndRun must
 * bracket each run. A close asked for during a run is put off: StopToClose sets closeAfterRun_,
 * Stop calls OnStop, and EndRun then calls CloseClicked.
 */
#include "ui/WizardDlg.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <exception>
#include <limits>

#include "app/App.h"
#include "platform/Error.h"
#include "session/ConvertSession.h"
#include "ui/DataConvertView.h"
#include "ui/FileNameEdit.h"
#include "ui/Prompts.h"
#include "ui/StepStrip.h"
#include "ui/UIPage.h"

namespace qb {

// ------------------------------------------------------------ error handling

void ReportWizardError(const std::string& message) { ReportViewError(message); }

// -------------------------------------------------------------- TWizardWindow

TWizardWindow::TWizardWindow(bool standardButtons) {
  setWindowTitle("Wizard Dlg");
  setSizeGripEnabled(true);
  // The outer layout has zero margins and spacing, so the strip and the work area reach the
  // window's edges.
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* top = new QHBoxLayout;
  top->setContentsMargins(0, 0, 0, 0);
  top->setSpacing(0);
  // strip_ and work_ are children of the window and go when it goes; the work area gets stretch 1,
  // so it takes all the extra width.
  strip_ = new TStepStrip(this);
  top->addWidget(strip_);
  work_ = new QWidget(this);
  // The object name lets findChild and TUIPage reach the work area by its component name.
  work_->setObjectName("pnlWork");
  top->addWidget(work_, 1);
  outer->addLayout(top, 1);
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  outer->addWidget(line);
  buttonBar_ = new QHBoxLayout;
  buttonBar_->setContentsMargins(10, 8, 10, 8);
  // The stretch comes first, so every button that AddButton appends sits at the right, in the
  // order it was added.
  buttonBar_->addStretch(1);
  outer->addLayout(buttonBar_);
  if (standardButtons) {
    QPushButton* back = AddButton("btnBack", "&Back");
    QPushButton* next = AddButton("btnNext", "&Next");
    QPushButton* cancel = AddButton("btnCancel", "Cancel");
    // Enter presses Next; AddButton turns autoDefault off on every button, so a focused Back or
    // Cancel does not take Enter over.
    next->setDefault(true);
    // The callbacks are checked because the wizard may leave them empty; Guarded reports a
    // std::exception thrown by a handler.
    connect(back, &QPushButton::clicked, this, [this] { Guarded([this] { if (OnBack) OnBack(*this); }); });
    connect(next, &QPushButton::clicked, this, [this] { Guarded([this] { if (OnNext) OnNext(*this); }); });
    // Cancel goes through close(), so CanClose and OnClose apply just as they do for the close
    // box.
    connect(cancel, &QPushButton::clicked, this, [this] { close(); });
  }
  resize(624, 442);
}

TWizardWindow::~TWizardWindow() = default;

// Each button is parented to the window and lands after the stretch, so it sits at the right of
// the bar.
QPushButton* TWizardWindow::AddButton(const char* name, const QString& caption) {
  auto* button = new QPushButton(caption, this);
  button->setObjectName(name);
  button->setAutoDefault(false);
  buttonBar_->addWidget(button);
  return button;
}

// Searches every descendant by object name and returns nullptr when none matches; TConvertDlg
// dereferences the result, so the names it passes must be ones that AddButton added.
QPushButton* TWizardWindow::Button(const char* name) const { return findChild<QPushButton*>(name); }

void TWizardWindow::ApplySteps(const TStepList& steps, int index) {
  strip_->Clear();
  for (const auto& [name, comment] : steps) {
    QString lines = QString::fromStdString(comment);
    // Windows line ends become plain newlines, so each line of a comment shows as one line in its
    // step box.
    lines.replace("\r\n", "\n");
    strip_->AddStep(QString::fromStdString(name), lines);
  }
  // The strip gets the index unchecked, but the caption changes only for a valid index: with 3
  // steps, index 3 leaves the caption as it was.
  strip_->SetCurrent(index);
  if (index >= 0 && index < static_cast<int>(steps.size()))
    setWindowTitle(QString::fromStdString(steps[index].first));
}

// Goes through TUIPage so that a missing btnBack raises an exception naming the page instead of
// dereferencing null.
void TWizardWindow::HideBack() { TUIPage(*this).Control<QPushButton>("btnBack")->hide(); }

// A refusing CanClose ignores the event and the window stays open; OnClose runs only after the
// close is accepted.
void TWizardWindow::closeEvent(QCloseEvent* event) {
  if (!CanClose()) {
    event->ignore();
    return;
  }
  event->accept();
  if (OnClose) Guarded([this] { OnClose(*this); });
}

// QDialog::reject would hide the dialog without a close event; routing Escape through close()
// keeps CanClose and OnClose in the path.
void TWizardWindow::reject() { close(); }

// Only std::exception is caught here; any other exception type propagates out of the handler.
void TWizardWindow::Guarded(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& error) {
    ReportWizardError(error.what());
  }
}

// --------------------------------------------------------------- TSummaryDlg

TSummaryDlg::TSummaryDlg() {
  // The memo is only created here, inside the work area; subclasses place it in their layouts, as
  // TSimpleSummaryDlg does.
  memSummary_ = new QPlainTextEdit(&WorkArea());
  memSummary_->setObjectName("memSummary");
  memSummary_->setReadOnly(true);
}

void TSummaryDlg::SetSession(TConvertSession& session) {
  // CRLF in the description becomes a newline before the text is shown.
  memSummary_->setPlainText(QString::fromStdString(session.GetDescription()).replace("\r\n", "\n"));
}

// --------------------------------------------------------- TSimpleSummaryDlg

namespace {
// The label is linked to its buddy through SetFieldLabel only when a buddy is given.
QLabel* NewLabel(QWidget& parent, const char* name, const QString& caption, QWidget* buddy) {
  auto* label = new QLabel(caption, &parent);
  label->setObjectName(name);
  if (buddy) SetFieldLabel(*label, *buddy);
  return label;
}

QSpinBox* NewSpin(QWidget& parent, const char* name) {
  auto* spin = new QSpinBox(&parent);
  spin->setObjectName(name);
  // The range runs from 0 to INT_MAX because a plain QSpinBox tops out at 99, which is too low for
  // row or error counts.
  spin->setRange(0, std::numeric_limits<int>::max());
  spin->setAccelerated(true);
  return spin;
}
}  // namespace

TSimpleSummaryDlg::TSimpleSummaryDlg() {
  // The object name is the page name that TUIPage puts into its errors.
  setObjectName("SimpleSummaryDlg");
  QWidget& work = WorkArea();
  auto* layout = new QGridLayout(&work);
  layout->setContentsMargins(12, 12, 12, 12);
  // Row 0 holds the label over all 4 columns and row 1 the summary, the only stretching row.
  layout->addWidget(NewLabel(work, "lbl1", "S&ummary", memSummary_), 0, 0, 1, 4);
  layout->addWidget(memSummary_, 1, 0, 1, 4);
  layout->setRowStretch(1, 1);

  auto* convertRows = new QComboBox(&work);
  convertRows->setObjectName("cbbConvertRows");
  convertRows->addItems({"All", "Part"});
  auto* rows = NewSpin(work, "edtConvertRows");
  rows->setAccessibleName("Rows to convert");
  auto* skipRows = NewSpin(work, "edtSkipRows");
  auto* incremental = new QCheckBox("&Only rows added since the last run", &work);
  incremental->setObjectName("chkIncremental");
  auto* key = new QComboBox(&work);
  key->setObjectName("cbbIncrementalKey");
  key->setEditable(true);
  key->addItem("rowid");
  auto* position = new QLabel(&work);
  position->setObjectName("lblIncrementalPosition");
  position->setWordWrap(true);
  position->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* reset = new QPushButton("Reset &Position", &work);
  reset->setObjectName("btnResetPosition");
  auto* errors = NewSpin(work, "edtErrorsToAllow");
  auto* logFile = new TFileNameEdit(&work);
  logFile->setObjectName("edtLogFile");
  logFile->SetDefaultExt("log");
  logFile->SetFilter("Log file (*.log)|*.log");

  auto* rowsLine = new QHBoxLayout;
  rowsLine->addWidget(convertRows);
  rowsLine->addWidget(rows);
  rowsLine->addSpacing(12);
  rowsLine->addWidget(NewLabel(work, "lblSkipRows", "S&kip Rows", skipRows));
  rowsLine->addWidget(skipRows);
  rowsLine->addStretch(1);
  layout->addWidget(NewLabel(work, "lbl2", "Convert &Rows", convertRows), 2, 0);
  layout->addLayout(rowsLine, 2, 1, 1, 3);
  auto* keyLine = new QHBoxLayout;
  keyLine->addWidget(incremental);
  keyLine->addSpacing(12);
  keyLine->addWidget(NewLabel(work, "lblIncrementalKey", "Ke&y column", key));
  keyLine->addWidget(key, 1);
  layout->addLayout(keyLine, 3, 0, 1, 4);
  auto* positionLine = new QHBoxLayout;
  positionLine->addWidget(position, 1);
  positionLine->addWidget(reset);
  layout->addLayout(positionLine, 4, 0, 1, 4);
  layout->addWidget(NewLabel(work, "lblErrorsToAllow", "&Errors to allow", errors), 5, 0);
  layout->addWidget(errors, 5, 1);
  layout->addWidget(NewLabel(work, "Label1", "&Log File", logFile), 6, 0);
  layout->addWidget(logFile, 6, 1, 1, 3);
  layout->setColumnStretch(3, 1);
  // The count and skip boxes start hidden; lblSkipRows is found by the name NewLabel gave it.
  rows->hide();
  skipRows->hide();
  findChild<QLabel*>("lblSkipRows")->hide();
  // The tab chain is set explicitly because the widgets were created in a different order than
  // they are laid out; focus skips hidden widgets.
  setTabOrder(memSummary_, convertRows);
  setTabOrder(convertRows, rows);
  setTabOrder(rows, skipRows);
  setTabOrder(skipRows, incremental);
  setTabOrder(incremental, key);
  setTabOrder(key, reset);
  setTabOrder(reset, errors);
  setTabOrder(errors, logFile);
}

// --------------------------------------------------------------- TConvertDlg

TConvertDlg::TConvertDlg() : TWizardWindow(false) {
  // The base was built without standard buttons, so the bar holds exactly these five, in this
  // order.
  QPushButton* back = AddButton("btnBack", "&Back");
  QPushButton* stop = AddButton("btnStop", "&Stop");
  QPushButton* close = AddButton("btnClose", "&Close");
  QPushButton* save = AddButton("btnSaveConfig", "Save Sess&ion");
  QPushButton* view = AddButton("btnView", "&View");
  close->setToolTip("Close the wizard and see the export results");
  // Stop and View start disabled; BeginRun and EndRun toggle Stop, and EndRun enables View.
  stop->setEnabled(false);
  view->setEnabled(false);
  connect(back, &QPushButton::clicked, this, [this] { Guarded([this] { if (OnBack) OnBack(*this); }); });
  connect(stop, &QPushButton::clicked, this, [this] { Guarded([this] { Stop(); }); });
  connect(close, &QPushButton::clicked, this, [this] { Guarded([this] { CloseClicked(); }); });
  connect(save, &QPushButton::clicked, this, [this] { Guarded([this] { if (OnSaveSession) OnSaveSession(); }); });
  connect(view, &QPushButton::clicked, this, [this] { Guarded([this] { if (OnView) OnView(); }); });
}

// The controls become children of the work area, and the caller provides the layout they go into,
// so each page decides where the block sits.
void TConvertDlg::BuildRecordBlock(QVBoxLayout& layout) {
  QWidget& work = WorkArea();
  auto* notify = new QLabel(&work);
  notify->setObjectName("lblNotify");
  notify->setWordWrap(true);
  notify->setMinimumHeight(40);
  notify->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  auto* bar = new QProgressBar(&work);
  bar->setObjectName("pbConvert");
  bar->setFixedHeight(20);
  bar->setTextVisible(false);
  bar->setAccessibleName("Record progress");
  auto* percent = new QLabel(&work);
  percent->setObjectName("lblPercent");
  auto* message = new QLabel(&work);
  message->setObjectName("lblMessage");
  message->setWordWrap(true);
  message->setMinimumHeight(80);
  message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  message->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout.addWidget(notify);
  layout.addWidget(bar);
  layout.addWidget(percent);
  layout.addWidget(message);
}

// closeAfterRun_ is cleared so that a close put off during an earlier run does not carry over;
// focus moves to Stop, the only enabled button in the bar.
void TConvertDlg::BeginRun() {
  running_ = true;
  closeAfterRun_ = false;
  for (const char* name : {"btnBack", "btnClose", "btnSaveConfig", "btnView"}) Button(name)->setEnabled(false);
  Button("btnStop")->setEnabled(true);
  Button("btnStop")->setFocus();
}

// running_ is cleared before CloseClicked, or CloseClicked would see a run and ask to stop it
// again instead of closing.
void TConvertDlg::EndRun() {
  running_ = false;
  for (const char* name : {"btnBack", "btnClose", "btnSaveConfig", "btnView"}) Button(name)->setEnabled(true);
  Button("btnStop")->setEnabled(false);
  Button("btnClose")->setFocus();
  if (closeAfterRun_) {
    closeAfterRun_ = false;
    CloseClicked();
  }
}

// Does nothing outside a run; Close is enabled again after OnStop, and pressing it while running_
// is still true goes through StopToClose.
void TConvertDlg::Stop() {
  if (!running_) return;
  if (OnStop) OnStop();
  Button("btnClose")->setEnabled(true);
}

// Once closeAfterRun_ is set the user has already confirmed, so further close attempts during the
// same run do not ask again.
bool TConvertDlg::StopToClose() {
  if (closeAfterRun_) return true;
  if (!ConfirmOkCancel(this, "The export is still running. Stop it and close the window? The earlier file stays as it was."))
    return false;
  // The run is on the stack below this handler: the page closes when it ends.
  closeAfterRun_ = true;
  // closeAfterRun_ is set before Stop, so whenever the run ends, EndRun closes the page.
  Guarded([this] { Stop(); });
  return true;
}

// During a run the close is put off through StopToClose; otherwise close() goes through closeEvent
// and CanClose.
void TConvertDlg::CloseClicked() {
  if (running_) {
    StopToClose();
    return;
  }
  closeAsked_ = true;
  close();
  closeAsked_ = false;
}

// Example: the close box during a run calls StopToClose, the user confirms, the event is ignored,
// and later EndRun calls CloseClicked, which reaches here with running_ false and asks
// OnCloseQuery.
bool TConvertDlg::CanClose() {
  if (running_) {
    StopToClose();
    return false;
  }
  // Closing by Close or by the window's close box: a changed session may be
  // saved first, and a page that refuses keeps the window open.
  if (!OnCloseQuery) return true;
  bool mayClose = true;
  // If OnCloseQuery throws, Guarded reports it and mayClose stays true, so the window closes.
  Guarded([&] { mayClose = OnCloseQuery(); });
  return mayClose;
}

void TConvertDlg::reject() {
  // Escape stops a run; otherwise it closes the page.
  if (running_) {
    Guarded([this] { Stop(); });
    return;
  }
  CloseClicked();
}

// ---------------------------------------------------------------- TOutputDlg

TOutputDlg::TOutputDlg() {
  setObjectName("OutputDlg");
  QWidget& work = WorkArea();
  auto* layout = new QVBoxLayout(&work);
  layout->setContentsMargins(12, 12, 12, 12);
  BuildRecordBlock(*layout);
  // The vertical scroll bar stays visible whatever the length of the output.
  auto* memo = new QPlainTextEdit(&work);
  memo->setObjectName("memOutput");
  memo->setReadOnly(true);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The Output label and its memo follow the record block, and the memo takes the extra height.
  auto* label = NewLabel(work, "lbl1", "&Output", memo);
  layout->addWidget(label);
  layout->addWidget(memo, 1);
}

// ------------------------------------------------------------- TOutputAllDlg

TOutputAllDlg::TOutputAllDlg() {
  setObjectName("OutputAllDlg");
  QWidget& work = WorkArea();
  // Column 0 is at least 100 px wide for the percent labels, and column 1 takes the extra width
  // for the messages.
  auto* grid = new QGridLayout(&work);
  grid->setContentsMargins(12, 12, 12, 12);
  grid->setColumnMinimumWidth(0, 100);
  grid->setColumnStretch(1, 1);
  auto label = [&work](const char* name, bool wrap) {
    auto* item = new QLabel(&work);
    item->setObjectName(name);
    item->setWordWrap(wrap);
    item->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return item;
  };
  auto bar = [&work](const char* name, const char* what) {
    auto* item = new QProgressBar(&work);
    item->setObjectName(name);
    item->setFixedHeight(20);
    item->setTextVisible(false);
    item->setAccessibleName(what);
    return item;
  };
  // Rows: 0 notify, 1 record bar, 2 percent and message, 3 table bar, 4 table percent and message,
  // 5 table notify, 6 label, 7 output; this page does not use BuildRecordBlock but gives its
  // controls the same names.
  QLabel* notify = label("lblNotify", true);
  notify->setMinimumHeight(40);
  grid->addWidget(notify, 0, 0, 1, 2);
  grid->addWidget(bar("pbConvert", "Record progress"), 1, 0, 1, 2);
  QLabel* message = label("lblMessage", true);
  message->setMinimumHeight(40);
  grid->addWidget(label("lblPercent", false), 2, 0);
  grid->addWidget(message, 2, 1);
  grid->addWidget(bar("pbBatch", "Table progress"), 3, 0, 1, 2);
  QLabel* batchMessage = label("lblBatchMessage", true);
  batchMessage->setMinimumHeight(40);
  grid->addWidget(label("lblBatchPercent", false), 4, 0);
  grid->addWidget(batchMessage, 4, 1);
  QLabel* batchNotify = label("lblBatchNotify", true);
  batchNotify->setMinimumHeight(30);
  grid->addWidget(batchNotify, 5, 0, 1, 2);
  auto* memo = new QPlainTextEdit(&work);
  memo->setObjectName("memOutput");
  memo->setReadOnly(true);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  grid->addWidget(NewLabel(work, "lbl1", "&Output", memo), 6, 0, 1, 2);
  grid->addWidget(memo, 7, 0, 1, 2);
  grid->setRowStretch(7, 1);
}

// ------------------------------------------------------ TSelectDestFileTypeDlg

namespace {
// The order fixes the button ids (SQL is 0, Html is 7); each text also makes the radio's object
// name, as in rbSQL.
const char* const kFormatItems[] = {"SQL", "TXT", "CSV", "TSV", "Excel", "XML", "JSON", "Html"};
}

TSelectDestFileTypeDlg::TSelectDestFileTypeDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("SelectDestFileTypeDlg");
  setWindowTitle("Select Convert Type");
  auto* outer = new QVBoxLayout(this);
  auto* bevel = new QFrame(this);
  bevel->setObjectName("Bevel1");
  bevel->setFrameShape(QFrame::StyledPanel);
  bevel->setFrameShadow(QFrame::Sunken);
  auto* inner = new QVBoxLayout(bevel);
  auto* format = new QGroupBox("Format", bevel);
  format->setObjectName("rgTargetFormat");
  auto* label = new QLabel("Target &Type", bevel);
  label->setObjectName("Label1");
  SetFieldLabel(*label, *format);
  auto* radios = new QHBoxLayout(format);
  group_ = new QButtonGroup(this);
  // Ids count up from 0 in array order, so the id of a button is its index in kFormatItems.
  int id = 0;
  for (const char* item : kFormatItems) {
    auto* radio = new QRadioButton(item, format);
    radio->setObjectName(QString("rb") + item);
    radios->addWidget(radio);
    group_->addButton(radio, id++);
  }
  // SQL is checked from the start, so ChosenItem has a value until some other choice is made.
  group_->button(0)->setChecked(true);
  inner->addWidget(label);
  inner->addWidget(format);
  outer->addWidget(bevel, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("btnNext");
  ok->setDefault(true);
  buttons->addWidget(ok);
  outer->addLayout(buttons);
  // There is no Cancel button; Escape or the close box rejects without setting Accepted, so the
  // caller has to clear it before each showing.
  connect(ok, &QPushButton::clicked, this, [this] {
    Accepted = true;
    accept();
  });
  resize(473, 162);
}

// The list keeps the same order and texts as the radio buttons.
QStringList TSelectDestFileTypeDlg::Items() {
  QStringList items;
  for (const char* item : kFormatItems) items << item;
  return items;
}

// With no checked button this gives an empty string, which DestTypeOf rejects with an exception.
QString TSelectDestFileTypeDlg::ChosenItem() const {
  QAbstractButton* chosen = group_->checkedButton();
  return chosen ? chosen->text() : QString();
}

// The match is exact; an unknown text leaves the current choice unchanged, and the group being
// exclusive unchecks the others.
void TSelectDestFileTypeDlg::ChooseItem(const QString& text) {
  for (QAbstractButton* button : group_->buttons())
    if (button->text() == text) button->setChecked(true);
}

// The lookup is exact and case-sensitive: "CSV" gives "Csv", while "csv" throws.
std::string TSelectDestFileTypeDlg::DestTypeOf(const QString& item) {
  static const std::pair<const char*, const char*> kWords[] = {
      {"SQL", "Sql"}, {"TXT", "Txt"}, {"CSV", "Csv"},   {"TSV", "Tsv"},
      {"Excel", "Excel"}, {"XML", "Xml"}, {"JSON", "Json"}, {"Html", "Html"}};
  for (const auto& [text, word] : kWords)
    if (item == text) return word;
  throw Exception("Wrong Export File Type: " + item.toStdString());
}

std::string TSelectDestFileTypeDlg::DestType() const { return DestTypeOf(ChosenItem()); }

}  // namespace qb
