#include "base/RttiUtil.h"

#include <cxxabi.h>

#include <cstdlib>
#include <map>

#include "base/Log.h"

namespace qb {

std::string TypeClassName(const std::type_info& type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : type.name();
  std::free(demangled);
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
  Classes().emplace(qualifiedName, std::move(creator));
}

std::string TRttiUtil::QualifiedNameOf(std::string_view className) {
  std::string_view stem = className;
  if (!stem.empty() && stem.front() == 'T') stem.remove_prefix(1);
  return "U" + std::string(stem) + "." + std::string(className);
}

bool TRttiUtil::IsRegistered(const std::string& qualifiedName) { return Classes().count(qualifiedName) != 0; }

TRttiUtil::TCreator TRttiUtil::UnregisterType(const std::string& qualifiedName) {
  auto node = Classes().extract(qualifiedName);
  return node ? std::move(node.mapped()) : TCreator();
}

std::unique_ptr<TObject> TRttiUtil::CreateObject(const std::string& qualifiedName) {
  auto it = Classes().find(qualifiedName);
  if (it == Classes().end()) {
    const std::string message = "Can not find class type: " + qualifiedName;
    TLog::GetGlobalLogger().Error(message);
    throw Exception(message);
  }
  return it->second();
}

}  // namespace qb
