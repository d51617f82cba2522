// The knowledge viewer: a read-only library of cable reference data. The
// index tree lists the entries of piknowledgeindex; selecting one lists the
// rows of its knowledge table in the grid, laid out by the table's stored
// grid layout. The grid's search bar, behind 定位, finds and highlights
// cells. Nothing here writes to the database.
#pragma once

#include <QDialog>

class QLabel;
class QStatusBar;
class QToolButton;
class QTreeWidget;

namespace krx {
class TKrxQuery;
}
namespace velmor {
class StringGrid;
class StringGridSearchBar;
}

class TfrmKnowledge : public QDialog {
  Q_OBJECT

 public:
  // The list runs on KrxQ1; the tree and layout routines use KrxQ2.
  TfrmKnowledge(QWidget* parent, krx::TKrxQuery* KrxQ1, krx::TKrxQuery* KrxQ2);
  ~TfrmKnowledge() override;

  void FormShow();
  // Lists the knowledge table of the selected entry, if one is selected.
  void tvknowledgeChange();
  // Shows the grid's search bar when hidden, hides it when shown.
  void SpeedButton1Click();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildControls();

  krx::TKrxQuery* KrxQ1;
  krx::TKrxQuery* KrxQ2;
  bool shown_ = false;

  QToolButton* SpeedButton1;
  QTreeWidget* tvknowledge;
  velmor::StringGrid* advgrid;
  velmor::StringGridSearchBar* searchBar;
  QStatusBar* StatusBar1;
};
