#pragma once
#include "session/SourceDatabase.h"

namespace qb {

class TDBObjectFactory;
class TDBConvertObjectFactory;

// The logged-on source database as the source options see it: the
// dictionary of the source factory and readers of its convert factory (both
// not owned).
class TDBSourceDatabase : public TSourceDatabase {
public:
  TDBSourceDatabase(TDBObjectFactory& factory, TDBConvertObjectFactory& convertFactory)
      : factory_(factory), convertFactory_(convertFactory) {}

  std::string DatabaseName() override;
  std::string CurrentSchema() override;
  std::string DefaultSchema() override;
  std::vector<std::string> GetTables(const std::string& schema) override;
  std::vector<std::string> GetViews(const std::string& schema) override;
  std::string QuoteName(std::string_view name) override;
  // Through a reader of the convert factory: OpenFirst (maxRows), the field
  // names, at most maxRows rows (NULL as empty text), Close.
  TSourceSample ReadSample(const TSourceStatement& statement, int maxRows) override;

private:
  TDBObjectFactory& factory_;
  TDBConvertObjectFactory& convertFactory_;
};

}  // namespace qb
