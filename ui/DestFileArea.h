#pragma once
#include <QString>
#include <string>

#include "session/DataConvertController.h"
#include "session/DestOptions.h"
#include "ui/DataConvertView.h"

class QComboBox;

namespace qb {

class TFileNameEdit;

// The encoding lists of the destination pages. Each entry shows a name and
// what it means on this system ("ANSI (Windows-1252)") and stands for the
// plain name the session file keeps ("ANSI").
void FillEncodingList(QComboBox& box);
// The plain name of the chosen entry (its text in a list without meanings).
std::string ChosenEncoding(const QComboBox& box);
// Chooses the entry of the plain name; none when the list has no such entry.
void ChooseEncoding(QComboBox& box, const std::string& encoding);

// The output-file area of a destination page: edtDataFile (file-name edit,
// optional), cbbEncoding (list).
class TDestFileUIPackage : public TPartUIPackage {
public:
  void BindControls(TUIPage& page) override;

  TFileNameEdit* edtDataFile = nullptr;
  QComboBox* cbbEncoding = nullptr;
};

// The output file and its encoding.
class TDestFileView : public TWidgetView {
public:
  // Registers the changes of the encoding list and of the file edit.
  explicit TDestFileView(TDestFileUIPackage& package);

  // With a file edit: an empty name refuses with "Please enter a data file
  // name."; for a file that does not exist the view asks whether it could be
  // created there, without creating it (the documents folder, when the name
  // is in it, is made first), and refuses with "Cannot create data file " +
  // the name in double quotes + " : " + the system's reason when not.
  bool Validate() override;
  // With a file edit that holds no name or the one proposed last: the name,
  // its "*", "\", "/" and "|" made "_", its double quotes removed and
  // lower-cased, becomes the file name in the folder of the current file (the
  // documents folder when there is none), with the edit's default extension.
  // A name the user typed or chose, or a session brought, stays.
  void SetDefaultName(const std::string& name);

  bool HasFileEdit() const { return fileEdit_ != nullptr; }
  std::string FileName() const;
  void SetFileName(const std::string& fileName);
  std::string Encoding() const;
  // Chooses the entry equal to the encoding, none when no entry is.
  void SetEncoding(const std::string& encoding);

private:
  TFileNameEdit* fileEdit_;
  QComboBox* encodingBox_;
  // The name SetDefaultName put into the edit last.
  QString proposed_;
};

// Moves the destination file options (DestFile, Encoding) to and from the
// output-file area.
class TDestFileController : public TDataConvertController {
public:
  void SaveOwnOptions() override;
  void LoadOwnOptions() override;
  // Makes the view; a model without a file name takes the edit's.
  void CreateView() override;
  void SetOptions(TDataConvertModel& model) override;

  // Proposes the output file name for an item (see TDestFileView).
  void SetDefaultName(const std::string& name);

  TDestFileView* FileView() const { return view_; }
  TDestFileOptions& Options() const { return *options_; }

private:
  TDestFileView* view_ = nullptr;
  TDestFileOptions* options_ = nullptr;
};

}  // namespace qb
