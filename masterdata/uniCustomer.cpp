/*
 * Sets up the customer register by filling one TRegisterSettings and passing it to the generic
 * TClassRegister. The settings name the picuslink table, the tree loader, the captions and hints,
 * the columns a search looks in, and the deletion texts. They also hold factories for the class
 * dialog and the record editor.
 */
#include "uniCustomer.h"

#include "RecordEditor.h"
#include "uniAddCustomerClass.h"
#include "uniFunction.h"
#include "uniModCustomer.h"

namespace {

TRegisterSettings CustomerSettings() {
  TRegisterSettings s;
  s.table = QStringLiteral("picuslink");
  s.loadTree = &LoadCustomerClassTree;
  s.treeName = QStringLiteral("tvcustomer");
  s.caption = QStringLiteral("客户资料");
  s.title = QStringLiteral("  管理客户资料");
  s.searchHint = QStringLiteral("可输入: 名称或电话. 如果有多个条件, 请使用空格分隔.");
  s.addClassHint = QStringLiteral("新增客户分类");
  s.deleteClassHint = QStringLiteral("删除客户分类");
  s.editClassHint = QStringLiteral("编辑客户分类");
  s.listTitle = QStringLiteral("   客户名单列表");
  s.addRecordName = QStringLiteral("sbAddGuige");
  s.addRecordHint = QStringLiteral("新增客户");
  s.deleteRecordName = QStringLiteral("sbdeleteGuige");
  s.deleteRecordHint = QStringLiteral("删除客户");
  // These four picuslink columns are the ones a search term is matched against.
  s.searchColumns = {QStringLiteral("fname"), QStringLiteral("fphone"), QStringLiteral("ffax"),
                     QStringLiteral("flinkerphone")};
  // %1 takes the name of the class or customer concerned.
  s.deleteClassQuestion = QStringLiteral("确实要删除客户分类【%1】吗？");
  s.deleteClassRefusal = QStringLiteral("客户分类【%1】下存在客户名单，不能删除此客户分类！");
  s.deleteRecordQuestion = QStringLiteral("确实要删除客户【%1】吗？");
  s.sheetName = QStringLiteral("客户清单");
  // Each call makes a new dialog, which the caller owns through the unique_ptr.
  s.makeClassDialog = [](QWidget* parent) -> std::unique_ptr<TClassNameDialog> {
    return std::make_unique<TfrmAddCustomerClass>(parent);
  };
  s.makeEditor = [](QWidget* parent) -> std::unique_ptr<TRecordEditor> {
    return std::make_unique<TfrmModCustomer>(parent);
  };
  return s;
}

}  // namespace

TfrmCustomer::TfrmCustomer(QWidget* parent) : TClassRegister(CustomerSettings(), parent) {
  setObjectName(QStringLiteral("frmCustomer"));
}
