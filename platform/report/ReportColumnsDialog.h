// Editing the detail table's columns: the field each shows (picked from the
// detail field names), its caption, width, alignment and number format, and
// their order.
#pragma once

#include <QDialog>
#include <vector>

#include "ReportTemplate.h"

class QTableWidget;

namespace velmor::report {

class TReportColumnsDialog : public QDialog {
  Q_OBJECT

 public:
  TReportColumnsDialog(const std::vector<TableColumn>& columns, const QStringList& fieldNames, QWidget* parent = nullptr);

  std::vector<TableColumn> Columns() const;

  // Row operations, as the buttons do them.
  void AddColumn();
  void DeleteColumn();
  void MoveColumn(int by);

 private:
  void SetRow(int row, const TableColumn& column);
  TableColumn Row(int row) const;

  QTableWidget* grid_ = nullptr;
  QStringList fieldNames_;
};

}  // namespace velmor::report
