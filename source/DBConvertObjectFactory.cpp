/*
 * Builds database readers for the connection that was set: a registered class for DB2 and
 * TUniDBReader for every other kind, with the configured fetch size.
 */
#include "source/DBConvertObjectFactory.h"

#include "base/RttiUtil.h"
#include "db/DBObjectFactory.h"
#include "db/UniConnection.h"
#include "source/UniDBReader.h"

namespace qb {

std::string TDBConvertObjectFactory::DBType() const {
  // Without a connection the kind is empty, so NewDBReader makes a TUniDBReader.
  return connection_ ? NormalizeDBKind(connection_->ProviderName()) : std::string();
}

std::unique_ptr<TDBReader> TDBConvertObjectFactory::NewDBReader() const {
  std::unique_ptr<TDBReader> reader;
  if (DBType() == "DB2")
    reader = TRttiUtil::Create<TDBReader>(QualifiedClassName("DB2", kRoleReader));
  else
    reader = std::make_unique<TUniDBReader>();
  // Only a TUniDBReader is given the connection, and only when one was set.
  if (auto* uniReader = dynamic_cast<TUniDBReader*>(reader.get()); uniReader && connection_)
    uniReader->SetConnection(connection_);
  return reader;
}

std::unique_ptr<TDBReader> TDBConvertObjectFactory::NewReader() const {
  std::unique_ptr<TDBReader> reader = NewDBReader();
  // The fetch size comes from the read settings, not from the statement.
  reader->SetFetchRows(TDBReadSettings::ReadBuffer());
  return reader;
}

}  // namespace qb
