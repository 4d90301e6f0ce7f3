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
  // "U" + class name without "T" + "." + class name: the qualified name of a
  // class of this program's own naming ("TTxtWriter" -> "UTxtWriter.TTxtWriter").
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
