/*
 * Provides the cable product library window: a class tree on the left and, on the right, a grid of
 * cqproduct rows laid out by their stored grid setting. Selecting a tree node lists that class's
 * visible products, and a search lists the products whose model or specification contains every
 * term. Tree buttons add, edit and delete classes, the tree's context menu sets the unit of every
 * product in a class, and the list buttons add, delete and export products. In pick mode, set up
 * by OpenProductPicker, a double-click or Enter on a row posts the row's FModelID to the bill
 * window instead of opening the editor.
 */
#include "uniProduct.h"

#include <QAction>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QShowEvent>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <exception>

#include "KrxQuery.h"
#include "MessageBox.h"
#include "StringGrid.h"
#include "WorkingWindows.h"
#include "uniAddClass.h"
#include "uniAddGuige.h"
#include "uniAddModel.h"
#include "uniData.h"
#include "uniFunction.h"
#include "uniSaleBill.h"
#include "uniSql.h"
#include "uniType.h"

// Shown as the list title whenever the window acts as a picker: when it is opened as one, and in
// FormShow when a search text was handed in.
const QString kPickerListTitle = QStringLiteral("   电缆产品规格列表 (操作方法:双击电缆产品)");

namespace {

const QColor kTitleColour(255, 202, 149);
const QColor kTitleTextColour(0, 0, 128);  // navy
const QColor kListTitleColour(187, 187, 255);

// sbtvce always shows one of these two captions, and sbtvceClick reads the caption to decide what
// to do.
const QString kExpandCaption = QStringLiteral("展开");
const QString kCollapseCaption = QStringLiteral("收起");

// Column 1 of the layout of cqproduct holds FModelID; columns 4, 5 and 6
// the name, model and specification.
constexpr int kModelIdCol = 1;
constexpr int kNameCol = 4;
constexpr int kModelCol = 5;
constexpr int kSpecCol = 6;
// LoadProducts treats any column narrower than this many pixels as hidden when it places the
// cursor.
constexpr int kHiddenWidth = 5;

struct UnitItem {
  const char* name;
  const char* unit;
};
// Each entry becomes one context-menu action: name is the action's object name, and unit is the
// text written into FUnit.
const UnitItem kUnitItems[] = {
    {"tokm", "KM"}, {"togl", "公里"}, {"toqm", "千米"}, {"tom", "M"}, {"tomi", "米"},
};

void Paint(QWidget* widget, const QColor& colour) {
  widget->setAutoFillBackground(true);
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, colour);
  widget->setPalette(palette);
}

QToolButton* MakeButton(QWidget* parent, const char* name, const QString& caption, const QString& hint) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setText(caption);
  button->setToolTip(hint);
  button->setAutoRaise(true);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

// Runs a step that reads or writes the database; a failure is shown with
// the engine's message and the window goes on as it was.
template <typename Step>
void Guarded(QWidget* window, krx::TKrxQuery& query, Step step) {
  // Only std::exception is caught. The query is closed before the message so the next step can
  // open it again.
  try {
    step();
  } catch (const std::exception& e) {
    query.Close();
    velmor::ShowError(window, QString::fromStdString(e.what()));
  }
}

// The search terms as groups that must all hold, each matching the
// upper-cased model or specification.
QString SearchCondition(const QString& text) {
  // Each space-separated term becomes a bracketed group, and the groups are joined with "and". For
  // "yjv 3x4" the result is " (Upper(FXinghao) like '%YJV%' or  Upper(FGuige) like '%YJV%') and
  // (Upper(FXinghao) like '%3X4%' or  Upper(FGuige) like '%3X4%')". With no terms the result is
  // empty, so callers pass non-empty text.
  const QStringList terms = SplitBySpaces(text);
  QString groups;
  for (qsizetype i = 0; i < terms.size(); ++i) {
    const QString pattern = QStringLiteral("'%") + SqlText(UpperAZ(terms[i])) + QStringLiteral("%'");
    groups += (i == 0 ? QStringLiteral(" (Upper(FXinghao) like ") : QStringLiteral(" and (Upper(FXinghao) like ")) +
              pattern + QStringLiteral(" or ") + QStringLiteral(" Upper(FGuige) like ") + pattern +
              QStringLiteral(")");
  }
  return groups;
}

