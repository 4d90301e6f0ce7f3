/*
 * Checks the session object factory's word tables and the parts it builds for each convert kind. A
 * class word is composed from a type word and a role, turned into a qualified name by
 * QualifiedClassName and created through a class registry. Tests register fake parts with
 * test::TRegistrations, then use Recorded to read back which qualified name and which arguments
 * each creation received. Failures are compared by their exact message text, caught through
 * ErrorOf.
 */
#include <gtest/gtest.h>

#include "session/ExcelFolderContainOptions.h"
#include "session/FileDestOptions.h"
#include "session/QuerySourceOptions.h"
#include "session/SessionObjectFactory.h"
#include "session/TableSourceOptions.h"
#include "tests/session/SessionTestEnv.h"

namespace qb {
namespace {

using test::TRecordingPart;

// Runs action and returns the what() text of any std::exception it throws, or the marker "(no
// error)". A case that throws nothing then fails its comparison with a readable value. Exceptions
// not derived from std::exception still propagate.
template <class F>
std::string ErrorOf(F&& action) {
  try {
    action();
  } catch (const std::exception& error) {
    return error.what();
  }
  return "(no error)";
}

// Builds a convert kind from its name, then overwrites DestType so a test can pair any kind with
// any destination word.
std::unique_ptr<TConvertTypeOptions> Kind(const std::string& convertType, const std::string& destType) {
  auto kind = NewConvertTypeOptions(convertType);
  kind->DestType = destType;
  return kind;
}

// dynamic_cast to a reference throws std::bad_cast when the part was not made by a TRecordingPart
// registration, so a wrong class shows up as an error rather than as a null pointer.
template <class Base>
const TRecordingPart<Base>& Recorded(const std::unique_ptr<Base>& part) {
  return dynamic_cast<const TRecordingPart<Base>&>(*part);
}

// For the UI package and controller roles, words with the _Origin suffix map to the specific
// classes, such as TableSourceUIPackage, while plain Table and Query share the ShowData classes.
// The options role gives the specific class for both forms. Csv and Tsv share the Txt rows, and
// Excel has its own controller and folder classes.
TEST(SessionObjectFactory, ClassTablesAndComposedNames) {
  TDBExportSessionObjectFactory factory;
  struct Case {
    const char* word;
    const char* role;
    const char* classWord;
  } sourceCases[] = {
      {"Table_Origin", "SourceUIPackage", "TableSourceUIPackage"},
      {"Query_Origin", "SourceUIPackage", "QuerySourceUIPackage"},
      {"Table", "SourceUIPackage", "ShowDataSourceUIPackage"},
      {"Query", "SourceUIPackage", "ShowDataSourceUIPackage"},
      {"Table_Origin", "SourceOptions", "TableSourceOptions"},
      {"Query", "SourceOptions", "QuerySourceOptions"},
      {"Table", "SourceController", "ShowDataSourceController"},
      {"Query_Origin", "SourceController", "QuerySourceController"},
      {"Table", "SourceSetChoiceUIPackage", "SchemaChoiceUIPackage"},
      {"Table", "SourceSetChoiceOptions", "SchemaChoiceOptions"},
      {"Table", "SourceSetChoiceController", "SchemaChoiceController"},
  },
    destCases[] = {
        {"Txt", "DestOptions", "FileDestOptions"},
        {"Csv", "FileExportOptions", "TxtExportOptions"},
        {"Tsv", "FileExportUIPackage", "TxtExportUIPackage"},
        {"Excel", "FileExportController", "ExcelExportController"},
        {"Sql", "FileExportOptions", "SqlExportOptions"},
        {"Html", "DestUIPackage", "FileDestUIPackage"},
        {"Json", "DestController", "FileDestController"},
        {"Xml", "DestSetContainOptions", "FolderContainOptions"},
        {"Csv", "DestSetContainUIPackage", "FolderContainUIPackage"},
        {"Excel", "DestSetContainUIPackage", "ExcelFolderContainUIPackage"},
        {"Excel", "DestSetContainOptions", "ExcelFolderContainOptions"},
        {"Excel", "DestSetContainController", "ExcelFolderContainController"},
    };
  for (const Case& c : sourceCases) {
    SCOPED_TRACE(std::string(c.word) + "/" + c.role);
    EXPECT_EQ(factory.GetSourceTypeClass(c.word, c.role), c.classWord);
  }
  for (const Case& c : destCases) {
    SCOPED_TRACE(std::string(c.word) + "/" + c.role);
    EXPECT_EQ(factory.GetDestTypeClass(c.word, c.role), c.classWord);
  }
  // QualifiedClassName prefixes U for the unit and T for the type: TableSourceOptions becomes
  // UTableSourceOptions.TTableSourceOptions.
  EXPECT_EQ(TConvertSessionObjectFactory::QualifiedClassName("TableSourceOptions"),
            "UTableSourceOptions.TTableSourceOptions");
  // OriginWord appends the _Origin suffix to the plain source word.
  EXPECT_EQ(TConvertSessionObjectFactory::OriginWord("Query"), "Query_Origin");
  // The option classes of the core are found by their composed names.
  EXPECT_TRUE(TRttiUtil::IsRegistered("UTableSourceOptions.TTableSourceOptions"));
  EXPECT_TRUE(TRttiUtil::IsRegistered("UQuerySourceOptions.TQuerySourceOptions"));
  EXPECT_TRUE(TRttiUtil::IsRegistered("USchemaChoiceOptions.TSchemaChoiceOptions"));
}

// Two message forms tell a missing role (TryGetValue False) from a known role with no class for
// the word (Result Empty). Each message carries both the word and the role.
TEST(SessionObjectFactory, FailureMessages) {
  test::TSessionTestEnv env;
  TDBExportSessionObjectFactory& factory = env.Factory;
  // TableToSelectFileSet paired with XmlSet builds only a wizard and a convert package. Every
  // area, set, execute and item-map builder for it throws, with the kind's description in the
  // message.
  auto noSetType = Kind("TableToSelectFileSet", "XmlSet");
  const std::string description = noSetType->GetDescription();
  const std::string prefix = "TConvertSessionObjectFactory.";
  // NewSession stops at its first failing builder, so its message is the one NewSourceSetOptions
  // gives. Dialog errors carry no class prefix. Missing registry entries name the qualified class
  // that was looked for.
  struct Case {
    const char* name;
    // Each lambda captures factory, noSetType and description by reference; all of them stay alive
    // until the loop ends.
    std::function<void()> action;
    std::string message;
  } cases[] = {
      {"source role missing", [&] { factory.GetSourceTypeClass("Table", "Nothing"); },
       prefix + "GetSourceTypeClass TryGetValue False Error SourceType/ClassType: Table/Nothing"},
      {"source word missing", [&] { factory.GetSourceTypeClass("Query", "SourceSetChoiceOptions"); },
       prefix + "GetSourceTypeClass Result Empty Error SourceType/ClassType: Query/SourceSetChoiceOptions"},
      {"dest role missing", [&] { factory.GetDestTypeClass("Xml", "Nothing"); },
       prefix + "GetDestTypeClass TryGetValue False Error DestType/ClassType: Xml/Nothing"},
      {"dest word missing", [&] { factory.GetDestTypeClass("Pdf", "DestOptions"); },
       prefix + "GetDestTypeClass Result Empty Error DestType/ClassType: Pdf/DestOptions"},
      {"NewSourceAreaUIPackage", [&] { factory.NewSourceAreaUIPackage(*noSetType); },
       prefix + "NewSourceAreaUIPackage Error ConvertTypeOptions: " + description},
      {"NewDestAreaUIPackage", [&] { factory.NewDestAreaUIPackage(*noSetType); },
       prefix + "NewDestAreaUIPackage Error ConvertTypeOptions: " + description},
      {"NewSourceSetOptions", [&] { factory.NewSourceSetOptions(*noSetType); },
       prefix + "NewSourceSetOptions Error ConvertTypeOptions: " + description},
      {"NewDestSetOptions", [&] { factory.NewDestSetOptions(*noSetType); },
       prefix + "NewDestSetOptions Error ConvertTypeOptions: " + description},
      {"NewSourceSetController", [&] { factory.NewSourceSetController(*noSetType); },
       prefix + "NewSourceSetController Error ConvertTypeOptions: " + description},
      {"NewDestSetController", [&] { factory.NewDestSetController(*noSetType); },
       prefix + "NewDestSetController Error ConvertTypeOptions: " + description},
      {"NewExecuteUIPackage", [&] { factory.NewExecuteUIPackage(*noSetType); },
       prefix + "NewExecuteUIPackage Error ConvertTypeOptions: " + description},
      {"NewExcuteController", [&] { factory.NewExcuteController(*noSetType); },
       prefix + "NewExcuteController Error ConvertTypeOptions: " + description},
      {"NewItemMapUIPackage", [&] { factory.NewItemMapUIPackage(*noSetType); },
       prefix + "NewItemMapUIPackage Error ConvertTypeOptions: " + description},
      {"NewItemMapOptions", [&] { factory.NewItemMapOptions(*noSetType); },
       prefix + "NewItemMapOptions Error ConvertTypeOptions: " + description},
      {"a session of that kind", [&] { factory.NewSession(Kind("TableToSelectFileSet", "XmlSet")); },
       prefix + "NewSourceSetOptions Error ConvertTypeOptions: " + description},
      {"base field map controller",
       [&] { factory.TConvertSessionObjectFactory::NewFieldMapController(*Kind("TableToSelectFile", "Xml")); },
       prefix + "NewFieldMapController Error ConvertTypeOptions: " + Kind("TableToSelectFile", "Xml")->GetDescription()},
      {"item-map source column options", [&] { factory.NewItemMapSourceColumnOptions("Table"); },
       "TDBExportSessionObjectFactory.NewItemMapSourceColumnOptions Error SourceType: Table"},
      {"item-map source column controller", [&] { factory.NewItemMapSourceColumnController("Query"); },
       "TDBExportSessionObjectFactory.NewItemMapSourceColumnController Error SourceType: Query"},
      {"unknown dialog", [&] { factory.NewDialog("Txt", "Preview"); }, "Error ItemType/DlgType: Txt/Preview"},
      {"dialog word outside its role", [&] { factory.NewDialog("Excel", "DestSet"); },
       "Error ItemType/DlgType: Excel/DestSet"},
      {"source page of a set", [&] { factory.NewDialog("TableSet", "Source"); },
       "Error ItemType/DlgType: TableSet/Source"},
      {"window part nobody registered", [&] { factory.NewWizard(*Kind("TableToSelectFile", "Txt")); },
       "Can not find class type: U1To1Wizard.T1To1Wizard"},
      {"executor not registered", [&] { factory.NewExecutor("a.uld"); },
       "Can not find class type: UConvertSessionExecutor.TConvertSessionExecutor"},
      {"outputer not registered", [&] { factory.NewOutputer("a.uld", "run.log"); },
       "Can not find class type: ULogConvertOutputer.TLogConvertOutputer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorOf(c.action), c.message);
  }
  // For this kind NewItemMapController does not throw; it returns null, unlike the other builders.
  EXPECT_EQ(factory.NewItemMapController(*noSetType), nullptr);
  // The Excel folder frame is an option model of the session layer itself:
  // the factory registers it, no writer needs to.
  EXPECT_NE(dynamic_cast<TExcelFolderContainOptions*>(factory.NewDestSetContainOptions("Excel").get()), nullptr);
}

// With no format's export options registered, a Csv session fails on the Txt export options,
// because Csv uses the Txt row. A Json request names the Json class.
TEST(SessionObjectFactory, MissingExportOptionsFailWithTheRegistryMessage) {
  TDBExportSessionObjectFactory factory;  // no format registered its export options
  EXPECT_EQ(ErrorOf([&] { factory.NewSession(Kind("TableToSelectFile", "Csv")); }),
            "Can not find class type: UTxtExportOptions.TTxtExportOptions");
  EXPECT_EQ(ErrorOf([&] { factory.NewFileExportOptions("Json"); }),
            "Can not find class type: UJsonExportOptions.TJsonExportOptions");
}

// The registry creates whatever class sits under the name. The factory's cast to the expected
// TUIPackage base then fails, and the message names the real type.
TEST(SessionObjectFactory, WrongClassUnderAPartNameIsACastError) {
  TDBExportSessionObjectFactory factory;
  class TSomeController : public TDataConvertController {};
  test::TRegistrations registrations;
  // The registration sits under the name the convert UI package is looked up by, but it creates a
  // controller.
  registrations.Add("UConvertUIPackage.TConvertUIPackage", [] { return std::unique_ptr<TObject>(new TSomeController()); });
  EXPECT_EQ(ErrorOf([&] { factory.NewConvertUIPackage(*Kind("TableToSelectFile", "Txt")); }),
            "Cast Error: TObject to TUIPackage, Real type: TSomeController");
}

// Each case lists the part each builder is expected to pick for one kind. The nullptr fields mark
// TableToSelectFileSet, for which only the wizard and the convert package are checked, since its
// other builders throw.
TEST(SessionObjectFactory, PartsBySetType) {
  TDBExportSessionObjectFactory factory;
  test::TRegistrations parts;
  // Every part a builder may pick is registered, so each call records its qualified name instead
  // of failing to find the class.
  for (const char* word : {"ShowDataSourceUIPackage", "NItemSourceSetUIPackage", "FileDestUIPackage",
                           "NItemDestSetUIPackage", "ConvertExecuteUIPackage", "NItemConvertExecuteUIPackage",
                           "NullItemMapUIPackage", "ItemMapUIPackage", "ConvertUIPackage", "BatchConvertUIPackage",
                           "PartUIPackage", "FieldMapUIPackage"})
    parts.AddPart<TUIPackage>(word);
  for (const char* word : {"1ItemSourceSetController", "NItemSourceSetController", "1ItemDestSetController",
                           "NItemDestSetController", "ConvertSessionExecuteController",
                           "NItemConvertSessionExecuteController", "NullItemMapController", "NToNItemMapController",
                           "NullPreviewController", "FileColumnMapController"})
    parts.AddPart<TDataConvertController>(word);
  for (const char* word : {"1To1Wizard", "NTo1Wizard", "NToNWizard"}) parts.AddPart<TConvertWizard>(word);

  struct Case {
    const char* kind;
    const char* dest;
    const char* sourceArea;
    const char* sourceAreaWord;
    const char* sourceAreaSetType;
    const char* destArea;
    const char* destAreaWord;
    const char* sourceSetController;
    const char* destSetController;
    const char* execute;
    const char* executeController;
    const char* itemMap;
    const char* itemMapController;
    const char* wizard;
    const char* convertPackage;
  } cases[] = {
      {"TableToSelectFile", "Csv", "ShowDataSourceUIPackage", "Table_Origin", "", "FileDestUIPackage", "Csv",
       "1ItemSourceSetController", "1ItemDestSetController", "ConvertExecuteUIPackage",
       "ConvertSessionExecuteController", "NullItemMapUIPackage", "NullItemMapController", "1To1Wizard",
       "ConvertUIPackage"},
      {"QueryToSelectFile", "Json", "ShowDataSourceUIPackage", "Query_Origin", "", "FileDestUIPackage", "Json",
       "1ItemSourceSetController", "1ItemDestSetController", "ConvertExecuteUIPackage",
       "ConvertSessionExecuteController", "NullItemMapUIPackage", "NullItemMapController", "1To1Wizard",
       "ConvertUIPackage"},
      {"TableSetToSelectFile", "Xml", "NItemSourceSetUIPackage", "Table", "SetTypeNTo1", "FileDestUIPackage", "Xml",
       "NItemSourceSetController", "1ItemDestSetController", "NItemConvertExecuteUIPackage",
       "NItemConvertSessionExecuteController", "NullItemMapUIPackage", "NullItemMapController", "NTo1Wizard",
       "ConvertUIPackage"},
      {"TableSetToSelectFileSet", "XmlSet", "NItemSourceSetUIPackage", "Table", "SetTypeNToN",
       "NItemDestSetUIPackage", "Xml", "NItemSourceSetController", "NItemDestSetController",
       "NItemConvertExecuteUIPackage", "NItemConvertSessionExecuteController", "ItemMapUIPackage",
       "NToNItemMapController", "NToNWizard", "BatchConvertUIPackage"},
      {"TableToSelectFileSet", "XmlSet", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
       nullptr, nullptr, nullptr, "NToNWizard", "ConvertUIPackage"},
  };
  // Expected words are qualified the same way the factory qualifies the classes it looks up.
  auto name = [](const char* word) { return TConvertSessionObjectFactory::QualifiedClassName(word); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    auto kind = Kind(c.kind, c.dest);
    if (c.sourceArea) {
      auto sourceArea = factory.NewSourceAreaUIPackage(*kind);
      EXPECT_EQ(Recorded(sourceArea).QualifiedName, name(c.sourceArea));
      // One-item kinds give the source area the _Origin word and an empty set type. Set kinds give
      // the plain Table word with SetTypeNTo1 or SetTypeNToN.
      EXPECT_EQ(Recorded(sourceArea).Args.Word, c.sourceAreaWord);
      EXPECT_EQ(Recorded(sourceArea).Args.SetType, c.sourceAreaSetType);
      auto destArea = factory.NewDestAreaUIPackage(*kind);
      EXPECT_EQ(Recorded(destArea).QualifiedName, name(c.destArea));
      // For XmlSet the destination area is told Xml, the word without the Set suffix.
      EXPECT_EQ(Recorded(destArea).Args.Word, c.destAreaWord);
      EXPECT_EQ(Recorded(factory.NewSourceSetController(*kind)).QualifiedName, name(c.sourceSetController));
      EXPECT_EQ(Recorded(factory.NewDestSetController(*kind)).QualifiedName, name(c.destSetController));
      EXPECT_EQ(Recorded(factory.NewExecuteUIPackage(*kind)).QualifiedName, name(c.execute));
      EXPECT_EQ(Recorded(factory.NewExcuteController(*kind)).QualifiedName, name(c.executeController));
      EXPECT_EQ(Recorded(factory.NewItemMapUIPackage(*kind)).QualifiedName, name(c.itemMap));
      auto itemMapController = factory.NewItemMapController(*kind);
      EXPECT_EQ(Recorded(itemMapController).QualifiedName, name(c.itemMapController));
      // The item-map controller receives the address of the very kind object passed in, not a
      // copy.
      EXPECT_EQ(Recorded(itemMapController).Args.ConvertTypeOptions, kind.get());
    }
    // The wizard follows the count of items on each side: 1To1, NTo1 or NToN. Only the NToN kind
    // gets the batch convert package.
    EXPECT_EQ(Recorded(factory.NewWizard(*kind)).QualifiedName, name(c.wizard));
    EXPECT_EQ(Recorded(factory.NewConvertUIPackage(*kind)).QualifiedName, name(c.convertPackage));
    // File exports have no grid preview; every kind here has a column map.
    EXPECT_EQ(Recorded(factory.NewPreviewUIPackage(*kind)).QualifiedName, name("PartUIPackage"));
    EXPECT_EQ(Recorded(factory.NewPreviewController(*kind)).QualifiedName, name("NullPreviewController"));
    EXPECT_EQ(Recorded(factory.NewFieldMapUIPackage(*kind)).QualifiedName, name("FieldMapUIPackage"));
    EXPECT_EQ(Recorded(factory.NewFieldMapController(*kind)).QualifiedName, name("FileColumnMapController"));
  }
}

// NewDialog picks a page class by item word and dialog role. Txt, Csv and Tsv share SaveTxtDlg and
// are each told their own word. TxtSet, CsvSet and TsvSet share SaveTxtSetDlg and are told the
// word without Set. The other set pages keep the Set word, and HtmlSet falls back to
// SaveFileSetDlg.
TEST(SessionObjectFactory, PagesOfTheWizards) {
  TDBExportSessionObjectFactory factory;
  test::TRegistrations pages;
  for (const char* word :
       {"OpenTableDlg", "OpenQueryDlg", "SelectSourceDBSchemaDlg", "SaveTxtDlg", "SaveExcelDlg", "SaveXmlDlg",
        "SaveJsonDlg", "SaveHtmlDlg", "SaveSqlDlg", "SaveTxtSetDlg", "SaveExcelSetDlg", "SaveXmlSetDlg",
        "SaveJsonSetDlg", "SaveFileSetDlg", "SaveSqlSetDlg", "PreviewSummaryDlg", "SimpleSummaryDlg", "OutputAllDlg",
        "OutputDlg"})
    pages.AddPart<TWizardDlg>(word);
  struct Case {
    const char* item;
    const char* dialog;
    const char* page;
    const char* told;
  } cases[] = {
      {"Table", "Source", "OpenTableDlg", "Table"},
      {"Query", "Source", "OpenQueryDlg", "Query"},
      {"TableSet", "SourceSet", "SelectSourceDBSchemaDlg", "TableSet"},
      {"Txt", "Dest", "SaveTxtDlg", "Txt"},
      {"Csv", "Dest", "SaveTxtDlg", "Csv"},
      {"Tsv", "Dest", "SaveTxtDlg", "Tsv"},
      {"Excel", "Dest", "SaveExcelDlg", "Excel"},
      {"Xml", "Dest", "SaveXmlDlg", "Xml"},
      {"Json", "Dest", "SaveJsonDlg", "Json"},
      {"Html", "Dest", "SaveHtmlDlg", "Html"},
      {"Sql", "Dest", "SaveSqlDlg", "Sql"},
      {"TxtSet", "DestSet", "SaveTxtSetDlg", "Txt"},
      {"CsvSet", "DestSet", "SaveTxtSetDlg", "Csv"},
      {"TsvSet", "DestSet", "SaveTxtSetDlg", "Tsv"},
      {"ExcelSet", "DestSet", "SaveExcelSetDlg", "ExcelSet"},
      {"XmlSet", "DestSet", "SaveXmlSetDlg", "XmlSet"},
      {"JsonSet", "DestSet", "SaveJsonSetDlg", "JsonSet"},
      {"HtmlSet", "DestSet", "SaveFileSetDlg", "HtmlSet"},
      {"SqlSet", "DestSet", "SaveSqlSetDlg", "SqlSet"},
      {"Table", "Summary", "PreviewSummaryDlg", ""},
      {"Csv", "Summary", "SimpleSummaryDlg", ""},
      {"TableSet", "Convert", "OutputAllDlg", ""},
      {"Query", "Convert", "OutputDlg", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.item) + "/" + c.dialog);
    auto page = factory.NewDialog(c.item, c.dialog);
    EXPECT_EQ(Recorded(page).QualifiedName, TConvertSessionObjectFactory::QualifiedClassName(c.page));
    // An empty told field means the case checks only the page class, since summary and convert
    // pages are not compared by word.
    if (*c.told) {
      EXPECT_EQ(Recorded(page).Args.Word, c.told);
    }
  }
}

// Builders taking a single word pass it on to the part they create. The view configuration
// receives its session and package, and the core option classes are returned for their words.
TEST(SessionObjectFactory, PartsGivenTheirWords) {
  test::TSessionTestEnv env;
  TDBExportSessionObjectFactory& factory = env.Factory;
  test::TRegistrations parts;
  parts.AddPart<TUIPackage>("ShowDataSourceUIPackage");
  parts.AddPart<TUIPackage>("SchemaChoiceUIPackage");
  parts.AddPart<TUIPackage>("TxtExportUIPackage");
  parts.AddPart<TUIPackage>("ExcelFolderContainUIPackage");
  parts.AddPart<TDataConvertController>("ShowDataSourceController");
  parts.AddPart<TDataConvertController>("TableSourceController");
  parts.AddPart<TDataConvertController>("FileItemMapDestColumnController");
  parts.AddPart<TDataConvertController>("TableItemMapSourceColumnController");
  parts.AddPart<TDataConvertController>("NullItemMapFiledsConfigColumnController");
  parts.AddPart<TSessionViewConfiguration>("ConvertSessionViewConfiguration");

  // A plain source word becomes its _Origin form when handed to the UI package.
  EXPECT_EQ(Recorded(factory.NewSourceUIPackage("Query")).Args.Word, "Query_Origin");
  EXPECT_EQ(Recorded(factory.NewSourceController("Table")).Args.Word, "Table_Origin");
  // Table gives the ShowData controller told Table_Origin, while Table_Origin itself selects the
  // specific TTableSourceController.
  EXPECT_EQ(Recorded(factory.NewSourceController("Table_Origin")).QualifiedName,
            "UTableSourceController.TTableSourceController");
  EXPECT_EQ(Recorded(factory.NewSourceSetChoiceUIPackage("Table")).QualifiedName,
            "USchemaChoiceUIPackage.TSchemaChoiceUIPackage");
  EXPECT_EQ(Recorded(factory.NewFileExportUIPackage("Tsv")).Args.Word, "Tsv");
  EXPECT_EQ(Recorded(factory.NewDestSetContainUIPackage("Excel")).QualifiedName,
            "UExcelFolderContainUIPackage.TExcelFolderContainUIPackage");
  // For XmlSet the destination column controller is built with its column switches on.
  EXPECT_TRUE(Recorded(factory.NewItemMapDestColumnController("XmlSet")).Args.ColumnSwitchesOn);
  EXPECT_EQ(Recorded(factory.NewItemMapSourceColumnController("TableSet")).Args.Word, "TableSet");
  EXPECT_TRUE(Recorded(factory.NewItemMapFieldsConfigColumnController()).Configured);

  auto session = env.NewSession("TableToSelectFile", "Txt");
  auto package = factory.NewSourceUIPackage("Table");
  // The configuration is given the addresses of this session and package, and the checks compare
  // those pointers.
  auto configuration = factory.NewSessionViewConfiguration(*session, *package);
  EXPECT_EQ(Recorded(configuration).Args.Session, session.get());
  EXPECT_EQ(Recorded(configuration).Args.Package, package.get());

  // Option classes of the core.
  EXPECT_NE(dynamic_cast<TTableSourceOptions*>(factory.NewSourceOptions("Table").get()), nullptr);
  // Query_Origin and plain Table both give core option classes without any registration by the
  // test.
  EXPECT_NE(dynamic_cast<TQuerySourceOptions*>(factory.NewSourceOptions("Query_Origin").get()), nullptr);
  EXPECT_NE(dynamic_cast<TSchemaChoiceOptions*>(factory.NewSourceSetChoiceOptions("Table").get()), nullptr);
  EXPECT_NE(dynamic_cast<TTableItemMapSourceColumnOptions*>(factory.NewItemMapSourceColumnOptions("TableSet").get()),
            nullptr);
  EXPECT_NE(dynamic_cast<TFileItemMapDestColumnOptions*>(factory.NewItemMapDestColumnOptions("CsvSet").get()), nullptr);
  EXPECT_NE(dynamic_cast<TBlobUnloadOptions*>(factory.NewLobOptions().get()), nullptr);
  // The factory reports that a null-if column is shown.
  EXPECT_TRUE(factory.ShowNullIfColumn());
}

// The executor and the outputer are found only by their fixed qualified names. The local classes
// stand in for them through the registry.
TEST(SessionObjectFactory, ExecutorAndOutputerByName) {
  TDBExportSessionObjectFactory factory;
  class TExecutor : public TSessionExecutor {
  public:
    void SetSession(TTaskSession*) override {}
    bool Execute() override { return true; }
    void Stop() override {}
  };
  class TLogOutputer : public TOutputer {
  public:
    void Attach() override {}
  };
  test::TRegistrations registrations;
  registrations.Add("UConvertSessionExecutor.TConvertSessionExecutor",
                    [] { return std::unique_ptr<TObject>(new TExecutor()); });
  registrations.Add("ULogConvertOutputer.TLogConvertOutputer",
                    [] { return std::unique_ptr<TObject>(new TLogOutputer()); });
  EXPECT_NE(factory.NewExecutor("orders.uld"), nullptr);
  // The outputer keeps the log path it was given, while the session file name goes to the
  // constructor call.
  EXPECT_EQ(factory.NewOutputer("orders.uld", "/tmp/run.log")->OutputFile(), "/tmp/run.log");
}

TEST(SessionObjectFactory, OptionModelsOfTheKinds) {
  test::TSessionTestEnv env;
  {
    // Several tables into one file: the Csv word keeps its place in the
    // session while the Txt row gives the export options.
    auto session = env.NewSession("TableSetToSelectFile", "Csv");
    // Several tables into one file use the N-item source set with the Table word and SetTypeNTo1.
    // The same set type is passed down to the current source options.
    auto& sourceSet = dynamic_cast<TNItemSourceSetOptions&>(session->SourceSetOptions());
    EXPECT_EQ(sourceSet.SourceWord(), "Table");
    EXPECT_EQ(sourceSet.GetSetTypeWord(), "SetTypeNTo1");
    EXPECT_EQ(sourceSet.CurrentSourceOptions().GetSetTypeWord(), "SetTypeNTo1");
    EXPECT_NE(dynamic_cast<TTableSourceOptions*>(&sourceSet.CurrentSourceOptions()), nullptr);
    EXPECT_NE(dynamic_cast<TSchemaChoiceOptions*>(&sourceSet.Choice()), nullptr);
    auto& destSet = dynamic_cast<T1ItemDestSetOptions&>(session->DestSetOptions());
    auto& dest = dynamic_cast<TFileDestOptions&>(destSet.CurrentDestOptions());
    EXPECT_EQ(dest.DestWord(), "Csv");
    // The fake export options report the format row they came from: Txt here, while the
    // destination keeps the word Csv.
    EXPECT_EQ(test::FakeExportOptions(dest).Format(), "Txt");
    EXPECT_NE(dynamic_cast<TNTo1ItemMapOptions*>(&session->ItemMapOptions()), nullptr);
  }
  {
    // Several tables into several files use an N-item destination set whose folder frame holds the
    // export options.
    auto session = env.NewSession("TableSetToSelectFileSet", "XmlSet");
    auto& sourceSet = dynamic_cast<TNItemSourceSetOptions&>(session->SourceSetOptions());
    EXPECT_EQ(sourceSet.GetSetTypeWord(), "SetTypeNToN");
    auto& destSet = dynamic_cast<TNItemDestSetOptions&>(session->DestSetOptions());
    // The set's destination word drops the Set suffix, so XmlSet becomes Xml for the set, its
    // frame and the export format.
    EXPECT_EQ(destSet.DestWord(), "Xml");
    auto& frame = dynamic_cast<TFolderContainOptions&>(destSet.Frame());
    EXPECT_EQ(frame.DestWord(), "Xml");
    EXPECT_EQ(dynamic_cast<test::TFakeExportOptions&>(frame.ExportOptions()).Format(), "Xml");
    EXPECT_NE(dynamic_cast<TNToNItemMapOptions*>(&session->ItemMapOptions()), nullptr);
  }
  {
    auto session = env.NewSession("QueryToSelectFile", "Sql");
    // A single query into one file uses one-item sets and the one-to-one item map.
    EXPECT_NE(dynamic_cast<T1ItemSourceSetOptions*>(&session->SourceSetOptions()), nullptr);
    EXPECT_NE(dynamic_cast<TQuerySourceOptions*>(&session->SourceSetOptions().CurrentSourceOptions()), nullptr);
    EXPECT_NE(dynamic_cast<T1To1ItemMapOptions*>(&session->ItemMapOptions()), nullptr);
  }
}

// IsSessionFile matches only the four lower-case extensions at the very end of the name. Upper or
// mixed case, a directory named like a session file and a trailing .bak all fail.
TEST(SessionObjectFactory, ExtensionsSettingsAndWords) {
  TDBExportSessionObjectFactory factory;
  struct Case {
    const char* fileName;
    bool isSessionFile;
  } files[] = {
      {"orders.uld", true},    {"/a/b/orders.ulq", true}, {"x.uls", true},   {"x.ula", true},
      {"orders.ULD", false},   {"orders.Ula", false},     {"orders.txt", false}, {"orders", false},
      {"dir.uld/orders", false}, {"orders.uld.bak", false},
  };
  for (const Case& c : files) {
    SCOPED_TRACE(c.fileName);
    EXPECT_EQ(factory.IsSessionFile(c.fileName), c.isSessionFile);
  }
  // GetConvertTypeByExt ignores letter case but needs the leading dot; "uld" without it gives an
  // empty result.
  EXPECT_EQ(factory.GetConvertTypeByExt(".ULD"), "TableToSelectFile");
  EXPECT_EQ(factory.GetConvertTypeByExt(".ulq"), "QueryToSelectFile");
  EXPECT_EQ(factory.GetConvertTypeByExt(".Uls"), "TableSetToSelectFile");
  EXPECT_EQ(factory.GetConvertTypeByExt(".ula"), "TableSetToSelectFileSet");
  EXPECT_EQ(factory.GetConvertTypeByExt("uld"), "");

  // Each setting holds the recent-files key word, the file dialog filter, the default extension
  // and the section. An unknown kind gives a default-constructed setting.
  struct SettingCase {
    const char* kind;
    TSessionFileSetting setting;
  } settings[] = {
      {"TableToSelectFile", {"TableSessions", "Export From Table Session(*.uld)|*.uld", "uld", "Unload"}},
      {"QueryToSelectFile", {"QuerySessions", "Export From Query Session(*.ulq)|*.ulq", "ulq", "Unload"}},
      {"TableSetToSelectFile",
       {"SimilarTablesSessions", "Export Similar Tables Session(*.uls)|*.uls", "uls", "Unload"}},
      {"TableSetToSelectFileSet", {"AllSessions", "Batch Unload Session(*.ula)|*.ula", "ula", "Unload"}},
      {"Unknown", {}},
  };
  for (const SettingCase& c : settings) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(factory.GetSessionSetting(c.kind), c.setting);
  }

