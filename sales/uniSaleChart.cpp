/*
 * Turns a summary grid into a bar chart. LargestByAmount takes each data row of the grid that has
 * both a label and an amount, sorts the rows by amount and keeps the first `count`. TfrmSaleChart
 * takes those entries and draws them as one horizontal bar series, with the names on a category
 * axis at the left and the amounts on a value axis at the bottom. Its 保存图片 button asks for a file
 * name and writes the chart view as a PNG picture. 关闭 accepts the dialog.
 */
#include "uniSaleChart.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QHBoxLayout>
#include <QHorizontalBarSeries>
#include <QPixmap>
#include <QToolButton>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>

#include "MessageBox.h"
#include "StringGrid.h"
#include "WindowParts.h"
#include "uniFunction.h"
#include "uniType.h"

// A row is skipped when every label column is blank or the amount cell is blank. Blank label parts
// are left out of the join, so columns "A", "", "B" give the label "A B".
std::vector<ChartEntry> LargestByAmount(const velmor::StringGrid* grid, const std::vector<int>& labelCols,
                                        int amountCol, int count) {
  std::vector<ChartEntry> entries;
  for (int row = grid->firstDataRow(); row <= grid->lastDataRow(); ++row) {
    QStringList parts;
    for (int col : labelCols) {
      const QString part = grid->cell(col, row).trimmed();
      if (!part.isEmpty()) parts << part;
    }
    const QString amount = grid->cell(amountCol, row).trimmed();
    if (parts.isEmpty() || amount.isEmpty()) continue;
    entries.push_back({parts.join(QLatin1Char(' ')), QString(amount).remove(QLatin1Char(',')).toDouble()});
  }
  // Larger amounts come first. When two amounts are equal, the labels decide the order, compared
  // by the user's locale so that Chinese names sort the way the system sorts them.
  std::sort(entries.begin(), entries.end(), [](const ChartEntry& a, const ChartEntry& b) {
    if (a.amount != b.amount) return a.amount > b.amount;
    return QString::localeAwareCompare(a.label, b.label) < 0;
  });
  // A list shorter than count is kept as it is. A longer one loses its smallest entries.
  if (static_cast<int>(entries.size()) > count) entries.resize(static_cast<size_t>(count));
  return entries;
}

TfrmSaleChart::TfrmSaleChart(const QString& title, const std::vector<ChartEntry>& entries, QWidget* parent)
    : QDialog(parent), title_(title) {
  setObjectName(QStringLiteral("frmSaleChart"));
  setWindowTitle(title);
  resize(900, 560);

  // Horizontal bars read best with long Chinese names; the axis lists its
  // categories from the bottom up, so the largest goes in last.
  auto* amounts = new QBarSet(QStringLiteral("金额"));
  QStringList labels;
  // For entries A 500, B 300, C 100, the bars are added as C, B, A, so A, the largest, is drawn at
  // the top.
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    *amounts << entry->amount;
    labels << entry->label;
  }
  auto* series = new QHorizontalBarSeries;
  series->append(amounts);
  series->setLabelsVisible(true);
  series->setLabelsFormat(QStringLiteral("@value"));
  series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
  // Qt's default of six significant digits would show 1234567.89 rounded; twelve digits show the
  // full value.
  series->setLabelsPrecision(12);
  amounts->setLabelColor(Qt::black);

  auto* chart = new QChart;
  chart->setTitle(title);
  chart->addSeries(series);
  chart->legend()->hide();
  auto* names = new QBarCategoryAxis;
  names->append(labels);
  chart->addAxis(names, Qt::AlignLeft);
  series->attachAxis(names);
  auto* values = new QValueAxis;
  // Starts at 0, so bars never begin below zero.
  double largest = 0;
  for (const ChartEntry& entry : entries) largest = std::max(largest, entry.amount);
  // Room beyond the longest bar for its value.
  values->setRange(0, largest > 0 ? largest * 1.15 : 1);
  values->setLabelFormat(QStringLiteral("%.0f"));
  values->applyNiceNumbers();
  chart->addAxis(values, Qt::AlignBottom);
  series->attachAxis(values);

  chartview = new QChartView(chart, this);
  chartview->setObjectName(QStringLiteral("chartview"));
  chartview->setRenderHint(QPainter::Antialiasing);

  sbsavechart = MakeToolButton(this, "sbsavechart", QStringLiteral("保存图片"), QStringLiteral("把图表保存为PNG图片"));
  sbclose = MakeToolButton(this, "sbclose", QStringLiteral("关闭"), QStringLiteral("关闭"));
  connect(sbsavechart, &QToolButton::clicked, this, &TfrmSaleChart::sbsavechartClick);
  // 关闭 only accepts the dialog; nothing is saved.
  connect(sbclose, &QToolButton::clicked, this, &QDialog::accept);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(sbsavechart);
  buttons->addWidget(sbclose);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(chartview, 1);
  layout->addLayout(buttons);
}

// The view is grabbed at its current on-screen size, so a larger window gives a larger picture.
bool TfrmSaleChart::SaveChartPicture(const QString& path) { return chartview->grab().save(path, "PNG"); }

void TfrmSaleChart::sbsavechartClick() {
  SaveFileRequest ask;
  ask.owner = this;
  ask.title = QStringLiteral("保存");
  // The suggested name is the chart title made fit for a file name, placed in the program
  // directory.
  ask.directory = QDir(SysParas.AppDir).filePath(CleanFileName(title_) + QStringLiteral(".png"));
  ask.filter = QStringLiteral("PNG图片（*.png）");
  QString path = AskSaveFileName(ask).trimmed();
  if (path.isEmpty()) return;
  // A name typed without the extension gets it appended, so "top" is saved as "top.png".
  if (!path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) path += QStringLiteral(".png");
  if (!SaveChartPicture(path)) velmor::ShowError(this, QStringLiteral("图片无法保存到") + path);
}
