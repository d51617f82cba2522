/*
 * Builds a record dialog entirely from a TEditorLayout. The constructor derives the insert
 * statement's columns, lays out the pages, throws for a statement column without a control, and
 * wires tab order and a key filter. A show from code runs FormShow, which applies
 * LimitToColumnWidths, loads the record in edit mode and offers used groups. Saving checks the
 * name, then inserts or updates on WindowQuery, and closes only when no engine error was thrown.
 */
#include "RecordEditor.h"

#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>
#include <stdexcept>

#include "ColumnWidthLimit.h"
#include "LocaleSettings.h"
#include "MessageBox.h"
#include "RegisterSupport.h"
#include "uniFunction.h"
#include "uniSql.h"

using masterdata::HelperQuery;
using masterdata::WindowQuery;

namespace {

const QString kNameField = QStringLiteral("fname");
const QString kGroupField = QStringLiteral("fgroup");

// The columns an insert statement lists between fparentid and the three it
// fills itself (fadddate, fhide, findex).
QStringList StatementColumns(const QString& insertHead) {
  // Example: " insert into t(fparentid,fname,fgroup,fadddate,fhide,findex)values('" splits into
  // six trimmed columns and returns fname,fgroup; the search for ')' starts at the '('.
  const qsizetype open = insertHead.indexOf(QLatin1Char('('));
  const qsizetype close = insertHead.indexOf(QLatin1Char(')'), open);
  QStringList columns;
  for (const QString& column : insertHead.mid(open + 1, close - open - 1).split(QLatin1Char(',')))
    columns << column.trimmed();
  const QStringList own = {QStringLiteral("fadddate"), QStringLiteral("fhide"), QStringLiteral("findex")};
  // Four is the shortest valid list, fparentid plus the three trailing columns, leaving no field
  // columns; any other shape is a layout error thrown at construction.
  if (columns.size() < 4 || columns.first() != QLatin1String("fparentid") || columns.mid(columns.size() - 3) != own)
    throw std::logic_error("an editor's insert statement must list fparentid first and fadddate,fhide,findex last");
  return columns.mid(1, columns.size() - 4);
}

bool IsEnter(const QKeyEvent* key) { return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter; }

}  // namespace

TRecordEditor::TRecordEditor(TEditorLayout layout, QWidget* parent)
    : QDialog(parent), layout_(std::move(layout)), statementColumns_(StatementColumns(layout_.insertHead)) {
  setWindowTitle(layout_.caption);
  setModal(true);
  // A fixed single border: no sizing, no minimising or maximising.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(8, 8, 8, 8);
  pages = new QTabWidget(this);
  pages->setObjectName(QStringLiteral("pages"));
  column->addWidget(pages, 1);
  BuildPages();
  // Each column the statement lists must have a control, since InsertRecord and UpdateRecord read
  // its text by that name.
  for (const QString& name : statementColumns_) {
    if (!Field(name)) throw std::logic_error("the insert statement names a column the editor does not show");
  }

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnSave = new QPushButton(QStringLiteral("保存(&Y)"), this);
  btnSave->setObjectName(QStringLiteral("btnSave"));
  btnExit = new QPushButton(QStringLiteral("退出(&C)"), this);
  btnExit->setObjectName(QStringLiteral("btnExit"));
  for (QPushButton* button : {btnSave, btnExit}) {
    button->setAutoDefault(false);  // Enter belongs to the fields
    buttons->addWidget(button);
  }
  column->addLayout(buttons);
  connect(btnSave, &QPushButton::clicked, this, &TRecordEditor::btnSaveClick);
  connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);

  // The rows in tab order, page by page, then the two buttons.
  QWidget* previous = nullptr;
  // The chain follows the order of layout_.fields, which the layout keeps page by page.
  for (const TEditorField& field : layout_.fields) {
    if (previous) setTabOrder(previous, Field(field.name));
    previous = Field(field.name);
  }
  setTabOrder(previous, btnSave);
  setTabOrder(btnSave, btnExit);

  // The window sees every key first.
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
  setFixedSize(620, 350);
}

