#pragma once

namespace qb {

// Builds every model, page, controller, wizard, outputer and executor of a
// session kind by name.
class TConvertSessionObjectFactory {
public:
  virtual ~TConvertSessionObjectFactory() = default;
};

// The session object factory of exports from a database to files.
class TDBExportSessionObjectFactory : public TConvertSessionObjectFactory {};

}  // namespace qb
