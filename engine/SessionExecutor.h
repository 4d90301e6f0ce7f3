#pragma once

#include "db/RttiUtil.h"

namespace qb {

class TTaskSession;

// Runs a whole session, item by item.
class TSessionExecutor : public TObject {
public:
  // Slot 0: the session to run (not owned).
  virtual void SetSession(TTaskSession* session) = 0;
  // Slot 1: true when the run completed.
  virtual bool Execute() = 0;
  // Slot 2: ends the run after the current record.
  virtual void Stop() = 0;
};

}  // namespace qb
