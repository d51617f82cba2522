#include "WorkingWindows.h"

#include "UNISYSSETTING.h"
#include "uniAbout.h"
#include "uniBackup.h"
#include "uniCustomer.h"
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

}  // namespace

QPointer<QWidget>& WindowSlot(WindowKind kind) {
  static std::array<QPointer<QWidget>, kWindowKinds> windowSlots;
  return windowSlots.at(static_cast<size_t>(kind));
}

QString WindowCaption(WindowKind kind) {
  return QString::fromUtf8(kWindows.at(static_cast<size_t>(kind)).caption);
}

QWidget* CreateWorkingWindow(WindowKind kind, QWidget* parent) {
  QWidget* window = nullptr;
  switch (kind) {
    case WindowKind::SaleBill:
      window = new TfrmSaleBill(parent, &frmData->KrxQ1, &frmData->KrxQ2, &frmData->KrxPRINT);
      break;
    case WindowKind::Product: window = new TfrmProduct(frmData->KrxQ1, frmData->KrxQ2, parent); break;
    case WindowKind::SaleBillManagement:
      window = new Tfrmsalebillmanagement(parent, &frmData->KrxQ1, &frmData->KrxQ2, &frmData->KrxPRINT);
      break;
    case WindowKind::SaleReport:
      window = new TfrmSaleReport(parent, &frmData->KrxQ1, &frmData->KrxQ2, &frmData->KrxPRINT);
      break;
    case WindowKind::Customer: window = new TfrmCustomer(parent); break;
    case WindowKind::Linker: window = new TfrmLinker(parent); break;
  }
  window->setObjectName(QString::fromLatin1(kWindows.at(static_cast<size_t>(kind)).objectName));
  return window;
}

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
  RunImportForClass(parent, QString::number(classId), className);
}

void RunBackup(QWidget* parent) { nbackupClick(parent); }
void RunRestore(QWidget* parent) { nrestoreClick(parent); }
