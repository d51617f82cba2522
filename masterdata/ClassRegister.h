// The register window of customers and of contacts: the classes in a tree
// on the left, the records of the selected class in a list on the right, a
// search over all records, and the buttons that add, rename and delete
// classes, add and delete records and export the list. The two registers
// differ only in the settings below; the records' editors differ in their
// fields.
#pragma once

#include <QString>
#include <QWidget>
#include <memory>

#include "uniType.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TClassNameDialog;
class TRecordEditor;
namespace krx {
class TKrxQuery;
}
namespace velmor {
class StringGrid;
}

struct TRegisterSettings {
  QString table;  // classes and records in one tree, also the list's layout
  void (*loadTree)(krx::TKrxQuery& query, QTreeWidget* tree);
  QString treeName;
  QString caption;
  QString title;  // the title bar
  QString searchHint;
  QString addClassHint;
  QString deleteClassHint;
  QString editClassHint;
  QString listTitle;
  QString addRecordName;
  QString addRecordHint;
  QString deleteRecordName;
  QString deleteRecordHint;
  // The columns a search word may occur in, the name first.
  QStringList searchColumns;
  // %1 is the class's name, or for a record the name in column 3.
  QString deleteClassQuestion;
  QString deleteClassRefusal;
  QString deleteRecordQuestion;
  QString sheetName;  // of the export
  std::unique_ptr<TClassNameDialog> (*makeClassDialog)(QWidget* parent);
  std::unique_ptr<TRecordEditor> (*makeEditor)(QWidget* parent);
};

class TClassRegister : public QWidget {
  Q_OBJECT

 public:
  // Columns of the list the window relies on: the record's FItemID (hidden)
  // and its name.
  static constexpr int kColItemID = 1;
  static constexpr int kColName = 3;

  TClassRegister(TRegisterSettings settings, QWidget* parent);

  QWidget* pResult = nullptr;
  QLabel* lTitle = nullptr;
  QLineEdit* edsearch = nullptr;
  QToolButton* sbsearch = nullptr;
  QPushButton* sbclose = nullptr;
  QToolButton* sbaddclass = nullptr;
  QToolButton* sbdelete = nullptr;
  QToolButton* sbedit = nullptr;
  QTreeWidget* tvclass = nullptr;  // tvcustomer or tvlinker
  QLabel* lList = nullptr;
  QToolButton* sbAddRecord = nullptr;     // sbAddGuige or sbAddLinker
  QToolButton* sbDeleteRecord = nullptr;  // sbdeleteGuige or sbdeleteLinker
  QToolButton* sbexcel = nullptr;
  velmor::StringGrid* advgrid = nullptr;

  void FormShow();
  // Every change of the tree's selection: the records of the selected class.
  void tvclassChange();
  void sbsearchClick();
  // The last search again while its text stands, else the selected class.
  void RefreshList();
  void sbaddclassClick();
  void sbeditClick();
  void sbdeleteClick();
  void sbAddRecordClick();
  void advgridDblClick();
  void sbDeleteRecordClick();
  void sbexcelClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildTitleBar();
  QWidget* BuildClassPanel();
  QWidget* BuildListPanel();
  // The class selected in the tree, or null.
  const TBases* SelectedClass() const;
  // The FItemID of the list's current row, 0 when it has none.
  int CurrentRecordID() const;
  // Fills the list from "select <layout columns> from <table> <rest>".
  void LoadList(const QString& rest);
  void LoadSelectedClass();
  void Search(const QString& text);
  void ReloadTree();
  void OpenClassDialog(bool addMode, const TBases* bases);
  void OpenEditor(bool addMode, int classId, int recordId);

  TRegisterSettings settings_;
};
