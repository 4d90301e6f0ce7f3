#pragma once
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/RttiUtil.h"
#include "session/ConvertSession.h"
#include "session/ConvertTypeOptions.h"
#include "session/DataConvertController.h"
#include "session/DestSetOptions.h"
#include "session/FolderContainOptions.h"
#include "session/ItemMapOptions.h"
#include "session/LobConvertOptions.h"
#include "session/SessionParts.h"
#include "session/SessionRun.h"
#include "session/SourceSetOptions.h"
#include "session/TaskSession.h"
#include "session/UIPackage.h"
#include "writer/FileExportOptions.h"

namespace qb {

// Abstract base of the session object factories.
class TSessionObjectFactory : public TObject {
public:
  virtual bool IsSessionFile(const std::string& fileName) const = 0;
  virtual std::unique_ptr<TTaskSession> LoadSession(const std::string& fileName) = 0;
  virtual std::unique_ptr<TSessionExecutor> NewExecutor(const std::string& fileName) = 0;
  virtual std::unique_ptr<TOutputer> NewOutputer(const std::string& fileName, const std::string& logFileName) = 0;
};

// Builds every model, page, controller, wizard, outputer and executor of a
// session kind by looking its words up in tables and composing class names.
// Classes outside the core (the windows, the engine, the per-format export
// options) are created by name through the class registry; a name nobody
// registered fails with "Can not find class type: " + name.
class TConvertSessionObjectFactory : public TSessionObjectFactory {
public:
  // role -> word -> class word
  using TClassTable = std::map<std::string, std::map<std::string, std::string>>;

  ~TConvertSessionObjectFactory() override;

  // The file's extension, compared exactly, is a registered one.
  bool IsSessionFile(const std::string& fileName) const override;
  // LoadConvertSession.
  std::unique_ptr<TTaskSession> LoadSession(const std::string& fileName) override;
  // A "TConvertSessionExecutor".
  std::unique_ptr<TSessionExecutor> NewExecutor(const std::string& fileName) override;
  // A "TLogConvertOutputer" writing to the log file.
  std::unique_ptr<TOutputer> NewOutputer(const std::string& fileName, const std::string& logFileName) override;
  // Slots 4 to 7, run once by Initialize.
  virtual void RegisterExtensions() = 0;
  virtual void RegisterSessionSettings() = 0;
  virtual void RegisterFormClasses() = 0;
  virtual void RegisterClassNames() = 0;
  // The wizard page of a role ("Summary", "Convert" here); any other
  // combination raises "Error ItemType/DlgType: " + item + "/" + dialog.
  virtual std::unique_ptr<TWizardDlg> NewDialog(const std::string& itemWord, const std::string& dialogWord);
  virtual std::unique_ptr<TItemMapSourceColumnOptions> NewItemMapSourceColumnOptions(const std::string& sourceWord) = 0;
  virtual std::unique_ptr<TItemMapDestColumnOptions> NewItemMapDestColumnOptions(const std::string& destWord) = 0;
  virtual std::unique_ptr<TDataConvertController> NewItemMapSourceColumnController(const std::string& sourceWord) = 0;
  virtual std::unique_ptr<TDataConvertController> NewItemMapDestColumnController(const std::string& destWord) = 0;
  virtual std::unique_ptr<TDataConvertController> NewItemMapFieldsConfigColumnController() = 0;
  virtual std::unique_ptr<TDataConvertController> NewFieldMapController(const TConvertTypeOptions& convertType);
  virtual std::unique_ptr<TLobConvertOptions> NewLobOptions() = 0;
  virtual std::unique_ptr<TUIPackage> NewLobDetailUIPackage() = 0;
  virtual std::unique_ptr<TDataConvertController> NewLobDetailController() = 0;
  virtual bool ShowNullIfColumn() const { return true; }

  // Name lookups. "Csv" and "Tsv" are looked up as "Txt".
  std::string GetSourceTypeClass(const std::string& sourceWord, const std::string& role) const;
  std::string GetDestTypeClass(const std::string& destWord, const std::string& role) const;
  // RegistryName (base/RttiUtil.h) of the class word: "U" + W + ".T" + W.
  static std::string QualifiedClassName(const std::string& classWord);
  // W + "_Origin".
  static std::string OriginWord(const std::string& sourceWord);