void TRecordEditor::BuildPages() {
  for (int p = 0; p < layout_.pages.size(); ++p) {
    auto* page = new QWidget(pages);
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(14, 14, 14, 14);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    int row = 0;
    int slot = 0;  // the left (0) or right (1) half of the row
    bool memoPage = false;
    for (const TEditorField& field : layout_.fields) {
      if (field.page != p) continue;
      auto* label = new QLabel(field.label, page);
      QWidget* control = nullptr;
      switch (field.kind) {
        case TFieldKind::Edit: control = new QLineEdit(page); break;
        case TFieldKind::Combo: {
          auto* combo = new QComboBox(page);
          combo->setEditable(true);
          combo->setInsertPolicy(QComboBox::NoInsert);
          combo->addItems(field.items);
          // Adding items to an empty editable combo shows the first one; clearing the text leaves
          // the field empty until it is loaded or typed.
          combo->setEditText(QString());
          control = combo;
          break;
        }
        case TFieldKind::Memo: {
          auto* memo = new QPlainTextEdit(page);
          memo->setTabChangesFocus(true);
          control = memo;
          break;
        }
      }
      control->setObjectName(field.name);
      label->setBuddy(control);
      // A memo takes a label row and a control row across all four grid columns, and that control
      // row absorbs the page's spare height.
      if (field.kind == TFieldKind::Memo) {
        grid->addWidget(label, row++, 0, 1, 4);
        grid->addWidget(control, row++, 0, 1, 4);
        grid->setRowStretch(row - 1, 1);
        memoPage = true;
        continue;
      }
      // Example: a narrow field fills the left of row 0, then comes a wide one; slot is 1, so the
      // wide field starts row 1 with its control spanning columns 1 to 3, and the next field
      // begins row 2 at the left.
      if (field.wide && slot == 1) {
        ++row;
        slot = 0;
      }
      grid->addWidget(label, row, slot * 2, Qt::AlignLeft | Qt::AlignVCenter);
      if (field.wide) {
        grid->addWidget(control, row++, 1, 1, 3);
        continue;
      }
      grid->addWidget(control, row, slot * 2 + 1);
      if (++slot == 2) {
        ++row;
        slot = 0;
      }
    }
    // Rows of fields stay at the top; a memo takes the whole page.
    if (!memoPage) grid->setRowStretch(row + 1, 1);
    pages->addTab(page, layout_.pages[p]);
  }
}

// Searches the pages recursively by the object name BuildPages gave each control; the buttons lie
// outside the tab widget and are never found.
QWidget* TRecordEditor::Field(const QString& name) const { return pages->findChild<QWidget*>(name); }

QString TRecordEditor::FieldText(const QString& name) const {
  QWidget* control = Field(name);
  if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit->text().trimmed();
  if (auto* combo = qobject_cast<QComboBox*>(control)) return combo->currentText().trimmed();
  if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) return memo->toPlainText().trimmed();
  return QString();
}

void TRecordEditor::SetFieldText(const QString& name, const QString& text) {
  QWidget* control = Field(name);
  if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->setText(text);
  if (auto* combo = qobject_cast<QComboBox*>(control)) combo->setEditText(text);
  if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) memo->setPlainText(text);
}

void TRecordEditor::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TRecordEditor::FormShow() {
  pages->setCurrentIndex(0);
  // Needs a field named fname; the focus is set before the database work, so it is in place even
  // when that work fails.
  Field(kNameField)->setFocus();
  masterdata::Guarded(this, [this] {
    std::vector<std::pair<QString, QWidget*>> controls;
    for (const TEditorField& field : layout_.fields) controls.emplace_back(field.name, Field(field.name));
    // If this throws, Guarded shows the error and neither the record nor the group list is read.
    LimitToColumnWidths(layout_.table, controls);
    if (!AddMode) LoadRecord();
    // Groups are offered after loading, and OfferUsedGroups keeps the combo's text, so a loaded
    // group stays shown.
    if (layout_.offerUsedGroups) OfferUsedGroups();
  });
}

void TRecordEditor::LoadRecord() {
  krx::TKrxQuery& query = WindowQuery();
  query.Close();
  // The record is read by fitemid; each field takes the column of its own name, and with no row
  // found the fields stay empty.
  query.SetSQLText((QStringLiteral("select * from ") + layout_.table + QStringLiteral(" where fitemid=") +
                    QString::number(RecordID))
                       .toUtf8()
                       .toStdString());
  query.Open();
  query.First();
  if (!query.Eof()) {
    for (const TEditorField& field : layout_.fields)
      SetFieldText(field.name, QString::fromStdString(query.FieldByName(field.name.toStdString()).AsString()));
  }
  query.Close();
}

