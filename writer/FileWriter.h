#pragma once
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "base/NameList.h"
#include "writer/DataWriter.h"
#include "writer/TextFileOutput.h"
#include "platform/Hex.h"

namespace qb {

// What every file destination shares: the file name with its date macros,
// the encoding name, the destination and source column lists and the source
// field types.
class TFileWriter : public TDataWriter {
public:
  const std::vector<std::string>& FieldNames() const override { return fieldNames_; }
  // "To File: " + the resolved file name.
  std::string GetDesc() override;
  // Takes the source table name, field types and column names; the source
  // names become the destination names only when there are none yet.
  void InitBySourceTableStruct(const TTableStruct& source) override;
  // Keeps the destination structure (not owned) and takes its column names.
  virtual void SetDestTableStruct(TTableStruct* dest);
  // Files hold valid text: invalid UTF-8 becomes U+FFFD.
  TTextNeeds TextNeeds() const override { return {true, {}}; }

  // Stores the name and resolves its date macros once, now.
  void SetFileName(const std::string& name);
  void SetEncoding(const std::string& name) { encoding_ = name; }
  void SetFieldNames(const std::vector<std::string>& names) { fieldNames_ = names; }
  // Creates the folder of the resolved file name with every missing level.
  void ForceFileFolder();

  const std::string& SourceTableName() const { return sourceTableName_; }
  const THashedNameMap<TFieldType>& SourceFieldTypes() const { return sourceFieldTypes_; }
  const std::string& Encoding() const { return encoding_; }
  const std::string& FileName() const { return fileName_; }
  const std::string& ResolvedFileName() const { return resolvedFileName_; }
  const std::vector<std::string>& SourceFieldNames() const { return sourceFieldNames_; }
  TTableStruct* DestTableStruct() const { return destTableStruct_; }

protected:
  void ReplaceSourceFieldNames(const std::vector<std::string>& names) {
    sourceFieldNames_ = names;
    ++sourceRevision_;
  }
  // Grows whenever the source names or types change, so a writer can keep
  // per-column facts derived from them until the next change.
  std::uint64_t SourceRevision() const { return sourceRevision_; }

private:
  std::string sourceTableName_;
  THashedNameMap<TFieldType> sourceFieldTypes_;
  std::string encoding_;
  std::string fileName_;
  std::string resolvedFileName_;
  std::vector<std::string> fieldNames_;
  std::vector<std::string> sourceFieldNames_;
  TTableStruct* destTableStruct_ = nullptr;
  std::uint64_t sourceRevision_ = 0;
};

// A file destination written as text: backup of an existing file, creation,
// byte-order mark, conversion to the encoding, closing. The file is open
// between BeforeWork and AfterWork; a format writer assembles each record in
// line_ and writes it with one WriteRecord. A record with a large value goes
// to the file in parts while it is made (SpillLine), so line_ stays small; a
// record that does not complete is taken back at the next NewRecord, or
// before the trailer.
class TFlatFileWriter : public TFileWriter {
public:
  // Closes the file (see CloseFile).
  void AfterWork() override { CloseFile(); }
  // Throws away what was written: the destination and its ".bak" stay as
  // they were (a device or pipe keeps what reached it).
  bool AbandonWork() override { return output_.Abandon(); }
  // The file is made readable by its owner alone (0600), for files that hold
  // records of the source (set before BeforeWork).
  void SetOwnerOnly(bool ownerOnly) { output_.SetOwnerOnly(ownerOnly); }

  // Creates the folder and starts the file (TTextFileOutput::Open): while
  // the destination is locked against other exports, an existing file is
  // kept aside, to become the same name + ".bak" (replacing an older one)
  // when the new file is put in place; when it cannot be kept, nothing is
  // written and this raises. Then writes the byte-order mark.
  void OpenFile();
  void WriteBOM();
  // Appends text (UTF-8) in the file's encoding; no line end is added.
  void WriteText(std::string_view text) { output_.WriteText(text); }
  // The same for the text that completes a record, which is counted.
  void WriteRecord(std::string_view text) { output_.WriteRecord(text); }
  // Counted since OpenFile; saved records are those whose bytes were written.
  std::int64_t HandedRecordCount() const override { return output_.Records(); }
  std::int64_t SavedRecordCount() const override { return output_.SavedRecords(); }
  // Writes what is buffered, closes the file and puts it in place of the
  // destination; raises when any write, the close or the rename failed, so
  // the file is complete only when this returns.
  void CloseFile() { output_.Close(); }
  bool FileOpen() const { return output_.IsOpen(); }
  // Valid text, and with "ANSI" the code page whose conversion writes "?"
  // for the characters it lacks.
  TTextNeeds TextNeeds() const override;

protected:
  // A record larger than this goes to the file in parts while it is made,
  // so line_ stays small whatever the size of a value.
  static constexpr std::size_t kLinePart = 1024 * 1024;
  // Values larger than this are appended piece by piece.
  static constexpr std::size_t kValuePiece = 256 * 1024;

  // Hands line_, the first part of the record being made, to the file once
  // it is large (the record is counted when Write completes it).
  void SpillLine() {
    if (line_.size() < kLinePart) return;
    output_.WriteRecordPart(line_);
    line_.clear();
  }
  // Takes back what a record that did not complete spilled (NewRecord).
  void DropRecordPart() {
    if (output_.RecordPartOpen()) output_.DropRecordPart();
  }
  // Gives `append` the value whole when it is small; a large one in pieces
  // of about kValuePiece bytes, each cut where canCut(value, at) allows and
  // never inside a UTF-8 sequence, with line_ spilled after each.
  template <class TAppend, class TCanCut>
  void AppendInPieces(std::string_view value, TAppend&& append, TCanCut&& canCut) {
    std::size_t from = 0;
    while (value.size() - from > kValuePiece) {
      std::size_t cut = from + kValuePiece;
      while (cut < value.size() && ((static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80 || !canCut(value, cut)))
        ++cut;
      append(value.substr(from, cut - from));
      from = cut;
      SpillLine();
    }
    append(value.substr(from));
  }
  // Appends the upper-case hexadecimal of bytes, a piece at a time, with
  // line_ spilled after each.
  void AppendHexInPieces(std::string_view bytes) {
    for (std::size_t from = 0; from < bytes.size(); from += kValuePiece / 2) {
      AppendHex(line_, bytes.substr(from, kValuePiece / 2));
      SpillLine();
    }
  }
  // A BLOB too large to be held as text is written straight from its bytes
  // where the format leaves hexadecimal digits as they are.
  static bool LargeBlob(std::string_view bytes) { return bytes.size() > kValuePiece / 2; }
  // The same for a value whose pieces may be cut anywhere between characters.
  template <class TAppend>
  void AppendInPieces(std::string_view value, TAppend&& append) {
    AppendInPieces(value, append, [](std::string_view, std::size_t) { return true; });
  }

  std::string line_;

private:
  TTextFileOutput output_;
};

// The file name with its date macros replaced (ignoring letter case, in this
// order): "#yyyy#", "#mm#", "#dd#", "#hh#" (00-23), "#mi#", "#ss#". A name
// without "#" is returned unchanged. The first form reads the local time once.
std::string ResolveFileNameMacros(const std::string& name);
std::string ResolveFileNameMacros(const std::string& name, const std::tm& now);

}  // namespace qb
