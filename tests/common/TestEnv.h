#pragma once
#include <string>
#include <vector>
#include <utility>

namespace qb::test {

// A fresh temporary folder, removed with everything in it when the object dies.
class TTempDir {
public:
  TTempDir();
  ~TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;
  const std::string& Path() const { return path_; }
  // Path of a name inside the folder.
  std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
  std::string path_;
};

// Sets environment variables while it lives and restores the old values.
class TScopedEnv {
public:
  TScopedEnv() = default;
  ~TScopedEnv();
  TScopedEnv(const TScopedEnv&) = delete;
  TScopedEnv& operator=(const TScopedEnv&) = delete;
  void Set(const std::string& name, const std::string& value);
  void Unset(const std::string& name);

private:
  std::vector<std::pair<std::string, std::pair<bool, std::string>>> saved_;
};

// A fake user: HOME, XDG_DATA_HOME, XDG_CONFIG_HOME and XDG_DOCUMENTS_DIR point
// into a fresh temporary folder while it lives. The test main installs one for
// the whole run, so no test touches a real user's files; a test that needs a
// clean user of its own makes another.
class TFakeUser {
public:
  TFakeUser();
  const std::string& Home() const { return dir_.Path(); }
  std::string DataHome() const { return dir_.Path() + "/.local/share"; }
  std::string ConfigHome() const { return dir_.Path() + "/.config"; }
  std::string Documents() const { return dir_.Path() + "/Documents"; }

private:
  TTempDir dir_;
  TScopedEnv env_;
};

// File helpers.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);
bool FileExists(const std::string& path);

// Runs a command through /bin/sh; returns its exit status and captures
// standard output (and standard error when mergeStderr).
int RunCommand(const std::string& command, std::string* output = nullptr, bool mergeStderr = true);

// The built program and the source tree.
std::string ProgramPath();
std::string SourceDir();

}  // namespace qb::test
