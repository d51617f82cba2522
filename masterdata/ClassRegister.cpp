/*
 * Builds and runs the register window: a title bar with the search and the close button, then a
 * class panel (three class buttons over the tree) and a list panel (three record buttons over the
 * grid) side by side in a splitter. Everything that differs between the two registers comes from
 * the settings_ copy: the table, the tree loader, the texts, the search columns, and the makers of
 * the class dialog and the record editor. Showing the window loads the grid's captions with an
 * empty result, then the tree. Each change of class, each search and each return from an editor
 * refill the grid through LoadList, which builds one select on settings_.table. Database work runs
 * inside Guarded, and the follow-up (reloading the tree, moving the focus, refreshing the list)
 * runs only when Guarded reports success.
 */
#include "ClassRegister.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ClassNameDialog.h"
#include "MessageBox.h"
#include "RecordEditor.h"
#include "RegisterSupport.h"
#include "StringGrid.h"
#include "WindowLook.h"
#include "uniFunction.h"
#include "uniSql.h"

using masterdata::Guarded;
using masterdata::HelperQuery;
using masterdata::WindowQuery;

namespace {

// The starting width in pixels of the class panel; 800 is only the list's starting share, and the
// list's stretch factor of 1 gives it all later growth.
constexpr int kClassPanelWidth = 230;

// A bar of the window: a coloured strip holding a row of controls.
QWidget* MakeBar(QWidget* parent, const QString& name, const QColor& colour, QHBoxLayout** row) {
  // The caller gets the bar's row through `row` and adds its own controls to it. The bar is 32
  // pixels high unless the caller resets that, as the title bar does.
  auto* bar = new QWidget(parent);
  bar->setObjectName(name);
  bar->setFixedHeight(32);
  look::Paint(bar, colour);
  *row = new QHBoxLayout(bar);
  (*row)->setContentsMargins(4, 0, 6, 0);
  (*row)->setSpacing(2);
  return bar;
}

// Each class shows the tree's picture for a class, and its picture for a
// selected class while selected.
void ShowNodePictures(QTreeWidget* tree) {
  // When frmData is null, the items keep whatever icons the loader gave them.
  if (!frmData) return;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) {
    QTreeWidgetItem* node = tree->topLevelItem(i);
    const QIcon normal = frmData->ilimg.value(node->data(0, kImageIndexRole).toInt());
    const QIcon selected = frmData->ilimg.value(node->data(0, kSelectedImageIndexRole).toInt());
    // Both pictures are merged into one icon under the Normal and Selected modes, so the view
    // swaps them on selection by itself, with no handler for selection changes.
    QIcon icon;
    for (const QSize& size : normal.availableSizes()) icon.addPixmap(normal.pixmap(size), QIcon::Normal);
    for (const QSize& size : selected.availableSizes()) icon.addPixmap(selected.pixmap(size), QIcon::Selected);
    node->setIcon(0, icon);
  }
}

}  // namespace

// BuildTitleBar must run before pResult is added to the layout, because it creates pResult. The
// two panels go straight into the splitter, and only the list panel stretches, so resizing the
// window widens the list while the class panel keeps its width.
TClassRegister::TClassRegister(TRegisterSettings settings, QWidget* parent)
    : QWidget(parent), settings_(std::move(settings)) {
  setWindowTitle(settings_.caption);
  setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  BuildTitleBar();
  layout->addWidget(pResult);
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->setObjectName(QStringLiteral("Splitter1"));
  splitter->setChildrenCollapsible(false);
  splitter->addWidget(BuildClassPanel());
  splitter->addWidget(BuildListPanel());
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({kClassPanelWidth, 800});
  layout->addWidget(splitter, 1);

  // Each pair in this array is chained, so the array's order is the order of focus; sbclose is not
  // in the chain.
  const QList<QWidget*> tabOrder = {edsearch, sbsearch,    sbaddclass,     sbdelete, sbedit,
                                    tvclass,  sbAddRecord, sbDeleteRecord, sbexcel,  advgrid};
  for (qsizetype i = 0; i + 1 < tabOrder.size(); ++i) setTabOrder(tabOrder[i], tabOrder[i + 1]);
}

