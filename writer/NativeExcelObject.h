#pragma once
#include <memory>
#include <string>
#include <vector>

#include "base/RttiUtil.h"
#include "writer/Workbook.h"

namespace qb {

// What the Excel format page learns of an existing workbook.
class TExcelObject : public TObject {
public:
  // Reads the workbook; raises "Can not read file "<name>" as Excel file: "
  // followed by the reason when it cannot.
  virtual void Open(const std::string& fileName) = 0;
  // The sheets that hold rows, in workbook order.
  const std::vector<std::string>& SheetNames() const { return sheetNames_; }
  // Last used row + 1 of a listed sheet (0 for an unknown name).
  int RowCount(const std::string& sheetName) const;
  // The texts of the first row of a sheet, one per used column.
  std::vector<std::string> FirstRow(const std::string& sheetName) const;
  // The sum of the row counts.
  long long TotalRowCount() const { return totalRowCount_; }
  // One cell by 1-based row and column, as text (empty when there is none).
  virtual std::string GetCellText(const std::string& sheetName, int row, int col) = 0;

protected:
  struct TSheetInfo {
    std::string Name;
    int RowCount = 0;
    std::vector<std::string> FirstRow;
  };
  std::vector<std::string> sheetNames_;
  std::vector<TSheetInfo> sheets_;
  long long totalRowCount_ = 0;
};

// Reads ".xlsx" and ".xls" workbooks with the program's own workbook files,
// their kind decided by WorkbookKindOf; an ".xlsm" or ".xlsb" file is
// refused as the Excel writer refuses it.
class TNativeExcelObject : public TExcelObject {
public:
  void Open(const std::string& fileName) override;
  std::string GetCellText(const std::string& sheetName, int row, int col) override;

private:
  std::string fileName_;
  std::unique_ptr<TWorkbook> workbook_;
};

}  // namespace qb
