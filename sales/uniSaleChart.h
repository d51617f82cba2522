// The chart of a sales summary: the period's largest customers or products
// by amount as horizontal bars, the largest on top, savable as a picture.
#pragma once

#include <QDialog>
#include <QString>
#include <vector>

class QToolButton;
namespace velmor {
class StringGrid;
}
QT_BEGIN_NAMESPACE
class QChartView;
QT_END_NAMESPACE

struct ChartEntry {
  QString label;
  double amount;
};

// The `count` rows of the grid's data rows with the largest amounts,
// largest first (equal amounts by label); the label joins the texts of
// `labelCols` with blanks.
std::vector<ChartEntry> LargestByAmount(const velmor::StringGrid* grid, const std::vector<int>& labelCols,
                                        int amountCol, int count);

class TfrmSaleChart : public QDialog {
  Q_OBJECT

 public:
  TfrmSaleChart(const QString& title, const std::vector<ChartEntry>& entries, QWidget* parent = nullptr);

  // Writes the chart as a PNG picture; false when the file cannot be written.
  bool SaveChartPicture(const QString& path);
  void sbsavechartClick();

 private:
  QString title_;
  QChartView* chartview = nullptr;
  QToolButton* sbsavechart = nullptr;
  QToolButton* sbclose = nullptr;
};
