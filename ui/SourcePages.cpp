/*
 * Builds the widgets of three wizard source pages: one table, one query, and a set of tables. Each
 * control gets the object name that the source-area packages list for it, such as cbbSourceSchema,
 * edtSql, grdData and grdTableList. Shared helpers make the labels, lists and data grid, and
 * SchemaRow lays out the schema row for both schema pages. The pages only lay out controls;
 * filling and reading them is left to the views and controllers.
 */
#include "ui/FileNameEdit.h"
#include "ui/SourcePages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/SyntaxHighlighters.h"

namespace qb {

namespace {

// The label belongs to parent. A null buddy skips SetFieldLabel, so the label is left without a
// field.
QLabel* NewLabel(QWidget& parent, const char* name, const QString& caption, QWidget* buddy) {
  auto* label = new QLabel(caption, &parent);
  label->setObjectName(name);
  if (buddy) SetFieldLabel(*label, *buddy);
  // A little room beyond the text: scaled fonts round their widths, and a
  // label as wide as its text may lose its last letter ("Tabl").
  label->setMinimumWidth(label->sizeHint().width() + label->fontMetrics().averageCharWidth());
  return label;
}

QComboBox* NewList(QWidget& parent, const char* name) {
  auto* box = new QComboBox(&parent);
  box->setObjectName(name);
  // The box's width follows a fixed 20-character minimum, not its longest entry, so a long schema
  // or table name cannot widen the page.
  box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  box->setMinimumContentsLength(20);
  return box;
}

// The grid is read-only and its columns start 64 pixels wide. Rows are the font height plus 6, so
// a 14-pixel font gives 20-pixel rows.
QTableWidget* NewDataGrid(QWidget& parent) {
  auto* grid = new QTableWidget(&parent);
  grid->setObjectName("grdData");
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->horizontalHeader()->setDefaultSectionSize(64);
  grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
  return grid;
}

// Schema box, Show Views; a database without schemas hides the first two
// and Show Views moves to the start of the row.
QHBoxLayout* SchemaRow(QWidget& work, QGridLayout& grid, int row) {
  auto* schema = NewList(work, "cbbSourceSchema");
  auto* views = new QCheckBox("Show &Views", &work);
  views->setObjectName("chkShowViews");
  // The label goes in column 0 and the schema box with Show Views in column 1. The schema box's
  // stretch of 1 takes the spare width, and the zero stretch after the check box is only a filler.
  grid.addWidget(NewLabel(work, "lblSourceSchema", "&Schema", schema), row, 0);
  auto* line = new QHBoxLayout;
  line->addWidget(schema, 1);
  line->addWidget(views);
  line->addStretch(0);
  grid.addLayout(line, row, 1);
  return line;
}

}  // namespace

// -------------------------------------------------------------- TOpenTableDlg

TOpenTableDlg::TOpenTableDlg() {
  // Rows: 0 is schema, 1 is table, 2 is the caption across both columns, and 3 is the grid. Only
  // the grid row and column 1 stretch.
  setObjectName("OpenTableDlg");
  QWidget& work = WorkArea();
  auto* grid = new QGridLayout(&work);
  grid->setContentsMargins(12, 12, 12, 12);
  SchemaRow(work, *grid, 0);
  auto* table = NewList(work, "cbbSourceTable");
  grid->addWidget(NewLabel(work, "lblSourceTable", "&Table", table), 1, 0);
  grid->addWidget(table, 1, 1);
  QTableWidget* data = NewDataGrid(work);
  grid->addWidget(NewLabel(work, "Label1", "Show at &most 10 records", data), 2, 0, 1, 2);
  grid->addWidget(data, 3, 0, 1, 2);
  grid->setRowStretch(3, 1);
  grid->setColumnStretch(1, 1);
  // The table is what the page is for (the schema box is often hidden).
  table->setFocus();
}

// -------------------------------------------------------------- TOpenQueryDlg

TOpenQueryDlg::TOpenQueryDlg() {
  setObjectName("OpenQueryDlg");
  QWidget& work = WorkArea();
  auto* layout = new QVBoxLayout(&work);
  layout->setContentsMargins(12, 12, 12, 12);
  auto* editor = new QPlainTextEdit(&work);
  editor->setObjectName("edtSql");
  editor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // Tab leaves the editor instead of typing a tab character.
  editor->setTabChangesFocus(true);
  new TSqlHighlighter(editor->document());
  layout->addWidget(NewLabel(work, "lblQuery", "&Query", editor));
  layout->addWidget(editor, 1);
  auto* showData = new QPushButton("Show &Data", &work);
  // The Show Data button carries the name btnGetFields, under which the query package holds it.
  showData->setObjectName("btnGetFields");
  // Without this, a push button in a dialog can become the default, and Enter would press Show
  // Data.
  showData->setAutoDefault(false);
  QTableWidget* data = NewDataGrid(work);
  // The grid has a fixed height, so only the editor, with stretch 1, grows with the window.
  data->setFixedHeight(160);
  auto* line = new QHBoxLayout;
  line->addWidget(NewLabel(work, "Label1", "Show at &most 10 records", data), 1);
  line->addWidget(showData);
  layout->addLayout(line);
  layout->addWidget(data);
  editor->setFocus();
}

// --------------------------------------------------- TSelectSourceDBSchemaDlg

TSelectSourceDBSchemaDlg::TSelectSourceDBSchemaDlg() {
  setObjectName("SelectSourceDBSchemaDlg");
  QWidget& work = WorkArea();
  auto* grid = new QGridLayout(&work);
  grid->setContentsMargins(12, 12, 12, 12);
  SchemaRow(work, *grid, 0);
  // It starts with no rows. Column 0 holds the include check box and column 1 the name, as the
  // items view expects.
  auto* tables = new QTableWidget(0, 2, &work);
  tables->setObjectName("grdTableList");
  tables->setHorizontalHeaderLabels({"Include", "Table"});
  tables->setColumnWidth(1, 240);
  tables->horizontalHeader()->setStretchLastSection(true);
  tables->verticalHeader()->hide();
  tables->setSelectionBehavior(QAbstractItemView::SelectRows);
  tables->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tables->setAccessibleName("Tables");
  grid->addWidget(tables, 1, 0, 1, 2);
  grid->setRowStretch(1, 1);
  grid->setColumnStretch(1, 1);
  auto* buttons = new QHBoxLayout;
  auto* all = new QPushButton("Select &All", &work);
  all->setObjectName("btnSelectAll");
  auto* none = new QPushButton("Select N&one", &work);
  none->setObjectName("btnSelectNone");
  for (QPushButton* button : {all, none}) {
    button->setAutoDefault(false);
    buttons->addWidget(button);
  }
  buttons->addStretch(1);
  grid->addLayout(buttons, 2, 0, 1, 2);
  HideBack();
}

}  // namespace qb
