#pragma once
// What running a session looks like from the session layer: an executor that
// runs the session's items and a line outputer that receives the lines of the
// run. The session object factory creates both by name through the class
// registry; the engine registers the classes that do the work.

#include <string>

#include "base/RttiUtil.h"

namespace qb {

class TTaskSession;

// Receives the output lines of a run; a line outputer with an output file
// appends every line to it as a time-stamped log line.
class TOutputer : public TObject {
public:
  void SetOutputFile(std::string fileName) { outputFile_ = std::move(fileName); }
  const std::string& OutputFile() const { return outputFile_; }

  // Binds the outputer to what it reports on.
  virtual void Attach() = 0;
  virtual void Reset() {}
  // Appends the text to the output file when one is set.
  virtual void Output(const std::string& text);

private:
  std::string outputFile_;
};

// Runs a whole session, item by item.
class TSessionExecutor : public TObject {
public:
  // The session to run (not owned).
  virtual void SetSession(TTaskSession* session) = 0;
  // True when the run completed.
  virtual bool Execute() = 0;
  // Ends the run after the current record.
  virtual void Stop() = 0;

  // The line outputer (not owned), set before Execute.
  virtual void SetOutputer(TOutputer* outputer) { outputer_ = outputer; }
  TOutputer* Outputer() const { return outputer_; }

protected:
  TTaskSession* session_ = nullptr;
  TOutputer* outputer_ = nullptr;
};

}  // namespace qb
