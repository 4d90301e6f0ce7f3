#pragma once
#include "ui/WizardDlg.h"

namespace qb {

// The source page of a table: schema (hidden for SQLite), Show Views, the
// table, and a grid with at most ten of its rows.
class TOpenTableDlg : public TWizardWindow {
  Q_OBJECT
public:
  TOpenTableDlg();
};

// The source page of a query: the SQL editor, Show Data, and a grid with at
// most ten rows of the result.
class TOpenQueryDlg : public TWizardWindow {
  Q_OBJECT
public:
  TOpenQueryDlg();
};

// The source page of a set of tables: schema, Show Views, and the tables to
// include. It has no Back button.
class TSelectSourceDBSchemaDlg : public TWizardWindow {
  Q_OBJECT
public:
  TSelectSourceDBSchemaDlg();
};

}  // namespace qb
