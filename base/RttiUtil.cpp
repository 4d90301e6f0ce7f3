/*
 * Keeps the class registry, a map from registry name to creation function. It also composes
 * registry names from class words, database kinds and roles, and gives demangled class names for
 * messages.
 */
#include "base/RttiUtil.h"

#include <cxxabi.h>

#include <cstdlib>
#include <map>
#include <utility>

#include "base/Log.h"
#include "platform/Utf8.h"

namespace qb {

std::string TypeClassName(const std::type_info& type) {
  int status = 0;
  // On failure the result is null with a nonzero status, so the mangled name is used; std::free
  // accepts null.
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : type.name();
  std::free(demangled);
  // Keeps only what follows the last "::": "qb::TTxtWriter" gives "TTxtWriter".
  const std::size_t colon = name.rfind("::");
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

std::string TObject::ClassName() const { return TypeClassName(typeid(*this)); }

namespace {
std::map<std::string, TRttiUtil::TCreator>& Classes() {
  static std::map<std::string, TRttiUtil::TCreator> classes;
  return classes;
}
}  // namespace

void TRttiUtil::RegisterType(const std::string& qualifiedName, TCreator creator) {
  // emplace does nothing for a name already present, so the first creation function stays.
  Classes().emplace(qualifiedName, std::move(creator));
}

std::string RegistryName(std::string_view classWord) {
  std::string name = "U";
  name += classWord;
  name += ".T";
  name += classWord;
  return name;
}

std::string NormalizeDBKind(std::string_view kind) {
  // Tried in order; the first hit wins.
  static constexpr std::pair<std::string_view, std::string_view> kKindSubstrings[] = {
      {"postgres", "Postgres"}, {"sql server", "MsSql"}, {"mysql", "Mysql"}, {"sqlite", "Sqlite"}, {"dbf", "DBF"},
  };
  const std::string lower = AsciiLower(kind);
  for (const auto& [from, to] : kKindSubstrings)
    if (lower.find(from) != std::string::npos) return std::string(to);
  return std::string(kind);
}

std::string QualifiedClassName(std::string_view kind, std::string_view role) {
  std::string word = NormalizeDBKind(kind);
  word += role;
  return RegistryName(word);
}

std::string TRttiUtil::QualifiedNameOf(std::string_view className) {
  std::string_view word = className;
  // "TTxtWriter" becomes "TxtWriter" and then "UTxtWriter.TTxtWriter"; a name without a leading T
  // is used whole.
  if (!word.empty() && word.front() == 'T') word.remove_prefix(1);
  return RegistryName(word);
}

bool TRttiUtil::IsRegistered(const std::string& qualifiedName) { return Classes().count(qualifiedName) != 0; }

TRttiUtil::TCreator TRttiUtil::UnregisterType(const std::string& qualifiedName) {
  auto node = Classes().extract(qualifiedName);
  // An empty node means the name was absent, and an empty TCreator is returned.
  return node ? std::move(node.mapped()) : TCreator();
}

std::unique_ptr<TObject> TRttiUtil::CreateObject(const std::string& qualifiedName) {
  auto it = Classes().find(qualifiedName);
  if (it == Classes().end()) {
    const std::string message = "Can not find class type: " + qualifiedName;
    // The error is logged before the throw, so it reaches the appenders even when the caller
    // swallows the exception.
    TLog::GetGlobalLogger().Error(message);
    throw Exception(message);
  }
  return it->second();
}

}  // namespace qb
