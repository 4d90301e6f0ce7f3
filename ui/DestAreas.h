#pragma once
#include <functional>
#include <memory>
#include <string>

#include "session/DataConvertController.h"
#include "session/DestOptions.h"
#include "session/DestSetOptions.h"
#include "session/FileDestOptions.h"
#include "session/FolderContainOptions.h"
#include "session/SessionControllers.h"
#include "session/SourceOptions.h"
#include "ui/DataConvertView.h"
#include "ui/DestFileArea.h"

class QComboBox;

namespace qb {

class TFolderEdit;

// ------------------------------------------------------- controller families

// Base of the format controllers (delimited text, Excel, XML, JSON, HTML,
// SQL): told the output file name and the source they write.
class TFileExportController : public TDataConvertController {
public:
  // The output file changed; nothing in the base.
  virtual void FileNameChanged(const std::string& fileName) { (void)fileName; }
  // The source changed; nothing in the base.
  virtual void SourceChanged(TSourceOptions& source) { (void)source; }
};

// The HTML area has no controls: nothing to load, save or check.
class THtmlExportUIPackage : public TPartUIPackage {};
class THtmlExportController : public TFileExportController {};

// The destination of one item.
class TDestController : public TDataConvertController {
public:
  // Proposes the output for the source.
  virtual void SourceChanged(TSourceOptions& source) = 0;
  // Shows the written file.
  virtual void ViewDestination() = 0;
};

// The frame of the one-file-per-table destination.
class TDestSetContainController : public TDataConvertController {
public:
  // Nothing in the base.
  virtual void SourceChanged(TSourceOptions& source) { (void)source; }
};

// Shows a written file: for "Excel" and "Html" with the program the desktop
// associates with it, for other words in the file viewer.
void ViewWrittenFile(const std::string& destWord, const std::string& fileName);
// Replaces how written files are shown (tests see the request instead); an
// empty handler restores the viewers. Returns the handler it replaces.
using TViewFileHandler = std::function<void(const std::string& destWord, const std::string& fileName)>;
TViewFileHandler SetViewFileHandler(TViewFileHandler handler);

// ------------------------------------------------------------ one output file

// The output-file area and the format area of the destination word.
class TFileDestUIPackage : public TPartUIPackage {
public:
  void Configure(const TSessionPartArgs& args) override;
  void BindControls(TUIPage& page) override;

  TDestFileUIPackage File;
  TUIPackage& Format() const { return *format_; }

private:
  std::unique_ptr<TUIPackage> format_;
};

// One output file in the format of the destination word: the file area
// proposes the file name of the source item, the format area follows the
// file and the source.
class TFileDestController : public TDestController {
public:
  void Configure(const TSessionPartArgs& args) override;
  void SetOptions(TDataConvertModel& model) override;
  void InitUIForSubControllers() override;
  void SourceChanged(TSourceOptions& source) override;
  void ViewDestination() override;

  const std::string& DestWord() const { return destWord_; }
  TDestFileController& FileController() const { return *file_; }
  TFileExportController& FormatController() const { return *format_; }

private:
  std::string destWord_;
  TDestFileController* file_ = nullptr;
  TFileExportController* format_ = nullptr;
  TFileDestOptions* options_ = nullptr;
};

// ------------------------------------------------------------ output folder

// The output-folder area: edtDataFolder (folder edit), cbbEncoding.
class TDestFolderUIPackage : public TPartUIPackage {
public:
  void BindControls(TUIPage& page) override;

  TFolderEdit* edtDataFolder = nullptr;
  QComboBox* cbbEncoding = nullptr;
};

// The output folder ("export_tables" in the documents folder, made when
// missing) and the encoding.
class TDestFolderView : public TWidgetView {
public:
  explicit TDestFolderView(TDestFolderUIPackage& package);

  // "Please choose a data file folder." for an empty folder, "Directory " +
  // the folder in double quotes + " does not exist." for a missing one.
  bool Validate() override;

  std::string Folder() const;
  void SetFolder(const std::string& folder);
  std::string Encoding() const;
  void SetEncoding(const std::string& encoding);

private:
  TFolderEdit* folderEdit_;
  QComboBox* encodingBox_;
};

class TDestFolderController : public TDataConvertController {
public:
  void SaveOwnOptions() override;
  void LoadOwnOptions() override;
  void CreateView() override;
  void SetOptions(TDataConvertModel& model) override;

  TDestFolderView* FolderView() const { return view_; }

private:
  TDestFolderView* view_ = nullptr;
  TDestFolderOptions* options_ = nullptr;
};

// The output-folder area and the format area of the destination word.
class TFolderContainUIPackage : public TPartUIPackage {
public:
  void Configure(const TSessionPartArgs& args) override;
  void BindControls(TUIPage& page) override;

  TDestFolderUIPackage Folder;
  TUIPackage& Format() const { return *format_; }

private:
  std::unique_ptr<TUIPackage> format_;
};

// One file per table in one folder, every file in the same format.
class TFolderContainController : public TDestSetContainController {
public:
  void Configure(const TSessionPartArgs& args) override;
  void SetOptions(TDataConvertModel& model) override;
  void InitUIForSubControllers() override;
  void SourceChanged(TSourceOptions& source) override;

  TDestFolderController& FolderController() const { return *folder_; }
  TFileExportController& FormatController() const { return *format_; }

private:
  TDestFolderController* folder_ = nullptr;
  TFileExportController* format_ = nullptr;
};

// ------------------------------------------------------- destination sets

// One output file for the session.
class T1ItemDestSetController : public TDestSetController {
public:
  void Configure(const TSessionPartArgs& args) override;
  void SetOptions(TDataConvertModel& model) override;
  void InitUIForSubControllers() override;
  void SetSourceSet(TSourceSetOptions& sourceSet) override { sourceSet_ = &sourceSet; }
  void SourceChanged() override;
  void ViewDestination() override;

  TDestController& Dest() const { return *dest_; }

private:
  TDestController* dest_ = nullptr;
  TSourceSetOptions* sourceSet_ = nullptr;
};

// The frame package of the base destination word.
class TNItemDestSetUIPackage : public TPartUIPackage {
public:
  void Configure(const TSessionPartArgs& args) override;
  void BindControls(TUIPage& page) override;

  TUIPackage& Frame() const { return *frame_; }

private:
  std::unique_ptr<TUIPackage> frame_;
};

// One output file per table: the folder frame on the page, and an unbound
// file destination that shows the file written last.
class TNItemDestSetController : public TDestSetController {
public:
  void Configure(const TSessionPartArgs& args) override;
  void SetOptions(TDataConvertModel& model) override;
  void InitUIForSubControllers() override;
  void SetSourceSet(TSourceSetOptions& sourceSet) override { sourceSet_ = &sourceSet; }
  void SourceChanged() override;
  void ViewDestination() override;

  TDestSetContainController& Frame() const { return *frame_; }

private:
  TDestSetContainController* frame_ = nullptr;
  std::unique_ptr<TDestController> last_;
  TSourceSetOptions* sourceSet_ = nullptr;
};

}  // namespace qb
