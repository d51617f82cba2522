// The cable product catalogue: a tree of major classes and their classes
// on the left, the model and specification rows of the selected class on
// the right. The user keeps classes and products here, searches products
// over all classes, changes the unit of a whole class, imports a class's
// specifications from a spreadsheet and exports the list.
//
// The same window serves the sale bill as its product picker: opened by
// OpenProductPicker, it stays open on top and hands the bill every product
// the user picks (double click, or Enter on a row) by posting
// WM_ADDPRODUCT.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace krx {
class TKrxQuery;
}
namespace velmor {
class StringGrid;
}

class TfrmProduct : public QWidget {
  Q_OBJECT

 public:
  // The window's own statements run on KrxQ1; the tree, layout and number
  // routines on KrxQ2.
  TfrmProduct(krx::TKrxQuery& KrxQ1, krx::TKrxQuery& KrxQ2, QWidget* parent = nullptr);

  // Set by the opener before the window is shown.
  bool PickMode = false;          // the bill's picker
  QPointer<QObject> PickTarget;   // the bill window that receives WM_ADDPRODUCT
  QString InitialSearch;          // searched for when shown

  // The list's title: "   电缆产品规格列表 " or, in a picker, how to pick.
  void SetListTitle(const QString& text);

  void FormShow();
  // The list of the selected class (called on every change of the node).
  void tvproductChange();
  void sbsearchClick();
  // After a product was added, edited or deleted: the search again, or the
  // selected class's list.
  void RefreshProductList();
  void sbtvceClick();
  void sbaddclassClick();
  void sbaddmodelClick();
  void sbeditClick();
  void sbdeleteClick();
  void sbAddGuigeClick();
  void sbdeleteGuigeClick();
  void sbexcelClick();
  // Catalogue: edit the product of the current row; picker: pick it.
  void advgridDblClick();
  // Opens the spreadsheet import for the selected class.
  void tvproductDblClick();
  // Sets the unit of every product filed under the selected node.
  void ChangeClassUnit(const QString& unit);
  // Posts the current row's product to PickTarget (a row without a product
  // posts nothing).
  void PickCurrentProduct();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildTitleBar();
  QWidget* BuildTreePanel();
  QWidget* BuildListPanel();
  void ReloadTree(bool expanded);
  void SetTreeExpanded(bool expanded);
  void ShowNodeIcons();
  // Fills the grid with the layout's columns of the products matching
  // `condition` (" where … order by …").
  void LoadProducts(const QString& condition);
  // The selected node's class id and name; false when nothing is selected.
  bool SelectedClass(int& classId, QString& className) const;
  // The current row's FModelID text, trimmed; empty on a row without one.
  QString CurrentModelID() const;

  krx::TKrxQuery& KrxQ1;
  krx::TKrxQuery& KrxQ2;

  QLabel* lTitle = nullptr;
  QTreeWidget* tvproduct = nullptr;
  QToolButton* sbaddclass = nullptr;
  QToolButton* sbaddmodel = nullptr;
  QToolButton* sbedit = nullptr;
  QToolButton* sbdelete = nullptr;
  QToolButton* sbtvce = nullptr;
  QMenu* pm = nullptr;
  QLineEdit* edsearch = nullptr;
  QToolButton* sbsearch = nullptr;
  QLabel* ptitle = nullptr;
  QToolButton* sbAddGuige = nullptr;
  QToolButton* sbdeleteGuige = nullptr;
  QToolButton* sbexcel = nullptr;
  velmor::StringGrid* advgrid = nullptr;
};

// The title of a picker's list.
extern const QString kPickerListTitle;  // "   电缆产品规格列表 (操作方法:双击电缆产品)"

// Opens a new picker for the bill window: on top of other windows, centred
// on the desktop, resizable, freed when closed, and held in the product
// window slot while it lives. With a search text it searches for it at once.
TfrmProduct* OpenProductPicker(QWidget* billWindow, krx::TKrxQuery& KrxQ1, krx::TKrxQuery& KrxQ2,
                               const QString& initialSearch);
