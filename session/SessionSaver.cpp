/*
 * Keeps one process-wide pointer to the installed save dialogs and sends every question and save
 * window through it, throwing when none is installed. TSessionSaver finds a changed session by
 * loading a fresh session of the same kind from its file and comparing the two.
 * TConvertSessionSaveLoadAgent sits between a wizard's form mapper and its convert session: pages
 * go into the models before any comparison or save, and pages are filled from the models after a
 * load. SetSession must come before any of the agent's methods.
 */
#include "session/SessionSaver.h"

#include <exception>
#include <memory>

#include "db/DBLogon.h"
#include "db/DBLogonOption.h"
#include "platform/Error.h"
#include "session/ConvertSession.h"
#include "session/ConvertSessionViewConfiguration.h"
#include "source/SourceDatabase.h"

namespace qb {

namespace {
// Not owned; SetSessionSaveDialogs returns the previous pointer so a caller can put it back.
TSessionSaveDialogs* installedDialogs = nullptr;

TSessionSaveDialogs& RequireDialogs() {
  if (!installedDialogs) throw Exception("No session save window is installed.");
  return *installedDialogs;
}
}  // namespace

TSessionSaveDialogs* SessionSaveDialogs() { return installedDialogs; }

TSessionSaveDialogs* SetSessionSaveDialogs(TSessionSaveDialogs* dialogs) {
  TSessionSaveDialogs* previous = installedDialogs;
  installedDialogs = dialogs;
  return previous;
}

// ------------------------------------------------------------- TSessionSaver

bool TSessionSaver::IsChanged(const TTaskSession& session) {
  // A session never saved has nothing to compare with, so it counts as changed.
  if (session.FileName().empty()) return true;
  std::unique_ptr<TTaskSession> saved = session.NewOfSameKind();
  saved->LoadFromFile(session.FileName());
  return !session.SameAs(*saved);
}

bool TSessionSaver::AskToSave(const TTaskSession& session) {
  // Blank or unchanged sessions return before RequireDialogs, so they never throw for missing
  // dialogs.
  if (session.IsBlank() || !IsChanged(session)) return false;
  return RequireDialogs().AskYesNo("Save changed session now?\r\n" + session.GetDescription());
}

bool TSessionSaver::SaveInteractive(TTaskSession& session) { return RequireDialogs().SaveInteractive(session); }

TDBLogonOption* TSessionSaver::SourceLogonOption() {
  TSourceDatabase* database = SourceDatabase();
  TDBLogon* logon = database ? database->Logon() : nullptr;
  // A logon whose connection is not connected yields nullptr, so SaveToFile then writes no
  // "SourceDB" section.
  return logon && logon->Connection().Connected() ? &logon->LogonOption() : nullptr;
}

void TSessionSaver::SaveToFile(TTaskSession& session, const std::string& fileName) {
  session.SaveToFile(fileName);
  if (TDBLogonOption* logon = SourceLogonOption()) logon->SaveToSessionFile(fileName, "SourceDB");
}

// ----------------------------------------------- TConvertSessionSaveLoadAgent

TConvertSession& TConvertSessionSaveLoadAgent::RequireSession() const {
  if (!session_) throw Exception("TConvertSessionSaveLoadAgent has no session");
  return *session_;
}

bool TConvertSessionSaveLoadAgent::SaveOnLeave() {
  try {
    // Pages go into the models first, so AskToSave compares what is on screen.
    mapper_.SaveSessionOptions();
    TConvertSession& session = RequireSession();
    if (!TSessionSaver::AskToSave(session)) return true;
    if (!mapper_.Validate()) return false;
    TSessionSaver::SaveInteractive(session);
  } catch (const std::exception&) {
    // A failing save never keeps the user in the wizard.
  }
  return true;
}

bool TConvertSessionSaveLoadAgent::SaveNow() {
  TConvertSession& session = RequireSession();
  // Unlike SaveOnLeave, validation comes before SaveSessionOptions, so invalid pages leave the
  // models untouched.
  if (!mapper_.Validate()) return false;
  mapper_.SaveSessionOptions();
  return TSessionSaver::SaveInteractive(session);
}

void TConvertSessionSaveLoadAgent::LoadIntoWizard(const std::string& fileName) {
  RequireSession().LoadFromFile(fileName);
  mapper_.LoadSessionOptions();
}

}  // namespace qb
