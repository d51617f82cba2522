/*
 * Edits the column list of a report's detail table in a QTableWidget, one row per TableColumn.
 * Editor widgets sit in the field, width, align and format cells, and a plain item holds the
 * caption. SetRow writes a column into a row and Row reads it back, so the constructor, MoveColumn
 * and Columns all go through that pair. Buttons add a column after the current row, delete the
 * current row, or swap it with a neighbour. OK and Cancel close the dialog; the caller then reads
 * the result with Columns.
 */
#include "ReportColumnsDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace velmor::report {

namespace {

// Indices of the grid's columns; kGridColumns is their count and sizes the table.
enum ColumnOfGrid { kField, kCaption, kWidth, kAlign, kFormat, kGridColumns };

// The item order must follow the HAlign values, because SetRow and Row convert between index and
// enum by a plain cast.
QComboBox* AlignBox() {
  auto* box = new QComboBox;
  box->addItems({QStringLiteral("左对齐"), QStringLiteral("居中"), QStringLiteral("右对齐")});
  return box;
}

}  // namespace

TReportColumnsDialog::TReportColumnsDialog(const std::vector<TableColumn>& columns, const QStringList& fieldNames,
                                           QWidget* parent)
    : QDialog(parent), fieldNames_(fieldNames) {
  setObjectName(QStringLiteral("dlgColumns"));
  setWindowTitle(QStringLiteral("明细表格的列"));
  resize(640, 400);
  auto* layout = new QVBoxLayout(this);
  grid_ = new QTableWidget(0, kGridColumns, this);
  grid_->setObjectName(QStringLiteral("gridColumns"));
  grid_->setHorizontalHeaderLabels({QStringLiteral("字段"), QStringLiteral("标题"), QStringLiteral("宽度(mm)"),
                                    QStringLiteral("对齐"), QStringLiteral("数字格式")});
  grid_->horizontalHeader()->setSectionResizeMode(kCaption, QHeaderView::Stretch);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  layout->addWidget(grid_, 1);
  for (const TableColumn& column : columns) {
    grid_->insertRow(grid_->rowCount());
    SetRow(grid_->rowCount() - 1, column);
  }

  auto* buttons = new QHBoxLayout;
  auto add = [&](const QString& caption, const char* name, auto slot) {
    auto* button = new QPushButton(caption, this);
    button->setObjectName(QString::fromLatin1(name));
    connect(button, &QPushButton::clicked, this, slot);
    buttons->addWidget(button);
  };
  add(QStringLiteral("添加列"), "btnAddColumn", [this] { AddColumn(); });
  add(QStringLiteral("删除列"), "btnDeleteColumn", [this] { DeleteColumn(); });
  add(QStringLiteral("上移"), "btnColumnUp", [this] { MoveColumn(-1); });
  add(QStringLiteral("下移"), "btnColumnDown", [this] { MoveColumn(1); });
  buttons->addStretch(1);
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
  box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  buttons->addWidget(box);
  layout->addLayout(buttons);
}

void TReportColumnsDialog::SetRow(int row, const TableColumn& column) {
  auto* field = new QComboBox;
  field->addItems(fieldNames_);
  // A field missing from fieldNames_ is appended so the combo can still show it. An empty field
  // matches nothing and leaves the first name selected.
  if (!column.field.isEmpty() && !fieldNames_.contains(column.field)) field->addItem(column.field);
  field->setCurrentText(column.field);
  grid_->setCellWidget(row, kField, field);
  grid_->setItem(row, kCaption, new QTableWidgetItem(column.caption));
  auto* width = new QDoubleSpinBox;
  // Stored widths are clamped by this range: a width below 1 shows as 1, and Row then returns 1.
  width->setRange(1, 1000);
  width->setDecimals(1);
  width->setSingleStep(0.5);
  width->setValue(column.width);
  grid_->setCellWidget(row, kWidth, width);
  auto* align = AlignBox();
  align->setCurrentIndex(static_cast<int>(column.align));
  grid_->setCellWidget(row, kAlign, align);
  auto* format = new QComboBox;
  format->setEditable(true);
  format->addItems({QString(), QStringLiteral("0"), QStringLiteral("0.00"), QStringLiteral("0.##"), QStringLiteral("#,##0.00")});
  // The combo is editable, so any format text shows, even one that is not in the list.
  format->setEditText(column.format);
  grid_->setCellWidget(row, kFormat, format);
  // A new caption follows the field until the user writes one.
  connect(field, &QComboBox::currentTextChanged, this, [this, field](const QString& name) {
    for (int r = 0; r < grid_->rowCount(); ++r) {
      if (grid_->cellWidget(r, kField) != field) continue;
      QTableWidgetItem* caption = grid_->item(r, kCaption);
      if (caption && caption->text().isEmpty()) caption->setText(name);
    }
  });
}

// The casts rely on SetRow having filled the row. A missing caption item reads as empty, and the
// format text is trimmed.
TableColumn TReportColumnsDialog::Row(int row) const {
  TableColumn column;
  column.field = static_cast<QComboBox*>(grid_->cellWidget(row, kField))->currentText();
  column.caption = grid_->item(row, kCaption) ? grid_->item(row, kCaption)->text() : QString();
  column.width = static_cast<QDoubleSpinBox*>(grid_->cellWidget(row, kWidth))->value();
  column.align = static_cast<HAlign>(static_cast<QComboBox*>(grid_->cellWidget(row, kAlign))->currentIndex());
  column.format = static_cast<QComboBox*>(grid_->cellWidget(row, kFormat))->currentText().trimmed();
  return column;
}

std::vector<TableColumn> TReportColumnsDialog::Columns() const {
  std::vector<TableColumn> columns;
  for (int row = 0; row < grid_->rowCount(); ++row) columns.push_back(Row(row));
  return columns;
}

void TReportColumnsDialog::AddColumn() {
  // Inserts below the current row, or at the end when there is none. The new field is the first
  // name, or empty when there are no field names.
  const int row = grid_->currentRow() < 0 ? grid_->rowCount() : grid_->currentRow() + 1;
  grid_->insertRow(row);
  TableColumn column;
  column.field = fieldNames_.value(0);
  column.caption = column.field;
  SetRow(row, column);
  grid_->selectRow(row);
}

void TReportColumnsDialog::DeleteColumn() {
  const int row = grid_->currentRow();
  // Without a current row nothing is removed.
  if (row >= 0) grid_->removeRow(row);
}

// Swaps two rows by rewriting both through SetRow, which replaces their editor widgets. Both
// columns are read before either is written, so neither is lost. Example: row 2 with by = -1 puts
// row 1's column in row 2 and row 2's in row 1, then selects row 1.
void TReportColumnsDialog::MoveColumn(int by) {
  const int row = grid_->currentRow();
  const int to = row + by;
  // Does nothing without a current row, or when the target would fall outside the grid.
  if (row < 0 || to < 0 || to >= grid_->rowCount()) return;
  const TableColumn moved = Row(row);
  const TableColumn other = Row(to);
  SetRow(row, other);
  SetRow(to, moved);
  grid_->selectRow(to);
}

}  // namespace velmor::report
