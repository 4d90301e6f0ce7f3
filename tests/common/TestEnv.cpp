/*
 * Implements the shared test helpers: a temporary folder made by mkdtemp and removed with its
 * contents, environment changes undone on destruction, a fake user whose HOME and XDG folders live
 * in such a folder, whole-file reads and writes, and a shell command runner that captures output.
 * TFakeUser relies on its members' order: dir_ is built first, so the folders exist before env_
 * points the variables at them, and env_ is destroyed first, restoring the variables before the
 * folder goes.
 */
#include "tests/common/TestEnv.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>

namespace qb::test {

TTempDir::TTempDir() {
  // mkdtemp replaces the trailing XXXXXX in place with a unique suffix, so the buffer is edited
  // through data() and then kept as the path.
  std::string tmpl = (std::filesystem::temp_directory_path() / "qbtest.XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TTempDir::~TTempDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of a destructor; the folder
  // is then left behind.
  std::filesystem::remove_all(path_, ec);
}

TScopedEnv::~TScopedEnv() {
  // Restoring in reverse lets a name changed twice end at its first saved value. Example: HOME=a,
  // Set(b), Set(c) saves a, then b; restoring b, then a, leaves a.
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    if (it->second.first)
      setenv(it->first.c_str(), it->second.second.c_str(), 1);
    else
      unsetenv(it->first.c_str());
  }
}

void TScopedEnv::Set(const std::string& name, const std::string& value) {
  const char* old = getenv(name.c_str());
  // The old text is copied before setenv can replace it; the flag tells an unset variable from an
  // empty one.
  saved_.push_back({name, {old != nullptr, old ? old : ""}});
  setenv(name.c_str(), value.c_str(), 1);
}

void TScopedEnv::Unset(const std::string& name) {
  const char* old = getenv(name.c_str());
  saved_.push_back({name, {old != nullptr, old ? old : ""}});
  unsetenv(name.c_str());
}

TFakeUser::TFakeUser() {
  std::filesystem::create_directories(DataHome());
  std::filesystem::create_directories(ConfigHome());
  std::filesystem::create_directories(Documents());
  env_.Set("HOME", Home());
  env_.Set("XDG_DATA_HOME", DataHome());
  env_.Set("XDG_CONFIG_HOME", ConfigHome());
  env_.Set("XDG_DOCUMENTS_DIR", Documents());
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + path);
}

bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

int RunCommand(const std::string& command, std::string* output, bool mergeStderr) {
  std::string cmd = command + (mergeStderr ? " 2>&1" : "");
  // popen runs the text through /bin/sh, so the caller's redirections and quoting apply.
  FILE* pipe = popen(cmd.c_str(), "r");
  if (!pipe) return -1;
  char buf[4096];
  std::string text;
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) text.append(buf, n);
  int status = pclose(pipe);
  if (output) *output = text;
  // -1 covers both popen failure and a command ended by a signal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ProgramPath() { return QB_TEST_BINARY; }
std::string SourceDir() { return QB_SOURCE_DIR; }

}  // namespace qb::test
