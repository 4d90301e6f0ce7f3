#pragma once
#include <QDialog>
#include <QString>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "session/SessionParts.h"

class QBoxLayout;
class QButtonGroup;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QVBoxLayout;

namespace qb {

class TConvertSession;
class TFileNameEdit;
class TStepStrip;

// The steps of a wizard: name = comment, in page order.
using TStepList = std::vector<std::pair<std::string, std::string>>;

// The window of every wizard page: the step strip on the left (wimg1), the
// page's own controls in the work area on the right, and a bottom bar with
// Back, Next (the default button) and Cancel (Escape); the execution pages
// put their own buttons there. Client size 624 x 442, caption "Wizard Dlg"
// until the wizard gives it its step name. Next calls OnNext, Back OnBack,
// Cancel closes the window, and closing it by any means calls OnClose.
class TWizardWindow : public QDialog, public TWizardDlg {
  Q_OBJECT
public:
  using TPageEvent = std::function<void(TWizardWindow& page)>;

  // Without standard buttons the bottom bar starts empty.
  explicit TWizardWindow(bool standardButtons = true);
  ~TWizardWindow() override;

  // Empties the step strip, adds one box per step (the comment's lines one
  // line each), marks step index and takes its name as the caption.
  void ApplySteps(const TStepList& steps, int index);
  // Hides btnBack; a page without one raises "Can not find 'btnBack' in ..." .
  void HideBack();

  TStepStrip& StepStrip() const { return *strip_; }
  // The page's own controls go here.
  QWidget& WorkArea() const { return *work_; }
  QPushButton* Button(const char* name) const;

  TPageEvent OnBack;
  TPageEvent OnNext;
  TPageEvent OnClose;

protected:
  // Adds a button to the bottom bar.
  QPushButton* AddButton(const char* name, const QString& caption);
  // Whether the window may close now (the execution page asks its session).
  virtual bool CanClose() { return true; }
  void closeEvent(QCloseEvent* event) override;
  // Escape closes the window.
  void reject() override;
  // Runs a handler of the page; an error goes to the application's error
  // handling.
  static void Guarded(const std::function<void()>& action);

private:
  TStepStrip* strip_;
  QWidget* work_;
  QHBoxLayout* buttonBar_;
};

// Reports an error of a wizard to the application's error handling (the
// error window), or as a plain message when no application object exists.
void ReportWizardError(const std::string& message);

// Base of the summary pages: shows a session's description.
class TSummaryDlg : public TWizardWindow {
  Q_OBJECT
public:
  TSummaryDlg();
  // memSummary := "From : " + source + CRLF + "To : " + destination.
  virtual void SetSession(TConvertSession& session);

protected:
  QPlainTextEdit* memSummary_ = nullptr;
};

// The summary page: the description, the rows to convert, the errors to
// allow and the run's log file.
class TSimpleSummaryDlg : public TSummaryDlg {
  Q_OBJECT
public:
  TSimpleSummaryDlg();
};

// Base of the execution pages: Back, Stop, Close, Save Session and View, and
// the session callbacks the wizard sets.
class TConvertDlg : public TWizardWindow {
  Q_OBJECT
public:
  TConvertDlg();

  // Disables Back, Close, Save Session and View; enables Stop.
  virtual void BeginRun();
  // Enables Back, Close, Save Session and View; disables Stop. A Close
  // pressed during the run closes the page now.
  virtual void EndRun();
  bool IsRunning() const { return running_; }

  std::function<void()> OnStop;
  std::function<void()> OnSaveSession;
  // Whether the page may close; without it, it may.
  std::function<bool()> OnCloseQuery;
  std::function<void()> OnView;

protected:
  // Builds the work area of the page from the output controls.
  void BuildRecordBlock(QVBoxLayout& layout);
  bool CanClose() override;
  void reject() override;

private:
  void Stop();
  void CloseClicked();
  // Closing while the run goes on: asks whether to stop it and close; on
  // yes stops it, and the page closes when the run ended. False on no.
  bool StopToClose();

  bool running_ = false;
  bool closeAfterRun_ = false;
  bool closeAsked_ = false;
};

// The execution page of one table or query.
class TOutputDlg : public TConvertDlg {
  Q_OBJECT
public:
  TOutputDlg();
};

// The execution page of a set of tables: a second progress block counts the
// items.
class TOutputAllDlg : public TConvertDlg {
  Q_OBJECT
public:
  TOutputAllDlg();
};

// The format dialog of a new export: "Select Convert Type".
class TSelectDestFileTypeDlg : public QDialog {
  Q_OBJECT
public:
  explicit TSelectDestFileTypeDlg(QWidget* parent = nullptr);

  // Set by OK; the caller clears it before showing the dialog.
  bool Accepted = false;
  // The destination word of the chosen item ("CSV" gives "Csv"); another
  // item raises "Wrong Export File Type: " + its text.
  std::string DestType() const;
  // The chosen item's text.
  QString ChosenItem() const;
  void ChooseItem(const QString& text);

  static QStringList Items();
  static std::string DestTypeOf(const QString& item);

private:
  QButtonGroup* group_;
};

}  // namespace qb
