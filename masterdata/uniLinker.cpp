/*
 * Configures the generic class register for contacts. ContactSettings fills a TRegisterSettings
 * with the piperlink table, the contact class tree loader, captions and hints, the searched
 * columns, the delete messages, the sheet name, and factories for the class-name dialog and the
 * record editor. TfrmLinker hands these settings to TClassRegister.
 */
#include "uniLinker.h"

#include "RecordEditor.h"
#include "uniAddLinkerClass.h"
#include "uniFunction.h"
#include "uniModLinker.h"

namespace {

TRegisterSettings ContactSettings() {
  TRegisterSettings s;
  s.table = QStringLiteral("piperlink");
  s.loadTree = &LoadContactClassTree;
  s.treeName = QStringLiteral("tvlinker");
  s.caption = QStringLiteral("联系人资料");
  s.title = QStringLiteral("  管理联系人资料");
  s.searchHint = QStringLiteral("可输入: 姓名或电话. 如果有多个条件, 请使用空格分隔.");
  s.addClassHint = QStringLiteral("新增联系人分类");
  s.deleteClassHint = QStringLiteral("删除联系人分类");
  s.editClassHint = QStringLiteral("编辑联系人分类");
  s.listTitle = QStringLiteral("   联系人名单列表");
  s.addRecordName = QStringLiteral("sbAddLinker");
  s.addRecordHint = QStringLiteral("新增联系人");
  s.deleteRecordName = QStringLiteral("sbdeleteLinker");
  s.deleteRecordHint = QStringLiteral("删除联系人");
  // A search matches its terms against these four columns of piperlink.
  s.searchColumns = {QStringLiteral("fname"), QStringLiteral("ffamilyphone"), QStringLiteral("fxiaolingtong"),
                     QStringLiteral("fmobile")};
  // %1 in each of these messages is filled with the name of the class or contact concerned.
  s.deleteClassQuestion = QStringLiteral("确实要删除联系人分类【%1】吗？");
  s.deleteClassRefusal = QStringLiteral("联系人分类【%1】下存在联系人名单，不能删除此联系人分类！");
  s.deleteRecordQuestion = QStringLiteral("确实要删除联系人【%1】吗？");
  s.sheetName = QStringLiteral("联系人清单");
  // The register receives factories rather than dialogs. Each call builds a new dialog whose
  // lifetime is held by the returned unique_ptr.
  s.makeClassDialog = [](QWidget* parent) -> std::unique_ptr<TClassNameDialog> {
    return std::make_unique<TfrmAddLinkerClass>(parent);
  };
  s.makeEditor = [](QWidget* parent) -> std::unique_ptr<TRecordEditor> {
    return std::make_unique<TfrmModLinker>(parent);
  };
  return s;
}

}  // namespace

// The settings are built before the base is constructed, so TClassRegister has them from the
// start.
TfrmLinker::TfrmLinker(QWidget* parent) : TClassRegister(ContactSettings(), parent) {
  setObjectName(QStringLiteral("frmLinker"));
}
