#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qb {

class TIniFile;

// The per-user store that stands in for the current user's registry:
// $XDG_CONFIG_HOME/Larkmoor/registry.ini, one INI section per key path
// ("Software\Larkmoor\Quillbarrow\TableSessions"), value names matched ignoring
// case, rewritten atomically with mode 0600. Values are strings; they read
// back exactly as written (blanks and quotes included).
//
// Key paths use "\" between levels, as on the original platform; a leading
// or trailing "\" is ignored. A key exists when its section exists or when a
// deeper key exists below it.
//
// How a value is stored in its INI line, so that any text reads back as it
// was written: "\" is written "\\", CR "\r" and LF "\n" (reading turns
// these three pairs back and keeps any other "\" as it is); then the text is
// wrapped in double quotes when it starts or ends with a blank, a control
// character or a quote character (" or '). Value names are INI key names:
// blanks around them do not count, and a name with "=" or a line break, or
// one starting with "[" or ";", is refused.
class TRegistry {
public:
  TRegistry();
  explicit TRegistry(std::string storeFile);  // for tests and tools

  const std::string& StoreFile() const { return storeFile_; }

  // The default store file of the current user.
  static std::string DefaultStoreFile();

  bool KeyExists(std::string_view keyPath);
  // Creates an empty key (section) when it does not exist.
  void CreateKey(std::string_view keyPath);
  // Removes the key with all its values and sub-keys.
  void DeleteKey(std::string_view keyPath);

  bool ValueExists(std::string_view keyPath, std::string_view name);
  std::optional<std::string> ReadString(std::string_view keyPath, std::string_view name);
  // Writes the value, creating the key when needed.
  void WriteString(std::string_view keyPath, std::string_view name, std::string_view value);
  void DeleteValue(std::string_view keyPath, std::string_view name);

  // Value names of the key, in the order they were first written.
  std::vector<std::string> GetValueNames(std::string_view keyPath);
  // Names of the direct sub-keys of the key (one level), in store order.
  std::vector<std::string> GetKeyNames(std::string_view keyPath);

private:
  void PrepareWrite();

  std::string storeFile_;
  std::shared_ptr<TIniFile> ini_;
};

// Reads a registry boolean the way the program's text-to-boolean conversion
// does: "-1"/any non-zero integer and "true" (any case) are true, "0" and
// "false" are false; anything else (empty, unreadable) gives the default.
bool RegistryTextToBool(std::string_view text, bool defaultValue = false);
// Writes a registry boolean: "-1" or "0".
std::string RegistryBoolToText(bool value);

}  // namespace qb