  // IsFileType accepts only these exact words. Letter case matters, and Html, Sql, set words and
  // the empty string do not count.
  for (const char* word : {"Txt", "Csv", "Tsv", "Ini", "Excel", "Xml", "Json", "Rdf"})
    EXPECT_TRUE(TConvertSessionObjectFactory::IsFileType(word)) << word;
  for (const char* word : {"Html", "Sql", "txt", "TxtSet", ""})
    EXPECT_FALSE(TConvertSessionObjectFactory::IsFileType(word)) << word;
  // The set words name what the set holds: TableSet gives tables, MongoCollectionSet collections,
  // and a file set such as XmlSet files.
  EXPECT_EQ(TConvertSessionObjectFactory::GetSetItemsWord("TableSet"), "tables");
  EXPECT_EQ(TConvertSessionObjectFactory::GetSetItemsWord("MongoCollectionSet"), "collections");
  EXPECT_EQ(TConvertSessionObjectFactory::GetSetItemsWord("XmlSet"), "files");
}

// NewSession copies the kind's setting into the session: section, default extension, filter, and a
// recent-files key ending in the setting's key word. The new session has no file name yet.
TEST(SessionObjectFactory, NewSessionAppliesTheKindSettings) {
  test::TSessionTestEnv env;
  auto session = env.NewSession("TableSetToSelectFile", "Html");
  EXPECT_EQ(session->SectionName(), "Unload");
  EXPECT_EQ(session->DefaultExt(), "uls");
  EXPECT_EQ(session->Filter(), "Export Similar Tables Session(*.uls)|*.uls");
  EXPECT_EQ(session->RecentFiles().Key(), "Software\\Larkmoor\\Quillbarrow\\SimilarTablesSessions");
  EXPECT_EQ(session->FileName(), "");
}

}  // namespace
}  // namespace qb
