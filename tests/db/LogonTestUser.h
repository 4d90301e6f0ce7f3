#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "base/Settings.h"
#include "tests/common/TestEnv.h"

namespace qb::test {

// A fresh fake user with its own registry store and "config.ini" (optional),
// whose program settings are loaded while it lives; the surrounding user's
// settings are loaded again when it goes.
class TLogonUser {
public:
  explicit TLogonUser(const std::string& config = "") : user_(std::make_unique<TFakeUser>()) {
    const std::string folder = user_->DataHome() + "/Quillbarrow";
    std::filesystem::create_directories(folder);
    if (!config.empty()) WriteFile(folder + "/config.ini", config);
    LoadProgramSettings();
  }
  ~TLogonUser() {
    user_.reset();
    try {
      LoadProgramSettings();
    } catch (...) {
    }
  }
  TLogonUser(const TLogonUser&) = delete;
  TLogonUser& operator=(const TLogonUser&) = delete;

  const TFakeUser& User() const { return *user_; }

private:
  std::unique_ptr<TFakeUser> user_;
};

}  // namespace qb::test