void TClassRegister::BuildTitleBar() {
  QHBoxLayout* row = nullptr;
  // The title bar replaces MakeBar's height of 32 pixels with 37.
  pResult = MakeBar(this, QStringLiteral("pResult"), look::kTitleBar, &row);
  pResult->setFixedHeight(37);
  lTitle = look::MakeTitle(settings_.title, pResult);
  lTitle->setObjectName(QStringLiteral("lTitle"));
  row->addWidget(lTitle);
  row->addStretch(1);
  auto* label = new QLabel(QStringLiteral("搜索:"), pResult);
  edsearch = new QLineEdit(pResult);
  edsearch->setObjectName(QStringLiteral("edsearch"));
  edsearch->setToolTip(settings_.searchHint);
  edsearch->setFixedWidth(220);
  look::PaintBase(edsearch, look::kLightYellow);
  label->setBuddy(edsearch);
  sbsearch = look::MakeToolButton(pResult, QStringLiteral("sbsearch"), QStringLiteral("搜索"), QStringLiteral("搜索"));
  row->addWidget(label);
  row->addWidget(edsearch);
  row->addWidget(sbsearch);
  row->addSpacing(12);
  // Closing hides the window; the next opening makes a fresh one.
  sbclose = new QPushButton(QStringLiteral("关闭"), pResult);
  sbclose->setObjectName(QStringLiteral("sbclose"));
  row->addWidget(sbclose);
  connect(sbclose, &QPushButton::clicked, this, &QWidget::close);
  connect(sbsearch, &QToolButton::clicked, this, &TClassRegister::sbsearchClick);
  // The Return key in the search edit and the search button run the same search.
  connect(edsearch, &QLineEdit::returnPressed, this, &TClassRegister::sbsearchClick);
}

QWidget* TClassRegister::BuildClassPanel() {
  auto* panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("pClass"));
  panel->setMinimumWidth(150);
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  QHBoxLayout* row = nullptr;
  QWidget* bar = MakeBar(panel, QStringLiteral("pClassButtons"), look::kFunctionBar, &row);
  sbaddclass = look::MakeToolButton(bar, QStringLiteral("sbaddclass"), QStringLiteral("新增"), settings_.addClassHint);
  sbdelete = look::MakeToolButton(bar, QStringLiteral("sbdelete"), QStringLiteral("删除"), settings_.deleteClassHint);
  sbedit = look::MakeToolButton(bar, QStringLiteral("sbedit"), QStringLiteral("编辑"), settings_.editClassHint);
  for (QToolButton* button : {sbaddclass, sbdelete, sbedit}) row->addWidget(button);
  row->addStretch(1);
  column->addWidget(bar);

  tvclass = new QTreeWidget(panel);
  tvclass->setObjectName(settings_.treeName);
  tvclass->setHeaderHidden(true);
  tvclass->setRootIsDecorated(false);
  // A class is renamed only through the class dialog, never in place in the tree.
  tvclass->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tvclass->setSelectionMode(QAbstractItemView::SingleSelection);
  // The selected class stays marked while the list has the keyboard.
  QPalette palette = tvclass->palette();
  palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   palette.color(QPalette::Active, QPalette::HighlightedText));
  tvclass->setPalette(palette);
  column->addWidget(tvclass, 1);

  connect(sbaddclass, &QToolButton::clicked, this, &TClassRegister::sbaddclassClick);
  connect(sbdelete, &QToolButton::clicked, this, &TClassRegister::sbdeleteClick);
  connect(sbedit, &QToolButton::clicked, this, &TClassRegister::sbeditClick);
  // currentItemChanged also fires when code sets the current item, as FormShow does. Forcing the
  // selection keeps the marked item and the current item the same, so the listed class is the one
  // shown as selected. With a null item the search text is still cleared, but the list keeps its
  // rows, because LoadSelectedClass returns early.
  connect(tvclass, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
    if (current && !current->isSelected()) current->setSelected(true);
    tvclassChange();
  });
  return panel;
}