void TRecordEditor::OfferUsedGroups() {
  auto* group = qobject_cast<QComboBox*>(Field(kGroupField));
  if (!group) return;
  // Adding items can change an editable combo's text, so the current, perhaps just loaded, text is
  // put back afterwards.
  const QString text = group->currentText();
  krx::TKrxQuery& query = WindowQuery();
  query.Close();
  // Only groups of rows with fhide=0 are offered, added after the fixed items with no check
  // against them.
  query.SetSQLText((QStringLiteral("select distinct(fgroup) from ") + layout_.table + QStringLiteral(" where fhide=0 "))
                       .toUtf8()
                       .toStdString());
  query.Open();
  for (query.First(); !query.Eof(); query.Next()) {
    const QString used = QString::fromStdString(query.Fields(0).AsString());
    // Rows without a group are no group to offer.
    if (!used.isEmpty()) group->addItem(used);
  }
  query.Close();
  group->setEditText(text);
}

void TRecordEditor::btnSaveClick() {
  if (FieldText(kNameField).isEmpty()) {
    velmor::ShowError(this, layout_.emptyNameMessage);
    pages->setCurrentIndex(0);
    Field(kNameField)->setFocus();
    return;
  }
  // Guarded answers false when the insert or update throws; the dialog then stays open with the
  // input kept.
  if (masterdata::Guarded(this, [this] { AddMode ? InsertRecord() : UpdateRecord(); })) accept();
}

void TRecordEditor::InsertRecord() {
  const QString classId = QString::number(ClassID);
  const QString index =
      GetNextNumber(HelperQuery(), layout_.table, QStringLiteral("FIndex"), QStringLiteral(" where FParentID=") + classId);
  // Values follow the statement's column order: the class, each field's trimmed text, today's
  // short date, 0 for fhide, then the next FIndex within the class.
  QStringList values{classId};
  for (const QString& column : statementColumns_) values << FieldText(column);
  values << velmor::FormatShortDate(QDate::currentDate()) << QStringLiteral("0") << index;
  QStringList escaped;
  for (const QString& value : values) escaped << SqlText(value);
  // FItemID is left to the engine.
  ExecStatement(WindowQuery(), layout_.insertHead + escaped.join(QStringLiteral("',\r'")) + QStringLiteral("')"));
}

void TRecordEditor::UpdateRecord() {
  // Setting fparentid to ClassID moves the record into the class chosen in the register; every
  // statement column is reassigned from its field through SqlQuoted.
  QString sql = QStringLiteral(" update ") + layout_.table + QStringLiteral(" set \r fparentid='") +
                QString::number(ClassID) + QLatin1Char('\'');
  for (const QString& column : statementColumns_)
    sql += QStringLiteral(",\r ") + column + QLatin1Char('=') + SqlQuoted(FieldText(column));
  // fadddate, fhide and findex keep their values.
  sql += QStringLiteral("\r where fitemid=") + QString::number(RecordID);
  ExecStatement(WindowQuery(), sql);
}

bool TRecordEditor::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return QDialog::eventFilter(watched, event);
  auto* receiver = static_cast<QWidget*>(watched);
  auto* key = static_cast<QKeyEvent*>(event);
  // Keys of a drop-down list's popup belong to the list.
  if (receiver->window() != this || !IsEnter(key)) return QDialog::eventFilter(watched, event);
  QWidget* memo = nullptr;
  // The receiver counts as in the memo when it is the memo or a widget inside it.
  for (const TEditorField& field : layout_.fields)
    if (field.kind == TFieldKind::Memo && (Field(field.name) == receiver || Field(field.name)->isAncestorOf(receiver)))
      memo = Field(field.name);
  // Ctrl+Enter types a line break only in the memo and is swallowed anywhere else.
  if (key->modifiers() & Qt::ControlModifier) {
    if (memo) static_cast<QPlainTextEdit*>(memo)->insertPlainText(QStringLiteral("\n"));
    return true;
  }
  // A focused button is pressed, as Enter does on any button.
  if (auto* button = qobject_cast<QPushButton*>(receiver)) {
    button->click();
    return true;
  }
  // Plain Enter moves focus to the next control in the tab chain; in the memo it is swallowed and
  // the focus stays.
  if (!memo) focusNextPrevChild(true);
  return true;
}
