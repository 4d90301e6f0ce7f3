/*
 * Ties one conversion session to its wizard pages. The form mapper forwards load, save and
 * validate to its registered controllers in the order they were added. Build runs once, from the
 * constructor or from Configure: it makes eight controllers through the session's factory or the
 * class registry and owns them, keeping typed pointers for direct calls. It then wires change
 * callbacks between the areas, registers every controller with the mapper, gives each its option
 * model and finally initialises each page from its package. The save/load agent is built over the
 * mapper, and the destructor clears every callback before the controllers go.
 */
#include "session/ConvertSessionViewConfiguration.h"

#include "base/RttiUtil.h"
#include "platform/Error.h"
#include "session/ConvertSession.h"
#include "session/SessionObjectFactory.h"

namespace qb {

// ---------------------------------------------------- TConvertSessionFormMapper

void TConvertSessionFormMapper::LoadSessionOptions() {
  // Loading runs in registration order, which is the creation order in Build.
  for (TDataConvertController* controller : controllers_) controller->LoadSessionOptions();
}

void TConvertSessionFormMapper::SaveSessionOptions() {
  for (TDataConvertController* controller : controllers_) controller->SaveSessionOptions();
}

bool TConvertSessionFormMapper::Validate() {
  // Validation stops at the first controller that refuses; the controllers after it are not
  // checked.
  for (TDataConvertController* controller : controllers_)
    if (!controller->Validate()) return false;
  return true;
}

// --------------------------------------------- TConvertSessionViewConfiguration

namespace {

// The controller made by name, as the family the configuration talks to.
template <class T>
T& Adopt(std::vector<std::unique_ptr<TDataConvertController>>& controllers,
         std::unique_ptr<TDataConvertController> controller) {
  // The cast happens before the controller is appended, so a controller of the wrong class is
  // destroyed with the parameter and never enters the list.
  T& family = TRttiUtil::CastTo<T>(*controller, "TDataConvertController");
  controllers.push_back(std::move(controller));
  return family;
}

// A controller the configuration makes itself, found by its class word.
std::unique_ptr<TDataConvertController> NewOwnController(const std::string& classWord) {
  // Resolved through the class registry from the factory's qualified name, not made by the factory
  // for the kind.
  return TRttiUtil::Create<TDataConvertController>(TConvertSessionObjectFactory::QualifiedClassName(classWord));
}

}  // namespace

TConvertSessionViewConfiguration::TConvertSessionViewConfiguration() = default;

TConvertSessionViewConfiguration::TConvertSessionViewConfiguration(TConvertSession& session, TUIPackage& package) {
  Build(session, package);
}

TConvertSessionViewConfiguration::~TConvertSessionViewConfiguration() {
  // No notification crosses between controllers while they are taken apart.
  for (const auto& controller : controllers_) controller->OnChange = nullptr;
}

void TConvertSessionViewConfiguration::Configure(const TSessionPartArgs& args) {
  // Both are needed; without either nothing is built.
  if (!args.Session || !args.Package)
    throw Exception("TConvertSessionViewConfiguration needs a session and its UI package");
  Build(*args.Session, *args.Package);
}

void TConvertSessionViewConfiguration::Build(TConvertSession& session, TUIPackage& package) {
  // session_ marks a configuration already built, so a second Configure or constructor call
  // raises.
  if (session_) throw Exception("TConvertSessionViewConfiguration is built already");
  session_ = &session;
  // Raises when the package is not a TConvertUIPackage.
  package_ = &TRttiUtil::CastTo<TConvertUIPackage>(package, "TUIPackage");
  TConvertSessionObjectFactory& factory = session.Factory();
  const TConvertTypeOptions& kind = session.ConvertTypeOptions();

  // The controllers, in their fixed order.
  sourceSet_ = &Adopt<TSourceSetController>(controllers_, factory.NewSourceSetController(kind));
  destSet_ = &Adopt<TDestSetController>(controllers_, factory.NewDestSetController(kind));
  std::unique_ptr<TDataConvertController> itemMap = factory.NewItemMapController(kind);
  // A kind without an item map controller is refused, with the kind's description in the message.
  if (!itemMap) throw Exception("No item map controller for " + kind.GetDescription());
  itemMap_ = &Adopt<TItemMapController>(controllers_, std::move(itemMap));
  fieldMap_ = &Adopt<TFieldMapController>(controllers_, factory.NewFieldMapController(kind));
  preview_ = &Adopt<TPreviewController>(controllers_, factory.NewPreviewController(kind));
  rowsSelect_ = &Adopt<TDataConvertController>(controllers_, NewOwnController("ConvertRowsSelectController"));
  execute_ = &Adopt<TSessionExecuteController>(controllers_, factory.NewExcuteController(kind));
  misc_ = &Adopt<TDataConvertController>(controllers_, NewOwnController("ConvertMiscController"));

  // The changes one area makes in the others.
  sourceSet_->OnChange = [this](TChangeSender) {
    destSet_->SourceChanged();
    itemMap_->SourceChanged();
    fieldMap_->SourceChanged();
    preview_->SourceChanged();
  };
  destSet_->OnChange = [this](TChangeSender) {
    itemMap_->DestChanged();
    fieldMap_->DestChanged();
  };
  fieldMap_->OnChange = [this](TChangeSender) { preview_->FieldMapChanged(); };

  // The mapper sees the controllers in creation order: source, destination, item map, column map,
  // preview, rows select, execute, misc.
  for (const auto& controller : controllers_) mapper_.AddController(*controller);

  // The models.
  agent_.SetSession(session);
  sourceSet_->SetOptions(session.SourceSetOptions());
  destSet_->SetOptions(session.DestSetOptions());
  // Besides its own options, the destination set controller is also given the source set's
  // options.
  destSet_->SetSourceSet(session.SourceSetOptions());
  itemMap_->SetOptions(session.ItemMapOptions());
  // The column map and preview controllers work on the options of whichever item is current at
  // this point.
  TSourceOptions& itemSource = session.SourceSetOptions().CurrentSourceOptions();
  TDestOptions& itemDest = session.DestSetOptions().CurrentDestOptions();
  fieldMap_->SetOptions(itemSource);
  fieldMap_->SetDestOptions(itemDest);
  preview_->SetOptions(itemSource);
  preview_->SetDestOptions(itemDest);
  rowsSelect_->SetOptions(session.RowsSelectOptions());
  execute_->SetSession(session);
  misc_->SetOptions(session.MiscOptions());

  // The pages.
  sourceSet_->InitUI(package_->SourceAreaPackage());
  destSet_->InitUI(package_->DestAreaPackage());
  itemMap_->InitUI(package_->ItemMapPackage());
  fieldMap_->InitUI(package_->FieldMapPackage());
  preview_->InitUI(package_->PreviewPackage());
  rowsSelect_->InitUI(package_->RowsSelectPackage());
  execute_->InitUI(package_->ExecutePackage());
  misc_->InitUI(package_->MiscPackage());
}

void TConvertSessionViewConfiguration::SaveSessionOptions() { mapper_.SaveSessionOptions(); }

// The validate, save and dialog steps are all done by the agent over the mapper.
bool TConvertSessionViewConfiguration::SaveSession() { return agent_.SaveNow(); }

bool TConvertSessionViewConfiguration::QueryClose() { return agent_.SaveOnLeave(); }

void TConvertSessionViewConfiguration::LoadSession(const std::string& fileName) { agent_.LoadIntoWizard(fileName); }

bool TConvertSessionViewConfiguration::Execute() { return execute_->Execute(); }

void TConvertSessionViewConfiguration::Stop() { execute_->Stop(); }

void TConvertSessionViewConfiguration::ViewDestination() { destSet_->ViewDestination(); }

}  // namespace qb
