/*
 * Maps backslash-separated key paths onto sections of one INI file handled by TIniFile. Values are
 * escaped before they are written and unescaped after they are read. Key existence and sub-key
 * listing are worked out from section names alone. Writes first create the store file's missing
 * folders with mode 0700.
 */
#include "platform/Registry.h"

#include <cerrno>
#include <sys/stat.h>

#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/Utf8.h"

namespace qb {

namespace {

// Strips every leading and trailing backslash: "\\Software\\X\\" gives "Software\\X". An empty
// result stands for the root.
std::string_view KeyPath(std::string_view path) {
  while (!path.empty() && path.front() == '\\') path.remove_prefix(1);
  while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  return path;
}

std::string_view WritableKeyPath(std::string_view path) {
  const std::string_view key = KeyPath(path);
  // Writes refuse the root, which has no section of its own.
  if (key.empty()) throw Exception("Registry key path is empty");
  return key;
}

// Whether section `name` is the key `key` itself or lies below it.
bool IsKeyOrBelow(std::string_view name, std::string_view key) {
  if (name.size() == key.size()) return SameTextAscii(name, key);
  // ASCII case is ignored. "Software\X" covers "software\x\Y" but not "Software\Xy", because the
  // character after the key must be a backslash.
  return name.size() > key.size() && name[key.size()] == '\\' && SameTextAscii(name.substr(0, key.size()), key);
}

// Covers space and the control bytes below it; bytes from 0x80 up never need quotes.
bool NeedsQuotes(char c) { return static_cast<unsigned char>(c) <= ' ' || c == '"' || c == '\''; }

std::string EncodeValue(std::string_view value) {
  std::string out;
  out.reserve(value.size() + 2);
  out += '"';
  for (char c : value) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      default: out += c;
    }
  }
  // out[1] is the value's first character, so an empty value gives "\"" and returns "". Example: "
  // a" becomes "\" a\"", while "ab" becomes "ab".
  if (out.size() > 1 && (NeedsQuotes(out[1]) || NeedsQuotes(out.back()))) {
    out += '"';
    return out;
  }
  return out.substr(1);
}

std::string DecodeValue(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A lone trailing backslash, or one before any character other than \, r or n, is kept as it
    // is.
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char next = text[i + 1];
      if (next == '\\' || next == 'r' || next == 'n') {
        out += next == 'r' ? '\r' : next == 'n' ? '\n' : '\\';
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// Creates every missing level of a folder with rights for the user only.
void CreateFolders(const std::string& folder) {
  for (std::size_t pos = 1; pos <= folder.size(); ++pos) {
    // pos stops at each '/' and at the end, beginning at 1 so a leading '/' gives no empty level:
    // "/h/u/c" stats "/h", "/h/u" and "/h/u/c" in turn.
    if (pos < folder.size() && folder[pos] != '/') continue;
    const std::string level = folder.substr(0, pos);
    struct stat st{};
    if (::stat(level.c_str(), &st) == 0) continue;
    ::mkdir(level.c_str(), 0700);  // a failure shows when the file is written
  }
}

}  // namespace

TRegistry::TRegistry() : TRegistry(DefaultStoreFile()) {}

TRegistry::TRegistry(std::string storeFile)
    : storeFile_(std::move(storeFile)), ini_(std::make_shared<TIniFile>(storeFile_)) {
  ini_->SetCreateMode(0600, true);
}

std::string TRegistry::DefaultStoreFile() { return ConfigHomeFolder() + "/Larkmoor/registry.ini"; }

void TRegistry::PrepareWrite() {
  const std::size_t slash = storeFile_.rfind('/');
  // Nothing is created for a bare file name or a file directly under "/".
  if (slash != std::string::npos && slash > 0) CreateFolders(storeFile_.substr(0, slash));
}

bool TRegistry::KeyExists(std::string_view keyPath) {
  const std::string_view key = KeyPath(keyPath);
  if (key.empty()) return true;
  for (const std::string& name : ini_->ReadSections())
    if (IsKeyOrBelow(name, key)) return true;
  return false;
}

void TRegistry::CreateKey(std::string_view keyPath) {
  const std::string_view key = WritableKeyPath(keyPath);
  // A sub-key also counts as the key existing, so no empty section is added above one.
  if (KeyExists(key)) return;
  PrepareWrite();
  ini_->CreateSection(key);
}

void TRegistry::DeleteKey(std::string_view keyPath) {
  const std::string_view key = WritableKeyPath(keyPath);
  ini_->BeginUpdate();
  try {
    for (const std::string& name : ini_->ReadSections())
      if (IsKeyOrBelow(name, key)) ini_->EraseSection(name);
  } catch (...) {
    // EndUpdate runs on both paths, so the update bracket is always closed.
    ini_->EndUpdate();
    throw;
  }
  ini_->EndUpdate();
}

bool TRegistry::ValueExists(std::string_view keyPath, std::string_view name) {
  return ini_->ValueExists(KeyPath(keyPath), name);
}

std::optional<std::string> TRegistry::ReadString(std::string_view keyPath, std::string_view name) {
  std::optional<std::string> text = ini_->FindString(KeyPath(keyPath), name);
  if (!text) return std::nullopt;
  return DecodeValue(*text);
}

void TRegistry::WriteString(std::string_view keyPath, std::string_view name, std::string_view value) {
  const std::string_view key = WritableKeyPath(keyPath);
  PrepareWrite();
  ini_->WriteString(key, name, EncodeValue(value));
}

void TRegistry::DeleteValue(std::string_view keyPath, std::string_view name) {
  ini_->DeleteKey(KeyPath(keyPath), name);
}

std::vector<std::string> TRegistry::GetValueNames(std::string_view keyPath) {
  return ini_->ReadSection(KeyPath(keyPath));
}

std::vector<std::string> TRegistry::GetKeyNames(std::string_view keyPath) {
  const std::string_view key = KeyPath(keyPath);
  std::vector<std::string> names;
  for (const std::string& section : ini_->ReadSections()) {
    std::string_view rest;
    if (key.empty()) {
      rest = section;
    } else if (IsKeyOrBelow(section, key) && section.size() > key.size()) {
      rest = std::string_view(section).substr(key.size() + 1);
    } else {
      continue;
    }
    rest = rest.substr(0, rest.find('\\'));
    if (rest.empty()) continue;
    bool seen = false;
    for (const std::string& name : names) seen = seen || SameTextAscii(name, rest);
    if (!seen) names.emplace_back(rest);
  }
  return names;
}

bool RegistryTextToBool(std::string_view text, bool defaultValue) {
  bool value;
  return ParseIniBool(text, value) ? value : defaultValue;
}

std::string RegistryBoolToText(bool value) { return value ? "-1" : "0"; }

}  // namespace qb
