#pragma once
// Shared pieces of the window tests: the offscreen application, answers for
// message boxes and file choosers, the error-report window caught, and a run
// inside the application object's windowed run.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/ErrorReport.h"
#include "ui/MainClasses.h"
#include "ui/Prompts.h"

namespace qb::test {

// The application lives until the process ends and is never destroyed: Qt's
// own globals (the list of input devices) may already be gone when the
// destructors of function statics run, and freeing it then crashes.
inline QApplication& App() {
  static int argc = 1;
  static char name[] = "test_ui";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  RegisterMainWindowClasses();
  return *app;
}

// Delivers what is pending, freed windows included.
inline void ProcessEvents() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
}

// Answers every message box, confirmation and file chooser while it lives
// and keeps what was asked. Confirmations take `Confirm`; file choosers take
// the next of `Files` (empty: cancelled), input boxes the next of `Inputs`.
class TPrompts {
public:
  TPrompts() {
    previous_ = SetPromptHook([this](const TPromptRequest& request) {
      Seen.push_back(request);
      TPromptAnswer answer;
      answer.Accepted = Confirm;
      if ((request.Type == TPromptRequest::ptOpenFile || request.Type == TPromptRequest::ptSaveFile) &&
          !Files.empty()) {
        answer.Text = Files.front();
        Files.pop_front();
      }
      if (request.Type == TPromptRequest::ptInput) {
        answer.Accepted = !Inputs.empty() && Inputs.front().has_value();
        if (answer.Accepted) answer.Text = *Inputs.front();
        if (!Inputs.empty()) Inputs.pop_front();
      }
      return answer;
    });
  }
  ~TPrompts() { SetPromptHook(std::move(previous_)); }
  TPrompts(const TPrompts&) = delete;
  TPrompts& operator=(const TPrompts&) = delete;

  // The texts of the message boxes shown.
  std::vector<QString> Messages() const {
    std::vector<QString> texts;
    for (const TPromptRequest& request : Seen)
      if (request.Type == TPromptRequest::ptMessage) texts.push_back(request.Text);
    return texts;
  }
  QString LastMessage() const {
    const std::vector<QString> texts = Messages();
    return texts.empty() ? QString() : texts.back();
  }

  std::vector<TPromptRequest> Seen;
  bool Confirm = true;
  std::deque<QString> Files;
  // Answers of input boxes in order: a text for OK, nullopt (or none left)
  // for Cancel.
  std::deque<std::optional<QString>> Inputs;

private:
  TPromptHook previous_;
};

// Catches what would go to the error-report window.
class TErrorCapture {
public:
  TErrorCapture() {
    SetErrorReportHandler([this](const std::string& message) { Messages.push_back(message); });
  }
  ~TErrorCapture() { SetErrorReportHandler(nullptr); }
  TErrorCapture(const TErrorCapture&) = delete;
  TErrorCapture& operator=(const TErrorCapture&) = delete;
  std::vector<std::string> Messages;
};

// Runs `body` as the windowed run of a fresh application object (its
// factories published), which is destroyed when the run ends.
inline void RunInApp(const std::function<void()>& body) {
  App();
  SetCommandLine(std::vector<std::string>{});
  SetGuiRunner([&body] {
    body();
    return 0;
  });
  TQuillbarrow::Instance().Run();
  SetGuiRunner(nullptr);
}

// Runs `step` once the next modal loop (a dialog's exec) has started.
inline void WhenModal(std::function<void()> step) { QTimer::singleShot(0, std::move(step)); }

// Runs `step` on the modal dialog named `name` once it is shown, looking for
// it while events are processed. The watch ends with the returned timer.
[[nodiscard]] inline std::unique_ptr<QTimer> WhenDialogShown(const QString& name, std::function<void(QWidget*)> step) {
  auto timer = std::make_unique<QTimer>();
  QTimer* t = timer.get();
  QObject::connect(t, &QTimer::timeout, [t, name, step] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal->isVisible() && modal->objectName() == name) {
      t->stop();
      step(modal);
    }
  });
  t->start(1);
  return timer;
}

}  // namespace qb::test
