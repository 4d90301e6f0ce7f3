#pragma once
#include <string>

#include "db/RttiUtil.h"

namespace qb {

// Receives the output lines of a run; a line outputer with an output file
// appends every line to it as a time-stamped log line.
class TOutputer : public TObject {
public:
  void SetOutputFile(std::string fileName) { outputFile_ = std::move(fileName); }
  const std::string& OutputFile() const { return outputFile_; }

  // Slot 0: binds the outputer to what it reports on.
  virtual void Attach() = 0;
  // Slot 1.
  virtual void Reset() {}
  // Slot 2: appends the text to the output file when one is set.
  virtual void Output(const std::string& text);

private:
  std::string outputFile_;
};

}  // namespace qb