// A picture of the data module's image list; the product classes' own
// pictures are past its end and show the cable picture.
QIcon ImageOf(int index) {
  // Without the data module there is no icon. Any index outside the list, negative ones included,
  // gets the ImgCable picture.
  if (!frmData) return {};
  const QList<QIcon>& images = frmData->ilimg;
  return index >= 0 && index < images.size() ? images[index] : images.value(TfrmData::ImgCable);
}

// The iterator visits every node at every depth, so children are counted along with top-level
// nodes.
int CountNodes(QTreeWidget* tree) {
  int count = 0;
  for (QTreeWidgetItemIterator it(tree); *it; ++it) ++count;
  return count;
}

}  // namespace

// Both queries are held by reference and must outlive the window.
TfrmProduct::TfrmProduct(krx::TKrxQuery& q1, krx::TKrxQuery& q2, QWidget* parent)
    : QWidget(parent), KrxQ1(q1), KrxQ2(q2) {
  setObjectName(QStringLiteral("frmProduct"));
  setWindowTitle(QStringLiteral("电缆产品库"));
  setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  BuildTitleBar();
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->setObjectName(QStringLiteral("splitter"));
  splitter->setChildrenCollapsible(false);
  splitter->addWidget(BuildTreePanel());
  splitter->addWidget(BuildListPanel());
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({230, 800});
  layout->addWidget(splitter, 1);

  // Left to right, top to bottom.
  QWidget* order[] = {sbaddclass, sbaddmodel, sbedit, sbdelete, sbtvce, tvproduct, edsearch,
                      sbsearch,   sbAddGuige, sbdeleteGuige, sbexcel, advgrid};
  // Starting at 1 links each widget to the one before it, so Tab walks the list in order.
  for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

void TfrmProduct::BuildTitleBar() {
  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("pResult"));
  bar->setFixedHeight(37);
  Paint(bar, kTitleColour);
  auto* barLayout = new QHBoxLayout(bar);
  barLayout->setContentsMargins(4, 0, 8, 0);
  lTitle = new QLabel(QStringLiteral("  管理电缆产品库"), bar);
  lTitle->setObjectName(QStringLiteral("lTitle"));
  QPalette palette = lTitle->palette();
  palette.setColor(QPalette::WindowText, kTitleTextColour);
  lTitle->setPalette(palette);
  QFont bold = lTitle->font();
  bold.setBold(true);
  lTitle->setFont(bold);
  barLayout->addWidget(lTitle);
  barLayout->addStretch(1);
  // layout() is the vertical layout made in the constructor, so this must run after that layout
  // exists and before the splitter is added, which keeps the bar on top.
  layout()->addWidget(bar);
}