QWidget* TClassRegister::BuildListPanel() {
  auto* panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("pList"));
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  QHBoxLayout* row = nullptr;
  QWidget* bar = MakeBar(panel, QStringLiteral("pListTitle"), look::kFunctionBar, &row);
  lList = look::MakeTitle(settings_.listTitle, bar);
  lList->setObjectName(QStringLiteral("lList"));
  row->addWidget(lList);
  row->addStretch(1);
  sbAddRecord = look::MakeToolButton(bar, settings_.addRecordName, settings_.addRecordHint, settings_.addRecordHint);
  sbDeleteRecord = look::MakeToolButton(bar, settings_.deleteRecordName, settings_.deleteRecordHint, settings_.deleteRecordHint);
  sbexcel = look::MakeToolButton(bar, QStringLiteral("sbexcel"), QStringLiteral("导出EXCEL"), QStringLiteral("导出EXCEL"));
  for (QToolButton* button : {sbAddRecord, sbDeleteRecord, sbexcel}) row->addWidget(button);
  column->addWidget(bar);

  advgrid = new velmor::StringGrid(panel);
  advgrid->setObjectName(QStringLiteral("advgrid"));
  advgrid->setRowSelect(true);
  advgrid->setEditable(false);
  advgrid->setColumnSizing(true);
  advgrid->setSortOnHeaderClick(true);
  advgrid->setAutoNumbering(true);
  // Before the first load the grid has one fixed row for the captions and one data row; column 0
  // holds the automatic row numbers.
  advgrid->setColCount(2);
  advgrid->setRowCount(2);
  advgrid->setColWidth(0, 30);  // the row numbers
  column->addWidget(advgrid, 1);

  connect(sbAddRecord, &QToolButton::clicked, this, &TClassRegister::sbAddRecordClick);
  connect(sbDeleteRecord, &QToolButton::clicked, this, &TClassRegister::sbDeleteRecordClick);
  connect(sbexcel, &QToolButton::clicked, this, &TClassRegister::sbexcelClick);
  // The grid passes a column and a row; only the row matters, so any cell of a record row opens
  // that record.
  advgrid->DblClickCell = [this](int, int row) {
    // A double click on the captions sorts; it opens no record.
    if (row >= advgrid->fixedRows()) advgridDblClick();
  };
  return panel;
}

// ---- showing and filling ------------------------------------------------------------------