  // One part per role.
  std::unique_ptr<TUIPackage> NewSourceUIPackage(const std::string& sourceWord);
  std::unique_ptr<TSourceOptions> NewSourceOptions(const std::string& sourceWord);
  std::unique_ptr<TDataConvertController> NewSourceController(const std::string& sourceWord);
  std::unique_ptr<TUIPackage> NewSourceSetChoiceUIPackage(const std::string& sourceWord);
  std::unique_ptr<TSourceSetChoiceOptions> NewSourceSetChoiceOptions(const std::string& sourceWord);
  std::unique_ptr<TDataConvertController> NewSourceSetChoiceController(const std::string& sourceWord);
  std::unique_ptr<TUIPackage> NewDestUIPackage(const std::string& destWord);
  std::unique_ptr<TDestOptions> NewDestOptions(const std::string& destWord);
  std::unique_ptr<TDataConvertController> NewDestController(const std::string& destWord);
  std::unique_ptr<TUIPackage> NewFileExportUIPackage(const std::string& destWord);
  std::unique_ptr<TFileExportOptions> NewFileExportOptions(const std::string& destWord);
  std::unique_ptr<TDataConvertController> NewFileExportController(const std::string& destWord);
  std::unique_ptr<TUIPackage> NewDestSetContainUIPackage(const std::string& destWord);
  std::unique_ptr<TDestSetContainOptions> NewDestSetContainOptions(const std::string& destWord);
  std::unique_ptr<TDataConvertController> NewDestSetContainController(const std::string& destWord);

  // Parts by set type; a kind without one raises
  // "TConvertSessionObjectFactory." + operation + " Error ConvertTypeOptions: "
  // + the kind's description.
  std::unique_ptr<TUIPackage> NewSourceAreaUIPackage(const TConvertTypeOptions& convertType);
  std::unique_ptr<TUIPackage> NewDestAreaUIPackage(const TConvertTypeOptions& convertType);
  std::unique_ptr<TSourceSetOptions> NewSourceSetOptions(const TConvertTypeOptions& convertType);
  std::unique_ptr<TDestSetOptions> NewDestSetOptions(const TConvertTypeOptions& convertType);
  std::unique_ptr<TDataConvertController> NewSourceSetController(const TConvertTypeOptions& convertType);
  std::unique_ptr<TDataConvertController> NewDestSetController(const TConvertTypeOptions& convertType);
  std::unique_ptr<TUIPackage> NewExecuteUIPackage(const TConvertTypeOptions& convertType);
  std::unique_ptr<TDataConvertController> NewExcuteController(const TConvertTypeOptions& convertType);
  std::unique_ptr<TUIPackage> NewItemMapUIPackage(const TConvertTypeOptions& convertType);
  // Absent for a kind without set type.
  std::unique_ptr<TDataConvertController> NewItemMapController(const TConvertTypeOptions& convertType);
  std::unique_ptr<TItemMapOptions> NewItemMapOptions(const TConvertTypeOptions& convertType);
  std::unique_ptr<TConvertWizard> NewWizard(const TConvertTypeOptions& convertType);
  std::unique_ptr<TUIPackage> NewConvertUIPackage(const TConvertTypeOptions& convertType);

  // Parts by DestType alone.
  std::unique_ptr<TUIPackage> NewPreviewUIPackage(const TConvertTypeOptions& convertType);
  std::unique_ptr<TDataConvertController> NewPreviewController(const TConvertTypeOptions& convertType);
  std::unique_ptr<TUIPackage> NewFieldMapUIPackage(const TConvertTypeOptions& convertType);
  std::unique_ptr<TSessionViewConfiguration> NewSessionViewConfiguration(TConvertSession& session,
                                                                         TUIPackage& package);

  // A new session of the kind, with the kind's file settings.
  std::unique_ptr<TConvertSession> NewSession(std::unique_ptr<TConvertTypeOptions> convertType);
  // Finds the kind of a session file (by its section, else its extension and
  // older keys), builds the session and loads it.
  std::unique_ptr<TConvertSession> LoadConvertSession(const std::string& fileName);

