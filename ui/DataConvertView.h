#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <exception>
#include <functional>
#include <string>
#include <type_traits>
#include <memory>
#include <utility>
#include <vector>

#include "session/DataConvertController.h"

namespace qb {

void ReportViewError(const std::string& message);

// One suspended change event: the control sends no notifications while the
// wrapper lives; destroying it gives the control back the blocking state it
// had (QSignalBlocker's rule), unless the control was destroyed meanwhile.
class TNotifyEventWrapper {
public:
  explicit TNotifyEventWrapper(QObject& control) : control_(&control), wasBlocked_(control.blockSignals(true)) {}
  ~TNotifyEventWrapper() {
    if (control_) control_->blockSignals(wasBlocked_);
  }
  TNotifyEventWrapper(const TNotifyEventWrapper&) = delete;
  TNotifyEventWrapper& operator=(const TNotifyEventWrapper&) = delete;

  QObject* Control() const { return control_; }

private:
  QPointer<QObject> control_;
  bool wasBlocked_;
};

// Suspended events by key (control name + "." + event name), in the order
// they were put; the map owns the wrappers.
class TNotifyEventMap {
public:
  ~TNotifyEventMap() { Clear(); }
  // Appends an entry; an earlier entry under the same key stays first.
  void Put(const QString& key, std::unique_ptr<TNotifyEventWrapper> wrapper);
  // The first entry under the key, or nullptr.
  TNotifyEventWrapper* Get(const QString& key) const;
  // Restores every entry, the last put first, so a control suspended twice
  // ends as it was before the first time; then empties the map.
  void Clear();
  int Count() const { return static_cast<int>(entries_.size()); }

private:
  std::vector<std::pair<QString, std::unique_ptr<TNotifyEventWrapper>>> entries_;
};

// A view over the controls of one area of a page. Its constructor (in the
// derived views) keeps the controls it needs from its package, connects
// their change events to DoChange (or to a routine that adjusts the page and
// then calls DoChange), registers each connected event with RegisterEvent
// and gives the controls their first state with events suspended.
class TWidgetView : public TDataConvertView {
public:
  TWidgetView() = default;
  ~TWidgetView() override;

  // Registers the control's event under control name + "." + event name
  // ("OnChange", "OnClick"); an absent optional control is skipped.
  void RegisterEvent(QObject* control, const QString& eventName);
  // Suspends every registered control's notifications (signal blocking), in
  // registration order; a second call keeps the state the first one saved.
  void DisableEvents() override;
  // Gives every registered control its notifications back.
  void EnableEvents() override;

  QStringList RegisteredEvents() const;
  const TNotifyEventMap& SavedHandlers() const { return saved_; }

protected:
  // Connects a control's signal to a routine of the view; the connection
  // ends with the view. An absent optional control is skipped. The routine
  // takes all the signal's arguments or none; an error it raises goes to the
  // application's error handling, never through the window toolkit.
  template <class Control, class Signal, class Routine>
  void Connect(Control* control, Signal signal, Routine&& routine) {
    if (!control) return;
    QObject::connect(control, signal, &context_, [routine = std::forward<Routine>(routine)](auto... args) mutable {
      try {
        CallRoutine(routine, args...);
      } catch (const std::exception& error) {
        ReportViewError(error.what());
      }
    });
  }
  // Calls the routine with the signal's arguments, or with none when it takes
  // none. (A function of its own: clang does not see the arguments' types in
  // a test inside the lambda above.)
  template <class Routine, class... Args>
  static void CallRoutine(Routine& routine, Args&&... args) {
    if constexpr (std::is_invocable_v<Routine&, Args&&...>)
      routine(std::forward<Args>(args)...);
    else
      routine();
  }
  // Connects a control's signal to DoChange with the control as sender.
  template <class Control, class Signal>
  void ConnectChange(Control* control, Signal signal) {
    Connect(control, signal, [this, control] { DoChange(control); });
  }
  // Shows the message in a plain message box, puts the focus into the
  // control and returns false: the refusal of Validate.
  bool Refuse(QWidget* control, const QString& message);

private:
  struct TRegisteredEvent {
    QString Key;
    QPointer<QObject> Control;
  };
  std::vector<TRegisteredEvent> registered_;
  TNotifyEventMap saved_;
  QObject context_;
};

// Reports an error of a control's handler to the application's error handling
// (the error window), or as a plain message when no application object
// exists.
void ReportViewError(const std::string& message);

// Shows the text in a plain message box (the program's name as title, an OK
// button) and returns when it is closed.
void ShowPlainMessage(const QString& text);
using TPlainMessageHandler = std::function<void(const QString& text)>;
// Replaces how plain messages are shown (tests answer them); an empty handler
// restores the message box. Returns the handler it replaces.
TPlainMessageHandler SetPlainMessageHandler(TPlainMessageHandler handler);

// Asks for a text in an input prompt with the caption and the label; true
// with the entered text on OK, false when cancelled.
bool AskText(const QString& caption, const QString& label, QString& text);
// Replaces how texts are asked (tests answer them): the handler returns
// whether OK was pressed and sets the text. An empty handler restores the
// prompt. Returns the handler it replaces.
using TTextPromptHandler = std::function<bool(const QString& caption, const QString& label, QString& text)>;
TTextPromptHandler SetTextPromptHandler(TTextPromptHandler handler);

}  // namespace qb
