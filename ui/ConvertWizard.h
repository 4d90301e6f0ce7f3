#pragma once
#include <memory>
#include <string>
#include <vector>

#include "session/ConvertSession.h"
#include "session/ConvertSessionViewConfiguration.h"
#include "session/ConvertTypeOptions.h"
#include "session/SessionParts.h"
#include "session/UIPackage.h"
#include "ui/WizardDlg.h"

class QEventLoop;
class QWidget;

namespace qb {

class TConvertSessionObjectFactory;

// Base of the three export wizards: a fixed sequence of pages of one
// session kind, one visible at a time, each page a window of its own. The
// wizard owns the pages, the session, the session's packages and the view
// configuration that ties them together; what it runs is the session, by the
// same engine as the command line.
//
// Made by the session object factory (NewWizard) for a kind; Configure
// builds everything. Show runs it from the first page and returns when it
// closes; LoadSessionFile opens a saved session on the summary page.
class TConvertWizardBase : public TConvertWizard {
public:
  TConvertWizardBase();
  ~TConvertWizardBase() override;

  // Builds the wizard for args.ConvertTypeOptions with args.Factory.
  void Configure(const TSessionPartArgs& args) override;

  // Virtual operations, in order.
  virtual void CreateSourcePages() = 0;
  virtual void CreateMapPage() {}
  virtual void FillSteps() = 0;
  virtual void BindPackages() = 0;
  virtual void InitSession() {}
  virtual void AdjustPackages() {}
  // Next on the destination page.
  virtual void DestNext();
  // The summary page of the session, shown modally.
  virtual void ShowSummary();

  // Shows the first page and returns when the wizard has closed.
  void Show();
  // Logs "Load session file: " + name, loads it into every page and shows
  // the summary page modally.
  void LoadSessionFile(const std::string& fileName);
  // The same without waiting (tests and callers with their own loop).
  void Start();
  void OpenSession(const std::string& fileName);
  // The window the pages belong to (centred on it, kept above it).
  void SetParentWindow(QWidget* parent);

  bool Closed() const { return closed_; }
  TWizardWindow* CurrentPage() const { return current_; }
  const std::vector<std::unique_ptr<TWizardWindow>>& Pages() const { return pages_; }
  const TStepList& Steps() const { return steps_; }
  TConvertSession& Session() const { return *session_; }
  TConvertSessionViewConfiguration& Configuration() const { return *configuration_; }
  TConvertUIPackage& Package() const { return *package_; }
  const TConvertTypeOptions& Kind() const { return *kind_; }
  TWizardWindow& DestPage() const { return *destPage_; }
  TSummaryDlg& SummaryPage() const { return *summaryPage_; }
  TConvertDlg& ConvertPage() const { return *convertPage_; }

protected:
  // A page of the factory for the word and role, appended to the page list.
  TWizardWindow& NewPage(const std::string& itemWord, const std::string& role);
  TWizardWindow& AddPage(std::unique_ptr<TWizardWindow> page);
  void AddStep(const std::string& name, const std::string& comment) { steps_.emplace_back(name, comment); }
  // Shows the page, brings it to the front and hides the current one.
  void ShowPage(TWizardWindow& page);
  TConvertSessionObjectFactory& Factory() const { return *factory_; }

private:
  void GoBack(TWizardWindow& page);
  void CloseAll(TWizardWindow& page);
  // Next on the summary page: the execution page, then the run.
  void RunSession();
  void WaitUntilClosed();

  TConvertSessionObjectFactory* factory_ = nullptr;
  std::unique_ptr<TConvertTypeOptions> kind_;
  std::vector<std::unique_ptr<TWizardWindow>> pages_;
  std::unique_ptr<TConvertSession> session_;
  std::unique_ptr<TConvertUIPackage> package_;
  std::unique_ptr<TConvertSessionViewConfiguration> configuration_;
  TStepList steps_;
  TWizardWindow* destPage_ = nullptr;
  TSummaryDlg* summaryPage_ = nullptr;
  TConvertDlg* convertPage_ = nullptr;
  TWizardWindow* current_ = nullptr;
  QWidget* parent_ = nullptr;
  QEventLoop* loop_ = nullptr;
  bool closing_ = false;
  bool closed_ = false;
};

// One table or one query into one file.
class T1To1Wizard : public TConvertWizardBase {
public:
  void CreateSourcePages() override;
  void FillSteps() override;
  void BindPackages() override;

  TWizardWindow& SourcePage() const { return *sourcePage_; }

private:
  void SourceNext();
  TWizardWindow* sourcePage_ = nullptr;
};

// Base of the wizards of a set of tables: the source-set page first.
class TTableSetWizard : public TConvertWizardBase {
public:
  // The source-set page (it has no Back button).
  void CreateSourcePages() override;

  TWizardWindow& SourceSetPage() const { return *sourceSetPage_; }

protected:
  // Next on the source-set page: the chosen tables become the source set,
  // the first of them the current item.
  void SourceSetNext();

private:
  TWizardWindow* sourceSetPage_ = nullptr;
};

// Several tables into one file.
class TNTo1Wizard : public TTableSetWizard {
public:
  void FillSteps() override;
  void BindPackages() override;
  // The destination is written by several tables.
  void InitSession() override;
};

// Each table into a file of its own; a map page lists the tables.
class TNToNWizard : public TTableSetWizard {
public:
  void CreateMapPage() override;
  void FillSteps() override;
  void BindPackages() override;
  // The View button opens the file written last: "View Last".
  void AdjustPackages() override;
  void DestNext() override;

  TWizardWindow& MapPage() const { return *mapPage_; }

private:
  void MapNext();
  TWizardWindow* mapPage_ = nullptr;
};

}  // namespace qb
