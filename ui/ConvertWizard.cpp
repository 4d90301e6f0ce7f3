/*
 * Drives a conversion wizard whose steps are separate top-level pages, shown one at a time in the
 * same place, with Back, Next and Close handled through callbacks set here. Configure must run
 * first: it creates the pages in order, binds the factory's UI packages to them, and then builds
 * the session and the view configuration whose controllers validate and commit each page. The
 * subclasses differ in their source pages, step labels, package bindings and what Next does on the
 * destination page. Show, ShowSummary and LoadSessionFile block in a local event loop until
 * CloseAll quits it.
 */
#include "ui/ConvertWizard.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "app/ErrorReport.h"
#include "base/Log.h"
#include "platform/Error.h"
#include "session/SessionObjectFactory.h"
#include "ui/DestPages.h"
#include "ui/SourceAreas.h"
#include "ui/UIPage.h"

namespace qb {

namespace {
constexpr const char* kMissingClass = "Can not find class type: ";

bool IsMissingClass(const std::exception& error) {
  // A factory error whose message starts with this text marks a class the factory could not find;
  // rfind at position 0 is a prefix test.
  return std::string(error.what()).rfind(kMissingClass, 0) == 0;
}
}  // namespace

// --------------------------------------------------------- TConvertWizardBase

TConvertWizardBase::TConvertWizardBase() = default;

TConvertWizardBase::~TConvertWizardBase() {
  // The controllers and their views go before the pages they look at.
  configuration_.reset();
  // The page callbacks capture this wizard, so they are cleared before the wizard goes while the
  // pages may still exist.
  for (const auto& page : pages_) {
    page->OnBack = nullptr;
    page->OnNext = nullptr;
    page->OnClose = nullptr;
  }
}

void TConvertWizardBase::Configure(const TSessionPartArgs& args) {
  // Both the factory and the session kind are required; the kind is copied so the wizard keeps its
  // own.
  if (!args.Factory || !args.ConvertTypeOptions)
    throw Exception("A wizard needs the session object factory and the session kind");
  factory_ = args.Factory;
  kind_ = CopyConvertTypeOptions(*args.ConvertTypeOptions);
  const TConvertTypeOptions& kind = *kind_;

  // The pages, in order, and what their buttons do.
  CreateSourcePages();
  // The destination page uses the "DestSet" role only when IsSetWord holds for both the source and
  // the destination type.
  const bool setToSet = IsSetWord(kind.SourceType) && IsSetWord(kind.DestType);
  destPage_ = &NewPage(kind.DestType, setToSet ? "DestSet" : "Dest");
  CreateMapPage();
  summaryPage_ = &TRttiUtil::CastTo<TSummaryDlg>(NewPage(kind.DestType, "Summary"), "TWizardDlg");
  convertPage_ = &TRttiUtil::CastTo<TConvertDlg>(NewPage(kind.SourceType, "Convert"), "TWizardDlg");
  // Next is wired only where a step needs logic: the destination page validates and commits the
  // map, and the summary page runs the session. Back and Close are wired on every page.
  destPage_->OnNext = [this](TWizardWindow&) { DestNext(); };
  summaryPage_->OnNext = [this](TWizardWindow&) { RunSession(); };
  for (const auto& page : pages_) {
    page->OnBack = [this](TWizardWindow& from) { GoBack(from); };
    page->OnClose = [this](TWizardWindow& from) { CloseAll(from); };
  }
  // These lambdas read configuration_ when clicked, so it may still be empty here; it is made
  // further down.
  convertPage_->OnStop = [this] { configuration_->Stop(); };
  convertPage_->OnSaveSession = [this] { configuration_->SaveSession(); };
  convertPage_->OnCloseQuery = [this] { return configuration_->QueryClose(); };
  convertPage_->OnView = [this] { configuration_->ViewDestination(); };

  // The packages of the session, bound to their pages.
  try {
    package_ = TRttiUtil::CastTo<TConvertUIPackage>(std::unique_ptr<TObject>(factory_->NewConvertUIPackage(kind)));
  } catch (const std::exception& error) {
    // Only a missing-class error is turned into a message naming the destination type; any other
    // error passes through unchanged.
    if (!IsMissingClass(error)) throw;
    throw Exception("The " + kind.DestType + " export areas are not part of this program yet: " + error.what());
  }
  // These are subclass hooks; TNToNWizard uses AdjustPackages to relabel the convert page's View
  // button.
  AdjustPackages();
  BindPackages();

  // The session, and the configuration that ties it to the pages.
  session_ = factory_->NewSession(CopyConvertTypeOptions(kind));
  // InitSession runs before the configuration is built, so settings such as NTo1 are already on
  // the session.
  InitSession();
  std::unique_ptr<TSessionViewConfiguration> configuration = factory_->NewSessionViewConfiguration(*session_, *package_);
  configuration_ = TRttiUtil::CastTo<TConvertSessionViewConfiguration>(std::unique_ptr<TObject>(std::move(configuration)));

  // The steps: page number i shows step number i.
  steps_.clear();
  // FillSteps must add steps in page order, because step i labels page i.
  FillSteps();
  for (std::size_t i = 0; i < pages_.size(); ++i) pages_[i]->ApplySteps(steps_, static_cast<int>(i));
}

TWizardWindow& TConvertWizardBase::NewPage(const std::string& itemWord, const std::string& role) {
  std::unique_ptr<TWizardDlg> page;
  try {
    page = factory_->NewDialog(itemWord, role);
  } catch (const std::exception& error) {
    if (!IsMissingClass(error)) throw;
    throw Exception("The " + role + " page for " + itemWord + " is not part of this program yet: " + error.what());
  }
  return AddPage(TRttiUtil::CastTo<TWizardWindow>(std::unique_ptr<TObject>(std::move(page))));
}

TWizardWindow& TConvertWizardBase::AddPage(std::unique_ptr<TWizardWindow> page) {
  TWizardWindow& added = *page;
  // A page added after SetParentWindow gets the parent at once; Qt::Dialog keeps each page a
  // separate window rather than a child widget.
  if (parent_) added.setParent(parent_, added.windowFlags() | Qt::Dialog);
  pages_.push_back(std::move(page));
  return added;
}

void TConvertWizardBase::SetParentWindow(QWidget* parent) {
  parent_ = parent;
  for (const auto& page : pages_) page->setParent(parent, page->windowFlags() | Qt::Dialog);
}

void TConvertWizardBase::ShowPage(TWizardWindow& page) {
  TWizardWindow* previous = current_;
  // Showing the current page again does nothing.
  if (previous == &page) return;
  if (previous) {
    // Each later page takes the geometry of the one it replaces, so the wizard seems to stay in
    // place.
    page.setGeometry(previous->geometry());
  } else {
    // The first page: in the middle of the screen of the parent window.
    QScreen* screen = parent_ ? parent_->screen() : QGuiApplication::primaryScreen();
    if (screen) {
      QRect frame = page.frameGeometry();
      frame.moveCenter(screen->availableGeometry().center());
      page.move(frame.topLeft());
    }
  }
  // The new page is shown and made application-modal before the old one is hidden, so some wizard
  // window is always on screen.
  page.setWindowModality(Qt::ApplicationModal);
  current_ = &page;
  page.show();
  page.raise();
  page.activateWindow();
  if (previous) previous->hide();
}

void TConvertWizardBase::GoBack(TWizardWindow& page) {
  auto found = std::find_if(pages_.begin(), pages_.end(), [&](const auto& each) { return each.get() == &page; });
  // The first page and unknown pages have no page to go back to.
  if (found == pages_.end() || found == pages_.begin()) return;
  ShowPage(**(found - 1));
}

void TConvertWizardBase::CloseAll(TWizardWindow& page) {
  // closing_ stops a nested call while the pages are being hidden.
  if (closing_) return;
  closing_ = true;
  // The others are only hidden: none of them asks anything on the way out.
  for (const auto& each : pages_)
    if (each.get() != &page) each->hide();
  current_ = nullptr;
  // closed_ lets a later WaitUntilClosed return at once, and quitting loop_ ends a wait already
  // running.
  closed_ = true;
  closing_ = false;
  if (loop_) loop_->quit();
}

void TConvertWizardBase::DestNext() {
  TConvertSessionViewConfiguration& configuration = *configuration_;
  // Both validations must pass before the map is committed; a failure leaves the user on the
  // destination page.
  if (!configuration.DestSetController().Validate()) return;
  if (!configuration.FieldMapController().Validate()) return;
  configuration.FieldMapController().Commit();
  summaryPage_->SetSession(*session_);
  ShowPage(*summaryPage_);
}

void TConvertWizardBase::ShowSummary() {
  summaryPage_->SetSession(*session_);
  ShowPage(*summaryPage_);
  WaitUntilClosed();
}

void TConvertWizardBase::RunSession() {
  ShowPage(*convertPage_);
  // The session options are saved from the pages before the run starts.
  configuration_->SaveSessionOptions();
  convertPage_->BeginRun();
  try {
    configuration_->Execute();
  } catch (...) {
    convertPage_->EndRun();
    configuration_->ItemMapController().AfterExecute();
    throw;
  }
  convertPage_->EndRun();
  configuration_->ItemMapController().AfterExecute();
  // The engine only reported what failed; an error logged during the run
  // shows the error window now.
  ReportException("Convert Has Exception.");
}

void TConvertWizardBase::Start() {
  // There are no pages until Configure has run.
  if (pages_.empty()) throw Exception("The wizard has no pages");
  closed_ = false;
  ShowPage(*pages_.front());
}

void TConvertWizardBase::Show() {
  Start();
  WaitUntilClosed();
}

void TConvertWizardBase::OpenSession(const std::string& fileName) {
  TLog::GetGlobalLogger().Debug("Load session file: " + fileName);
  // Loading a session skips the earlier pages and opens straight on the summary.
  configuration_->LoadSession(fileName);
  closed_ = false;
  summaryPage_->SetSession(*session_);
  ShowPage(*summaryPage_);
}

void TConvertWizardBase::LoadSessionFile(const std::string& fileName) {
  OpenSession(fileName);
  WaitUntilClosed();
}

void TConvertWizardBase::WaitUntilClosed() {
  // A wizard that is already closed starts no loop; loop_ points at the stack loop only while exec
  // runs.
  if (closed_) return;
  QEventLoop loop;
  loop_ = &loop;
  loop.exec();
  loop_ = nullptr;
}

// ---------------------------------------------------------------- T1To1Wizard

void T1To1Wizard::CreateSourcePages() {
  sourcePage_ = &NewPage(Kind().SourceType, "Source");
  // The first page has no Back button.
  sourcePage_->HideBack();
  sourcePage_->OnNext = [this](TWizardWindow&) { SourceNext(); };
}

void T1To1Wizard::SourceNext() {
  TSourceSetController& sourceSet = Configuration().SourceSetController();
  // A query typed but not shown yet reaches the source options now, so the
  // destination page names the file and lists the columns of this query.
  if (auto* set = dynamic_cast<T1ItemSourceSetController*>(&sourceSet))
    if (auto* shown = dynamic_cast<TShowDataSourceController*>(&set->Source()))
      if (auto* query = dynamic_cast<TQuerySourceController*>(&shown->Origin())) query->CommitPendingQuery();
  // Only a valid source moves on to the destination page.
  if (!sourceSet.Validate()) return;
  ShowPage(DestPage());
}

void T1To1Wizard::FillSteps() {
  AddStep("Source", "Open Source");
  AddStep("Target", "Set Target");
  AddStep("Summary", "Summary");
  AddStep("Convert", "Convert Data");
}

void T1To1Wizard::BindPackages() {
  TConvertUIPackage& package = Package();
  BindPackage(package.SourceAreaPackage(), *sourcePage_);
  BindPackage(package.DestAreaPackage(), DestPage());
  BindPackage(package.FieldMapPackage(), DestPage());
  BindPackage(package.RowsSelectPackage(), SummaryPage());
  BindPackage(package.MiscPackage(), SummaryPage());
  BindPackage(package.PreviewPackage(), SummaryPage());
  BindPackage(package.ExecutePackage(), ConvertPage());
}

// ------------------------------------------------------------ TTableSetWizard

void TTableSetWizard::CreateSourcePages() {
  sourceSetPage_ = &NewPage(Kind().SourceType, "SourceSet");
  sourceSetPage_->OnNext = [this](TWizardWindow&) { SourceSetNext(); };
}

void TTableSetWizard::SourceSetNext() {
  TSourceSetController& sourceSet = Configuration().SourceSetController();
  auto* choice = dynamic_cast<TNItemSourceSetController*>(&sourceSet);
  // A pending choice is committed before validation, so the new choice is what gets checked.
  if (choice) choice->CommitChoice();
  if (!sourceSet.Validate()) return;
  Session().SourceSetOptions().SelectItem(0);
  sourceSet.Commit();
  ShowPage(DestPage());
}

// ---------------------------------------------------------------- TNTo1Wizard

void TNTo1Wizard::FillSteps() {
  AddStep("Open Source", "Open Source Set");
  AddStep("Target", "Set Target");
  AddStep("Summary", "Summary");
  AddStep("Convert", "Convert Data");
}

void TNTo1Wizard::BindPackages() {
  TConvertUIPackage& package = Package();
  BindPackage(package.SourceAreaPackage(), SourceSetPage());
  BindPackage(package.DestAreaPackage(), DestPage());
  BindPackage(package.FieldMapPackage(), DestPage());
  BindPackage(package.MiscPackage(), SummaryPage());
  BindPackage(package.RowsSelectPackage(), SummaryPage());
  BindPackage(package.PreviewPackage(), SummaryPage());
  BindPackage(package.ExecutePackage(), ConvertPage());
}

// N-to-1 sessions flag their current destination options before the configuration is built.
void TNTo1Wizard::InitSession() { Session().DestSetOptions().CurrentDestOptions().NTo1 = true; }

// ---------------------------------------------------------------- TNToNWizard

void TNToNWizard::CreateMapPage() {
  // The map page is built directly rather than through the factory; Configure calls CreateMapPage
  // between the destination and summary pages, so it lands between them.
  mapPage_ = &AddPage(std::make_unique<TItemMapDlg>());
  mapPage_->OnNext = [this](TWizardWindow&) { MapNext(); };
}

void TNToNWizard::FillSteps() {
  AddStep("Open Source", "Open Source Set");
  AddStep("Target", "Set Target Set");
  AddStep("Map", "Map Items");
  AddStep("Summary", "Summary");
  AddStep("Convert", "Convert Data");
}

void TNToNWizard::BindPackages() {
  TConvertUIPackage& package = Package();
  BindPackage(package.SourceAreaPackage(), SourceSetPage());
  BindPackage(package.DestAreaPackage(), DestPage());
  BindPackage(package.FieldMapPackage(), DestPage());
  BindPackage(package.ItemMapPackage(), *mapPage_);
  BindPackage(package.RowsSelectPackage(), SummaryPage());
  BindPackage(package.MiscPackage(), SummaryPage());
  BindPackage(package.ExecutePackage(), ConvertPage());
}

void TNToNWizard::AdjustPackages() {
  // If the page has no btnView nothing changes; the '&' marks the L as the button's mnemonic.
  if (QPushButton* view = ConvertPage().Button("btnView")) view->setText("View &Last");
}

// Unlike the base, the next page is the map page; the summary gets the session only after the item
// map validates in MapNext.
void TNToNWizard::DestNext() {
  TConvertSessionViewConfiguration& configuration = Configuration();
  if (!configuration.DestSetController().Validate()) return;
  if (!configuration.FieldMapController().Validate()) return;
  configuration.FieldMapController().Commit();
  ShowPage(*mapPage_);
}

void TNToNWizard::MapNext() {
  if (!Configuration().ItemMapController().Validate()) return;
  SummaryPage().SetSession(Session());
  ShowPage(SummaryPage());
}

}  // namespace qb
