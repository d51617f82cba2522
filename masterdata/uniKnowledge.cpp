/*
 * Builds and drives the knowledge dialog: a title bar holding the 定位 button, a splitter with the
 * index tree on one side and a list pane (grid plus a hidden search bar) on the other, and a
 * status bar carrying a notice. On its first show the dialog centres itself on the primary screen,
 * and FormShow fills the tree from KrxQ2. Selecting an entry then runs tvknowledgeChange, which
 * reads that table's stored field list, runs a select on KrxQ1 and loads the rows into the grid. A
 * database error in either step is shown in an error box, and the dialog stays open.
 */
#include "uniKnowledge.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "KrxQuery.h"
#include "MessageBox.h"
#include "StringGrid.h"
#include "StringGridSearchBar.h"
#include "uniData.h"
#include "uniFunction.h"
#include "uniType.h"

namespace {

// The top title bar is filled with kTitleColour and the list pane's title with kListTitleColour.
const QColor kTitleColour(255, 202, 149);
const QColor kListTitleColour(220, 230, 245);
// The left status panel gets no text and keeps this fixed width in pixels; the notice panel takes
// the rest.
constexpr int kFirstPanelWidth = 185;

// Makes a bar of fixed height filled with colour, with a bold caption on the left and a stretch
// after it, so any widget added to its layout later lands at the right edge.
QWidget* TitleBar(QWidget* parent, const char* name, const QString& caption, const QColor& colour, int height) {
  auto* bar = new QWidget(parent);
  bar->setObjectName(QString::fromLatin1(name));
  bar->setFixedHeight(height);
  // Without auto-fill the Window colour set in the palette below would not be painted.
  bar->setAutoFillBackground(true);
  QPalette palette = bar->palette();
  palette.setColor(QPalette::Window, colour);
  bar->setPalette(palette);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(4, 0, 8, 0);
  auto* title = new QLabel(caption, bar);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  row->addWidget(title);
  row->addStretch(1);
  return bar;
}

// A table name from the index goes into the statement as it is, so it may
// only be a plain name.
bool IsPlainTableName(const QString& name) {
  // The pattern is static, so it is compiled once. The anchors make the whole name match:
  // "cable_1" passes, while "1cable" and "a b" fail.
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
  return plain.match(name).hasMatch();
}

}  // namespace

// Both query pointers are kept but not owned. The tree is not loaded here; it is loaded on the
// first show.
TfrmKnowledge::TfrmKnowledge(QWidget* parent, krx::TKrxQuery* q1, krx::TKrxQuery* q2)
    : QDialog(parent), KrxQ1(q1), KrxQ2(q2) {
  setObjectName(QStringLiteral("frmKnowledge"));
  setWindowTitle(QStringLiteral("线缆知识"));
  resize(900, 600);
  BuildControls();
}

TfrmKnowledge::~TfrmKnowledge() = default;

void TfrmKnowledge::BuildControls() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  QWidget* titleBar = TitleBar(this, "ptitle", QStringLiteral("  线缆知识库"), kTitleColour, 37);
  SpeedButton1 = new QToolButton(titleBar);
  SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
  SpeedButton1->setText(QStringLiteral("定位"));
  SpeedButton1->setToolTip(QStringLiteral("弹出或者隐藏产品定位功能框"));
  // Added after the title bar's stretch, so the button sits at the right end of the bar.
  titleBar->layout()->addWidget(SpeedButton1);
  layout->addWidget(titleBar);

  auto* split = new QSplitter(Qt::Horizontal, this);
  tvknowledge = new QTreeWidget(split);
  tvknowledge->setObjectName(QStringLiteral("tvknowledge"));
  tvknowledge->setHeaderHidden(true);
  tvknowledge->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tvknowledge->setSelectionMode(QAbstractItemView::SingleSelection);
  tvknowledge->setRootIsDecorated(false);

  auto* listPane = new QWidget(split);
  auto* listLayout = new QVBoxLayout(listPane);
  listLayout->setContentsMargins(0, 0, 0, 0);
  listLayout->setSpacing(0);
  listLayout->addWidget(TitleBar(listPane, "plisttitle", QStringLiteral("   内容列表"), kListTitleColour, 26));
  advgrid = new velmor::StringGrid(listPane);
  advgrid->setObjectName(QStringLiteral("advgrid"));
  advgrid->setRowSelect(true);
  advgrid->setColumnSizing(true);
  advgrid->setEditable(false);
  advgrid->setSortOnHeaderClick(true);
  // The grid starts with two columns and two rows; loading a table replaces this with the table's
  // stored layout.
  advgrid->setColCount(2);
  advgrid->setRowCount(2);
  advgrid->setColWidth(0, 35);
  listLayout->addWidget(advgrid, 1);
  // The search bar works on advgrid by reference, so the grid must exist first. The bar starts
  // hidden, and SpeedButton1Click toggles it.
  searchBar = new velmor::StringGridSearchBar(*advgrid, listPane);
  searchBar->setObjectName(QStringLiteral("searchbar"));
  searchBar->setVisible(false);
  listLayout->addWidget(searchBar);
  split->addWidget(tvknowledge);
  split->addWidget(listPane);
  // Extra width on resize goes to the list pane; 200 and 700 are only the starting widths.
  split->setStretchFactor(1, 1);
  split->setSizes({200, 700});
  layout->addWidget(split, 1);

  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->setSizeGripEnabled(false);
  auto* firstPanel = new QLabel(StatusBar1);
  firstPanel->setObjectName(QStringLiteral("lpanel0"));
  firstPanel->setFixedWidth(kFirstPanelWidth);
  auto* secondPanel = new QLabel(
      QStringLiteral("部分资料来源于网络,仅供参考,欢迎指正.如需什么线缆资料,可向我们咨询,在版本更新时,我们将一并提供。"),
      StatusBar1);
  secondPanel->setObjectName(QStringLiteral("lpanel1"));
  secondPanel->setAlignment(Qt::AlignCenter);
  StatusBar1->addWidget(firstPanel);
  StatusBar1->addWidget(secondPanel, 1);
  layout->addWidget(StatusBar1);

  connect(SpeedButton1, &QToolButton::clicked, this, &TfrmKnowledge::SpeedButton1Click);
  // Uses itemSelectionChanged rather than currentItemChanged, so focus moving in the tree does not
  // list a table by itself.
  connect(tvknowledge, &QTreeWidget::itemSelectionChanged, this, &TfrmKnowledge::tvknowledgeChange);
}

