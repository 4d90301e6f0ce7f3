#pragma once
#include <string>

#include "platform/FileLock.h"

namespace qb {

// The registry key of the program's remembered choices.
inline constexpr const char* kRegistryKey = "Software\\Larkmoor\\Quillbarrow";
// Name of the per-user folder that holds "config.ini" whatever the executable
// is called.
inline constexpr const char* kSettingsFolderName = "Quillbarrow";

// Default of [Security] PasswordKeyText (five characters): the text the key
// of saved passwords has always been built from, so passwords saved earlier
// stay readable.
inline constexpr const char* kDefaultPasswordKeyText = "Lmoor";

// Default of [DBRead] BusyTimeout, in milliseconds.
inline constexpr int kDefaultBusyTimeout = 5000;

// What the program reads when it loads, before the application object runs.
struct TProgramSettings {
  // Records fetched per round trip by database readers (1 to 65535).
  int ReadBuffer = 50;
  // Milliseconds a database connection waits for a lock another process
  // holds (a short write) before it reports "database is locked"; 0 does not
  // wait.
  int BusyTimeout = kDefaultBusyTimeout;
  // Default column type of created tables.
  std::string DefaultFieldType;
  // The start dialog is not shown at start when true.
  bool NotShowLaunch = false;
  // The code page that stands in for the system's ANSI code page.
  std::string AnsiCodePage = "CP1252";
  // The text the saved-password key is built from.
  std::string PasswordKeyText = kDefaultPasswordKeyText;
  // Seconds an export waits for another export of the same file (its lock
  // file) before the item fails; 0 does not wait.
  int LockTimeout = kDefaultLockTimeout;
};

// The settings read by LoadProgramSettings (defaults until then).
const TProgramSettings& ProgramSettings();

// Reads "config.ini" (only when it exists) from the per-user folder
// "Quillbarrow" and the registry values, and applies the platform settings.
void LoadProgramSettings();

// The path of "config.ini" in the per-user folder "Quillbarrow".
std::string ConfigIniFile();

// The start dialog's choice, written back as "-1" or "0".
void WriteNotShowLaunch(bool value);

}  // namespace qb
