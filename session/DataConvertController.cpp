/*
 * Base controller for one wizard area and its subtree of sub-controllers. It moves values between
 * the view and the option model, validates the input and reports changes to a single listener.
 * Loading fills this controller's own controls while the view's change events are suspended, then
 * loads the children. Saving and validation follow the orders described in the header. A failure
 * on load or save is logged with the class and operation and raised again with a fixed message. A
 * change from the view saves this controller's own options, refreshes the model and tells the
 * listener.
 */
#include "session/DataConvertController.h"

#include <exception>
#include <string>

#include "base/Log.h"
#include "platform/Error.h"

namespace qb {

namespace {

// Suspends the view's change events while it lives, so values written by
// code never come back as the user's changes.
class TEventsDisabled {
public:
  explicit TEventsDisabled(TDataConvertView* view) : view_(view) {
    // A controller without a view is allowed; the guard then does nothing.
    if (view_) view_->DisableEvents();
  }
  ~TEventsDisabled() {
    if (view_) view_->EnableEvents();
  }
  TEventsDisabled(const TEventsDisabled&) = delete;
  TEventsDisabled& operator=(const TEventsDisabled&) = delete;

private:
  TDataConvertView* view_;
};

[[noreturn]] void LogAndRaise(const TDataConvertController& controller, const char* operation, const char* what,
                              const std::string& raised) {
  TLog::GetGlobalLogger().Error("Class: " + controller.ClassName() + "." + operation + ", " + what);
  throw Exception(raised);
}

}  // namespace

TDataConvertController::TDataConvertController() = default;

TDataConvertController::~TDataConvertController() {
  // The view goes before the sub-controllers, and no change reaches a
  // listener while the controller is taken apart.
  OnChange = nullptr;
  view_.reset();
}

void TDataConvertController::InitUIForSubControllers() {
  // The base version is only acceptable for a controller that has no sub-controllers.
  if (!subControllers_.empty()) throw Exception("Should inherited InitUIForSubControllers for " + ClassName());
}

void TDataConvertController::InitUI(TUIPackage& package) {
  package_ = &package;
  CreateView();
  // A controller whose CreateView made no view gets no view callback.
  if (view_) view_->OnChange = [this](TChangeSender sender) { ViewChanged(sender); };
  InitUIForSubControllers();
}

void TDataConvertController::LoadSessionOptions() {
  try {
    {
      // The scope closes before the children load, so this view's events are back on while each
      // child suspends only its own view.
      TEventsDisabled suspended(view_.get());
      LoadOwnOptions();
    }
    for (const auto& sub : subControllers_) sub->LoadSessionOptions();
  } catch (const std::exception& error) {
    LogAndRaise(*this, "LoadSessionOptions", error.what(), "Can not load session");
  }
}

void TDataConvertController::SaveSessionOptions() {
  try {
    // Children save before this controller's own options.
    for (const auto& sub : subControllers_) sub->SaveSessionOptions();
    SaveOwnOptions();
  } catch (const std::exception& error) {
    LogAndRaise(*this, "SaveSessionOptions", error.what(), "Can not save session");
  }
}

bool TDataConvertController::Validate() {
  // A missing view counts as accepted.
  if (view_ && !view_->Validate()) return false;
  if (!ValidateOwnOptions()) return false;
  for (const auto& sub : subControllers_)
    if (!sub->Validate()) return false;
  return true;
}

void TDataConvertController::Commit() {
  SaveSessionOptions();
  NotifyChanged(nullptr);
}

void TDataConvertController::ViewChanged(TChangeSender sender) {
  // Only this controller's own options are saved, not those of its sub-controllers.
  SaveOwnOptions();
  NotifyChanged(sender);
}

void TDataConvertController::NotifyChanged(TChangeSender sender) {
  // Without a listener the model is not refreshed either.
  if (!OnChange) return;
  if (model_) model_->Refresh();
  OnChange(sender);
}

}  // namespace qb
