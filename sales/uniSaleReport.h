// The sales report window: five statistics over the stored bills of a
// period, optionally of one customer. The records report lists every line
// with a subtotal per bill; the summaries go by customer, by product, and
// by customer and product or product and customer with subtotals per first
// group. Reports run only when asked for; each can be exported, and the
// two flat summaries drawn as a chart of their ten largest entries.
#pragma once

#include <QWidget>
#include <optional>

#include "QuickDates.h"
#include "SaleQuerySql.h"

class QDateEdit;
class QLabel;
class QMenu;
class QRadioButton;
class QTabWidget;
class QToolButton;

namespace krx {
class TKrxQuery;
}
namespace velmor {
class DropDownEdit;
class StringGrid;
}

class TfrmSaleReport : public QWidget {
  Q_OBJECT

 public:
  // The reports read through KrxQ1; KrxQ2 is given to the bills they open.
  TfrmSaleReport(QWidget* parent, krx::TKrxQuery* KrxQ1, krx::TKrxQuery* KrxQ2);

  void FormShow();
  void pcChange();
  void spbClick();
  // An item of the date menu: it only sets the two pickers.
  void QuickDateClick(QuickDate item);
  // 生成报表: the report of the active page (and radio button).
  void sClick();
  void sbexcelClick();
  // 图表: the ten largest entries of the customer or product summary.
  void sbchartClick();
  void advgrid1DblClick(int row);
  Qt::Alignment advgrid1GetAlignment(int ACol, int ARow) const;
  Qt::Alignment advgrid2GetAlignment(int ACol, int ARow) const;

  // The summary the radio buttons choose.
  SaleReportKind SelectedSummary() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildTitleBar();
  void BuildSelectionBar();
  void BuildPages();
  velmor::StringGrid* MakeReportGrid(QWidget* parent, const char* name);
  void Produce(velmor::StringGrid* grid, SaleReportKind kind);
  void UpdateChartButton();

  krx::TKrxQuery* KrxQ1 = nullptr;
  krx::TKrxQuery* KrxQ2 = nullptr;

  QWidget* ptitle = nullptr;
  QLabel* lTitle = nullptr;
  QToolButton* sbexcel = nullptr;
  QWidget* Panel5 = nullptr;
  QToolButton* spb = nullptr;
  QDateEdit* dtpfrom = nullptr;
  QDateEdit* dtpend = nullptr;
  velmor::DropDownEdit* edcs = nullptr;
  QToolButton* s = nullptr;
  QMenu* pm = nullptr;
  QTabWidget* pc = nullptr;
  QWidget* tsjilu = nullptr;
  QWidget* tshuizong = nullptr;
  velmor::StringGrid* advgrid1 = nullptr;
  velmor::StringGrid* advgrid2 = nullptr;
  QRadioButton* rbcs = nullptr;
  QRadioButton* rbcp = nullptr;
  QRadioButton* rbcscp = nullptr;
  QRadioButton* rbcpcs = nullptr;
  QToolButton* sbchart = nullptr;

  // The summary advgrid2 holds, with the period it covers; none before the
  // first summary.
  std::optional<SaleReportKind> summaryShown_;
  QString summaryPeriod_;
};