  // The kind of an extension with its dot, letter case ignored; empty if none.
  std::string GetConvertTypeByExt(const std::string& extension) const;
  // The file settings of a kind; four empty texts for an unknown kind.
  TSessionFileSetting GetSessionSetting(const std::string& convertType) const;
  // "Txt", "Csv", "Tsv", "Ini", "Excel", "Xml", "Json", "Rdf".
  static bool IsFileType(const std::string& word);
  // "tables" for "TableSet", "collections" for "MongoCollectionSet", else "files".
  static std::string GetSetItemsWord(const std::string& setWord);

  const std::vector<std::pair<std::string, std::string>>& Extensions() const { return extensions_; }
  const TClassTable& SourceClasses() const { return sourceClasses_; }
  const TClassTable& DestClasses() const { return destClasses_; }

protected:
  TConvertSessionObjectFactory();
  // Fills the tables in the order extensions, kind settings, window classes,
  // class names. The most derived factory calls it from its constructor.
  void Initialize();

  void AddExtension(const std::string& extension, const std::string& convertType);
  void AddSessionSetting(const std::string& convertType, const TSessionFileSetting& setting);
  void AddSourceClass(const std::string& role, const std::string& sourceWord, const std::string& classWord);
  void AddDestClass(const std::string& role, const std::string& destWord, const std::string& classWord);
  void AddFormClass(const std::string& name, const std::string& classWord);

  // A window part by class word, configured with args and this factory.
  template <class T>
  std::unique_ptr<T> NewPart(const std::string& classWord, TSessionPartArgs args = {});
  // The operation's error for a kind without set type.
  [[noreturn]] static void RaiseNoSetType(const std::string& operation, const TConvertTypeOptions& convertType);

private:
  std::vector<std::pair<std::string, std::string>> extensions_;  // extension -> kind
  std::map<std::string, TSessionFileSetting> sessionSettings_;
  std::map<std::string, std::string> formClasses_;
  TClassTable sourceClasses_;
  TClassTable destClasses_;
};

template <class T>
std::unique_ptr<T> TConvertSessionObjectFactory::NewPart(const std::string& classWord, TSessionPartArgs args) {
  std::unique_ptr<T> part = TRttiUtil::Create<T>(QualifiedClassName(classWord));
  args.Factory = this;
  part->Configure(args);
  return part;
}

// The session object factory of exports from a database to files: the four
// kinds ".uld", ".ulq", ".uls", ".ula" and their classes.
class TDBExportSessionObjectFactory : public TConvertSessionObjectFactory {
public:
  TDBExportSessionObjectFactory();

  void RegisterExtensions() override;
  void RegisterSessionSettings() override;
  void RegisterFormClasses() override {}
  void RegisterClassNames() override;
  // Adds the source, source-set, destination and destination-set pages.
  std::unique_ptr<TWizardDlg> NewDialog(const std::string& itemWord, const std::string& dialogWord) override;
  // Only for "TableSet".
  std::unique_ptr<TItemMapSourceColumnOptions> NewItemMapSourceColumnOptions(const std::string& sourceWord) override;
  std::unique_ptr<TItemMapDestColumnOptions> NewItemMapDestColumnOptions(const std::string& destWord) override;
  // Only for "TableSet".
  std::unique_ptr<TDataConvertController> NewItemMapSourceColumnController(const std::string& sourceWord) override;
  std::unique_ptr<TDataConvertController> NewItemMapDestColumnController(const std::string& destWord) override;
  std::unique_ptr<TDataConvertController> NewItemMapFieldsConfigColumnController() override;
  std::unique_ptr<TDataConvertController> NewFieldMapController(const TConvertTypeOptions& convertType) override;
  std::unique_ptr<TLobConvertOptions> NewLobOptions() override;
  std::unique_ptr<TUIPackage> NewLobDetailUIPackage() override;
  std::unique_ptr<TDataConvertController> NewLobDetailController() override;
};

}  // namespace qb
