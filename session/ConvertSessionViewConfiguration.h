#pragma once
#include <memory>
#include <string>
#include <vector>

#include "session/DataConvertController.h"
#include "session/SessionControllers.h"
#include "session/SessionParts.h"
#include "session/SessionSaver.h"
#include "session/UIPackage.h"

namespace qb {

class TConvertSession;

// The controllers of a wizard in a fixed order (not owned): loads, saves and
// validates them all, validation stopping at the first refusal.
class TConvertSessionFormMapper {
public:
  void AddController(TDataConvertController& controller) { controllers_.push_back(&controller); }
  void LoadSessionOptions();
  void SaveSessionOptions();
  bool Validate();
  const std::vector<TDataConvertController*>& Controllers() const { return controllers_; }

private:
  std::vector<TDataConvertController*> controllers_;
};

// Ties one session to its pages: one controller per area of the session,
// each given its option model and its bound package, and the change
// notifications between the areas:
//   source set changed:      destination set, item map, column map, preview
//                            are told SourceChanged, in that order;
//   destination set changed: item map, column map DestChanged;
//   column map changed:      preview FieldMapChanged.
// The controllers are made through the session object factory for the
// session's kind; the row-selection and errors-and-log controllers are found
// by their names in the class registry. No values are loaded when it is made.
class TConvertSessionViewConfiguration : public TSessionViewConfiguration {
public:
  // For the class registry: Configure gives the session and its package.
  TConvertSessionViewConfiguration();
  // The packages must be bound to their pages already.
  TConvertSessionViewConfiguration(TConvertSession& session, TUIPackage& package);
  ~TConvertSessionViewConfiguration() override;

  // Takes args.Session and args.Package (a TConvertUIPackage) and builds.
  void Configure(const TSessionPartArgs& args) override;

  TSourceSetController& SourceSetController() const { return *sourceSet_; }
  TDestSetController& DestSetController() const { return *destSet_; }
  TItemMapController& ItemMapController() const { return *itemMap_; }
  TFieldMapController& FieldMapController() const { return *fieldMap_; }
  TPreviewController& PreviewController() const { return *preview_; }
  TDataConvertController& RowsSelectController() const { return *rowsSelect_; }
  TSessionExecuteController& ExecuteController() const { return *execute_; }
  TDataConvertController& MiscController() const { return *misc_; }
  // The eight controllers in the order above.
  const std::vector<std::unique_ptr<TDataConvertController>>& Controllers() const { return controllers_; }
  TConvertSessionFormMapper& FormMapper() { return mapper_; }
  TConvertSession* Session() const { return session_; }

  // Every page into the models.
  void SaveSessionOptions();
  // Validates every page (a refusal returns false and saves nothing), saves
  // them into the models and shows the save window; true when the session
  // file exists afterwards.
  bool SaveSession();
  // Whether the execution page may close: the pages go into the models, a
  // changed session may be saved (a page that refuses keeps the window open);
  // any error lets it close.
  bool QueryClose();
  // Loads the file into the session and fills every page.
  void LoadSession(const std::string& fileName);
  // Runs the session; true when it ran without error.
  bool Execute();
  void Stop();
  // Shows the written file.
  void ViewDestination();

private:
  void Build(TConvertSession& session, TUIPackage& package);

  TConvertSession* session_ = nullptr;
  TConvertUIPackage* package_ = nullptr;
  std::vector<std::unique_ptr<TDataConvertController>> controllers_;
  TSourceSetController* sourceSet_ = nullptr;
  TDestSetController* destSet_ = nullptr;
  TItemMapController* itemMap_ = nullptr;
  TFieldMapController* fieldMap_ = nullptr;
  TPreviewController* preview_ = nullptr;
  TDataConvertController* rowsSelect_ = nullptr;
  TSessionExecuteController* execute_ = nullptr;
  TDataConvertController* misc_ = nullptr;
  TConvertSessionFormMapper mapper_;
  TConvertSessionSaveLoadAgent agent_{mapper_};
};

}  // namespace qb
