/*
 * Finds the recent-session list of a session kind through the application's factory, or a local
 * factory when no application runs, and hands batch-file creation to the creator given at
 * construction.
 */
#include "app/SessionManager.h"

#include "app/App.h"
#include "app/BatchFile.h"
#include "base/Published.h"
#include "platform/Error.h"
#include "session/RecentFiles.h"
#include "session/SessionObjectFactory.h"

namespace qb {

// The static factory is built once, on the first call made without an application.
std::string TSessionManager::RecentSubKey(const std::string& convertType) {
  if (TConvertSessionObjectFactory* factory = SessionObjectFactory())
    return factory->GetSessionSetting(convertType).RecentSubKey;
  // Without the application (a window on its own): the kinds of this program.
  static const TDBExportSessionObjectFactory factory;
  return factory.GetSessionSetting(convertType).RecentSubKey;
}

std::vector<std::string> TSessionManager::RecentSessions(const std::string& convertType) {
  const std::string subKey = RecentSubKey(convertType);
  // An unknown kind has an empty sub-key, so no registry list is opened for it.
  if (subKey.empty()) return {};
  return TRecentFiles(TRecentFiles::KeyFor(subKey)).Items();
}

bool TSessionManager::CreateBatchFor(const std::string& sessionFileName) const {
  if (!batchFileCreator_) throw Exception("The batch file creator does not exist.");
  return batchFileCreator_->CreateBatchFor(sessionFileName);
}

TSessionManager* SessionManager() {
  if (!TApp::Exists()) return nullptr;
  auto* app = dynamic_cast<TConvertApp*>(&TApp::Instance());
  return app ? app->SessionManager() : nullptr;
}

}  // namespace qb
