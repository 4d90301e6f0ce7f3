#pragma once
#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "base/RttiUtil.h"
#include "base/DataConvertModel.h"
#include "session/SessionParts.h"
#include "session/UIPackage.h"

namespace qb {

// What caused a change: a control of a page, a controller, or nothing
// (nullptr). Listeners may compare it with what they know; nobody reads
// through it.
using TChangeSender = const void*;
// A change callback.
using TChangeEvent = std::function<void(TChangeSender sender)>;

// The controls of one area as its controller sees them: the view reports
// changes of its controls through OnChange, can suspend those reports while
// code fills the controls, and checks the user's input. The views that hold
// controls derive from the window layer's TWidgetView, which suspends the
// change events of the controls it registered.
class TDataConvertView {
public:
  virtual ~TDataConvertView() = default;

  // True when the input is acceptable. A view that refuses shows its
  // message, puts the focus into the control concerned and returns false.
  virtual bool Validate() { return true; }

  // Suspends the change events of the registered controls; a second call
  // before EnableEvents keeps what the first one saved.
  virtual void DisableEvents() { eventsDisabled_ = true; }
  // Gives the registered controls their change events back.
  virtual void EnableEvents() { eventsDisabled_ = false; }
  bool EventsDisabled() const { return eventsDisabled_; }

  // Calls OnChange when it is set.
  void DoChange(TChangeSender sender) {
    if (OnChange) OnChange(sender);
  }

  // Set by the owning controller.
  TChangeEvent OnChange;

private:
  bool eventsDisabled_ = false;
};

// Moves values between its view and its option model, validates them and
// tells its listener (OnChange) that its area changed. Controllers nest: a
// composite controller creates its sub-controllers when it is made, sets
// their OnChange and owns them.
//
// Order of work: SetOptions, then InitUI with a bound package (which makes
// the view), then LoadSessionOptions (parents before children, the view's
// events suspended while a controller fills its controls), Validate (view,
// own state, children; the first refusal ends it) and SaveSessionOptions
// (children before parents).
class TDataConvertController : public TSessionPart {
public:
  TDataConvertController();
  ~TDataConvertController() override;
  TDataConvertController(const TDataConvertController&) = delete;
  TDataConvertController& operator=(const TDataConvertController&) = delete;

  // Copies the view's values into the model; nothing in the base.
  virtual void SaveOwnOptions() {}
  // Puts the model's values into the view; nothing in the base.
  // LoadSessionOptions runs it with the view's events suspended.
  virtual void LoadOwnOptions() {}
  // Casts the package to the class the controller expects (PackageAs)
  // and makes the view (SetView); nothing in the base.
  virtual void CreateView() {}
  // InitUI of each sub-controller with its part of the package. The
  // base raises "Should inherited InitUIForSubControllers for " + class name
  // when the controller has sub-controllers.
  virtual void InitUIForSubControllers();
  // True when the controller's own state is acceptable.
  virtual bool ValidateOwnOptions() { return true; }
  // Keeps the model (not owned). Overrides cast it (ModelAs) and hand
  // its parts to their sub-controllers.
  virtual void SetOptions(TDataConvertModel& model) { model_ = &model; }

  // Keeps the package (bound already, not owned), makes the view, connects
  // its changes to ViewChanged and initialises the sub-controllers. Called
  // once, after SetOptions.
  void InitUI(TUIPackage& package);
  // Model to controls for the whole subtree. A failure is logged at error
  // level as "Class: " + class name + ".LoadSessionOptions, " + message on
  // every level and raised as "Can not load session".
  void LoadSessionOptions();
  // Controls to model for the whole subtree; failures as for loading, with
  // ".SaveSessionOptions" and "Can not save session".
  void SaveSessionOptions();
  bool Validate();
  // SaveSessionOptions, then NotifyChanged without sender.
  void Commit();
  // The view's change: SaveOwnOptions, then NotifyChanged.
  void ViewChanged(TChangeSender sender);
  // With a listener: refreshes the model (when there is one), then tells the
  // listener. Without one: nothing.
  void NotifyChanged(TChangeSender sender);

  // Set by the owner of the controller.
  TChangeEvent OnChange;

  TUIPackage* Package() const { return package_; }
  TDataConvertModel* Model() const { return model_; }
  TDataConvertView* View() const { return view_.get(); }
  const std::vector<std::unique_ptr<TDataConvertController>>& SubControllers() const { return subControllers_; }

protected:
  // Keeps the view made by CreateView.
  void SetView(std::unique_ptr<TDataConvertView> view) { view_ = std::move(view); }
  // Appends a sub-controller to the owned list and returns it.
  template <class T>
  T& AddSubController(std::unique_ptr<T> controller) {
    T& added = *controller;
    subControllers_.push_back(std::move(controller));
    return added;
  }
  // The package as the class T; another class raises "Cast Error:
  // TPartUIPackage to " + T + ", Real type: " + its class.
  template <class T>
  static T& PackageAs(TUIPackage& package) {
    return TRttiUtil::CastTo<T>(package, "TPartUIPackage");
  }
  // The model as the class T; another class raises "Cast Error:
  // TDataConvertModel to " + T + ", Real type: " + its class.
  template <class T>
  static T& ModelAs(TDataConvertModel& model) {
    return TRttiUtil::CastTo<T>(model, "TDataConvertModel");
  }

private:
  TUIPackage* package_ = nullptr;
  TDataConvertModel* model_ = nullptr;
  std::unique_ptr<TDataConvertView> view_;
  std::vector<std::unique_ptr<TDataConvertController>> subControllers_;
};

}  // namespace qb
