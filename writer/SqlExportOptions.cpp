/*
 * Keeps the five SQL export settings as text, stores them in and reads them from a section of a
 * session file, compares and copies them, and turns them into the writer's table structure.
 * CreateWriter must run before ConfigWriter: it makes the TSqlWriter and keeps a raw pointer to
 * it, while SetWriter takes ownership. The database kind is held twice, in DestDBType and in the
 * table structure, so LoadFromFile and Assign set it through SetDestDBType to keep both equal.
 */
#include "writer/SqlExportOptions.h"

#include "platform/Error.h"
#include "base/SessionFile.h"

namespace qb {

void TSqlExportOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TSessionFile file(fileName);
  file.WriteString(section, "DestDBType", DestDBType);
  file.WriteString(section, "DestSchema", DestSchema);
  file.WriteString(section, "DestTable", DestTable);
  file.WriteString(section, "DestMode", DestMode);
  file.WriteString(section, "DestUpdateKey", DestUpdateKey);
}

void TSqlExportOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TSessionFile file(fileName);
  SetDestDBType(file.ReadString(section, "DestDBType"));
  DestSchema = file.ReadString(section, "DestSchema");
  DestTable = file.ReadString(section, "DestTable");
  DestMode = file.ReadString(section, "DestMode");
  DestUpdateKey = file.ReadString(section, "DestUpdateKey");
}

bool TSqlExportOptions::SameAs(const TDataConvertModel& other) const {
  // A model of another class is never the same, so the result is false rather than an error.
  const auto* sql = dynamic_cast<const TSqlExportOptions*>(&other);
  return sql && DestDBType == sql->DestDBType && DestSchema == sql->DestSchema && DestTable == sql->DestTable &&
         DestMode == sql->DestMode && DestUpdateKey == sql->DestUpdateKey;
}

void TSqlExportOptions::Assign(const TFileExportOptions& other) {
  const auto* sql = dynamic_cast<const TSqlExportOptions*>(&other);
  if (!sql) throw Exception("TSqlExportOptions.Assign: cannot copy from " + other.ClassName());
  SetDestDBType(sql->DestDBType);
  DestSchema = sql->DestSchema;
  DestTable = sql->DestTable;
  DestMode = sql->DestMode;
  DestUpdateKey = sql->DestUpdateKey;
}

void TSqlExportOptions::SetDestDBType(const std::string& kind) {
  DestDBType = kind;
  TableStruct().SetDBType(kind);
}

void TSqlExportOptions::CreateWriter() {
  auto writer = std::make_unique<TSqlWriter>();
  // The raw pointer is taken before the move, and SetWriter then owns the writer; sqlWriter_ is
  // only usable while that writer is still the current one.
  sqlWriter_ = writer.get();
  SetWriter(std::move(writer));
}

void TSqlExportOptions::ConfigWriter() {
  // Refuses when CreateWriter never ran or when the options' writer has since been replaced by
  // another.
  if (!sqlWriter_ || Writer() != sqlWriter_) throw Exception("TSqlExportOptions.ConfigWriter: no writer was created");
  TTableStruct& structure = TableStruct();
  structure.SetDBType(DestDBType);
  structure.SetSchema(DestSchema);
  structure.SetTable(DestTable);
  // The mode text goes through SqlModeOf and back through SqlModeName, so the structure holds the
  // name of the chosen mode rather than the text as it was typed.
  structure.SetMode(std::string(SqlModeName(SqlModeOf(DestMode))));
  structure.SetUpdateKey(DestUpdateKey);
  // The writer gets the structure only once it is filled; TSqlWriter::SetDestTableStruct then
  // passes it on to its statement builder.
  sqlWriter_->SetDestTableStruct(&structure);
}

}  // namespace qb