void TClassRegister::showEvent(QShowEvent* event) {
  // Only a show caused by the program reloads the window. A spontaneous show from the window
  // system, such as restoring it from minimised, keeps the tree and the list as they are.
  QWidget::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TClassRegister::FormShow() {
  // The list's captions stand from the start, its rows come with a class.
  Guarded(this, [this] { LoadList(QStringLiteral(" where 1=2")); });
  // ReloadTree fills tvclass. Making its first item current afterwards fires currentItemChanged,
  // which loads that class's records.
  ReloadTree();
  // With a single class nothing is selected until the user picks it.
  if (tvclass->topLevelItemCount() > 1) tvclass->setCurrentItem(tvclass->topLevelItem(0));
  // The focus goes to the search edit, so the user can type a search at once.
  edsearch->setFocus();
}

void TClassRegister::ReloadTree() {
  // loadTree from the settings fills the tree through the helper query. The pictures are applied
  // afterwards because they are read from the role data the loader stores on each item.
  Guarded(this, [this] {
    settings_.loadTree(HelperQuery(), tvclass);
    ShowNodePictures(tvclass);
  });
}

const TBases* TClassRegister::SelectedClass() const { return BasesOf(tvclass->currentItem()); }

int TClassRegister::CurrentRecordID() const {
  // A fixed (caption) row means no record. An id cell that is blank, not a number, or not positive
  // also gives 0, and every caller treats 0 as nothing to open or delete. For example, " 17 "
  // gives 17 and "" gives 0.
  const int row = advgrid->row();
  if (row < advgrid->fixedRows()) return 0;
  bool ok = false;
  const int id = advgrid->cell(kColItemID, row).trimmed().toInt(&ok);
  return ok && id > 0 ? id : 0;
}

void TClassRegister::LoadList(const QString& rest) {
  // The column list is read from picxGridsetting for settings_.table through the helper query,
  // while the rows come through the window's own query. LoadGridFromQuery is given the same table
  // name.
  const QString fields =
      LoadGridSettingColumn(HelperQuery(), settings_.table, QStringLiteral("picxGridsetting"), QStringLiteral("ffieldname"));
  krx::TKrxQuery& query = WindowQuery();
  // The window query is closed before a new SQL text is set on it, and closed again once the grid
  // holds the rows.
  query.Close();
  query.SetSQLText((QStringLiteral("select ") + fields + QStringLiteral(" from ") + settings_.table + rest)
                       .toUtf8()
                       .toStdString());
  query.Open();
  LoadGridFromQuery(advgrid, query, HelperQuery(), settings_.table, false);
  query.Close();
}

void TClassRegister::tvclassChange() {
  // Clearing the search text makes a later RefreshList reload this class rather than repeat an old
  // search.
  edsearch->clear();
  LoadSelectedClass();
}

void TClassRegister::LoadSelectedClass() {
  const TBases* bases = SelectedClass();
  if (!bases) return;
  const QString id = QString::number(bases->ItemID);
  Guarded(this, [&] {
    // Records are rows with a nonzero FParentID, fhide=0 leaves hidden records out, and findex
    // sets their order. For example, class 12 gives " where FParentID<>0 and fhide=0 and
    // FParentID=12 order by findex asc ".
    LoadList(QStringLiteral(" where FParentID<>0 and fhide=0 and FParentID=") + id + QStringLiteral(" order by findex asc "));
  });
}

void TClassRegister::sbsearchClick() { Search(edsearch->text()); }

void TClassRegister::Search(const QString& text) {
  // Blank text does nothing, and the list keeps what it shows.
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return;
  // Every word must occur in one of the searched columns.
  QString groups;
  const QStringList words = SplitBySpaces(trimmed);
  for (int i = 0; i < words.size(); ++i) {
    // With the search columns FName and FCode and the text "ab cd", the groups read "(Upper(FName)
    // like '%AB%' or Upper(FCode) like '%AB%') and (... '%CD%' ...)". settings_.searchColumns
    // needs at least one entry, because first() is taken without a check.
    const QString pattern = QStringLiteral("'%") + SqlText(UpperAZ(words[i])) + QStringLiteral("%'");
    groups += (i == 0 ? QStringLiteral(" (Upper(") : QStringLiteral(" and (Upper(")) + settings_.searchColumns.first() +
              QStringLiteral(") like ") + pattern;
    for (const QString& column : settings_.searchColumns.mid(1))
      groups += QStringLiteral(" or ") + QStringLiteral(" Upper(") + column + QStringLiteral(") like ") + pattern;
    groups += QLatin1Char(')');
  }
  const bool found = Guarded(this, [&] {
    // The search spans every class; only the record condition and the word groups limit it, and
    // the rows are ordered by FItemID.
    LoadList(QStringLiteral(" where FParentID<>0 and fhide=0 and ") + groups + QStringLiteral(" order by FItemID asc "));
  });
  // The focus moves to the grid only after a successful load, so a failed search leaves the user
  // in the edit.
  if (found) advgrid->setFocus();
}

void TClassRegister::RefreshList() {
  if (!edsearch->text().trimmed().isEmpty()) {
    Search(edsearch->text());
  } else {
    LoadSelectedClass();
  }
}

// ---- classes ----------------------------------------------------------------------------------

void TClassRegister::sbaddclassClick() { OpenClassDialog(true, nullptr); }

void TClassRegister::sbeditClick() {
  // With no class selected, the edit button does nothing.
  if (const TBases* bases = SelectedClass()) OpenClassDialog(false, bases);
}

void TClassRegister::OpenClassDialog(bool addMode, const TBases* bases) {
  // The dialog is owned here and destroyed when this method returns, so Saved is read right after
  // exec().
  std::unique_ptr<TClassNameDialog> dialog = settings_.makeClassDialog(this);
  dialog->AddMode = addMode;
  if (bases) {
    dialog->ClassID = bases->ItemID;
    dialog->ClassName = bases->Caption;
  }
  dialog->exec();
  // A cancelled dialog leaves the tree as it is; only a written class reloads it.
  if (dialog->Saved) ReloadTree();
}

void TClassRegister::sbdeleteClick() {
  const TBases* bases = SelectedClass();
  if (!bases) return;
  const QString id = QString::number(bases->ItemID);
  const QString name = bases->Caption;
  int records = 0;
  // Hidden records count too: a class is only deleted empty.
  if (!Guarded(this, [&] {
        // The count covers every row whose parent is this class. If the count fails, the method
        // stops before asking anything.
        records = CountRecords(HelperQuery(), settings_.table, QStringLiteral("FItemID"), QStringLiteral(" where FParentID=") + id);
      }))
    return;
  // The question comes before the count is acted on: the user confirms first, and only then learns
  // that the class still holds records.
  if (!velmor::AskYesNo(this, settings_.deleteClassQuestion.arg(name))) return;
  if (records > 0) {
    velmor::ShowInfo(this, settings_.deleteClassRefusal.arg(name));
    return;
  }
  if (Guarded(this, [&] {
        // The class row itself is deleted by its FItemID, and the tree is reloaded only if the
        // statement ran.
        ExecStatement(WindowQuery(), QStringLiteral("delete from ") + settings_.table + QStringLiteral(" where FItemID=") + id);
      }))
    ReloadTree();
}

// ---- records ----------------------------------------------------------------------------------

void TClassRegister::sbAddRecordClick() {
  // A new record always goes into the selected class; with no class selected, the button does
  // nothing.
  if (const TBases* bases = SelectedClass()) OpenEditor(true, bases->ItemID, 0);
}

void TClassRegister::advgridDblClick() {
  const TBases* bases = SelectedClass();
  const int id = CurrentRecordID();
  // Opening a record needs both a selected class and a record row.
  if (bases && id > 0) OpenEditor(false, bases->ItemID, id);
}

void TClassRegister::OpenEditor(bool addMode, int classId, int recordId) {
  // The editor is modal. The list is refreshed after it closes whether or not it saved, and the
  // current search or class is kept.
  std::unique_ptr<TRecordEditor> editor = settings_.makeEditor(this);
  editor->AddMode = addMode;
  editor->ClassID = classId;
  editor->RecordID = recordId;
  editor->exec();
  RefreshList();
}

void TClassRegister::sbDeleteRecordClick() {
  const int id = CurrentRecordID();
  if (id == 0) return;
  // The name for the question is read from the current row before that row is deleted.
  const QString name = advgrid->cell(kColName, advgrid->row()).trimmed();
  if (!velmor::AskYesNo(this, settings_.deleteRecordQuestion.arg(name))) return;
  if (Guarded(this, [&] {
        ExecStatement(WindowQuery(),
                      QStringLiteral("delete from ") + settings_.table + QStringLiteral(" where FItemID=") + QString::number(id));
      }))
    // The row leaves the list, whether it shows a class or a search.
    RefreshList();
}

void TClassRegister::sbexcelClick() {
  // The button and the grid stay disabled during the export. The Reenable guard turns them back on
  // however the method is left.
  sbexcel->setEnabled(false);
  advgrid->setEnabled(false);
  struct Reenable {
    TClassRegister* window;
    ~Reenable() {
      window->sbexcel->setEnabled(true);
      window->advgrid->setEnabled(true);
    }
  } reenable{this};
  TSAVEGRID request;
  request.SheetName = settings_.sheetName;
  Guarded(this, [&] { SaveGridToExcel(advgrid, request, this); });
}