QWidget* TfrmProduct::BuildTreePanel() {
  auto* panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("ptree"));
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(2, 2, 0, 2);
  layout->setSpacing(2);
  auto* tools = new QHBoxLayout;
  tools->setSpacing(0);
  sbaddclass = MakeButton(panel, "sbaddclass", QStringLiteral("新增大类"), QStringLiteral("新增电缆大类"));
  sbaddmodel = MakeButton(panel, "sbaddmodel", QStringLiteral("新增分类"), QStringLiteral("新增电缆分类"));
  sbedit = MakeButton(panel, "sbedit", QStringLiteral("编辑"), QStringLiteral("编辑"));
  sbdelete = MakeButton(panel, "sbdelete", QStringLiteral("删除"), QStringLiteral("删除"));
  // The tree ends up collapsed when ReloadTree(false) runs, and that also switches this caption to
  // 展开.
  sbtvce = MakeButton(panel, "sbtvce", kCollapseCaption, QString());
  for (QToolButton* button : {sbaddclass, sbaddmodel, sbedit, sbdelete, sbtvce}) tools->addWidget(button);
  tools->addStretch(1);
  layout->addLayout(tools);

  tvproduct = new QTreeWidget(panel);
  tvproduct->setObjectName(QStringLiteral("tvproduct"));
  tvproduct->setHeaderHidden(true);
  tvproduct->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tvproduct->setSelectionMode(QAbstractItemView::SingleSelection);
  // With CustomContextMenu, a right-click emits customContextMenuRequested, which pops up pm
  // below.
  tvproduct->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(tvproduct, 1);

  pm = new QMenu(tvproduct);
  pm->setObjectName(QStringLiteral("pm"));
  for (const UnitItem& item : kUnitItems) {
    const QString unit = QString::fromUtf8(item.unit);
    QAction* action = pm->addAction(QStringLiteral("批量更改计量单位: ") + unit);
    action->setObjectName(QString::fromLatin1(item.name));
    // unit is captured by value, so each of the five actions keeps its own unit after the loop.
    connect(action, &QAction::triggered, this, [this, unit] { ChangeClassUnit(unit); });
  }

  connect(sbaddclass, &QToolButton::clicked, this, &TfrmProduct::sbaddclassClick);
  connect(sbaddmodel, &QToolButton::clicked, this, &TfrmProduct::sbaddmodelClick);
  connect(sbedit, &QToolButton::clicked, this, &TfrmProduct::sbeditClick);
  connect(sbdelete, &QToolButton::clicked, this, &TfrmProduct::sbdeleteClick);
  connect(sbtvce, &QToolButton::clicked, this, &TfrmProduct::sbtvceClick);
  connect(tvproduct, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* node) {
    // A node made current by the keyboard is also the selected one.
    if (node) node->setSelected(true);
    tvproductChange();
  });
  connect(tvproduct, &QTreeWidget::itemDoubleClicked, this, &TfrmProduct::tvproductDblClick);
  connect(tvproduct, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { pm->popup(tvproduct->viewport()->mapToGlobal(at)); });
  return panel;
}

QWidget* TfrmProduct::BuildListPanel() {
  auto* panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("plist"));
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 2, 2, 2);
  layout->setSpacing(2);

  auto* searchBar = new QHBoxLayout;
  auto* label = new QLabel(QStringLiteral("搜索:"), panel);
  edsearch = new QLineEdit(panel);
  edsearch->setObjectName(QStringLiteral("edsearch"));
  edsearch->setToolTip(QStringLiteral("可输入: 型号或规格. 如果有多个条件, 请使用空格分隔."));
  edsearch->setMinimumWidth(260);
  label->setBuddy(edsearch);
  sbsearch = MakeButton(panel, "sbsearch", QStringLiteral("搜索"), QStringLiteral("搜索"));
  searchBar->addWidget(label);
  searchBar->addWidget(edsearch);
  searchBar->addWidget(sbsearch);
  searchBar->addStretch(1);
  layout->addLayout(searchBar);

  auto* titleBar = new QWidget(panel);
  titleBar->setObjectName(QStringLiteral("plisttitle"));
  Paint(titleBar, kListTitleColour);
  auto* titleLayout = new QHBoxLayout(titleBar);
  titleLayout->setContentsMargins(0, 2, 4, 2);
  ptitle = new QLabel(QStringLiteral("   电缆产品规格列表 "), titleBar);
  ptitle->setObjectName(QStringLiteral("ptitle"));
  QFont bold = ptitle->font();
  bold.setBold(true);
  ptitle->setFont(bold);
  titleLayout->addWidget(ptitle);
  titleLayout->addStretch(1);
  sbAddGuige = MakeButton(titleBar, "sbAddGuige", QStringLiteral("新增产品"), QStringLiteral("新增产品"));
  sbdeleteGuige = MakeButton(titleBar, "sbdeleteGuige", QStringLiteral("删除产品"), QStringLiteral("删除产品"));
  sbexcel = MakeButton(titleBar, "sbexcel", QStringLiteral("导出EXCEL"), QStringLiteral("导出EXCEL"));
  for (QToolButton* button : {sbAddGuige, sbdeleteGuige, sbexcel}) titleLayout->addWidget(button);
  layout->addWidget(titleBar);

  advgrid = new velmor::StringGrid(panel);
  advgrid->setObjectName(QStringLiteral("advgrid"));
  advgrid->setColCount(2);
  advgrid->setRowCount(2);
  advgrid->setColWidth(0, 40);
  advgrid->setRowSelect(true);
  advgrid->setColumnSizing(true);
  advgrid->setEditable(false);
  advgrid->setSortOnHeaderClick(true);
  // Key presses in the grid first reach eventFilter, which handles Enter in pick mode and Tab.
  advgrid->installEventFilter(this);
  // Double-clicks on header rows, above firstDataRow, are ignored.
  advgrid->DblClickCell = [this](int, int row) {
    if (row >= advgrid->firstDataRow()) advgridDblClick();
  };
  layout->addWidget(advgrid, 1);

  connect(sbsearch, &QToolButton::clicked, this, &TfrmProduct::sbsearchClick);
  // Enter in the search box runs the same search as the button.
  connect(edsearch, &QLineEdit::returnPressed, this, &TfrmProduct::sbsearchClick);
  connect(sbAddGuige, &QToolButton::clicked, this, &TfrmProduct::sbAddGuigeClick);
  connect(sbdeleteGuige, &QToolButton::clicked, this, &TfrmProduct::sbdeleteGuigeClick);
  connect(sbexcel, &QToolButton::clicked, this, &TfrmProduct::sbexcelClick);
  return panel;
}

