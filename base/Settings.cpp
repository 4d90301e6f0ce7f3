#include "base/Settings.h"

#include <filesystem>
#include <limits>

#include "base/Log.h"
#include "platform/Codepage.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/Registry.h"

namespace qb {

namespace {

TProgramSettings& Settings() {
  static TProgramSettings settings;
  return settings;
}

int ValidReadBuffer(long long value) { return value >= 1 && value <= 65535 ? static_cast<int>(value) : 50; }

// A negative value or one beyond what SQLite takes counts as the default.
int ValidBusyTimeout(long long value) {
  return value >= 0 && value <= std::numeric_limits<int>::max() ? static_cast<int>(value) : kDefaultBusyTimeout;
}

// Seconds as an int; a negative value or one beyond counts as the default.
int ValidLockTimeout(long long value) {
  return value >= 0 && value <= std::numeric_limits<int>::max() / 1000 ? static_cast<int>(value) : kDefaultLockTimeout;
}

}  // namespace

const TProgramSettings& ProgramSettings() { return Settings(); }

std::string ConfigIniFile() { return GetUserFolder(kSettingsFolderName) + "config.ini"; }

void LoadProgramSettings() {
  TProgramSettings loaded;

  // Only read when it exists: looking for it creates no folder.
  const std::string configFile = AppDataFolder() + "/" + kSettingsFolderName + "/config.ini";
  if (std::filesystem::exists(configFile)) {
    TIniFile ini(configFile);
    long long readBuffer = ini.ReadInteger("DBRead", "ReadBuffer", 50);
    if (readBuffer == 50) readBuffer = ini.ReadInteger("Unload", "ReadBuffer", 50);
    loaded.ReadBuffer = ValidReadBuffer(readBuffer);
    loaded.BusyTimeout = ValidBusyTimeout(ini.ReadInteger("DBRead", "BusyTimeout", kDefaultBusyTimeout));
    loaded.LockTimeout = ValidLockTimeout(ini.ReadInteger("DBRead", "LockTimeout", kDefaultLockTimeout));
    loaded.DefaultFieldType = ini.ReadString("DBImport", "DefaultFieldType", "");
    loaded.AnsiCodePage = ini.ReadString("Platform", "AnsiCodePage", loaded.AnsiCodePage);
    if (loaded.AnsiCodePage.empty()) loaded.AnsiCodePage = "CP1252";
    loaded.PasswordKeyText = ini.ReadString("Security", "PasswordKeyText", kDefaultPasswordKeyText);
  }

  TRegistry registry;
  std::optional<std::string> notShowLaunch = registry.ReadString(kRegistryKey, "NotShowLaunch");
  if (!notShowLaunch) {
    // The empty value is created for the start dialog; a store that cannot be
    // written (a read-only home of a scheduled job) does not stop the program.
    try {
      registry.WriteString(kRegistryKey, "NotShowLaunch", "");
    } catch (const std::exception& error) {
      TLog::GetGlobalLogger().Debug(error.what());
    }
  }
  loaded.NotShowLaunch = RegistryTextToBool(notShowLaunch.value_or(""), false);

  SetAnsiCodePage(loaded.AnsiCodePage);
  SetLockTimeout(loaded.LockTimeout);
  Settings() = std::move(loaded);
}

void WriteNotShowLaunch(bool value) {
  TRegistry registry;
  registry.WriteString(kRegistryKey, "NotShowLaunch", RegistryBoolToText(value));
  Settings().NotShowLaunch = value;
}

}  // namespace qb
