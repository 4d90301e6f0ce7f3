#pragma once
#include <string>

#include "writer/FileExportOptions.h"
#include "writer/XmlWriter.h"

namespace qb {

// The options of the XML format as kept in the session file:
//   "RootName"       name of the document element, default empty ("DataSet")
//   "RecordName"     name of each record element, default empty (the table)
//   "FieldNodeType"  "Child Element", or any other text for attributes
class TXmlExportOptions : public TFileExportOptions {
public:
  std::string RootName;
  std::string RecordName;
  std::string FieldNodeType;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;

  void Assign(const TFileExportOptions& other) override;
  void CreateWriter() override;
  void ConfigWriter() override;
  // Root and record names of a table name: "Categories" gives Categories and
  // category, "Orders" Orders and Order, "Company" Companies and Company,
  // "ITEM" ITEMS and ITEM, "Staff" Staffs and Staff.
  void SetSourceName(const std::string& name) override;
  std::string FileExt() const override { return "xml"; }

  TXmlWriter* XmlWriter() const { return xmlWriter_; }

private:
  TXmlWriter* xmlWriter_ = nullptr;
};

}  // namespace qb
