/*
 * Loads the program settings from the user's config.ini and the registry into one process-wide
 * object, then applies the ANSI code page; readers reach the object through ProgramSettings.
 */
#include "app/Settings.h"

#include <filesystem>

#include "app/Log.h"
#include "platform/Codepage.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"

namespace qb {

namespace {

TProgramSettings& Settings() {
  static TProgramSettings settings;
  return settings;
}

// Out-of-range values fall back to 50: 0 or 70000 gives 50, while 4096 stays 4096.
int ValidReadBuffer(long long value) { return value >= 1 && value <= 65535 ? static_cast<int>(value) : 50; }

}  // namespace

const TProgramSettings& ProgramSettings() { return Settings(); }

std::string ConfigIniFile() { return GetUserFolder(kSettingsFolderName) + "config.ini"; }

void LoadProgramSettings() {
  // Filled aside and moved in last, so the TProgramSettings defaults hold for anything config.ini
  // lacks.
  TProgramSettings loaded;

  const std::string configFile = ConfigIniFile();
  if (std::filesystem::exists(configFile)) {
    TIniFile ini(configFile);
    long long readBuffer = ini.ReadInteger("DBRead", "ReadBuffer", 50);
    // A DBRead value of 50, whether read or defaulted, lets the Unload section's value stand
    // instead.
    if (readBuffer == 50) readBuffer = ini.ReadInteger("Unload", "ReadBuffer", 50);
    loaded.ReadBuffer = ValidReadBuffer(readBuffer);
    loaded.DefaultFieldType = ini.ReadString("DBImport", "DefaultFieldType", "");
    loaded.AnsiCodePage = ini.ReadString("Platform", "AnsiCodePage", loaded.AnsiCodePage);
    if (loaded.AnsiCodePage.empty()) loaded.AnsiCodePage = "CP1252";
    loaded.PasswordKeyText = ini.ReadString("Security", "PasswordKeyText", kDefaultPasswordKeyText);
  }

  TRegistry registry;
  std::optional<std::string> notShowLaunch = registry.ReadString(kRegistryKey, "NotShowLaunch");
  // A missing value is written as empty so the key exists from then on; empty reads as false.
  if (!notShowLaunch) registry.WriteString(kRegistryKey, "NotShowLaunch", "");
  loaded.NotShowLaunch = RegistryTextToBool(notShowLaunch.value_or(""), false);

  SetAnsiCodePage(loaded.AnsiCodePage);
  Settings() = std::move(loaded);
}

void WriteNotShowLaunch(bool value) {
  TRegistry registry;
  registry.WriteString(kRegistryKey, "NotShowLaunch", RegistryBoolToText(value));
  Settings().NotShowLaunch = value;
}

}  // namespace qb
