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

// Creates the documents folder when it does not exist (a new account has
// none), readable by its owner only (0700), with any missing folder above it
// made the same way. Empty text when the folder exists afterwards, else the
// system's reason.
std::string MakeDocumentsFolder();

// Creates `folder` and any missing folder above it, each readable by its
// owner only (0700); folders that exist are left as they are. Empty text
// when the folder exists afterwards, else the system's reason.
std::string MakePrivateFolders(const std::string& folder);

// Whether a new file named `fileName` could be created: a file is opened in
// its folder without a name (O_TMPFILE; where the file system has no such
// files, one made with a unique name and removed at once) and closed again.
// Nothing is left in the folder and an existing file of that name is not
// touched. Empty text when it could, else the system's reason ("No such file
// or directory", "Permission denied", "File name too long", ...).
std::string CheckCanCreateFile(const std::string& fileName);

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
