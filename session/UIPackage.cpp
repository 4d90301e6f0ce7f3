/*
 * Builds and hands out the packages of one session. Configure asks the session object factory for
 * the packages that depend on the session kind, and makes the row-selection package and the
 * errors-and-log package by class word. Until Configure has run, every accessor throws.
 */
#include "session/UIPackage.h"

#include "platform/Error.h"
#include "session/SessionObjectFactory.h"

namespace qb {

namespace {
// A package the session package makes itself, found by its class word.
std::unique_ptr<TUIPackage> NewOwnPackage(const std::string& classWord) {
  // The class word is qualified through the factory's naming and created from the registered
  // classes.
  return TRttiUtil::Create<TUIPackage>(TConvertSessionObjectFactory::QualifiedClassName(classWord));
}
}  // namespace

TConvertUIPackage::~TConvertUIPackage() = default;

void TConvertUIPackage::Configure(const TSessionPartArgs& args) {
  // Both arguments are checked before any package is made, so a failed call leaves no package half
  // made.
  if (!args.Factory || !args.ConvertTypeOptions)
    throw Exception("TConvertUIPackage needs the session object factory and the session kind");
  TConvertSessionObjectFactory& factory = *args.Factory;
  const TConvertTypeOptions& kind = *args.ConvertTypeOptions;
  sourceArea_ = factory.NewSourceAreaUIPackage(kind);
  destArea_ = factory.NewDestAreaUIPackage(kind);
  itemMap_ = factory.NewItemMapUIPackage(kind);
  fieldMap_ = factory.NewFieldMapUIPackage(kind);
  preview_ = factory.NewPreviewUIPackage(kind);
  // The row-selection package does not depend on the kind, so it is not asked of the factory.
  rowsSelect_ = NewOwnPackage("ConvertRowsSelectUIPackage");
  execute_ = factory.NewExecuteUIPackage(kind);
  misc_ = NewOwnPackage("ConvertMiscUIPackage");
}

// A null pointer here means Configure has not run yet.
TUIPackage& TConvertUIPackage::Part(const std::unique_ptr<TUIPackage>& package) {
  if (!package) throw Exception("TConvertUIPackage has no packages before it is configured");
  return *package;
}

}  // namespace qb