void TfrmProduct::SetListTitle(const QString& text) { ptitle->setText(text); }

// ---- showing, tree and list ----------------------------------------------------------------

void TfrmProduct::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Non-spontaneous shows come from the program's own show() call; a show caused by the window
  // system, such as restoring from minimised, does not reload.
  if (!event->spontaneous()) FormShow();
}

void TfrmProduct::FormShow() {
  Guarded(this, KrxQ1, [this] {
    LoadProductClassTree(KrxQ2, tvproduct);
    // Subclasses are loaded only under the first top-level node.
    LoadProductSubClasses(KrxQ2, tvproduct, tvproduct->topLevelItem(0));
    ShowNodeIcons();
    // A handed-in search replaces the usual first listing: the text is placed in the box and the
    // search runs at once.
    if (!InitialSearch.isEmpty()) {
      SetListTitle(kPickerListTitle);
      edsearch->setText(InitialSearch);
      sbsearchClick();
    } else if (CountNodes(tvproduct) > 1) {
      tvproduct->setCurrentItem(tvproduct->topLevelItem(0));
    }
  });
  advgrid->setFocus();
}

void TfrmProduct::ShowNodeIcons() {
  for (QTreeWidgetItemIterator it(tvproduct); *it; ++it) {
    QIcon icon;
    const QSize size(16, 16);
    // The normal and selected pictures come from the two role values stored on each node and are
    // scaled to 16 by 16.
    icon.addPixmap(ImageOf((*it)->data(0, kImageIndexRole).toInt()).pixmap(size), QIcon::Normal);
    icon.addPixmap(ImageOf((*it)->data(0, kSelectedImageIndexRole).toInt()).pixmap(size), QIcon::Selected);
    (*it)->setIcon(0, icon);
  }
}

// Rebuilds the tree from the database, which drops the current node, and then applies the
// requested expansion along with its caption.
void TfrmProduct::ReloadTree(bool expanded) {
  LoadProductClassTree(KrxQ2, tvproduct);
  LoadProductSubClasses(KrxQ2, tvproduct, tvproduct->topLevelItem(0));
  ShowNodeIcons();
  SetTreeExpanded(expanded);
}

void TfrmProduct::SetTreeExpanded(bool expanded) {
  // The caption names what the next click does.
  if (expanded) {
    tvproduct->expandAll();
    sbtvce->setText(kCollapseCaption);
  } else {
    tvproduct->collapseAll();
    sbtvce->setText(kExpandCaption);
  }
}

void TfrmProduct::sbtvceClick() {
  // Any caption other than the two known ones does nothing.
  if (sbtvce->text() == kExpandCaption) {
    SetTreeExpanded(true);
  } else if (sbtvce->text() == kCollapseCaption) {
    SetTreeExpanded(false);
  }
}

// Returns false, leaving both outputs untouched, when no node is current or the node carries no
// record.
bool TfrmProduct::SelectedClass(int& classId, QString& className) const {
  const TBases* bases = BasesOf(tvproduct->currentItem());
  if (!bases) return false;
  classId = bases->ItemID;
  className = bases->Caption;
  return true;
}

