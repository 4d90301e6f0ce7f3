#pragma once
#include <memory>
#include <string>

#include "base/RttiUtil.h"
#include "session/RecentFiles.h"

namespace qb {

// What a session kind keeps about its files: the registry sub-key of its
// recent-files list, the file-dialog filter, the default extension without
// the dot, and the section name.
struct TSessionFileSetting {
  std::string RecentSubKey;
  std::string Filter;
  std::string DefaultExt;
  std::string Section;

  bool operator==(const TSessionFileSetting&) const = default;
};

// Base of sessions: a session saves its models into one section of a session
// file and remembers the files it was saved to or loaded from.
class TTaskSession : public TObject {
public:
  // The section used when the kind's setting names none.
  static constexpr const char* kDefaultSection = "Convert";

  // Remembers the file name, copies an existing file to the same name
  // + ".bak", adds the file to the recent-files list and saves the models.
  // A recent-files list that cannot be written (a read-only home) is only
  // logged as a warning: remembering the file is not the job.
  virtual void SaveToFile(const std::string& fileName);
  // Remembers the file name and adds it to the recent-files list (a
  // list that cannot be written only logs a warning); derived sessions then
  // load their models.
  virtual void LoadFromFile(const std::string& fileName);
  virtual bool SameAs(const TTaskSession& other) const = 0;
  virtual void SaveModels(const std::string& fileName) = 0;
  virtual bool IsBlank() const = 0;
  virtual std::unique_ptr<TTaskSession> NewOfSameKind() const = 0;
  virtual std::string GetDescription() const = 0;

  // Binds the recent-files list to "Software\Larkmoor\Quillbarrow\" + the
  // setting's sub-key and copies the filter, extension and section name.
  void ApplySetting(const TSessionFileSetting& setting);

  TRecentFiles& RecentFiles() { return recentFiles_; }
  const std::string& Filter() const { return filter_; }
  const std::string& DefaultExt() const { return defaultExt_; }
  const std::string& SectionName() const { return sectionName_; }
  // Empty until the session has been saved or loaded.
  const std::string& FileName() const { return fileName_; }

protected:
  // The section name, "Convert" when the setting named none.
  const std::string& UseSection();

private:
  // Adds the file to the recent-files list; a failure is logged as a warning.
  void RememberFile(const std::string& fileName);

private:
  TRecentFiles recentFiles_;
  std::string filter_;
  std::string defaultExt_;
  std::string sectionName_;
  std::string fileName_;
};

}  // namespace qb
