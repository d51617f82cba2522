// The bill search window: the stored sale bills of a period, one line per
// bill with its total quantity and amount. A bill opens for editing in a
// sale bill window of its own; bills can be started, deleted, and the list
// written to a spreadsheet.
#pragma once

#include <QHash>
#include <QWidget>

#include "QuickDates.h"

class QDateEdit;
class QLabel;
class QMenu;
class QToolButton;

namespace krx {
class TKrxQuery;
}
namespace velmor {
class StringGrid;
}

class Tfrmsalebillmanagement : public QWidget {
  Q_OBJECT

 public:
  enum Column {
    ColLineNo = 0,
    ColInterID = 1,  // hidden
    ColBillNo = 2,
    ColDate = 3,
    ColCustomer = 4,
    ColQty = 5,
    ColAmount = 6,
    ColContractNo = 7,
    ColZhidan = 8,
    ColJingshou = 9,
    ColYewuyuan = 10,
    ColMemo = 11,
    ColumnCount = 12,
  };

  // The window reads through KrxQ1 and, for the bills' remarks, KrxQ2.
  Tfrmsalebillmanagement(QWidget* parent, krx::TKrxQuery* KrxQ1, krx::TKrxQuery* KrxQ2);

  void FormShow();
  void spkuaijieClick();
  // An item of the date menu: both pickers take its period, then the search runs.
  void QuickDateClick(QuickDate item);
  void sbsearchClick();
  void advgridDblClick(int row);
  Qt::Alignment advgridGetAlignment(int ACol, int ARow) const;
  void sbnewbillClick();
  void sbdeleteClick();
  void sbexcelClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildTitleBar();
  void BuildListBar();
  void BuildGrid();
  void FillList();
  // The remarks of the period's bills by FInterID.
  QHash<QString, QString> ReadRemarks();
  // Opens the bill in a modal sale bill window; the list follows afterwards.
  void OpenBill(const QString& billInterID);

  krx::TKrxQuery* KrxQ1 = nullptr;
  krx::TKrxQuery* KrxQ2 = nullptr;

  QWidget* pResult = nullptr;
  QToolButton* spkuaijie = nullptr;
  QDateEdit* dtpfrom = nullptr;
  QDateEdit* dtpto = nullptr;
  QToolButton* sbsearch = nullptr;
  QMenu* pm = nullptr;
  QWidget* Panel3 = nullptr;
  QToolButton* sbnewbill = nullptr;
  QToolButton* sbdelete = nullptr;
  QToolButton* sbexcel = nullptr;
  velmor::StringGrid* advgrid = nullptr;
};
