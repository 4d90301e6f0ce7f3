#pragma once
#include <string>
#include <vector>

namespace qb {

class TLogonBatchFileCreator;

// Saving sessions from the windows and the sessions saved before: the
// recent-files list of each session kind and the batch file made for a saved
// session. One exists, owned by the application.
class TSessionManager {
public:
  // The batch-file creator is not owned.
  explicit TSessionManager(TLogonBatchFileCreator* batchFileCreator) : batchFileCreator_(batchFileCreator) {}

  TLogonBatchFileCreator* BatchFileCreator() const { return batchFileCreator_; }

  // The session files of a kind ("TableToSelectFile", ...) saved or loaded
  // last, most recent first, from the kind's list in the per-user registry
  // store ("Software\Larkmoor\Quillbarrow\" + "TableSessions", ...). Empty
  // for an unknown kind.
  static std::vector<std::string> RecentSessions(const std::string& convertType);
  // The registry sub-key of a kind's list: "TableSessions", "QuerySessions",
  // "SimilarTablesSessions", "AllSessions"; empty for an unknown kind.
  static std::string RecentSubKey(const std::string& convertType);

  // The "Create Batch File" window for a saved session file (after "Save &&
  // Make Batch File"); true when a script was created.
  bool CreateBatchFor(const std::string& sessionFileName) const;

private:
  TLogonBatchFileCreator* batchFileCreator_;
};

// The application's session manager, or nullptr without an application.
TSessionManager* SessionManager();

}  // namespace qb
