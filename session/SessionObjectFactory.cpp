/*
 * Builds the parts of a conversion session from words. A source type, destination type or set type
 * plus a role is looked up in tables that Initialize clears and refills through virtual Register
 * hooks. The looked-up class word is then created through the runtime class registry. Set-type
 * methods pick one-to-one, N-to-1 or N-to-N parts and raise for a kind without a set type.
 * LoadConvertSession finds a file's kind from its section or its extension, normalizes and checks
 * the destination word, then creates, configures and loads the session.
 * TDBExportSessionObjectFactory calls Initialize in its constructor and fills the tables with the
 * export kinds, classes and dialogs.
 */
#include "session/SessionObjectFactory.h"

#include <algorithm>

#include "base/Log.h"
#include "base/SessionFile.h"
#include "platform/AtomicFile.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/Utf8.h"
#include "session/ConvertSessionViewConfiguration.h"
#include "session/ExcelFolderContainOptions.h"
#include "session/FileDestOptions.h"
#include "session/QuerySourceOptions.h"
#include "session/SchemaChoiceOptions.h"
#include "session/TableSourceOptions.h"
#include "writer/WriterClasses.h"

namespace qb {

namespace {

// The prefix of the messages raised by failed lookups and by RaiseNoSetType, followed by the
// operation name.
constexpr const char* kFactory = "TConvertSessionObjectFactory.";

// The extension of a file name with its dot ("orders.uld" gives ".uld"),
// empty when the name has none.
std::string ExtensionOf(const std::string& fileName) {
  // A dot before the last '/' belongs to a folder name, so "out.v2/file" gives an empty extension.
  const std::size_t dot = fileName.find_last_of('.');
  const std::size_t slash = fileName.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return fileName.substr(dot);
}

// The word a destination class lookup uses: the delimited-text words share
// the "Txt" row.
std::string DestLookupWord(const std::string& destWord) { return OutputFormatWord(destWord); }

std::string LookUp(const TConvertSessionObjectFactory::TClassTable& table, const std::string& word,
                   const std::string& role, const std::string& operation, const std::string& wordKind) {
  // The lookup has two levels: first the role row, then the word cell. A missing role raises the
  // "TryGetValue False" message. A missing word, or one registered with an empty class, raises the
  // "Result Empty" message.
  auto row = table.find(role);
  if (row == table.end())
    throw Exception(std::string(kFactory) + operation + " TryGetValue False Error " + wordKind +
                    "/ClassType: " + word + "/" + role);
  auto cell = row->second.find(word);
  if (cell == row->second.end() || cell->second.empty())
    throw Exception(std::string(kFactory) + operation + " Result Empty Error " + wordKind + "/ClassType: " + word +
                    "/" + role);
  return cell->second;
}

// Whether a destination word ("Csv", "XmlSet", ...) names an output format.
bool IsKnownDestWord(std::string_view word) {
  // The "Set" suffix is removed only when something stays before it, so "XmlSet" is matched as
  // "Xml" while "Set" alone is matched unchanged.
  if (word.size() > 3 && word.substr(word.size() - 3) == "Set") word.remove_suffix(3);
  // A word matches a format's word or one of its aliases, with letter case counting.
  for (const TOutputFormat& format : OutputFormats()) {
    if (word == format.Word) return true;
    for (std::string_view alias : format.Aliases)
      if (word == alias) return true;
  }
  return false;
}

// "Txt, Csv, ..." : the destination types a session may name.
std::string KnownDestWords() {
  std::string list;
  for (const TOutputFormat& format : OutputFormats()) {
    // Aliases equal to the format word are skipped, so each name appears once per format in the
    // message.
    list += (list.empty() ? "" : ", ") + std::string(format.Word);
    for (std::string_view alias : format.Aliases)
      if (alias != format.Word) list += ", " + std::string(alias);
  }
  return list;
}

TSessionPartArgs WordArgs(const std::string& word) {
  TSessionPartArgs args;
  args.Word = word;
  return args;
}

// The args hold the address of convertType rather than a copy. The optional word and set-type word
// are moved in.
TSessionPartArgs KindArgs(const TConvertTypeOptions& convertType, std::string word = {}, std::string setType = {}) {
  TSessionPartArgs args;
  args.Word = std::move(word);
  args.SetType = std::move(setType);
  args.ConvertTypeOptions = &convertType;
  return args;
}
}  // namespace

// ------------------------------------------------ TConvertSessionObjectFactory

TConvertSessionObjectFactory::TConvertSessionObjectFactory() = default;
TConvertSessionObjectFactory::~TConvertSessionObjectFactory() = default;

// Each table is cleared right before its hook refills it. Calling Initialize again therefore
// rebuilds the tables instead of appending to them; this matters most for extensions_, a vector
// that would otherwise collect duplicates.
void TConvertSessionObjectFactory::Initialize() {
  extensions_.clear();
  RegisterExtensions();
  sessionSettings_.clear();
  RegisterSessionSettings();
  formClasses_.clear();
  RegisterFormClasses();
  sourceClasses_.clear();
  destClasses_.clear();
  RegisterClassNames();
}

void TConvertSessionObjectFactory::AddExtension(const std::string& extension, const std::string& convertType) {
  // Order is kept and duplicates are allowed, so GetConvertTypeByExt returns the first kind
  // registered for an extension.
  extensions_.emplace_back(extension, convertType);
}

void TConvertSessionObjectFactory::AddSessionSetting(const std::string& convertType,
                                                     const TSessionFileSetting& setting) {
  // A second setting for the same kind replaces the first.
  sessionSettings_[convertType] = setting;
}

void TConvertSessionObjectFactory::AddSourceClass(const std::string& role, const std::string& sourceWord,
                                                  const std::string& classWord) {
  // A later class word for the same role and word overwrites the earlier one.
  sourceClasses_[role][sourceWord] = classWord;
}

void TConvertSessionObjectFactory::AddDestClass(const std::string& role, const std::string& destWord,
                                                const std::string& classWord) {
  destClasses_[role][destWord] = classWord;
}

void TConvertSessionObjectFactory::AddFormClass(const std::string& name, const std::string& classWord) {
  formClasses_[name] = classWord;
}

bool TConvertSessionObjectFactory::IsSessionFile(const std::string& fileName) const {
  const std::string extension = ExtensionOf(fileName);
  // Extensions are compared exactly here, letter case included, while GetConvertTypeByExt ignores
  // case.
  return !extension.empty() && std::any_of(extensions_.begin(), extensions_.end(),
                                           [&](const auto& entry) { return entry.first == extension; });
}

std::unique_ptr<TTaskSession> TConvertSessionObjectFactory::LoadSession(const std::string& fileName) {
  return LoadConvertSession(fileName);
}

std::unique_ptr<TSessionExecutor> TConvertSessionObjectFactory::NewExecutor(const std::string&) {
  // The argument is ignored, so every kind gets the same registered executor class.
  return TRttiUtil::Create<TSessionExecutor>(QualifiedClassName("ConvertSessionExecutor"));
}

std::unique_ptr<TOutputer> TConvertSessionObjectFactory::NewOutputer(const std::string&,
                                                                     const std::string& logFileName) {
  // The log file is set on the new outputer before it is returned.
  std::unique_ptr<TOutputer> outputer = TRttiUtil::Create<TOutputer>(QualifiedClassName("LogConvertOutputer"));
  outputer->SetOutputFile(logFileName);
  return outputer;
}

std::unique_ptr<TWizardDlg> TConvertSessionObjectFactory::NewDialog(const std::string& itemWord,
                                                                     const std::string& dialogWord) {
  // A "Table" item gets the summary with a preview; any other item gets the simple one. For
  // "Convert", set words get the page that writes all items. Any other dialog word raises the
  // message naming both words.
  if (dialogWord == "Summary") return NewPart<TWizardDlg>(itemWord == "Table" ? "PreviewSummaryDlg" : "SimpleSummaryDlg");
  if (dialogWord == "Convert") return NewPart<TWizardDlg>(IsSetWord(itemWord) ? "OutputAllDlg" : "OutputDlg");
  throw Exception("Error ItemType/DlgType: " + itemWord + "/" + dialogWord);
}

std::unique_ptr<TDataConvertController> TConvertSessionObjectFactory::NewFieldMapController(
    const TConvertTypeOptions& convertType) {
  // The base factory builds only the null column map, and only for the table and collection set
  // destinations. Every other kind raises.
  if (convertType.DestType != "MongoCollectionSet" && convertType.DestType != "TableSet")
    RaiseNoSetType("NewFieldMapController", convertType);
  return NewPart<TDataConvertController>("NullFieldMapController", KindArgs(convertType));
}

std::string TConvertSessionObjectFactory::GetSourceTypeClass(const std::string& sourceWord,
                                                             const std::string& role) const {
  // Source words go through the same word normalization as destination words before the lookup.
  return LookUp(sourceClasses_, DestLookupWord(sourceWord), role, "GetSourceTypeClass", "SourceType");
}

std::string TConvertSessionObjectFactory::GetDestTypeClass(const std::string& destWord,
                                                           const std::string& role) const {
  return LookUp(destClasses_, DestLookupWord(destWord), role, "GetDestTypeClass", "DestType");
}

std::string TConvertSessionObjectFactory::QualifiedClassName(const std::string& classWord) {
  return RegistryName(classWord);
}

// For example, "Table" gives "Table_Origin", the word under which the inner source parts are
// registered.
std::string TConvertSessionObjectFactory::OriginWord(const std::string& sourceWord) { return sourceWord + "_Origin"; }

void TConvertSessionObjectFactory::RaiseNoSetType(const std::string& operation,
                                                  const TConvertTypeOptions& convertType) {
  throw Exception(std::string(kFactory) + operation + " Error ConvertTypeOptions: " + convertType.GetDescription());
}

// ------------------------------------------------------- one part per role

std::unique_ptr<TUIPackage> TConvertSessionObjectFactory::NewSourceUIPackage(const std::string& sourceWord) {
  // When the row names the data-showing package, that package is configured with the origin word.
  // In the export factory, "Table" therefore yields ShowDataSourceUIPackage given "Table_Origin",
  // whose own rows name TableSourceUIPackage.
  const std::string classWord = GetSourceTypeClass(sourceWord, "SourceUIPackage");
  if (classWord == "ShowDataSourceUIPackage") return NewPart<TUIPackage>(classWord, WordArgs(OriginWord(sourceWord)));
  return NewPart<TUIPackage>(classWord, WordArgs(sourceWord));
}

std::unique_ptr<TSourceOptions> TConvertSessionObjectFactory::NewSourceOptions(const std::string& sourceWord) {
  // Option classes are created by qualified name with no arguments, so they must be registered
  // with TRttiUtil beforehand.
  return TRttiUtil::Create<TSourceOptions>(QualifiedClassName(GetSourceTypeClass(sourceWord, "SourceOptions")));
}

std::unique_ptr<TDataConvertController> TConvertSessionObjectFactory::NewSourceController(
    const std::string& sourceWord) {
  const std::string classWord = GetSourceTypeClass(sourceWord, "SourceController");
  // This follows the same rule as the source package: the data-showing controller is configured
  // with the origin word, other controllers with the source word.
  if (classWord == "ShowDataSourceController")
    return NewPart<TDataConvertController>(classWord, WordArgs(OriginWord(sourceWord)));
  return NewPart<TDataConvertController>(classWord, WordArgs(sourceWord));
}

std::unique_ptr<TUIPackage> TConvertSessionObjectFactory::NewSourceSetChoiceUIPackage(const std::string& sourceWord) {
  return NewPart<TUIPackage>(GetSourceTypeClass(sourceWord, "SourceSetChoiceUIPackage"), WordArgs(sourceWord));
}

std::unique_ptr<TSourceSetChoiceOptions> TConvertSessionObjectFactory::NewSourceSetChoiceOptions(
    const std::string& sourceWord) {
  return TRttiUtil::Create<TSourceSetChoiceOptions>(
      QualifiedClassName(GetSourceTypeClass(sourceWord, "SourceSetChoiceOptions")));
}

std::unique_ptr<TDataConvertController> TConvertSessionObjectFactory::NewSourceSetChoiceController(
    const std::string& sourceWord) {
  return NewPart<TDataConvertController>(GetSourceTypeClass(sourceWord, "SourceSetChoiceController"),
                                         WordArgs(sourceWord));
}

std::unique_ptr<TUIPackage> TConvertSessionObjectFactory::NewDestUIPackage(const std::string& destWord) {
  return NewPart<TUIPackage>(GetDestTypeClass(destWord, "DestUIPackage"), WordArgs(destWord));
}

std::unique_ptr<TDestOptions> TConvertSessionObjectFactory::NewDestOptions(const std::string& destWord) {
  const std::string classWord = GetDestTypeClass(destWord, "DestOptions");
  // File destination options are built directly with this factory and the destination word. Any
  // other class comes from the registry without them.
  if (classWord == "FileDestOptions") return std::make_unique<TFileDestOptions>(*this, destWord);
  return TRttiUtil::Create<TDestOptions>(QualifiedClassName(classWord));
}

std::unique_ptr<TDataConvertController> TConvertSessionObjectFactory::NewDestController(const std::string& destWord) {
  return NewPart<TDataConvertController>(GetDestTypeClass(destWord, "DestController"), WordArgs(destWord));
}

std::unique_ptr<TUIPackage> TConvertSessionObjectFactory::NewFileExportUIPackage(const std::string& destWord) {
  return NewPart<TUIPackage>(GetDestTypeClass(destWord, "FileExportUIPackage"), WordArgs(destWord));
}

std::unique_ptr<TFileExportOptions> TConvertSessionObjectFactory::NewFileExportOptions(const std::string& destWord) {
  return TRttiUtil::Create<TFileExportOptions>(QualifiedClassName(GetDestTypeClass(destWord, "FileExportOptions")));
}

std::unique_ptr<TDataConvertController> TConvertSessionObjectFactory::NewFileExportController(
    const std::string& destWord) {
  return NewPart<TDataConvertController>(GetDestTypeClass(destWord, "FileExportController"), WordArgs(destWord));
}

std::unique_ptr<TUIPackage> TConvertSessionObjectFactory::NewDestSetContainUIPackage(const std::string& destWord) {
  return NewPart<TUIPackage>(GetDestTypeClass(destWord, "DestSetContainUIPackage"), WordArgs(destWord));
}

std::unique_ptr<TDestSetContainOptions> TConvertSessionObjectFactory::NewDestSetContainOptions(
    const std::string& destWord) {
  const std::string classWord = GetDestTypeClass(destWord, "DestSetContainOptions");
  // Folder container options are built directly. Other classes are created from the registry and
  // then given the factory and word through Setup before they are returned.
  if (classWord == "FolderContainOptions") return std::make_unique<TFolderContainOptions>(*this, destWord);
  std::unique_ptr<TDestSetContainOptions> frame =
      TRttiUtil::Create<TDestSetContainOptions>(QualifiedClassName(classWord));
  frame->Setup(*this, destWord);
  return frame;
}

std::unique_ptr<TDataConvertController> TConvertSessionObjectFactory::NewDestSetContainController(
    const std::string& destWord) {
  return NewPart<TDataConvertController>(GetDestTypeClass(destWord, "DestSetContainController"), WordArgs(destWord));
}

// ------------------------------------------------------------ by set type

std::unique_ptr<TUIPackage> TConvertSessionObjectFactory::NewSourceAreaUIPackage(
    const TConvertTypeOptions& convertType) {
  // Set parts are configured with the base word of the source type plus a set-type word, while
  // one-to-one uses the full source word.
  const std::string base = BaseWord(convertType.SourceType);
  // The None case breaks out of the switch to RaiseNoSetType, which always throws, so the function
  // needs no return after it.
  switch (convertType.GetSetType()) {
    case TSetType::OneToOne:
      return NewSourceUIPackage(convertType.SourceType);
    case TSetType::NTo1:
      return NewPart<TUIPackage>("NItemSourceSetUIPackage", KindArgs(convertType, base, "SetTypeNTo1"));
    case TSetType::NToN:
      return NewPart<TUIPackage>("NItemSourceSetUIPackage", KindArgs(convertType, base, "SetTypeNToN"));
    case TSetType::None:
      break;
  }
  RaiseNoSetType("NewSourceAreaUIPackage", convertType);
}

std::unique_ptr<TUIPackage> TConvertSessionObjectFactory::NewDestAreaUIPackage(const TConvertTypeOptions& convertType) {
  // One-to-one and N-to-1 both write a single destination, so they share the single-destination
  // package for the full DestType. Only N-to-N uses the per-item package built on the base word.
  switch (convertType.GetSetType()) {
    case TSetType::OneToOne:
    case TSetType::NTo1:
      return NewDestUIPackage(convertType.DestType);
    case TSetType::NToN:
      return NewPart<TUIPackage>("NItemDestSetUIPackage", KindArgs(convertType, BaseWord(convertType.DestType)));
    case TSetType::None:
      break;
  }
  RaiseNoSetType("NewDestAreaUIPackage", convertType);
}

std::unique_ptr<TSourceSetOptions> TConvertSessionObjectFactory::NewSourceSetOptions(
    const TConvertTypeOptions& convertType) {
  const std::string base = BaseWord(convertType.SourceType);
  switch (convertType.GetSetType()) {
    case TSetType::OneToOne:
      // N-to-1 and N-to-N share one options class and differ only in the set-type word passed to
      // it.
      return std::make_unique<T1ItemSourceSetOptions>(*this, convertType.SourceType);
    case TSetType::NTo1:
      return std::make_unique<TNItemSourceSetOptions>(*this, base, SetTypeWord(TSetType::NTo1));
    case TSetType::NToN:
      return std::make_unique<TNItemSourceSetOptions>(*this, base, SetTypeWord(TSetType::NToN));
    case TSetType::None:
      break;
  }
  RaiseNoSetType("NewSourceSetOptions", convertType);
}

std::unique_ptr<TDestSetOptions> TConvertSessionObjectFactory::NewDestSetOptions(const TConvertTypeOptions& convertType) {
  switch (convertType.GetSetType()) {
    case TSetType::OneToOne:
    case TSetType::NTo1:
      return std::make_unique<T1ItemDestSetOptions>(*this, convertType.DestType);
    case TSetType::NToN:
      return std::make_unique<TNItemDestSetOptions>(*this, BaseWord(convertType.DestType));
    case TSetType::None:
      break;
  }
  RaiseNoSetType("NewDestSetOptions", convertType);
}

std::unique_ptr<TDataConvertController> TConvertSessionObjectFactory::NewSourceSetController(
    const TConvertTypeOptions& convertType) {
  const std::string base = BaseWord(convertType.SourceType);
  switch (convertType.GetSetType()) {
    case TSetType::OneToOne:
      // The one-to-one controller is configured with the full source word; the N-item controller
      // gets the base word and the set-type word.
      return NewPart<TDataConvertController>("1ItemSourceSetController", KindArgs(convertType, convertType.SourceType));
    case TSetType::NTo1:
      return NewPart<TDataConvertController>("NItemSourceSetController", KindArgs(convertType, base, "SetTypeNTo1"));
    case TSetType::NToN:
      return NewPart<TDataConvertController>("NItemSourceSetController", KindArgs(convertType, base, "SetTypeNToN"));
    case TSetType::None:
      break;
  }
  RaiseNoSetType("NewSourceSetController", convertType);
}

std::unique_ptr<TDataConvertController> TConvertSessionObjectFactory::NewDestSetController(
    const TConvertTypeOptions& convertType) {
  switch (convertType.GetSetType()) {
    case TSetType::OneToOne:
    case TSetType::NTo1:
      // This pairs with NewDestSetOptions: one-to-one and N-to-1 get the single-destination
      // controller for DestType.
      return NewPart<TDataConvertController>("1ItemDestSetController", KindArgs(convertType, convertType.DestType));
    case TSetType::NToN:
      return NewPart<TDataConvertController>("NItemDestSetController",
                                             KindArgs(convertType, BaseWord(convertType.DestType)));
    case TSetType::None:
      break;
  }
  RaiseNoSetType("NewDestSetController", convertType);
}

std::unique_ptr<TUIPackage> TConvertSessionObjectFactory::NewExecuteUIPackage(const TConvertTypeOptions& convertType) {
  switch (convertType.GetSetType()) {
    case TSetType::OneToOne:
      return NewPart<TUIPackage>("ConvertExecuteUIPackage", KindArgs(convertType));
    case TSetType::NTo1:
    case TSetType::NToN:
      return NewPart<TUIPackage>("NItemConvertExecuteUIPackage", KindArgs(convertType));
    case TSetType::None:
      break;
  }
  RaiseNoSetType("NewExecuteUIPackage", convertType);
}

std::unique_ptr<TDataConvertController> TConvertSessionObjectFactory::NewExcuteController(
    const TConvertTypeOptions& convertType) {
  switch (convertType.GetSetType()) {
    case TSetType::OneToOne:
      // One-to-one gets the plain execute controller; both set kinds get the N-item one.
      return NewPart<TDataConvertController>("ConvertSessionExecuteController", KindArgs(convertType));
    case TSetType::NTo1:
    case TSetType::NToN:
      return NewPart<TDataConvertController>("NItemConvertSessionExecuteController", KindArgs(convertType));
    case TSetType::None:
      break;
  }
  RaiseNoSetType("NewExcuteController", convertType);
}

std::unique_ptr<TUIPackage> TConvertSessionObjectFactory::NewItemMapUIPackage(const TConvertTypeOptions& convertType) {
  switch (convertType.GetSetType()) {
    case TSetType::OneToOne:
    case TSetType::NTo1:
      return NewPart<TUIPackage>("NullItemMapUIPackage", KindArgs(convertType));
    case TSetType::NToN:
      return NewPart<TUIPackage>("ItemMapUIPackage", KindArgs(convertType));
    case TSetType::None:
      break;
  }
  RaiseNoSetType("NewItemMapUIPackage", convertType);
}

std::unique_ptr<TDataConvertController> TConvertSessionObjectFactory::NewItemMapController(
    const TConvertTypeOptions& convertType) {
  switch (convertType.GetSetType()) {
    case TSetType::OneToOne:
    case TSetType::NTo1:
      return NewPart<TDataConvertController>("NullItemMapController", KindArgs(convertType));
    case TSetType::NToN:
      return NewPart<TDataConvertController>("NToNItemMapController", KindArgs(convertType));
    case TSetType::None:
      break;
  }
  // Unlike its siblings, a kind without a set type gives a null pointer here instead of raising,
  // so the result can be null.
  return nullptr;
}

std::unique_ptr<TItemMapOptions> TConvertSessionObjectFactory::NewItemMapOptions(
    const TConvertTypeOptions& convertType) {
  switch (convertType.GetSetType()) {
    case TSetType::OneToOne:
      // Only the N-to-N options are constructed with the factory and the kind.
      return std::make_unique<T1To1ItemMapOptions>();
    case TSetType::NTo1:
      return std::make_unique<TNTo1ItemMapOptions>();
    case TSetType::NToN:
      return std::make_unique<TNToNItemMapOptions>(*this, convertType);
    case TSetType::None:
      break;
  }
  RaiseNoSetType("NewItemMapOptions", convertType);
}

std::unique_ptr<TConvertWizard> TConvertSessionObjectFactory::NewWizard(const TConvertTypeOptions& convertType) {
  // The kind's description is logged at debug level before the wizard is chosen.
  TLog::GetGlobalLogger().Debug("NewWizard, ConvertTypeOptions, " + convertType.GetDescription());
  switch (convertType.GetSetType()) {
    case TSetType::OneToOne:
      return NewPart<TConvertWizard>("1To1Wizard", KindArgs(convertType));
    case TSetType::NTo1:
      return NewPart<TConvertWizard>("NTo1Wizard", KindArgs(convertType));
    case TSetType::NToN:
    case TSetType::None:
      break;
  }
  // N-to-N and None both reach this line, so a kind without a set type also gets the N-to-N
  // wizard.
  return NewPart<TConvertWizard>("NToNWizard", KindArgs(convertType));
}

std::unique_ptr<TUIPackage> TConvertSessionObjectFactory::NewConvertUIPackage(const TConvertTypeOptions& convertType) {
  // Only N-to-N uses the batch package; one-to-one, N-to-1 and None get the plain convert package.
  const bool batch = convertType.GetSetType() == TSetType::NToN;
  return NewPart<TUIPackage>(batch ? "BatchConvertUIPackage" : "ConvertUIPackage", KindArgs(convertType));
}

// ------------------------------------------------------------ by DestType

std::unique_ptr<TUIPackage> TConvertSessionObjectFactory::NewPreviewUIPackage(const TConvertTypeOptions& convertType) {
  // Only the "Table" destination has a grid preview. Every other destination gets the plain part
  // package, matching NullPreviewController in NewPreviewController.
  return NewPart<TUIPackage>(convertType.DestType == "Table" ? "GridPreviewUIPackage" : "PartUIPackage",
                             KindArgs(convertType));
}

std::unique_ptr<TDataConvertController> TConvertSessionObjectFactory::NewPreviewController(
    const TConvertTypeOptions& convertType) {
  return NewPart<TDataConvertController>(
      convertType.DestType == "Table" ? "GridPreviewController" : "NullPreviewController", KindArgs(convertType));
}

std::unique_ptr<TUIPackage> TConvertSessionObjectFactory::NewFieldMapUIPackage(const TConvertTypeOptions& convertType) {
  // The table and collection set destinations get the plain part package instead of a column-map
  // page, matching the null controller built by the base NewFieldMapController.
  const bool none = convertType.DestType == "MongoCollectionSet" || convertType.DestType == "TableSet";
  return NewPart<TUIPackage>(none ? "PartUIPackage" : "FieldMapUIPackage", KindArgs(convertType));
}

std::unique_ptr<TSessionViewConfiguration> TConvertSessionObjectFactory::NewSessionViewConfiguration(
    TConvertSession& session, TUIPackage& package) {
  // The args carry the session's kind along with the addresses of the session and the package.
  TSessionPartArgs args = KindArgs(session.ConvertTypeOptions());
  args.Session = &session;
  args.Package = &package;
  return NewPart<TSessionViewConfiguration>("ConvertSessionViewConfiguration", args);
}

// ---------------------------------------------------------------- sessions

std::unique_ptr<TConvertSession> TConvertSessionObjectFactory::NewSession(
    std::unique_ptr<TConvertTypeOptions> convertType) {
  // The kind name is copied before convertType is moved into the session. A kind with no
  // registered setting gets a default TSessionFileSetting.
  const std::string kind = convertType->ConvertType;
  auto session = std::make_unique<TConvertSession>(*this, std::move(convertType));
  session->ApplySetting(GetSessionSetting(kind));
  return session;
}

std::unique_ptr<TConvertSession> TConvertSessionObjectFactory::LoadConvertSession(const std::string& fileName) {
  // The name is expanded through TSessionFile, so the messages below show the full path.
  const std::string fullName = TSessionFile(fileName).FileName();
  std::unique_ptr<TConvertTypeOptions> convertType;

  // The kind stored in the file's section (read as the session is: UTF-8,
  // UTF-16 or the ANSI code page, whatever the line ends).
  TIniFile ini(fullName);
  // Sections are tried in this order. The first one that exists decides, even when its words are
  // empty, because of the break. Its options are kept only when both SourceType and DestType are
  // non-empty.
  static const char* const kSections[] = {"Load", "Unload", "Import", "Export", "Convert"};
  std::string detectedSection;
  bool anySection = false;
  for (const char* section : kSections) {
    if (!ini.SectionExists(section)) continue;
    anySection = true;
    auto stored = std::make_unique<TConvertTypeOptions>();
    stored->LoadFromFile(fileName, section);
    if (!stored->SourceType.empty() && !stored->DestType.empty()) {
      convertType = std::move(stored);
      detectedSection = section;
    }
    break;
  }
  // Otherwise the kind of the extension.
  const std::string extensionKind = GetConvertTypeByExt(ExtensionOf(fileName));
  // With no usable section, the options come from the extension's kind; an unknown extension gives
  // an empty kind name.
  if (!convertType) convertType = NewConvertTypeOptions(extensionKind);
  // A file that stores the words but not the kind name still belongs to the
  // kind of its extension, whose settings name the section to read.
  if (convertType->ConvertType.empty()) convertType->ConvertType = extensionKind;

  // The destination spelling is normalized before the old-format test below compares it.
  convertType->DestType = DestWordSpelling(convertType->DestType);
  // Files of older versions keep the format in "DestType" or "FileType".
  if (convertType->DestType == "SelectFile" || convertType->DestType == "SelectFileSet") {
    TSessionFile file(fileName);
    std::string format = file.ReadString("Unload", "DestType");
    if (format.empty() || SameTextAscii(format, "SelectFile")) format = file.ReadString("Unload", "FileType");
    if (AsciiUpper(format) == "CSV") format = "Txt";
    convertType->DestType = DestWordSpelling(convertType->DestType == "SelectFileSet" ? format + "Set" : format);
  }

  // A file that names no known destination type cannot be run: say which
  // file and what it lacks, rather than which class was not found.
  if (const std::string& dest = convertType->DestType; !IsKnownDestWord(dest)) {
    const std::string section = detectedSection.empty() ? std::string("Unload") : detectedSection;
    // Three messages are possible. A non-empty unknown word is quoted along with the known list. A
    // file with none of the sections gets the encoding hint. Otherwise the section is said to lack
    // a DestType.
    if (!dest.empty())
      throw Exception("The session file \"" + fullName + "\" names an unknown destination type: DestType=" +
                      QuotedValue(dest) + " (the types are " + KnownDestWords() + ").");
    if (!anySection)
      throw Exception("The session file \"" + fullName + "\" cannot be read: it has no [" + section +
                      "] section with a DestType (is it a session file, saved as text in UTF-8, UTF-16 or the "
                      "ANSI code page?).");
    throw Exception("The session file \"" + fullName + "\" names no destination type: its [" + section +
                    "] section has no DestType.");
  }

  // When the kind has no registered setting, its section name is empty. The session then reads the
  // section where its words were found, so a kind with no setting that was found in [Export] still
  // loads from [Export].
  std::unique_ptr<TConvertSession> session = NewSession(std::move(convertType));
  // A kind without settings reads the section its words were found in.
  if (session->SectionName().empty() && !detectedSection.empty()) {
    TSessionFileSetting setting = GetSessionSetting(session->ConvertTypeOptions().ConvertType);
    setting.Section = detectedSection;
    session->ApplySetting(setting);
  }
  // The file is loaded only after the setting is applied, so the load uses the section chosen
  // above.
  session->LoadFromFile(fileName);
  return session;
}

std::string TConvertSessionObjectFactory::GetConvertTypeByExt(const std::string& extension) const {
  // Letter case is ignored and the first registered match wins. No match gives an empty kind.
  for (const auto& [registered, kind] : extensions_)
    if (SameTextAscii(registered, extension)) return kind;
  return {};
}

TSessionFileSetting TConvertSessionObjectFactory::GetSessionSetting(const std::string& convertType) const {
  auto it = sessionSettings_.find(convertType);
  // An unregistered kind yields a default-constructed setting rather than an error.
  return it == sessionSettings_.end() ? TSessionFileSetting() : it->second;
}

bool TConvertSessionObjectFactory::IsFileType(const std::string& word) {
  // The names are compared exactly, letter case included.
  static const char* const kFileTypes[] = {"Txt", "Csv", "Tsv", "Ini", "Excel", "Xml", "Json", "Rdf"};
  return std::any_of(std::begin(kFileTypes), std::end(kFileTypes), [&](const char* type) { return word == type; });
}

std::string TConvertSessionObjectFactory::GetSetItemsWord(const std::string& setWord) {
  if (setWord == "TableSet") return "tables";
  if (setWord == "MongoCollectionSet") return "collections";
  // Any word other than the two database sets is described as "files".
  return "files";
}

// ----------------------------------------------- TDBExportSessionObjectFactory

TDBExportSessionObjectFactory::TDBExportSessionObjectFactory() { Initialize(); }

void TDBExportSessionObjectFactory::RegisterExtensions() {
  // Each export extension maps to one of the four export kinds. The same names appear as the keys
  // of the session settings below.
  AddExtension(".uld", "TableToSelectFile");
  AddExtension(".ulq", "QueryToSelectFile");
  AddExtension(".uls", "TableSetToSelectFile");
  AddExtension(".ula", "TableSetToSelectFileSet");
}

void TDBExportSessionObjectFactory::RegisterSessionSettings() {
  // All four kinds read and write the "Unload" section, the last field of each setting, which
  // LoadConvertSession reads back as setting.Section.
  AddSessionSetting("TableToSelectFile",
                    {"TableSessions", "Export From Table Session(*.uld)|*.uld", "uld", "Unload"});
  AddSessionSetting("QueryToSelectFile",
                    {"QuerySessions", "Export From Query Session(*.ulq)|*.ulq", "ulq", "Unload"});
  AddSessionSetting("TableSetToSelectFile",
                    {"SimilarTablesSessions", "Export Similar Tables Session(*.uls)|*.uls", "uls", "Unload"});
  AddSessionSetting("TableSetToSelectFileSet", {"AllSessions", "Batch Unload Session(*.ula)|*.ula", "ula", "Unload"});
}

void TDBExportSessionObjectFactory::RegisterClassNames() {
  // The plain "Table" and "Query" words get the data-showing parts. Their "_Origin" words, passed
  // by OriginWord, map to the table and query parts themselves. Only "Table" has schema-choice
  // parts for several-tables sessions.
  AddSourceClass("SourceUIPackage", "Table_Origin", "TableSourceUIPackage");
  AddSourceClass("SourceUIPackage", "Query_Origin", "QuerySourceUIPackage");
  AddSourceClass("SourceUIPackage", "Table", "ShowDataSourceUIPackage");
  AddSourceClass("SourceUIPackage", "Query", "ShowDataSourceUIPackage");
  AddSourceClass("SourceOptions", "Table_Origin", "TableSourceOptions");
  AddSourceClass("SourceOptions", "Query_Origin", "QuerySourceOptions");
  AddSourceClass("SourceOptions", "Table", "TableSourceOptions");
  AddSourceClass("SourceOptions", "Query", "QuerySourceOptions");
  AddSourceClass("SourceController", "Table_Origin", "TableSourceController");
  AddSourceClass("SourceController", "Query_Origin", "QuerySourceController");
  AddSourceClass("SourceController", "Table", "ShowDataSourceController");
  AddSourceClass("SourceController", "Query", "ShowDataSourceController");
  AddSourceClass("SourceSetChoiceUIPackage", "Table", "SchemaChoiceUIPackage");
  AddSourceClass("SourceSetChoiceOptions", "Table", "SchemaChoiceOptions");
  AddSourceClass("SourceSetChoiceController", "Table", "SchemaChoiceController");

  // Each output format gets nine rows under its word. The destination rows share the file classes.
  // The export rows append "ExportUIPackage", "ExportOptions" or "ExportController" to the word.
  // The container rows append "UIPackage", "Options" or "Controller" to the format's folder frame.
  for (const TOutputFormat& format : OutputFormats()) {
    const std::string f(format.Word);
    const std::string frame(format.FolderFrame);
    AddDestClass("DestUIPackage", f, "FileDestUIPackage");
    AddDestClass("DestOptions", f, "FileDestOptions");
    AddDestClass("DestController", f, "FileDestController");
    AddDestClass("FileExportUIPackage", f, f + "ExportUIPackage");
    AddDestClass("FileExportOptions", f, f + "ExportOptions");
    AddDestClass("FileExportController", f, f + "ExportController");
    AddDestClass("DestSetContainUIPackage", f, frame + "UIPackage");
    AddDestClass("DestSetContainOptions", f, frame + "Options");
    AddDestClass("DestSetContainController", f, frame + "Controller");
  }

  // The option classes of the tables that the core itself holds, and the
  // window parts that need no window: the plain packages, the controllers
  // that do nothing, the session package, the view configuration and the
  // execute controllers (the page gives them its output). The
  // windows and the writers register the rest.
  TRttiUtil::RegisterType<TTableSourceOptions>(QualifiedClassName("TableSourceOptions"));
  TRttiUtil::RegisterType<TQuerySourceOptions>(QualifiedClassName("QuerySourceOptions"));
  // This registration lets NewSourceSetChoiceOptions create TSchemaChoiceOptions from the
  // "SchemaChoiceOptions" row.
  TRttiUtil::RegisterType<TSchemaChoiceOptions>(QualifiedClassName("SchemaChoiceOptions"));
  TRttiUtil::RegisterType<TExcelFolderContainOptions>(QualifiedClassName("ExcelFolderContainOptions"));
  TRttiUtil::RegisterType<TPartUIPackage>(QualifiedClassName("PartUIPackage"));
  TRttiUtil::RegisterType<TNullItemMapUIPackage>(QualifiedClassName("NullItemMapUIPackage"));
  TRttiUtil::RegisterType<TConvertUIPackage>(QualifiedClassName("ConvertUIPackage"));
  TRttiUtil::RegisterType<TBatchConvertUIPackage>(QualifiedClassName("BatchConvertUIPackage"));
  TRttiUtil::RegisterType<TNullItemMapController>(QualifiedClassName("NullItemMapController"));
  TRttiUtil::RegisterType<TNullPreviewController>(QualifiedClassName("NullPreviewController"));
  // NewSessionViewConfiguration creates this class by name, so it must be registered here before
  // any session view is built.
  TRttiUtil::RegisterType<TConvertSessionViewConfiguration>(QualifiedClassName("ConvertSessionViewConfiguration"));
}

std::unique_ptr<TWizardDlg> TDBExportSessionObjectFactory::NewDialog(const std::string& itemWord,
                                                                     const std::string& dialogWord) {
  static const std::map<std::string, std::string> kDestPages = {
      {"Excel", "SaveExcelDlg"}, {"Xml", "SaveXmlDlg"}, {"Json", "SaveJsonDlg"},
      {"Html", "SaveHtmlDlg"},   {"Sql", "SaveSqlDlg"}};
  static const std::map<std::string, std::string> kDestSetPages = {
      {"ExcelSet", "SaveExcelSetDlg"}, {"XmlSet", "SaveXmlSetDlg"}, {"JsonSet", "SaveJsonSetDlg"},
      {"HtmlSet", "SaveFileSetDlg"},   {"SqlSet", "SaveSqlSetDlg"}};
  // The three text words share one save page and the three text set words share another; every
  // other destination goes through the two maps.
  const bool text = itemWord == "Txt" || itemWord == "Csv" || itemWord == "Tsv";
  const bool textSet = itemWord == "TxtSet" || itemWord == "CsvSet" || itemWord == "TsvSet";

  // A known dialog word with an unknown item word skips to the throw at the end. Dialog words not
  // handled here, such as "Summary" and "Convert", go to the base factory.
  if (dialogWord == "Source") {
    if (itemWord == "Table") return NewPart<TWizardDlg>("OpenTableDlg", WordArgs(itemWord));
    if (itemWord == "Query") return NewPart<TWizardDlg>("OpenQueryDlg", WordArgs(itemWord));
  } else if (dialogWord == "SourceSet") {
    if (itemWord == "TableSet") return NewPart<TWizardDlg>("SelectSourceDBSchemaDlg", WordArgs(itemWord));
  } else if (dialogWord == "Dest") {
    if (text) return NewPart<TWizardDlg>("SaveTxtDlg", WordArgs(itemWord));
    if (auto page = kDestPages.find(itemWord); page != kDestPages.end())
      return NewPart<TWizardDlg>(page->second, WordArgs(itemWord));
  } else if (dialogWord == "DestSet") {
    // Text set pages are configured with the base word rather than the set word.
    if (textSet) return NewPart<TWizardDlg>("SaveTxtSetDlg", WordArgs(BaseWord(itemWord)));
    if (auto page = kDestSetPages.find(itemWord); page != kDestSetPages.end())
      return NewPart<TWizardDlg>(page->second, WordArgs(itemWord));
  } else {
    return TConvertSessionObjectFactory::NewDialog(itemWord, dialogWord);
  }
  throw Exception("Error ItemType/DlgType: " + itemWord + "/" + dialogWord);
}

std::unique_ptr<TItemMapSourceColumnOptions> TDBExportSessionObjectFactory::NewItemMapSourceColumnOptions(
    const std::string& sourceWord) {
  // Only table sets have an item map source column here; any other source word raises.
  if (sourceWord != "TableSet")
    throw Exception("TDBExportSessionObjectFactory.NewItemMapSourceColumnOptions Error SourceType: " + sourceWord);
  return std::make_unique<TTableItemMapSourceColumnOptions>();
}

std::unique_ptr<TItemMapDestColumnOptions> TDBExportSessionObjectFactory::NewItemMapDestColumnOptions(
    const std::string&) {
  // The destination word is ignored; every destination gets the file column options.
  return std::make_unique<TFileItemMapDestColumnOptions>();
}

std::unique_ptr<TDataConvertController> TDBExportSessionObjectFactory::NewItemMapSourceColumnController(
    const std::string& sourceWord) {
  if (sourceWord != "TableSet")
    throw Exception("TDBExportSessionObjectFactory.NewItemMapSourceColumnController Error SourceType: " + sourceWord);
  return NewPart<TDataConvertController>("TableItemMapSourceColumnController", WordArgs(sourceWord));
}

std::unique_ptr<TDataConvertController> TDBExportSessionObjectFactory::NewItemMapDestColumnController(
    const std::string& destWord) {
  TSessionPartArgs args = WordArgs(destWord);
  // The destination column controller is the only part here configured with the column switches
  // turned on.
  args.ColumnSwitchesOn = true;
  return NewPart<TDataConvertController>("FileItemMapDestColumnController", args);
}

std::unique_ptr<TDataConvertController> TDBExportSessionObjectFactory::NewItemMapFieldsConfigColumnController() {
  return NewPart<TDataConvertController>("NullItemMapFiledsConfigColumnController");
}

std::unique_ptr<TDataConvertController> TDBExportSessionObjectFactory::NewFieldMapController(
    const TConvertTypeOptions& convertType) {
  // This override replaces the base rule, so every export kind gets the file column map, including
  // the set destinations for which the base factory raised.
  return NewPart<TDataConvertController>("FileColumnMapController", KindArgs(convertType));
}

std::unique_ptr<TLobConvertOptions> TDBExportSessionObjectFactory::NewLobOptions() {
  // Large values are handled by the unload options for every export kind.
  return std::make_unique<TBlobUnloadOptions>();
}

std::unique_ptr<TUIPackage> TDBExportSessionObjectFactory::NewLobDetailUIPackage() {
  return NewPart<TUIPackage>("LobUnloadDetailUIPackage");
}

std::unique_ptr<TDataConvertController> TDBExportSessionObjectFactory::NewLobDetailController() {
  return NewPart<TDataConvertController>("LobUnloadDetailController");
}

}  // namespace qb
