/*
 * Ties each working window kind to its object name and caption, and keeps one self-clearing slot
 * per kind for its current instance. Working windows are built as children of a given parent, and
 * modal dialogs are returned owned by the caller. Most windows receive the shared query objects of
 * the data module frmData. The remaining functions forward the login, product import, backup and
 * restore to the units that do that work.
 */
#include "WorkingWindows.h"

#include "UNISYSSETTING.h"
#include "uniAbout.h"
#include "uniBackup.h"
#include "uniCustomer.h"
#include "WindowLook.h"
#include "uniData.h"
#include "uniImport.h"
#include "uniKnowledge.h"
#include "uniLinker.h"
#include "uniLogin.h"
#include "uniProduct.h"
#include "uniSaleBill.h"
#include "uniSaleReport.h"
#include "unisalebillmanagement.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <array>

namespace {

constexpr int kWindowKinds = 6;

struct WindowInfo {
  const char* objectName;
  const char* caption;
};

// Object names follow the instance variables of the window units.
const std::array<WindowInfo, kWindowKinds> kWindows = {{
    {"frmSaleBill", "销售单"},
    {"frmsalebillmanagement", "查找销售单"},
    {"frmSaleReport", "统计报表"},
    {"frmProduct", "电缆产品库"},
    {"frmCustomer", "客户资料"},
    {"frmLinker", "联系人资料"},
}};

// PLACEHOLDER — a working window whose real class has not been written
// yet: its caption in a title bar and a button that closes it, so that the
// navigation works. Each kind's real window replaces it in
// CreateWorkingWindow.
class TPendingWorkingWindow : public QWidget {
 public:
  TPendingWorkingWindow(const QString& caption, QWidget* parent) : QWidget(parent) {
    setWindowTitle(caption);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* titleBar = new QWidget(this);
    titleBar->setObjectName(QStringLiteral("pResult"));
    titleBar->setFixedHeight(37);
    look::Paint(titleBar, look::kTitleBar);
    auto* titleLayout = new QHBoxLayout(titleBar);
    titleLayout->setContentsMargins(8, 0, 8, 0);
    auto* title = new QLabel(QStringLiteral(" ") + caption, titleBar);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    titleLayout->addWidget(title);
    titleLayout->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("关闭"), titleBar);
    close->setObjectName(QStringLiteral("sbclose"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    titleLayout->addWidget(close);
    layout->addWidget(titleBar);
    layout->addStretch(1);
  }
};

}  // namespace

QPointer<QWidget>& WindowSlot(WindowKind kind) {
  // The slots live for the whole program. A QPointer becomes null by itself when its window is
  // deleted, so a slot whose window was destroyed reads as empty.
  static std::array<QPointer<QWidget>, kWindowKinds> windowSlots;
  // at() throws std::out_of_range for a value outside the six kinds.
  return windowSlots.at(static_cast<size_t>(kind));
}

QString WindowCaption(WindowKind kind) {
  // The caption comes from the kWindows entry of the kind, decoded as UTF-8.
  return QString::fromUtf8(kWindows.at(static_cast<size_t>(kind)).caption);
}

QWidget* CreateWorkingWindow(WindowKind kind, QWidget* parent) {
  QWidget* window = nullptr;
  switch (kind) {
    case WindowKind::SaleBill:
      // The sale bill receives pointers to the first two shared query objects and the print query
      // object. The product window receives the query objects themselves.
      window = new TfrmSaleBill(parent, &frmData->KrxQ1, &frmData->KrxQ2, &frmData->KrxPRINT);
      break;
    case WindowKind::Product: window = new TfrmProduct(frmData->KrxQ1, frmData->KrxQ2, parent); break;
    case WindowKind::SaleBillManagement:
      window = new Tfrmsalebillmanagement(parent, &frmData->KrxQ1, &frmData->KrxQ2);
      break;
    case WindowKind::SaleReport: window = new TfrmSaleReport(parent, &frmData->KrxQ1, &frmData->KrxQ2); break;
    case WindowKind::Customer: window = new TfrmCustomer(parent); break;
    case WindowKind::Linker: window = new TfrmLinker(parent); break;
  }
  // The object name is set after construction and replaces any name the window's class gave
  // itself.
  window->setObjectName(QString::fromLatin1(kWindows.at(static_cast<size_t>(kind)).objectName));
  return window;
}

// Each call makes a fresh dialog that the unique_ptr deletes when the caller's scope ends. A value
// outside the three kinds yields null.
std::unique_ptr<QDialog> CreateModalWindow(DialogKind kind, QWidget* parent) {
  switch (kind) {
    case DialogKind::SysSetting: return std::make_unique<TFRMSYSSETTING>(parent);
    case DialogKind::Knowledge: return std::make_unique<TfrmKnowledge>(parent, &frmData->KrxQ1, &frmData->KrxQ2);
    case DialogKind::About: return std::make_unique<TFRMABOUT>(parent);
  }
  return nullptr;
}

bool RunLoginWindow(QWidget* parent) { return RunLogin(parent); }

void RunProductImport(QWidget* parent, int classId, const QString& className) {
  // The class id goes over as decimal text: 12 becomes "12".
  RunImportForClass(parent, QString::number(classId), className);
}

void RunBackup(QWidget* parent) { nbackupClick(parent); }
void RunRestore(QWidget* parent) { nrestoreClick(parent); }
