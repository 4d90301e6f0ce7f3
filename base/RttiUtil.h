#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>

#include "platform/Error.h"

namespace qb {

// Base of every class that can be created by name through the class registry.
class TObject {
public:
  virtual ~TObject() = default;
  // The class name without namespace, e.g. "TTxtWriter".
  std::string ClassName() const;
};

// The class name of a type without namespace ("qb::TTxtWriter" -> "TTxtWriter").
std::string TypeClassName(const std::type_info& type);

// The registry name of a class word W: "U" + W + ".T" + W ("TxtWriter" gives
// "UTxtWriter.TTxtWriter"), the module U + W holding the class T + W. Every
// name of the class registry is composed here.
std::string RegistryName(std::string_view classWord);

// Roles of the kind-specific classes: the class playing a role for a database
// kind is registered under QualifiedClassName(kind, role).
inline constexpr const char* kRoleDBHelper = "DBHelper";
inline constexpr const char* kRoleDBDictionary = "DBDictionary";
inline constexpr const char* kRoleLogonForm = "LogonForm";
inline constexpr const char* kRoleDBLogonOption = "DBLogonOption";
inline constexpr const char* kRoleTableCreator = "TableCreator";
inline constexpr const char* kRoleReader = "Reader";
inline constexpr const char* kRoleDateFormatParser = "DateFormatParser";

// The short kind name of a kind or provider name: the first of "postgres",
// "sql server", "mysql", "sqlite", "dbf" that the text contains (ignoring
// case) gives "Postgres", "MsSql", "Mysql", "Sqlite", "DBF"; any other text is
// returned unchanged.
std::string NormalizeDBKind(std::string_view kind);

// The registry name of the class that plays a role for a kind, either given
// as kind or as provider name: RegistryName(kind + role) with the kind
// normalized ("SQLite", "DBHelper" -> "USqliteDBHelper.TSqliteDBHelper").
std::string QualifiedClassName(std::string_view kind, std::string_view role);

// The class registry: maps a qualified name ("UTxtWriter.TTxtWriter") to a
// creation function. Filled by explicit registration functions at start-up.
class TRttiUtil {
public:
  using TCreator = std::function<std::unique_ptr<TObject>()>;

  // Makes a class findable by its qualified name; registering twice is
  // harmless (the first creation function stays).
  static void RegisterType(const std::string& qualifiedName, TCreator creator);
  template <class T>
  static void RegisterType(const std::string& qualifiedName) {
    RegisterType(qualifiedName, [] { return std::unique_ptr<TObject>(new T()); });
  }
  // The registry name of a class of this program's own naming, given its
  // class name: RegistryName of the name without its "T" ("TTxtWriter" ->
  // "UTxtWriter.TTxtWriter").
  static std::string QualifiedNameOf(std::string_view className);
  template <class T>
  static void RegisterClass() {
    RegisterType<T>(QualifiedNameOf(TypeClassName(typeid(T))));
  }

  static bool IsRegistered(const std::string& qualifiedName);
  // Removes a name and returns its creation function (empty when the name was
  // not registered); tests use it to restore the registry.
  static TCreator UnregisterType(const std::string& qualifiedName);

  // A new instance; an unknown name logs "Can not find class type: " + name
  // at error level and raises the same text.
  static std::unique_ptr<TObject> CreateObject(const std::string& qualifiedName);

  // The object as the base class T; an object of another class raises
  // "Cast Error: TObject to " + T + ", Real type: " + actual class. An absent
  // object passes through as absent.
  template <class T>
  static std::unique_ptr<T> CastTo(std::unique_ptr<TObject> object) {
    if (!object) return nullptr;
    if (auto* cast = dynamic_cast<T*>(object.get())) {
      object.release();
      return std::unique_ptr<T>(cast);
    }
    throw Exception("Cast Error: TObject to " + TypeClassName(typeid(T)) + ", Real type: " + object->ClassName());
  }

  // The object, declared as a base class, as the class T; an object of
  // another class raises "Cast Error: " + declaredType + " to " + T + ", Real
  // type: " + actual class.
  template <class T, class From>
  static T& CastTo(From& object, std::string_view declaredType) {
    if (auto* cast = dynamic_cast<T*>(&object)) return *cast;
    throw Exception("Cast Error: " + std::string(declaredType) + " to " + TypeClassName(typeid(T)) +
                    ", Real type: " + TypeClassName(typeid(object)));
  }

  // CreateObject followed by CastTo.
  template <class T>
  static std::unique_ptr<T> Create(const std::string& qualifiedName) {
    return CastTo<T>(CreateObject(qualifiedName));
  }
};

}  // namespace qb