// Returns an empty string when the cursor is outside the data rows; callers treat that as "no
// product".
QString TfrmProduct::CurrentModelID() const {
  const int row = advgrid->row();
  if (row < advgrid->firstDataRow() || row > advgrid->lastDataRow()) return QString();
  return advgrid->cell(kModelIdCol, row).trimmed();
}

void TfrmProduct::LoadProducts(const QString& condition) {
  const QString fields = LoadGridSettingColumn(KrxQ2, QStringLiteral("cqproduct"), QStringLiteral("picxGridsetting"),
                                               QStringLiteral("ffieldname"));
  KrxQ1.Close();
  // The statement text is passed as UTF-8 bytes.
  KrxQ1.SetSQLText((QStringLiteral("select ") + fields + QStringLiteral(" from cqproduct") + condition).toUtf8().toStdString());
  KrxQ1.Open();
  LoadGridFromQuery(advgrid, KrxQ1, KrxQ2, QStringLiteral("cqproduct"), false);
  // The query is closed straight after loading, so the grid holds the only copy of the rows.
  KrxQ1.Close();
  // The cursor on the first row's first shown column, ready to pick.
  int col = advgrid->fixedCols();
  while (col < advgrid->colCount() - 1 && advgrid->colWidth(col) < kHiddenWidth) ++col;
  // Worked through: with one fixed column and widths 40, 3 and 80, col starts at 1, skips the
  // 3-pixel column and stops at 2. The loop never goes past the last column, even when that column
  // is hidden.
  advgrid->setCurrentCell(col, advgrid->firstDataRow());
}

void TfrmProduct::tvproductChange() {
  // Clearing the search text makes RefreshProductList fall back to this class listing. It is
  // cleared even when no class is selected.
  edsearch->clear();
  int classId = 0;
  QString className;
  if (!SelectedClass(classId, className)) return;
  Guarded(this, KrxQ1, [&] {
    // For class 12 the condition reads " where fhide=0 and FClassID=12 order by findex asc ".
    LoadProducts(QStringLiteral(" where fhide=0 and FClassID=") + QString::number(classId) +
                 QStringLiteral(" order by findex asc "));
  });
}

void TfrmProduct::sbsearchClick() {
  const QString text = edsearch->text().trimmed();
  // Empty or blank text leaves the list as it is.
  if (text.isEmpty()) return;
  Guarded(this, KrxQ1, [&] {
    LoadProducts(QStringLiteral(" where fhide=0 and ") + SearchCondition(text) +
                 QStringLiteral(" order by fxinghao asc,fguige asc "));
    advgrid->setFocus();
  });
}

void TfrmProduct::RefreshProductList() {
  // The search text is non-empty only after a search, because tvproductChange clears it. This
  // therefore reruns whichever listing is showing.
  if (!edsearch->text().trimmed().isEmpty()) {
    sbsearchClick();
  } else {
    tvproductChange();
  }
}

// ---- classes ------------------------------------------------------------------------------------

void TfrmProduct::sbaddclassClick() {
  TfrmAddClass dialog(KrxQ1, KrxQ2, this);
  dialog.AddMode = true;
  dialog.exec();
  // After a new top-level class the tree is rebuilt collapsed.
  if (dialog.Saved) Guarded(this, KrxQ1, [this] { ReloadTree(false); });
}

void TfrmProduct::sbaddmodelClick() {
  TfrmAddModel dialog(KrxQ1, KrxQ2, this);
  dialog.AddMode = true;
  dialog.exec();
  // After a new subclass the tree is rebuilt expanded so the subclass can be seen.
  if (dialog.Saved) Guarded(this, KrxQ1, [this] { ReloadTree(true); });
}

