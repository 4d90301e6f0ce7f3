#pragma once
#include <QMetaObject>
#include <QObject>
#include <QWidget>
#include <string>

#include "session/UIPackage.h"

namespace qb {

// A page window as the UI packages see it: its controls are found by their
// component names (objectName), at any depth below the page.
class TUIPage {
public:
  explicit TUIPage(QWidget& widget) : widget_(widget) {}

  QWidget& Widget() const { return widget_; }
  // The page's component name.
  std::string Name() const { return widget_.objectName().toStdString(); }

  // The required control of class T. A page without it raises "Can not find
  // '" + name + "' in '" + page name + "'"; a control of another class
  // raises "Cast Error: QObject to " + T + ", Real type: " + its class.
  template <class T>
  T* Control(const char* name) const {
    QObject* found = Find(name);
    if (!found) RaiseMissing(name);
    return As<T>(found);
  }
  // The control of class T when the page has one, else nullptr; a control of
  // another class raises as above.
  template <class T>
  T* OptionalControl(const char* name) const {
    QObject* found = Find(name);
    return found ? As<T>(found) : nullptr;
  }

private:
  QObject* Find(const char* name) const;
  [[noreturn]] void RaiseMissing(const char* name) const;
  [[noreturn]] static void RaiseWrongClass(const QObject& found, const QMetaObject& expected);
  template <class T>
  static T* As(QObject* found) {
    if (T* control = qobject_cast<T*>(found)) return control;
    RaiseWrongClass(*found, T::staticMetaObject);
  }

  QWidget& widget_;
};

// Binds the package's controls on the page.
void BindPackage(TUIPackage& package, QWidget& page);

}  // namespace qb
