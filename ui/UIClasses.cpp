/*
 * Registers each window part type the wizards are built from with TRttiUtil, with one
 * RegisterClass call per type. The calls are grouped into source areas, destination areas, the map
 * page, the summary and execution pages, and finally the pages and wizards themselves. A package
 * class and the controllers used with it are registered next to each other, but the pairing is not
 * one to one. Some controllers have no package of their own name, and some packages are registered
 * without any controller. A type missing from this list is not registered by this function.
 */
#include "ui/UIClasses.h"

#include "base/RttiUtil.h"
#include "ui/ColumnMapArea.h"
#include "ui/ConvertWizard.h"
#include "ui/DestAreas.h"
#include "ui/DestFileArea.h"
#include "ui/DestPages.h"
#include "ui/ExcelExportArea.h"
#include "ui/ExecuteArea.h"
#include "ui/ItemMapArea.h"
#include "ui/JsonExportArea.h"
#include "ui/SourceAreas.h"
#include "ui/SourcePages.h"
#include "ui/SourceTableArea.h"
#include "ui/SqlExportArea.h"
#include "ui/SummaryAreas.h"
#include "ui/TxtExportArea.h"
#include "ui/WizardDlg.h"
#include "ui/XmlExportArea.h"

namespace qb {

void RegisterUIClasses() {
  // Areas of the source pages.
  TRttiUtil::RegisterClass<TSourceTableUIPackage>();
  TRttiUtil::RegisterClass<TSourceTableController>();
  TRttiUtil::RegisterClass<TSourceSchemaUIPackage>();
  TRttiUtil::RegisterClass<TSourceSchemaController>();
  TRttiUtil::RegisterClass<TTableSourceUIPackage>();
  TRttiUtil::RegisterClass<TTableSourceController>();
  TRttiUtil::RegisterClass<TQuerySourceUIPackage>();
  TRttiUtil::RegisterClass<TQuerySourceController>();
  TRttiUtil::RegisterClass<TShowDataSourceUIPackage>();
  TRttiUtil::RegisterClass<TShowDataSourceController>();
  TRttiUtil::RegisterClass<TSourceItemsUIPackage>();
  TRttiUtil::RegisterClass<TSourceItemsController>();
  TRttiUtil::RegisterClass<TSchemaChoiceUIPackage>();
  TRttiUtil::RegisterClass<TSchemaChoiceController>();
  // This is the only package registered for the two source-set controllers that follow it.
  TRttiUtil::RegisterClass<TNItemSourceSetUIPackage>();
  TRttiUtil::RegisterClass<T1ItemSourceSetController>();
  TRttiUtil::RegisterClass<TNItemSourceSetController>();
  // Areas of the destination pages.
  TRttiUtil::RegisterClass<TDestFileUIPackage>();
  TRttiUtil::RegisterClass<TDestFileController>();
  TRttiUtil::RegisterClass<TFileDestUIPackage>();
  TRttiUtil::RegisterClass<TFileDestController>();
  TRttiUtil::RegisterClass<TDestFolderUIPackage>();
  TRttiUtil::RegisterClass<TDestFolderController>();
  TRttiUtil::RegisterClass<TFolderContainUIPackage>();
  TRttiUtil::RegisterClass<TFolderContainController>();
  // This controller is registered without a package of its own name; TNItemDestSetUIPackage
  // follows it.
  TRttiUtil::RegisterClass<T1ItemDestSetController>();
  TRttiUtil::RegisterClass<TNItemDestSetUIPackage>();
  TRttiUtil::RegisterClass<TNItemDestSetController>();
  // These are the package and controller of ui/TxtExportArea.h, which the TXT, CSV and TSV pages
  // share.
  TRttiUtil::RegisterClass<TTxtExportUIPackage>();
  TRttiUtil::RegisterClass<TTxtExportController>();
  TRttiUtil::RegisterClass<THtmlExportUIPackage>();
  TRttiUtil::RegisterClass<THtmlExportController>();
  TRttiUtil::RegisterClass<TExcelExportUIPackage>();
  TRttiUtil::RegisterClass<TExcelExportController>();
  TRttiUtil::RegisterClass<TExcelFolderContainUIPackage>();
  TRttiUtil::RegisterClass<TExcelFolderContainController>();
  TRttiUtil::RegisterClass<TXmlExportUIPackage>();
  TRttiUtil::RegisterClass<TXmlExportController>();
  TRttiUtil::RegisterClass<TJsonExportUIPackage>();
  TRttiUtil::RegisterClass<TJsonExportController>();
  TRttiUtil::RegisterClass<TSqlExportUIPackage>();
  TRttiUtil::RegisterClass<TSqlExportController>();
  // This package is registered next to TFileColumnMapController, although the two names differ.
  TRttiUtil::RegisterClass<TFieldMapUIPackage>();
  TRttiUtil::RegisterClass<TFileColumnMapController>();
  // The map page.
  TRttiUtil::RegisterClass<TItemMapUIPackage>();
  // The single TItemMapUIPackage above is followed by four controllers, none with a package of its
  // own.
  TRttiUtil::RegisterClass<TNToNItemMapController>();
  TRttiUtil::RegisterClass<TTableItemMapSourceColumnController>();
  TRttiUtil::RegisterClass<TFileItemMapDestColumnController>();
  TRttiUtil::RegisterClass<TNullItemMapFiledsConfigColumnController>();
  // The summary and execution pages.
  TRttiUtil::RegisterClass<TConvertRowsSelectUIPackage>();
  TRttiUtil::RegisterClass<TConvertRowsSelectController>();
  TRttiUtil::RegisterClass<TConvertMiscUIPackage>();
  TRttiUtil::RegisterClass<TConvertMiscController>();
  // Both execution packages are registered here without any controller.
  TRttiUtil::RegisterClass<TConvertExecuteUIPackage>();
  TRttiUtil::RegisterClass<TNItemConvertExecuteUIPackage>();
  // The pages and the wizards.
  TRttiUtil::RegisterClass<TOpenTableDlg>();
  TRttiUtil::RegisterClass<TOpenQueryDlg>();
  TRttiUtil::RegisterClass<TSelectSourceDBSchemaDlg>();
  TRttiUtil::RegisterClass<TSaveTxtDlg>();
  TRttiUtil::RegisterClass<TSaveTxtSetDlg>();
  TRttiUtil::RegisterClass<TSaveHtmlDlg>();
  TRttiUtil::RegisterClass<TSaveFileSetDlg>();
  TRttiUtil::RegisterClass<TSaveExcelDlg>();
  TRttiUtil::RegisterClass<TSaveXmlDlg>();
  TRttiUtil::RegisterClass<TSaveJsonDlg>();
  TRttiUtil::RegisterClass<TSaveSqlDlg>();
  TRttiUtil::RegisterClass<TSaveExcelSetDlg>();
  TRttiUtil::RegisterClass<TSaveXmlSetDlg>();
  TRttiUtil::RegisterClass<TSaveJsonSetDlg>();
  TRttiUtil::RegisterClass<TSaveSqlSetDlg>();
  TRttiUtil::RegisterClass<TItemMapDlg>();
  TRttiUtil::RegisterClass<TSimpleSummaryDlg>();
  TRttiUtil::RegisterClass<TOutputDlg>();
  TRttiUtil::RegisterClass<TOutputAllDlg>();
  // The three wizard classes close the list.
  TRttiUtil::RegisterClass<T1To1Wizard>();
  TRttiUtil::RegisterClass<TNTo1Wizard>();
  TRttiUtil::RegisterClass<TNToNWizard>();
}

}  // namespace qb