void TfrmProduct::sbeditClick() {
  const TBases* bases = BasesOf(tvproduct->currentItem());
  if (!bases) return;
  bool saved = false;
  // A non-zero ParentID marks a subclass, which is edited with TfrmAddModel; a top-level class is
  // edited with TfrmAddClass.
  const bool isClass = bases->ParentID != 0;
  if (isClass) {
    TfrmAddModel dialog(KrxQ1, KrxQ2, this);
    dialog.AddMode = false;
    dialog.ClassID = bases->ItemID;
    dialog.ParentID = bases->ParentID;
    dialog.ClassName = bases->Caption;
    dialog.exec();
    saved = dialog.Saved;
  } else {
    TfrmAddClass dialog(KrxQ1, KrxQ2, this);
    dialog.AddMode = false;
    dialog.ClassID = bases->ItemID;
    dialog.ClassName = bases->Caption;
    dialog.exec();
    saved = dialog.Saved;
  }
  // The tree comes back expanded after editing a subclass and collapsed after editing a top-level
  // class.
  if (saved) Guarded(this, KrxQ1, [this, isClass] { ReloadTree(isClass); });
}

void TfrmProduct::sbdeleteClick() {
  const TBases* bases = BasesOf(tvproduct->currentItem());
  if (!bases) return;
  const QString id = QString::number(bases->ItemID);
  const QString name = bases->Caption;
  const QString question = bases->ParentID != 0 ? QStringLiteral("确实要删除电缆分类【") : QStringLiteral("确实要删除电缆大类【");
  if (!velmor::AskYesNo(this, question + name + QStringLiteral("】吗？"))) return;
  Guarded(this, KrxQ1, [&] {
    // Hidden rows count too: a class is deleted only when nothing at all is filed under it.
    if (CountRecords(KrxQ2, QStringLiteral("cqproductclass"), QStringLiteral("FClassID"),
                     QStringLiteral(" where FParentID=") + id) > 0) {
      velmor::ShowInfo(this, QStringLiteral("电缆大类【") + name + QStringLiteral("】下存在电缆分类，不能删除此电缆大类！"));
      return;
    }
    // Both checks run for either kind of node, so a class is deleted only when it has no subclass
    // rows and no product rows.
    if (CountRecords(KrxQ2, QStringLiteral("cqproduct"), QStringLiteral("FModelID"),
                     QStringLiteral(" where FClassID=") + id) > 0) {
      velmor::ShowInfo(this, QStringLiteral("电缆分类【") + name + QStringLiteral("】下存在电缆规格，不能删除此电缆分类！"));
      return;
    }
    // The tree is rebuilt after the delete, so the removed node disappears.
    ExecStatement(KrxQ1, QStringLiteral("delete from cqproductclass where FClassID=") + id);
    ReloadTree(true);
  });
}

void TfrmProduct::ChangeClassUnit(const QString& unit) {
  int classId = 0;
  QString className;
  if (!SelectedClass(classId, className)) return;
  if (!velmor::AskYesNo(this, QStringLiteral("电缆分类【") + className + QStringLiteral("】下所有产品的计量单位将被更改为【") +
                                  unit + QStringLiteral("】，确认继续吗？")))
    return;
  Guarded(this, KrxQ1, [&] {
    // Every product row of the class is updated, including hidden ones.
    ExecStatement(KrxQ1, QStringLiteral("update cqproduct set FUnit=") + SqlQuoted(unit) +
                             QStringLiteral(" where FClassID=") + QString::number(classId));
  });
  // The list is reloaded even when the update failed.
  tvproductChange();
}

void TfrmProduct::tvproductDblClick() {
  int classId = 0;
  QString className;
  if (!SelectedClass(classId, className)) return;
  // The import runs for the selected class, and the list is refreshed even when the import failed.
  Guarded(this, KrxQ1, [&] { RunProductImport(this, classId, className); });
  // The imported specifications show at once under their class.
  RefreshProductList();
}

// ---- products -----------------------------------------------------------------------------------

void TfrmProduct::sbAddGuigeClick() {
  int classId = 0;
  QString className;
  if (!SelectedClass(classId, className)) return;
  TfrmAddGuige dialog(KrxQ1, KrxQ2, this);
  dialog.AddMode = true;
  // ModelID 0 together with AddMode marks a new product for the dialog.
  dialog.ModelID = 0;
  dialog.ClassID = classId;
  dialog.ClassName = className;
  dialog.exec();
  if (dialog.Saved) RefreshProductList();
}

