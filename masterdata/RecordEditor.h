// The editor of one customer or one contact: pages of labelled fields laid
// out from a field table, each field showing and writing the column of its
// name. Enter moves on to the next control and types nothing, also in the
// memo, where Ctrl+Enter makes the line break. Saving inserts the record
// into the class chosen in the register, or rewrites it and moves it there.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <vector>

class QPushButton;
class QTabWidget;

// What kind of control a field gets; every field is free text.
enum class TFieldKind {
  Edit,
  Combo,  // editable drop-down; `items` are offered
  Memo,   // several lines, alone on its page
};

struct TEditorField {
  QString name;   // the column, and the control's object name
  QString label;
  TFieldKind kind = TFieldKind::Edit;
  int page = 0;
  bool wide = false;  // takes a whole row of its page
  QStringList items;  // the fixed items of a combo box
};

struct TEditorLayout {
  QString table;
  QString caption;
  QStringList pages;
  std::vector<TEditorField> fields;  // in tab order, page by page
  // The insert statement up to the first value's opening quote. Its column
  // list is fparentid, the fields' columns in the order the values follow,
  // and fadddate, fhide, findex.
  QString insertHead;
  // Shown when the name is left empty.
  QString emptyNameMessage;
  // Offer the groups already in use in the fgroup box.
  bool offerUsedGroups = false;
};

class TRecordEditor : public QDialog {
  Q_OBJECT

 public:
  TRecordEditor(TEditorLayout layout, QWidget* parent);

  // Set by the register before showing: a new record in ClassID, or the
  // record RecordID, which saving moves into ClassID.
  bool AddMode = true;
  int ClassID = 0;
  int RecordID = 0;

  QTabWidget* pages = nullptr;
  QPushButton* btnSave = nullptr;
  QPushButton* btnExit = nullptr;

  // The control of a column, null for a column the editor does not show.
  QWidget* Field(const QString& name) const;
  // The trimmed text of a field's control.
  QString FieldText(const QString& name) const;
  void SetFieldText(const QString& name, const QString& text);

  void FormShow();
  void btnSaveClick();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildPages();
  void LoadRecord();
  void OfferUsedGroups();
  void InsertRecord();
  void UpdateRecord();

  TEditorLayout layout_;
  QStringList statementColumns_;  // the fields' columns in statement order
};
