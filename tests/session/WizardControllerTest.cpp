/*
 * Tests for trees of data convert controllers and for the session view configuration built from
 * them. The journaling controllers append "<name>.<operation>" entries to a shared string vector,
 * so each test can compare the exact order of calls. The first group builds a parent with children
 * a, b (with b1) and c. It checks the order of view creation, loading, saving and validation, how
 * failures are logged and raised, and how changes reach a listener. The second group registers
 * journaling controllers under the factory's class words, so the factory-built configuration wires
 * them into a session. It then checks models, packages, routing of changes between areas, save and
 * close dialogs, and cast errors.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "session/ConvertSessionViewConfiguration.h"
#include "session/DataConvertController.h"
#include "session/FileDestOptions.h"
#include "session/SessionControllers.h"
#include "session/SessionObjectFactory.h"
#include "session/SessionSaver.h"
#include "tests/session/SessionTestEnv.h"

namespace qb {
namespace {

using TJournal = std::vector<std::string>;

// Runs the action and returns the message of any std::exception it throws, so a test can compare
// errors as plain strings. Exceptions of other types still propagate.
template <class F>
std::string ErrorOf(F&& action) {
  try {
    action();
  } catch (const std::exception& error) {
    return error.what();
  }
  // Returned when nothing was thrown; no expected error message in these tests equals this text.
  return "(no error)";
}

// A model that counts its refreshes.
class TCountingModel : public TDataConvertModel {
public:
  // Counts Refresh calls. The change test reads this count inside its listener to show that the
  // refresh happens before the listener is told.
  int Refreshes = 0;
  // Saving and loading do nothing, and SameAs reports every other model as equal.
  void SaveToFile(const std::string&, const std::string&) override {}
  void LoadFromFile(const std::string&, const std::string&) override {}
  bool SameAs(const TDataConvertModel&) const override { return true; }
  void Refresh() override { ++Refreshes; }
};

// A view whose answer the test sets; it notes when it was asked.
class TJournalView : public TDataConvertView {
public:
  // The journal is held by reference and must outlive the view. The accept answer is fixed when
  // the view is built.
  TJournalView(std::string name, TJournal& journal, bool accept)
      : name_(std::move(name)), journal_(journal), accept_(accept) {}
  // Writes "<name>.view" rather than ".Validate", so the journal tells the view's check apart from
  // its controller's own check.
  bool Validate() override {
    journal_.push_back(name_ + ".view");
    return accept_;
  }

private:
  std::string name_;
  TJournal& journal_;
  bool accept_;
};

// Writes every operation into the journal; the test chooses which ones
// refuse or fail.
template <class Base>
class TJournalControllerOf : public Base {
public:
  // Prefix of every journal entry this controller writes.
  std::string Name;
  // Must point at a journal before any noted call, because Note dereferences it without a check.
  TJournal* Journal = nullptr;
  // Read only in CreateView: without a view, validation of this controller has no view step.
  bool HasView = false;
  // Copied into the view when it is built, so it must be set before InitUI.
  bool ViewAccepts = true;
  bool Accepts = true;
  // An empty string means loading succeeds; any other text is thrown as the error message.
  std::string LoadFailure;
  std::string SaveFailure;
  // Captured during LoadOwnOptions; it stays false when the controller has no view.
  bool EventsDisabledWhileLoading = false;

  void Note(const std::string& what) const { Journal->push_back(Name + "." + what); }

  // The entry is written before the throw, so the journal shows that the failing controller was
  // reached.
  void SaveOwnOptions() override {
    Note("Save");
    if (!SaveFailure.empty()) throw Exception(SaveFailure);
  }
  void LoadOwnOptions() override {
    Note("Load");
    // this-> is required because Base is a dependent template base, so its members are not found
    // by unqualified lookup.
    EventsDisabledWhileLoading = this->View() && this->View()->EventsDisabled();
    if (!LoadFailure.empty()) throw Exception(LoadFailure);
  }
  // The base class calls CreateView from InitUI, so any test that sets HasView must do so before
  // InitUI.
  void CreateView() override {
    Note("CreateView");
    if (HasView) this->SetView(std::make_unique<TJournalView>(Name, *Journal, ViewAccepts));
  }
  // Hands the parent's own package to every sub-controller, which is why b1 ends up with the
  // tree's package. A composite without this override fails InitUI, as the composite test shows.
  void InitUIForSubControllers() override {
    for (const auto& sub : this->SubControllers()) sub->InitUI(*this->Package());
  }
  bool ValidateOwnOptions() override {
    Note("Validate");
    return Accepts;
  }
  // Forwards to the base after journaling, so the controller still stores the model that Refresh
  // and Model() rely on.
  void SetOptions(TDataConvertModel& model) override {
    Note("SetOptions");
    Base::SetOptions(model);
  }
};

class TJournalController : public TJournalControllerOf<TDataConvertController> {
public:
  // Creates a child that shares this journal and routes the child's changes to this controller's
  // ViewChanged, so changes bubble up the tree. Ownership moves into the parent, and the returned
  // reference stays valid while the parent lives.
  TJournalController& AddSub(const std::string& name) {
    auto sub = std::make_unique<TJournalController>();
    sub->Name = name;
    sub->Journal = Journal;
    // Capturing this is tied to the parent's lifetime, because the parent owns the child that
    // holds the lambda.
    sub->OnChange = [this](TChangeSender sender) { ViewChanged(sender); };
    return AddSubController(std::move(sub));
  }
};

// parent (a, b (b1), c)
struct TTree {
  // Declared before parent, so it is built first and destroyed after the controllers that write
  // into it.
  TJournal journal;
  TJournalController parent;
  // Non-owning pointers into parent's subtree.
  TJournalController* a;
  TJournalController* b;
  TJournalController* b1;
  TJournalController* c;
  TPartUIPackage package;

  // Adding b1 under b gives the pre-order parent, a, b, b1, c, which the journal comparisons below
  // expect.
  TTree() {
    parent.Name = "parent";
    parent.Journal = &journal;
    a = &parent.AddSub("a");
    b = &parent.AddSub("b");
    b1 = &b->AddSub("b1");
    c = &parent.AddSub("c");
  }
};

// InitUI and loading walk the tree parents first, saving walks it children first, and validation
// checks a view before its controller and stops at the first refusal.
TEST(DataConvertController, LoadsParentsFirstSavesChildrenFirstAndValidatesUntilTheFirstRefusal) {
  TTree tree;
  tree.b->HasView = true;
  tree.parent.InitUI(tree.package);
  // Only b has a view, yet every controller's CreateView is called, in pre-order.
  EXPECT_EQ(tree.journal, (TJournal{"parent.CreateView", "a.CreateView", "b.CreateView", "b1.CreateView", "c.CreateView"}));
  EXPECT_EQ(tree.b1->Package(), &tree.package);

  tree.journal.clear();
  tree.parent.LoadSessionOptions();
  EXPECT_EQ(tree.journal, (TJournal{"parent.Load", "a.Load", "b.Load", "b1.Load", "c.Load"}));
  // The view's events are suspended while its controller fills it, and only
  // then.
  EXPECT_TRUE(tree.b->EventsDisabledWhileLoading);
  // Once loading has ended, b's view accepts events again.
  EXPECT_FALSE(tree.b->View()->EventsDisabled());

  tree.journal.clear();
  tree.parent.SaveSessionOptions();
  // Post-order: b1 is saved before its parent b, and parent is saved last.
  EXPECT_EQ(tree.journal, (TJournal{"a.Save", "b1.Save", "b.Save", "c.Save", "parent.Save"}));

  tree.journal.clear();
  EXPECT_TRUE(tree.parent.Validate());
  EXPECT_EQ(tree.journal,
            (TJournal{"parent.Validate", "a.Validate", "b.view", "b.Validate", "b1.Validate", "c.Validate"}));

  // Each case names a refusing node and lists the journal up to and including the refusal; nothing
  // after it is asked. For example, when the parent refuses, only "parent.Validate" appears, so a
  // parent checks itself before its children.
  struct Case {
    const char* name;
    std::function<void(TTree&)> refuse;
    TJournal asked;
  } cases[] = {
      {"a sub-controller's own state",
       [](TTree& t) { t.b1->Accepts = false; },
       {"parent.Validate", "a.Validate", "b.view", "b.Validate", "b1.Validate"}},
      {"a view before its controller",
       [](TTree& t) { t.b->ViewAccepts = false; },
       {"parent.Validate", "a.Validate", "b.view"}},
      {"the parent itself", [](TTree& t) { t.parent.Accepts = false; }, {"parent.Validate"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh tree per case keeps one case's refusal from leaking into the next.
    TTree refusing;
    refusing.b->HasView = true;
    // The refusal is set before InitUI because ViewAccepts is copied into the view when CreateView
    // builds it.
    c.refuse(refusing);
    refusing.parent.InitUI(refusing.package);
    // Drops the CreateView entries, so only validation calls are compared.
    refusing.journal.clear();
    EXPECT_FALSE(refusing.parent.Validate());
    EXPECT_EQ(refusing.journal, c.asked);
  }
}

// When b1 throws, every level on the way up logs a line of the form "Class:
// TJournalController.<op>, <message>", and the top level raises one fixed message per operation.
TEST(DataConvertController, FailuresAreLoggedOnEveryLevelAndRaisedAsOneMessage) {
  TTree tree;
  tree.parent.InitUI(tree.package);
  // One tree serves both cases; the load case makes b1 fail in loading and the save case makes it
  // fail in saving.
  tree.b1->LoadFailure = "no such table: gone";
  tree.b1->SaveFailure = "disk full";
  struct Case {
    const char* operation;
    std::function<void()> run;
    const char* raised;
  } cases[] = {
      {"LoadSessionOptions", [&] { tree.parent.LoadSessionOptions(); }, "Can not load session"},
      {"SaveSessionOptions", [&] { tree.parent.SaveSessionOptions(); }, "Can not save session"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    // A fresh capture per case, so the log text holds only the lines of this operation.
    test::TLogCapture log;
    tree.journal.clear();
    EXPECT_EQ(ErrorOf(c.run), c.raised);
    const std::string op = c.operation;
    // The message that b1 itself threw for this operation.
    const std::string first = op == "LoadSessionOptions" ? "no such table: gone" : "disk full";
    const std::string text = log.Text();
    // inner finds the line carrying b1's own message, and middle finds the first line carrying the
    // raised message. Since inner must come first, the lowest level logs before the levels above
    // it.
    const std::size_t inner = text.find("Class: TJournalController." + op + ", " + first);
    const std::size_t middle = text.find("Class: TJournalController." + op + ", " + c.raised);
    ASSERT_NE(inner, std::string::npos) << text;
    ASSERT_NE(middle, std::string::npos) << text;
    EXPECT_LT(inner, middle);
    // One line per level on the way up: b1, b, parent.
    std::size_t lines = 0;
    // Counts occurrences of "Class: ". Expecting 3 means b1, b and parent each log one line, and a
    // logs nothing because it did not fail.
    for (std::size_t at = text.find("Class: "); at != std::string::npos; at = text.find("Class: ", at + 1)) ++lines;
    EXPECT_EQ(lines, 3u) << text;
    // Nothing after the failing controller ran.
    EXPECT_EQ(std::count(tree.journal.begin(), tree.journal.end(), "c." + std::string(op == "LoadSessionOptions" ? "Load" : "Save")), 0);
  }
}

// A change from the view saves the controller's own options. The model is refreshed and the
// listener told only when OnChange is set; Commit saves the subtree and then tells the listener
// with a null sender.
TEST(DataConvertController, ChangesSaveTheOwnValuesAndRefreshTheModelOnlyForAListener) {
  TJournal journal;
  TJournalController controller;
  controller.Name = "area";
  controller.Journal = &journal;
  controller.HasView = true;
  TCountingModel model;
  TPartUIPackage package;
  // SetOptions comes before InitUI so the controller already holds the model it will refresh.
  controller.SetOptions(model);
  controller.InitUI(package);
  journal.clear();

  // Without a listener the change is saved but the model is not refreshed.
  const int sender = 0;
  // Simulates an edit in the view, with the address of a local variable as the sender.
  controller.View()->DoChange(&sender);
  EXPECT_EQ(journal, (TJournal{"area.Save"}));
  EXPECT_EQ(model.Refreshes, 0);

  std::vector<TChangeSender> heard;
  std::vector<int> refreshesHeard;
  // Records the sender and the refresh count at the moment of notification.
  controller.OnChange = [&](TChangeSender s) {
    heard.push_back(s);
    refreshesHeard.push_back(model.Refreshes);
  };
  controller.View()->DoChange(&sender);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0], &sender);
  EXPECT_EQ(refreshesHeard[0], 1);  // refreshed before the listener hears of it

  // Commit: save the whole subtree, then tell the listener without sender.
  journal.clear();
  // Commit also refreshes the model: the count seen by the listener goes from 1 to 2.
  controller.Commit();
  EXPECT_EQ(journal, (TJournal{"area.Save"}));
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[1], nullptr);
  EXPECT_EQ(refreshesHeard[1], 2);
}

// A composite that adds a sub-controller but keeps the base InitUIForSubControllers fails InitUI
// with a named error, while a leaf passes. ModelAs and PackageAs throw "Cast Error: <static type>
// to <target>, Real type: <dynamic type>".
TEST(DataConvertController, CompositeWithoutItsOwnSubControllerSetUpAndCastErrors) {
  class TForgetfulComposite : public TDataConvertController {
  public:
    TForgetfulComposite() { AddSubController(std::make_unique<TDataConvertController>()); }
  };
  class TNeedsTableOptions : public TDataConvertController {
  public:
    void SetOptions(TDataConvertModel& model) override { ModelAs<TSourceTableOptions>(model); }
    // CreateView runs inside InitUI, so the package cast error surfaces from InitUI.
    void CreateView() override { PackageAs<TConvertUIPackage>(*Package()); }
  };
  TPartUIPackage package;
  TForgetfulComposite composite;
  EXPECT_EQ(ErrorOf([&] { composite.InitUI(package); }), "Should inherited InitUIForSubControllers for TForgetfulComposite");
  TDataConvertController leaf;
  EXPECT_EQ(ErrorOf([&] { leaf.InitUI(package); }), "(no error)");

  TNeedsTableOptions picky;
  TCountingModel model;
  EXPECT_EQ(ErrorOf([&] { picky.SetOptions(model); }),
            "Cast Error: TDataConvertModel to TSourceTableOptions, Real type: TCountingModel");
  EXPECT_EQ(ErrorOf([&] { picky.InitUI(package); }),
            "Cast Error: TPartUIPackage to TConvertUIPackage, Real type: TPartUIPackage");
}

// ------------------------------------------------------- view configuration

template <class Base>
using TPart = TJournalControllerOf<Base>;

// Journals the base operations of a source set controller and adds nothing else.
class TJournalSourceSet : public TPart<TSourceSetController> {};

// Keeps the source set it was given, so the wiring test can compare addresses. Its change and view
// hooks only journal.
class TJournalDestSet : public TPart<TDestSetController> {
public:
  TSourceSetOptions* SourceSet = nullptr;
  void SetSourceSet(TSourceSetOptions& sourceSet) override {
    Note("SetSourceSet");
    SourceSet = &sourceSet;
  }
  void SourceChanged() override { Note("SourceChanged"); }
  void ViewDestination() override { Note("ViewDestination"); }
};

// Journals source and destination changes and AfterExecute instead of acting on them.
class TJournalItemMap : public TPart<TItemMapController> {
public:
  void SourceChanged() override { Note("SourceChanged"); }
  void DestChanged() override { Note("DestChanged"); }
  void AfterExecute() override { Note("AfterExecute"); }
};

// Row rebuilding only journals and date-format detection returns an empty string, so no file data
// is needed. The destination options it receives are kept for the wiring test.
class TJournalFieldMap : public TPart<TFieldMapController> {
public:
  TDestOptions* DestOptions = nullptr;
  std::string DetectDateFormat(const std::string&, int) override { return {}; }
  void RebuildRows() override { Note("RebuildRows"); }
  void AfterRebuildRows() override { Note("AfterRebuildRows"); }
  void SetDestOptions(TDestOptions& destOptions) override {
    Note("SetDestOptions");
    DestOptions = &destOptions;
  }
  void SourceChanged() override { Note("SourceChanged"); }
  void DestChanged() override { Note("DestChanged"); }
};

// Keeps the destination options it receives and journals source and column map changes.
class TJournalPreview : public TPart<TPreviewController> {
public:
  TDestOptions* DestOptions = nullptr;
  void SetDestOptions(TDestOptions& destOptions) override {
    Note("SetDestOptions");
    DestOptions = &destOptions;
  }
  void SourceChanged() override { Note("SourceChanged"); }
  void FieldMapChanged() override { Note("FieldMapChanged"); }
};

// Result is what Execute returns.
class TJournalExecute : public TPart<TSessionExecuteController> {
public:
  bool Result = true;
  // Forwards to the base so Session() returns the session, which the wiring test compares.
  void SetSession(TConvertSession& session) override {
    Note("SetSession");
    TSessionExecuteController::SetSession(session);
  }
  bool Execute() override {
    Note("Execute");
    return Result;
  }
  void Stop() override { Note("Stop"); }
};

// The windows' answers to the save questions.
class TScriptedSaveDialogs : public TSessionSaveDialogs {
public:
  // Keeps the value SetSessionSaveDialogs returns and hands it back in the destructor, so nested
  // scopes unwind in order.
  TScriptedSaveDialogs() : previous_(SetSessionSaveDialogs(this)) {}
  ~TScriptedSaveDialogs() override { SetSessionSaveDialogs(previous_); }
  bool Answer = false;
  bool Saved = true;
  std::vector<std::string> Questions;
  int SaveWindows = 0;
  bool AskYesNo(const std::string& question) override {
    Questions.push_back(question);
    return Answer;
  }
  bool SaveInteractive(TTaskSession&) override {
    ++SaveWindows;
    return Saved;
  }

private:
  TSessionSaveDialogs* previous_;
};

// Registers placeholder part packages and journaling controllers under the factory's qualified
// class names before making the session and its package. The configuration the factory builds
// later therefore gets these controllers.
class ViewConfigurationTest : public ::testing::Test {
protected:
  ViewConfigurationTest() {
    // Placeholder part packages for the six areas that have registered packages; the item map and
    // preview areas fall back to built-in classes.
    for (const char* word : {"ShowDataSourceUIPackage", "FileDestUIPackage", "FieldMapUIPackage",
                             "ConvertRowsSelectUIPackage", "ConvertExecuteUIPackage", "ConvertMiscUIPackage"})
      env_.Registrations.AddPart<TPartUIPackage>(word);
    Add<TJournalSourceSet>("1ItemSourceSetController", "sourceSet");
    Add<TJournalDestSet>("1ItemDestSetController", "destSet");
    Add<TJournalItemMap>("NullItemMapController", "itemMap");
    Add<TJournalFieldMap>("FileColumnMapController", "fieldMap");
    Add<TJournalPreview>("NullPreviewController", "preview");
    Add<TJournalController>("ConvertRowsSelectController", "rowsSelect");
    Add<TJournalExecute>("ConvertSessionExecuteController", "execute");
    Add<TJournalController>("ConvertMiscController", "misc");
    // Both the session and the convert package are made after the registrations, so the factory
    // finds them.
    session_ = env_.NewSession("TableToSelectFile", "Txt");
    session_->SourceSetOptions().CurrentSourceOptions().SetItemName("orders");
    package_ = env_.Factory.NewConvertUIPackage(session_->ConvertTypeOptions());
  }

  template <class T>
  void Add(const std::string& classWord, const std::string& name) {
    // The class word is turned into the factory's qualified name, and the creator is stored under
    // it.
    env_.Registrations.Add(TConvertSessionObjectFactory::QualifiedClassName(classWord), Creator<T>(name));
  }
  template <class T>
  TRttiUtil::TCreator Creator(const std::string& name) {
    // Captures the fixture and copies the name, so every controller made later writes into
    // journal_ under that name.
    return [this, name] {
      auto controller = std::make_unique<T>();
      controller->Name = name;
      controller->Journal = &journal_;
      return std::unique_ptr<TObject>(std::move(controller));
    };
  }

  // The factory returns a base-typed owner. CastTo checks the type and throws a cast error on
  // mismatch, and ownership is released only after the cast succeeds, so a failed cast still frees
  // the object.
  std::unique_ptr<TConvertSessionViewConfiguration> NewConfiguration() {
    auto made = env_.Factory.NewSessionViewConfiguration(*session_, *package_);
    auto& typed = TRttiUtil::CastTo<TConvertSessionViewConfiguration>(*made, "TSessionViewConfiguration");
    made.release();
    return std::unique_ptr<TConvertSessionViewConfiguration>(&typed);
  }

  template <class T>
  static T& Journaled(TDataConvertController& controller) {
    return dynamic_cast<T&>(controller);
  }

  // Members are destroyed in reverse order, so package_ and session_ go before journal_ and env_.
  test::TSessionTestEnv env_;
  TJournal journal_;
  std::unique_ptr<TConvertSession> session_;
  std::unique_ptr<TUIPackage> package_;
};

// Each area of the session package is checked against its registered class. For recorded parts
// nameOf returns the registration name, and otherwise the class name. The item map and preview
// areas, having no registration, get built-in classes.
TEST_F(ViewConfigurationTest, SessionPackageMadeForTheKind) {
  auto& convertPackage = dynamic_cast<TConvertUIPackage&>(*package_);
  auto nameOf = [](TUIPackage& package) {
    if (auto* recorded = dynamic_cast<test::TRecordingPart<TPartUIPackage>*>(&package)) return recorded->QualifiedName;
    return package.ClassName();
  };
  EXPECT_EQ(nameOf(convertPackage.SourceAreaPackage()), "UShowDataSourceUIPackage.TShowDataSourceUIPackage");
  EXPECT_EQ(nameOf(convertPackage.DestAreaPackage()), "UFileDestUIPackage.TFileDestUIPackage");
  EXPECT_EQ(nameOf(convertPackage.ItemMapPackage()), "TNullItemMapUIPackage");
  EXPECT_EQ(nameOf(convertPackage.FieldMapPackage()), "UFieldMapUIPackage.TFieldMapUIPackage");
  EXPECT_EQ(nameOf(convertPackage.PreviewPackage()), "TPartUIPackage");
  EXPECT_EQ(nameOf(convertPackage.RowsSelectPackage()), "UConvertRowsSelectUIPackage.TConvertRowsSelectUIPackage");
  EXPECT_EQ(nameOf(convertPackage.ExecutePackage()), "UConvertExecuteUIPackage.TConvertExecuteUIPackage");
  EXPECT_EQ(nameOf(convertPackage.MiscPackage()), "UConvertMiscUIPackage.TConvertMiscUIPackage");
  // The tables-to-files kind gets the batch package.
  for (const char* word : {"NItemSourceSetUIPackage", "NItemDestSetUIPackage", "ItemMapUIPackage",
                           "NItemConvertExecuteUIPackage"})
    env_.Registrations.AddPart<TPartUIPackage>(word);
  // Registering the four batch part packages lets the tables-to-files kind produce
  // TBatchConvertUIPackage.
  auto batch = env_.Factory.NewConvertUIPackage(*NewConvertTypeOptions("TableSetToSelectFileSet"));
  EXPECT_EQ(batch->ClassName(), "TBatchConvertUIPackage");
}

// Building the configuration first gives every area its model, or the session for execute, in area
// order, and only then creates the views; nothing is loaded. The destination set gets the source
// set right after its own options, and the column map and preview get the current destination
// options.
TEST_F(ViewConfigurationTest, ModelsThenPackagesAndNothingLoaded) {
  auto configuration = NewConfiguration();
  EXPECT_EQ(journal_, (TJournal{"sourceSet.SetOptions", "destSet.SetOptions", "destSet.SetSourceSet",
                                "itemMap.SetOptions", "fieldMap.SetOptions", "fieldMap.SetDestOptions",
                                "preview.SetOptions", "preview.SetDestOptions", "rowsSelect.SetOptions",
                                "execute.SetSession", "misc.SetOptions", "sourceSet.CreateView",
                                "destSet.CreateView", "itemMap.CreateView", "fieldMap.CreateView",
                                "preview.CreateView", "rowsSelect.CreateView", "execute.CreateView",
                                "misc.CreateView"}));
  TConvertSession& s = *session_;
  TSourceOptions& itemSource = s.SourceSetOptions().CurrentSourceOptions();
  TDestOptions& itemDest = s.DestSetOptions().CurrentDestOptions();
  EXPECT_EQ(configuration->SourceSetController().Model(), &s.SourceSetOptions());
  EXPECT_EQ(configuration->DestSetController().Model(), &s.DestSetOptions());
  EXPECT_EQ(Journaled<TJournalDestSet>(configuration->DestSetController()).SourceSet, &s.SourceSetOptions());
  EXPECT_EQ(configuration->ItemMapController().Model(), &s.ItemMapOptions());
  // The column map and preview use the current item source options rather than the source set.
  EXPECT_EQ(configuration->FieldMapController().Model(), &itemSource);
  EXPECT_EQ(Journaled<TJournalFieldMap>(configuration->FieldMapController()).DestOptions, &itemDest);
  EXPECT_EQ(configuration->PreviewController().Model(), &itemSource);
  EXPECT_EQ(Journaled<TJournalPreview>(configuration->PreviewController()).DestOptions, &itemDest);
  EXPECT_EQ(configuration->RowsSelectController().Model(), &s.RowsSelectOptions());
  EXPECT_EQ(configuration->ExecuteController().Session(), &s);
  EXPECT_EQ(configuration->MiscController().Model(), &s.MiscOptions());

  auto& convertPackage = dynamic_cast<TConvertUIPackage&>(*package_);
  EXPECT_EQ(configuration->SourceSetController().Package(), &convertPackage.SourceAreaPackage());
  EXPECT_EQ(configuration->DestSetController().Package(), &convertPackage.DestAreaPackage());
  EXPECT_EQ(configuration->ItemMapController().Package(), &convertPackage.ItemMapPackage());
  EXPECT_EQ(configuration->FieldMapController().Package(), &convertPackage.FieldMapPackage());
  EXPECT_EQ(configuration->PreviewController().Package(), &convertPackage.PreviewPackage());
  EXPECT_EQ(configuration->RowsSelectController().Package(), &convertPackage.RowsSelectPackage());
  EXPECT_EQ(configuration->ExecuteController().Package(), &convertPackage.ExecutePackage());
  EXPECT_EQ(configuration->MiscController().Package(), &convertPackage.MiscPackage());

  // The mapper holds the eight in their order.
  const auto& mapped = configuration->FormMapper().Controllers();
  ASSERT_EQ(mapped.size(), 8u);
  for (std::size_t i = 0; i < mapped.size(); ++i) EXPECT_EQ(mapped[i], configuration->Controllers()[i].get()) << i;
}

// A change in one area saves that area and then notifies the dependent areas in a fixed order. The
// item map, row selection and misc areas only save. Execute, Stop and ViewDestination go to the
// execute and destination set controllers.
TEST_F(ViewConfigurationTest, ChangesReachTheOtherAreasInOrder) {
  auto configuration = NewConfiguration();
  struct Case {
    const char* name;
    std::function<void()> change;
    TJournal heard;
  } cases[] = {
      {"source set", [&] { configuration->SourceSetController().ViewChanged(nullptr); },
       {"sourceSet.Save", "destSet.SourceChanged", "itemMap.SourceChanged", "fieldMap.SourceChanged",
        "preview.SourceChanged"}},
      {"destination set", [&] { configuration->DestSetController().ViewChanged(nullptr); },
       {"destSet.Save", "itemMap.DestChanged", "fieldMap.DestChanged"}},
      {"column map", [&] { configuration->FieldMapController().ViewChanged(nullptr); },
       {"fieldMap.Save", "preview.FieldMapChanged"}},
      {"item map has no listener", [&] { configuration->ItemMapController().ViewChanged(nullptr); }, {"itemMap.Save"}},
      {"row selection has no listener", [&] { configuration->RowsSelectController().ViewChanged(nullptr); },
       {"rowsSelect.Save"}},
      {"misc has no listener", [&] { configuration->MiscController().ViewChanged(nullptr); }, {"misc.Save"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared per case so each case compares only its own entries.
    journal_.clear();
    c.change();
    EXPECT_EQ(journal_, c.heard);
  }

  journal_.clear();
  EXPECT_TRUE(configuration->Execute());
  configuration->Stop();
  configuration->ViewDestination();
  EXPECT_EQ(journal_, (TJournal{"execute.Execute", "execute.Stop", "destSet.ViewDestination"}));
}

// The file holds ErrorsToAllow 7 while memory holds 1. Reading back 7 after LoadSession shows the
// session read the file before the areas loaded, in area order.
TEST_F(ViewConfigurationTest, LoadSaveAndValidateRunOverTheAreasInOrder) {
  auto configuration = NewConfiguration();
  const std::string file = env_.File("orders.uld");
  session_->MiscOptions().ErrorsToAllow = 7;
  session_->SaveToFile(file);
  session_->MiscOptions().ErrorsToAllow = 1;

  journal_.clear();
  configuration->LoadSession(file);
  EXPECT_EQ(session_->MiscOptions().ErrorsToAllow, 7);  // the session read the file first
  EXPECT_EQ(journal_, (TJournal{"sourceSet.Load", "destSet.Load", "itemMap.Load", "fieldMap.Load", "preview.Load",
                                "rowsSelect.Load", "execute.Load", "misc.Load"}));

  journal_.clear();
  configuration->SaveSessionOptions();
  EXPECT_EQ(journal_, (TJournal{"sourceSet.Save", "destSet.Save", "itemMap.Save", "fieldMap.Save", "preview.Save",
                                "rowsSelect.Save", "execute.Save", "misc.Save"}));

  journal_.clear();
  EXPECT_TRUE(configuration->FormMapper().Validate());
  EXPECT_EQ(journal_.size(), 8u);
  // With the column map refusing, validation stops at the fourth area, which is that column map.
  Journaled<TJournalFieldMap>(configuration->FieldMapController()).Accepts = false;
  journal_.clear();
  EXPECT_FALSE(configuration->FormMapper().Validate());
  EXPECT_EQ(journal_, (TJournal{"sourceSet.Validate", "destSet.Validate", "itemMap.Validate", "fieldMap.Validate"}));
}

// SaveSession validates the pages first, then saves them into the models, then opens the save
// window; the window's answer is the result. When validation fails, nothing is saved and no window
// opens, and no yes/no question is ever asked.
TEST_F(ViewConfigurationTest, SaveSessionValidatesSavesThenShowsTheSaveWindow) {
  auto configuration = NewConfiguration();
  TScriptedSaveDialogs dialogs;
  auto& destSet = Journaled<TJournalDestSet>(configuration->DestSetController());

  destSet.Accepts = false;
  journal_.clear();
  EXPECT_FALSE(configuration->SaveSession());
  EXPECT_EQ(dialogs.SaveWindows, 0);
  EXPECT_EQ(std::count(journal_.begin(), journal_.end(), "misc.Save"), 0);

  destSet.Accepts = true;
  journal_.clear();
  dialogs.Saved = false;  // the user cancelled the window
  EXPECT_FALSE(configuration->SaveSession());
  dialogs.Saved = true;
  EXPECT_TRUE(configuration->SaveSession());
  EXPECT_EQ(dialogs.SaveWindows, 2);
  // Both the cancelled and the completed attempt saved the pages and opened the window, hence two
  // of each.
  EXPECT_EQ(std::count(journal_.begin(), journal_.end(), "misc.Save"), 2);
  EXPECT_TRUE(dialogs.Questions.empty());

  // Without a save window the error reaches the caller.
  SetSessionSaveDialogs(nullptr);
  EXPECT_EQ(ErrorOf([&] { configuration->SaveSession(); }), "No session save window is installed.");
}

// QueryClose always saves the pages. It asks only when the session is changed since its last save
// and not blank. A No answer closes without saving, while a Yes saves through the window unless a
// page refuses. An error while asking or saving still lets the page close.
TEST_F(ViewConfigurationTest, QueryCloseAsksOnlyForAChangedSessionAndAlwaysLetsAFailingSaveClose) {
  auto configuration = NewConfiguration();
  auto& misc = Journaled<TJournalController>(configuration->MiscController());
  {
    // A new session without destination is blank: nothing is asked, but the
    // pages were saved into the models.
    TScriptedSaveDialogs dialogs;
    journal_.clear();
    EXPECT_TRUE(configuration->QueryClose());
    EXPECT_TRUE(dialogs.Questions.empty());
    EXPECT_EQ(std::count(journal_.begin(), journal_.end(), "misc.Save"), 1);
  }
  auto& dest = dynamic_cast<TFileDestOptions&>(session_->DestSetOptions().CurrentDestOptions());
  // Giving the session a destination file and encoding makes it no longer blank, so saving it can
  // mark it unchanged.
  dest.FileOptions().DestFile = env_.File("orders.txt");
  dest.FileOptions().Encoding = "UTF-8";
  const std::string file = env_.File("orders.uld");
  session_->SaveToFile(file);
  {
    // Unchanged since it was saved: nothing asked.
    TScriptedSaveDialogs dialogs;
    EXPECT_FALSE(TSessionSaver::IsChanged(*session_));
    EXPECT_TRUE(configuration->QueryClose());
    EXPECT_TRUE(dialogs.Questions.empty());
  }
  session_->MiscOptions().ErrorsToAllow = 9;
  EXPECT_TRUE(TSessionSaver::IsChanged(*session_));
  struct Case {
    const char* name;
    bool answer;
    bool pagesAccept;
    bool mayClose;
    int saveWindows;
  } cases[] = {
      {"answered No", false, true, true, 0},
      {"Yes, but a page refuses", true, false, false, 0},
      {"Yes", true, true, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TScriptedSaveDialogs dialogs;
    dialogs.Answer = c.answer;
    misc.Accepts = c.pagesAccept;
    EXPECT_EQ(configuration->QueryClose(), c.mayClose);
    ASSERT_EQ(dialogs.Questions.size(), 1u);
    // The question is the fixed prompt followed by the session's description.
    EXPECT_EQ(dialogs.Questions[0], "Save changed session now?\r\n" + session_->GetDescription());
    EXPECT_EQ(dialogs.SaveWindows, c.saveWindows);
  }
  // Restored so the error cases below are not caused by a refusal.
  misc.Accepts = true;
  // Errors while asking (no window to ask with) or saving let the page close.
  SetSessionSaveDialogs(nullptr);
  // Without dialogs the question cannot be asked, yet closing is still allowed.
  EXPECT_TRUE(configuration->QueryClose());
  // Saving the pages now throws, and closing is still allowed.
  misc.SaveFailure = "disk full";
  EXPECT_TRUE(configuration->QueryClose());
}

// A controller of the wrong family for an area, or a package that is not a session package, makes
// building the configuration fail with a cast error.
TEST_F(ViewConfigurationTest, WrongFamilyOrPackageIsACastError) {
  {
    // Registers a plain journaling controller under the destination set's name only inside this
    // block.
    test::TRegistration plain(TConvertSessionObjectFactory::QualifiedClassName("1ItemDestSetController"),
                              Creator<TJournalController>("destSet"));
    EXPECT_EQ(ErrorOf([&] { NewConfiguration(); }),
              "Cast Error: TDataConvertController to TDestSetController, Real type: TJournalController");
  }
  TPartUIPackage notASessionPackage;
  // The constructor itself checks the package type, without the factory.
  EXPECT_EQ(ErrorOf([&] { TConvertSessionViewConfiguration(*session_, notASessionPackage); }),
            "Cast Error: TUIPackage to TConvertUIPackage, Real type: TPartUIPackage");
}

}  // namespace
}  // namespace qb
