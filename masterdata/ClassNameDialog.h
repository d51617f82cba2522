// The small dialog that adds a class to a register's tree or renames one:
// one edit for the name, a duplicate check among the classes of the
// table, and one statement. The customer and the contact registers use it
// with their own table and caption.
#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

class TClassNameDialog : public QDialog {
  Q_OBJECT

 public:
  // `table` holds the classes (rows with FParentID 0); `caption` is the
  // window's caption before " - 新增" or " - 编辑".
  TClassNameDialog(const QString& table, const QString& caption, QWidget* parent);

  // Set by the opener before showing: add a class, or rename ClassID
  // whose current name is ClassName.
  bool AddMode = true;
  int ClassID = 0;
  QString ClassName;
  // True only after the class was written.
  bool Saved = false;

  QLineEdit* edClass = nullptr;
  QPushButton* btnYES = nullptr;
  QPushButton* btnNO = nullptr;

  void FormShow();
  void btnYESClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // True when another class already has exactly this name.
  bool NameIsTaken(const QString& name);
  void Store(const QString& name);

  QString table_;
  QString caption_;
};