void TfrmProduct::advgridDblClick() {
  if (PickMode) {
    PickCurrentProduct();
    return;
  }
  int classId = 0;
  QString className;
  const QString modelId = CurrentModelID();
  // Editing needs both a selected class and a product row under the cursor.
  if (!SelectedClass(classId, className) || modelId.isEmpty()) return;
  TfrmAddGuige dialog(KrxQ1, KrxQ2, this);
  dialog.AddMode = false;
  dialog.ModelID = modelId.toInt();
  dialog.ClassID = classId;
  dialog.ClassName = className;
  dialog.exec();
  if (dialog.Saved) RefreshProductList();
}

void TfrmProduct::sbdeleteGuigeClick() {
  int classId = 0;
  QString className;
  const QString modelId = CurrentModelID();
  if (!SelectedClass(classId, className) || modelId.isEmpty()) return;
  // The row is read again for the confirmation text; CurrentModelID has already checked that it is
  // a data row.
  const int row = advgrid->row();
  const QString product = advgrid->cell(kNameCol, row).trimmed() + QLatin1Char(' ') +
                          advgrid->cell(kModelCol, row).trimmed() + QLatin1Char(' ') +
                          advgrid->cell(kSpecCol, row).trimmed();
  if (!velmor::AskYesNo(this, QStringLiteral("确实要删除电缆产品【") + product + QStringLiteral("】吗？"))) return;
  Guarded(this, KrxQ1, [&] {
    // Passing the id through toInt puts only a number into the statement; text that is not a
    // number becomes 0.
    ExecStatement(KrxQ1, QStringLiteral("delete from cqproduct where FModelID=") + QString::number(modelId.toInt()));
  });
  // The list is refreshed even when the delete failed.
  RefreshProductList();
}

void TfrmProduct::sbexcelClick() {
  // Both controls are disabled during the export and enabled again whether it succeeds or fails.
  sbexcel->setEnabled(false);
  advgrid->setEnabled(false);
  try {
    SaveGridToExcel(advgrid, TSAVEGRID{QString(), QStringLiteral("产品列表")}, this);
  } catch (const std::exception& e) {
    velmor::ShowError(this, QString::fromStdString(e.what()));
  }
  sbexcel->setEnabled(true);
  advgrid->setEnabled(true);
}

void TfrmProduct::PickCurrentProduct() {
  bool ok = false;
  const int modelId = CurrentModelID().toInt(&ok);
  // Nothing happens when the cursor is off the data rows, FModelID is not a number, or there is no
  // bill window to post to.
  if (!ok || !PickTarget) return;
  PostAddProduct(PickTarget, modelId);
}

bool TfrmProduct::eventFilter(QObject* watched, QEvent* event) {
  if (watched == advgrid && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        // In a picker Enter on a row picks it, as a double click does.
        if (!PickMode) break;
        PickCurrentProduct();
        return true;
      case Qt::Key_Tab:
      case Qt::Key_Backtab:
        // The list is read-only: Tab leaves it instead of walking its cells.
        focusNextPrevChild(key->key() == Qt::Key_Tab);
        return true;
      default: break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

TfrmProduct* OpenProductPicker(QWidget* billWindow, krx::TKrxQuery& KrxQ1, krx::TKrxQuery& KrxQ2,
                               const QString& initialSearch) {
  // Owned by the bill's window, so it never outlives the program's windows;
  // it may outlive the bill, which it then no longer reaches.
  auto* picker = new TfrmProduct(KrxQ1, KrxQ2, billWindow ? billWindow->window() : nullptr);
  // The picker is a separate top-level window that stays above others, even though it has a
  // parent.
  picker->setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
  // Closing the picker deletes it.
  picker->setAttribute(Qt::WA_DeleteOnClose);
  picker->PickMode = true;
  picker->PickTarget = billWindow;
  picker->InitialSearch = initialSearch;
  picker->SetListTitle(kPickerListTitle);
  picker->resize(980, 600);
  // Centred on the bill window's screen, or on the primary screen when there is no bill window.
  const QScreen* screen = billWindow ? billWindow->screen() : QGuiApplication::primaryScreen();
  if (screen) picker->move(screen->availableGeometry().center() - picker->rect().center());
  // The open picker is recorded in the Product window slot.
  WindowSlot(WindowKind::Product) = picker;
  // Showing the picker triggers showEvent and FormShow, which run InitialSearch if one was given.
  picker->show();
  return picker;
}
