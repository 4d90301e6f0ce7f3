/*
 * Holds the XML export settings (root name, record name, field node type), stores them under a
 * section of a session file, compares and copies them between options of the same type, and builds
 * and configures a TXmlWriter from them. CreateWriter must run before ConfigWriter: it keeps a raw
 * pointer to the writer it hands to SetWriter, and ConfigWriter throws unless that pointer is
 * still the base's Writer(). SetSourceName derives the root and record names from a table name by
 * English plural rules.
 */
#include "writer/XmlExportOptions.h"

#include "platform/Error.h"
#include "platform/Utf8.h"
#include "base/SessionFile.h"

namespace qb {

namespace {

bool EndsWithText(std::string_view text, std::string_view suffix) {
  // Case-insensitive ASCII suffix test; the size check keeps substr in range, so "s" tested
  // against "ies" is simply false.
  return text.size() >= suffix.size() && SameTextAscii(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace

void TXmlExportOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TSessionFile file(fileName);
  file.WriteString(section, "RootName", RootName);
  file.WriteString(section, "RecordName", RecordName);
  file.WriteString(section, "FieldNodeType", FieldNodeType);
}

void TXmlExportOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TSessionFile file(fileName);
  RootName = file.ReadString(section, "RootName");
  RecordName = file.ReadString(section, "RecordName");
  FieldNodeType = file.ReadString(section, "FieldNodeType");
}

bool TXmlExportOptions::SameAs(const TDataConvertModel& other) const {
  // Any model that is not a TXmlExportOptions compares unequal, even with matching names.
  const auto* xml = dynamic_cast<const TXmlExportOptions*>(&other);
  return xml && RootName == xml->RootName && RecordName == xml->RecordName && FieldNodeType == xml->FieldNodeType;
}

void TXmlExportOptions::Assign(const TFileExportOptions& other) {
  const auto* xml = dynamic_cast<const TXmlExportOptions*>(&other);
  // A different options type is refused with an exception rather than copied in part.
  if (!xml) throw Exception("TXmlExportOptions.Assign: cannot copy from " + other.ClassName());
  RootName = xml->RootName;
  RecordName = xml->RecordName;
  FieldNodeType = xml->FieldNodeType;
}

void TXmlExportOptions::CreateWriter() {
  auto writer = std::make_unique<TXmlWriter>();
  // The raw pointer is taken before ownership moves into SetWriter, because the unique_ptr is
  // empty afterwards.
  xmlWriter_ = writer.get();
  SetWriter(std::move(writer));
}

void TXmlExportOptions::ConfigWriter() {
  if (!xmlWriter_ || Writer() != xmlWriter_) throw Exception("TXmlExportOptions.ConfigWriter: no writer was created");
  xmlWriter_->SetRootName(RootName);
  xmlWriter_->SetRecordName(RecordName);
  xmlWriter_->SetFieldNodeType(FieldNodeType);
  xmlWriter_->SetDestTableStruct(&TableStruct());
}

void TXmlExportOptions::SetSourceName(const std::string& name) {
  // Empty names let TXmlWriter::BeforeWork fall back to "DataSet" and to the source table name or
  // "Record".
  if (name.empty()) {
    RootName.clear();
    RecordName.clear();
  } else if (EndsWithText(name, "ies")) {
    RootName = name;
    // "Categories" keeps the root and gives "categor" + "y" = "category"; the whole stem is
    // lowercased, so "CATEGORIES" also gives "category".
    RecordName = AsciiLower(std::string_view(name).substr(0, name.size() - 3)) + "y";
  } else if (EndsWithText(name, "s")) {
    RootName = name;
    RecordName = name.substr(0, name.size() - 1);
  } else {
    // No plural ending: "Company" gives "Companies", "Staff" gives "Staffs", and "ITEM" first
    // gives "ITEMs".
    RootName = EndsWithText(name, "y") ? name.substr(0, name.size() - 1) + "ies" : name + "s";
    // An all-uppercase name keeps the root all uppercase: "ITEMs" becomes "ITEMS", and "COMPANY"
    // gives "COMPANIES".
    if (name == AsciiUpper(name)) RootName = AsciiUpper(RootName);
    RecordName = name;
  }
}

}  // namespace qb
