#include "ui/UIPage.h"

#include "platform/Error.h"

namespace qb {

namespace {
// A class name of the meta-object system without the namespace.
std::string PlainClassName(const QMetaObject& meta) {
  std::string name = meta.className();
  const std::size_t colon = name.rfind("::");
  return colon == std::string::npos ? name : name.substr(colon + 2);
}
}  // namespace

QObject* TUIPage::Find(const char* name) const {
  // An empty name would match any control.
  if (!name || !*name) return nullptr;
  return widget_.findChild<QObject*>(QString::fromUtf8(name));
}

void TUIPage::RaiseMissing(const char* name) const {
  throw Exception("Can not find '" + std::string(name) + "' in '" + Name() + "'");
}

void TUIPage::RaiseWrongClass(const QObject& found, const QMetaObject& expected) {
  throw Exception("Cast Error: QObject to " + PlainClassName(expected) +
                  ", Real type: " + PlainClassName(*found.metaObject()));
}

void BindPackage(TUIPackage& package, QWidget& page) {
  TUIPage uiPage(page);
  package.BindControls(uiPage);
}

}  // namespace qb
