/*
 * Implements how widget views suspend their controls' notifications, and the program-wide plain
 * message and text prompt. TWidgetView records each registered control under a key. DisableEvents
 * wraps every live registered control in a TNotifyEventWrapper held by a TNotifyEventMap;
 * EnableEvents or the destructor clears that map, which gives each control back its blocking
 * state. Messages and prompts go through replaceable function-local handlers, and fall back to a
 * Qt message box or input dialog when the handler is empty.
 */
#include "ui/DataConvertView.h"

#include "app/App.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace qb {

// ----------------------------------------------------------- TNotifyEventMap

void TNotifyEventMap::Put(const QString& key, std::unique_ptr<TNotifyEventWrapper> wrapper) {
  entries_.emplace_back(key, std::move(wrapper));
}

TNotifyEventWrapper* TNotifyEventMap::Get(const QString& key) const {
  for (const auto& [entryKey, wrapper] : entries_)
    if (entryKey == key) return wrapper.get();
  return nullptr;
}

void TNotifyEventMap::Clear() {
  while (!entries_.empty()) entries_.pop_back();
}

// --------------------------------------------------------------- TWidgetView

TWidgetView::~TWidgetView() {
  // Give the controls back before they outlive the view.
  saved_.Clear();
}

void TWidgetView::RegisterEvent(QObject* control, const QString& eventName) {
  if (!control) return;
  // The key uses the control's object name, so two unnamed controls with the same event share a
  // key and Get finds only the first.
  registered_.push_back({control->objectName() + "." + eventName, control});
}

void TWidgetView::DisableEvents() {
  for (const TRegisteredEvent& event : registered_)
    if (event.Control) saved_.Put(event.Key, std::make_unique<TNotifyEventWrapper>(*event.Control));
  TDataConvertView::DisableEvents();
}

void TWidgetView::EnableEvents() {
  saved_.Clear();
  TDataConvertView::EnableEvents();
}

QStringList TWidgetView::RegisteredEvents() const {
  QStringList keys;
  for (const TRegisteredEvent& event : registered_) keys << event.Key;
  return keys;
}

bool TWidgetView::Refuse(QWidget* control, const QString& message) {
  ShowPlainMessage(message);
  if (control) control->setFocus(Qt::OtherFocusReason);
  return false;
}

// ------------------------------------------------------------- plain messages

void ReportViewError(const std::string& message) {
  // Without an application object the error becomes a plain message, which an installed message
  // handler may still take.
  if (TApp::Exists())
    TApp::Instance().HandleException(message);
  else
    ShowPlainMessage(QString::fromStdString(message));
}

namespace {
TPlainMessageHandler& PlainMessageHandler() {
  static TPlainMessageHandler handler;
  return handler;
}
}  // namespace

void ShowPlainMessage(const QString& text) {
  // An empty std::function tests false, so an unset handler falls through to the message box.
  if (const TPlainMessageHandler& handler = PlainMessageHandler()) {
    handler(text);
    return;
  }
  // Centred on the page that refuses.
  QWidget* owner = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
  QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text, QMessageBox::Ok, owner);
  box.exec();
}

TPlainMessageHandler SetPlainMessageHandler(TPlainMessageHandler handler) {
  // The moved-from static is overwritten on the next line.
  TPlainMessageHandler previous = std::move(PlainMessageHandler());
  PlainMessageHandler() = std::move(handler);
  return previous;
}

namespace {
TTextPromptHandler& TextPromptHandler() {
  static TTextPromptHandler handler;
  return handler;
}
}  // namespace

bool AskText(const QString& caption, const QString& label, QString& text) {
  if (const TTextPromptHandler& handler = TextPromptHandler()) return handler(caption, label, text);
  bool ok = false;
  const QString entered = QInputDialog::getText(QApplication::activeWindow(), caption, label, QLineEdit::Normal, text, &ok);
  // On cancel the caller's text is left unchanged.
  if (ok) text = entered;
  return ok;
}

TTextPromptHandler SetTextPromptHandler(TTextPromptHandler handler) {
  TTextPromptHandler previous = std::move(TextPromptHandler());
  TextPromptHandler() = std::move(handler);
  return previous;
}

}  // namespace qb