void TfrmKnowledge::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // shown_ limits the centring and the loading to the first show; later shows keep the window's
  // position and data.
  if (shown_) return;
  shown_ = true;
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  FormShow();
}

void TfrmKnowledge::FormShow() {
  try {
    // A failure to load the tree is reported, but the icon and selection steps below still run.
    LoadKnowledgeTree(*KrxQ2, tvknowledge);
  } catch (const std::exception& e) {
    velmor::ShowError(this, QString::fromStdString(e.what()));
  }
  // frmData may be null; in that case the tree is left without icons.
  if (frmData) ShowTreeImages(tvknowledge, frmData->ilimg);
  // Nothing is selected after loading, so no table is listed until the user picks an entry.
  tvknowledge->clearSelection();
}

void TfrmKnowledge::tvknowledgeChange() {
  // The entry the user went to; the tree's focus alone makes a current
  // entry without selecting it.
  const QTreeWidgetItem* node = tvknowledge->currentItem();
  // When there is no current node, the node is not selected, or BasesOf yields no record, nothing
  // is listed and the grid keeps its old contents.
  const TBases* bases = node && node->isSelected() ? BasesOf(node) : nullptr;
  if (!bases) return;
  const QString table = bases->TableName.trimmed();
  try {
    if (!IsPlainTableName(table))
      throw std::runtime_error(QStringLiteral("知识表名称无效：%1").arg(table).toStdString());
    // The column list comes from the ffieldname column of picxGridsetting for this table and is
    // put into the select unchanged.
    const QString fields = LoadGridSettingColumn(*KrxQ2, table, QStringLiteral("picxGridsetting"), QStringLiteral("ffieldname"));
    // Closed first so the new statement replaces whatever KrxQ1 last ran.
    KrxQ1->Close();
    // Rows with a non-zero fhide are left out, and the rest come in fitemid order. For a table T
    // the statement reads "select <fields> from T where fhide=0 order by fitemid asc".
    KrxQ1->SetSQLText((QStringLiteral("select ") + fields + QStringLiteral(" from ") + table +
                       QStringLiteral(" where fhide=0 order by fitemid asc "))
                          .toStdString());
    KrxQ1->Open();
    // Closer closes KrxQ1 when the try block ends, whether LoadGridFromQuery returns or throws. It
    // is declared after Open, so a failing Open is not followed by a Close here.
    struct Closer {
      krx::TKrxQuery& q;
      ~Closer() { q.Close(); }
    } closer{*KrxQ1};
    LoadGridFromQuery(advgrid, *KrxQ1, *KrxQ2, table, false);
  } catch (const std::exception& e) {
    velmor::ShowError(this, QString::fromStdString(e.what()));
  }
}

void TfrmKnowledge::SpeedButton1Click() {
  searchBar->setVisible(!searchBar->isVisible());
  // Focus moves to the find box only when the bar has just been shown.
  if (searchBar->isVisible()) searchBar->findEdit()->setFocus();
}
