/*
 * Describes the contact editor as data for TRecordEditor. ContactLayout names the piperlink table
 * and its caption. It lists four page titles and every field with its column, label, kind, page
 * index, a flag and fixed choices. It also holds the head of the insert statement and the
 * empty-name message, and turns off the offer of used groups. The constructor passes this layout
 * to the base.
 */
#include "uniModLinker.h"

namespace {

TEditorLayout ContactLayout() {
  const auto edit = TFieldKind::Edit;
  const auto combo = TFieldKind::Combo;
  TEditorLayout layout;
  layout.table = QStringLiteral("piperlink");
  layout.caption = QStringLiteral("联系人资料");
  layout.pages = {QStringLiteral("基本信息"), QStringLiteral("工作信息"), QStringLiteral("私人信息"),
                  QStringLiteral("  注    释  ")};
  // Each entry gives the column, the label, the kind, the page as an index into pages (0 to 3), a
  // flag, and the fixed choices. Unlike in the customer layout, the flag is false for every field
  // here, fname included.
  layout.fields = {
      {QStringLiteral("fname"), QStringLiteral("姓名:"), edit, 0, false, {}},
      {QStringLiteral("fsex"), QStringLiteral("性别:"), combo, 0, false, {QStringLiteral("男"), QStringLiteral("女")}},
      {QStringLiteral("fprovince"), QStringLiteral("省份:"), combo, 0, false, {}},
      {QStringLiteral("fnickname"), QStringLiteral("昵称:"), edit, 0, false, {}},
      {QStringLiteral("fchenghu"), QStringLiteral("称呼:"), combo, 0, false, {}},
      {QStringLiteral("fcity"), QStringLiteral("城市:"), combo, 0, false, {}},
      {QStringLiteral("fmobile"), QStringLiteral("手机:"), edit, 0, false, {}},
      {QStringLiteral("ffamilyphone"), QStringLiteral("住 宅  电 话:"), edit, 0, false, {}},
      {QStringLiteral("fxiaolingtong"), QStringLiteral("小灵通:"), edit, 0, false, {}},
      {QStringLiteral("fgroup"), QStringLiteral("联系人分组:"), combo, 0, false, {}},
      {QStringLiteral("faddress"), QStringLiteral("住址:"), edit, 0, false, {}},
      {QStringLiteral("fpostcode"), QStringLiteral("邮编:"), edit, 0, false, {}},
      {QStringLiteral("fblog"), QStringLiteral("博客:"), edit, 0, false, {}},
      {QStringLiteral("fperhttp"), QStringLiteral("网址:"), edit, 0, false, {}},
      {QStringLiteral("fcompany"), QStringLiteral("公司:"), edit, 1, false, {}},
      {QStringLiteral("fdepartment"), QStringLiteral("部门:"), edit, 1, false, {}},
      {QStringLiteral("fduty"), QStringLiteral("职位:"), edit, 1, false, {}},
      {QStringLiteral("fofficephone"), QStringLiteral("电话:"), edit, 1, false, {}},
      {QStringLiteral("fofficefax"), QStringLiteral("传真:"), edit, 1, false, {}},
      {QStringLiteral("fcompanyaddress"), QStringLiteral("地址:"), edit, 1, false, {}},
      {QStringLiteral("fhttp"), QStringLiteral("网址:"), edit, 1, false, {}},
      {QStringLiteral("fpeiou"), QStringLiteral("配偶:"), edit, 2, false, {}},
      {QStringLiteral("fchengyuan"), QStringLiteral("成员:"), edit, 2, false, {}},
      {QStringLiteral("fbirthday"), QStringLiteral("生日:"), edit, 2, false, {}},
      {QStringLiteral("fmemory"), QStringLiteral("纪念日:"), edit, 2, false, {}},
      {QStringLiteral("ffirstdate"), QStringLiteral("初次相识日:"), edit, 2, false, {}},
      {QStringLiteral("femail"), QStringLiteral("邮件:"), edit, 2, false, {}},
      {QStringLiteral("fqq"), QStringLiteral("ＱＱ:"), edit, 2, false, {}},
      {QStringLiteral("fmsn"), QStringLiteral("MSN:"), edit, 2, false, {}},
      {QStringLiteral("faihao"), QStringLiteral("爱好:"), edit, 2, false, {}},
      {QStringLiteral("ftechang"), QStringLiteral("特长:"), edit, 2, false, {}},
      {QStringLiteral("fmemo"), QStringLiteral("注释 (回车:Ctrl+Enter)"), TFieldKind::Memo, 3, false, {}},
  };
  // This is the insert's column list up to the opening quote of the first value. Its order differs
  // from the field order above, for example fchenghu before fsex, and it ends with fparentid's
  // companions fadddate, fhide and findex, which have no field in the editor.
  layout.insertHead = QStringLiteral(
      " insert into piperlink(fparentid,fgroup,fname,fchenghu,fsex,fnickname,fprovince,\r"
      " fcity,faddress,fpostcode,ffamilyphone,fxiaolingtong,fmobile,fblog,fperhttp,\r"
      " fcompany,fdepartment,fduty,fofficephone,fofficefax,fhttp,fcompanyaddress,\r"
      " fpeiou,fbirthday,fchengyuan,fmemory,ffirstdate,faihao,ftechang,femail,fqq,fmsn,fmemo,fadddate,fhide,findex \r"
      " )values( \r'");
  // Message text for an empty contact name; 姓名 is the label of fname above.
  layout.emptyNameMessage = QStringLiteral("请输入【姓名】。");
  // Unlike the customer editor, the group box offers nothing.
  layout.offerUsedGroups = false;
  return layout;
}

}  // namespace

// The layout is built first and then passed to the base, which builds the four pages from it.
TfrmModLinker::TfrmModLinker(QWidget* parent) : TRecordEditor(ContactLayout(), parent) {
  setObjectName(QStringLiteral("frmModLinker"));
}
