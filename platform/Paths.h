#pragma once
#include <string>

namespace qb {

// The user's application data folder: $XDG_DATA_HOME, else ~/.local/share.
// No trailing slash. Taken to exist (not created).
std::string AppDataFolder();

// The user's configuration folder: $XDG_CONFIG_HOME, else ~/.config.
std::string ConfigHomeFolder();

// The user's documents folder: $XDG_DOCUMENTS_DIR, else the DOCUMENTS entry of
// ~/.config/user-dirs.dirs ($XDG_CONFIG_HOME/user-dirs.dirs), else ~/Documents.
// No trailing slash.
std::string DocumentsFolder();

// The home folder: $HOME, else the password database entry.
std::string HomeFolder();

// Full path of the running executable (/proc/self/exe).
std::string ExecutablePath();

// The executable's file name with its first ".exe" removed (case-sensitive).
std::string ExecutableName();

// Creates `folder` when it does not exist; only the last level is created.
// Returns false when it does not exist afterwards.
bool CreateLastFolder(const std::string& folder);

}  // namespace qb
