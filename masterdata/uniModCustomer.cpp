/*
 * Describes the customer editor as data for TRecordEditor. CustomerLayout names the picuslink
 * table and its caption. It lists three page titles and every field with its column, label, kind,
 * page index, a flag and fixed choices. It also holds the head of the insert statement, the
 * empty-name message and whether the group box offers used groups. The constructor passes this
 * layout to the base.
 */
#include "uniModCustomer.h"

namespace {

TEditorLayout CustomerLayout() {
  const auto edit = TFieldKind::Edit;
  TEditorLayout layout;
  layout.table = QStringLiteral("picuslink");
  layout.caption = QStringLiteral("客户资料");
  layout.pages = {QStringLiteral("基本信息"), QStringLiteral("详细资料"), QStringLiteral("  注    释  ")};
  // Each entry gives the column, the label, the kind, the page as an index into pages (0 to 2), a
  // flag that only fname sets, and a list of fixed choices that is empty for every field here. The
  // memo alone sits on page 2.
  layout.fields = {
      {QStringLiteral("fname"), QStringLiteral("客户名称:"), edit, 0, true, {}},
      {QStringLiteral("fphone"), QStringLiteral("电        话:"), edit, 0, false, {}},
      {QStringLiteral("fgroup"), QStringLiteral("分组:"), TFieldKind::Combo, 0, false, {}},
      {QStringLiteral("ffax"), QStringLiteral("传        真:"), edit, 0, false, {}},
      {QStringLiteral("fcountry"), QStringLiteral("国家:"), edit, 0, false, {}},
      {QStringLiteral("flinker"), QStringLiteral("联  系  人:"), edit, 0, false, {}},
      {QStringLiteral("fprovince"), QStringLiteral("省份:"), edit, 0, false, {}},
      {QStringLiteral("flinkerphone"), QStringLiteral("联系电话:"), edit, 0, false, {}},
      {QStringLiteral("fcity"), QStringLiteral("城市:"), edit, 0, false, {}},
      {QStringLiteral("faddress"), QStringLiteral("地        址:"), edit, 0, false, {}},
      {QStringLiteral("fpostcode"), QStringLiteral("邮编:"), edit, 0, false, {}},
      {QStringLiteral("ffaren"), QStringLiteral("法        人:"), edit, 1, false, {}},
      {QStringLiteral("femployees"), QStringLiteral("员工人数:"), edit, 1, false, {}},
      {QStringLiteral("fkaihuhang"), QStringLiteral("开  户  行:"), edit, 1, false, {}},
      {QStringLiteral("fregamount"), QStringLiteral("注册资本:"), edit, 1, false, {}},
      {QStringLiteral("fannualsale"), QStringLiteral("年营业额:"), edit, 1, false, {}},
      {QStringLiteral("fyingyezhizhao"), QStringLiteral("营业执照:"), edit, 1, false, {}},
      {QStringLiteral("fhangye"), QStringLiteral("行业:"), edit, 1, false, {}},
      {QStringLiteral("fzhanghao"), QStringLiteral("帐号:"), edit, 1, false, {}},
      {QStringLiteral("fiso"), QStringLiteral("ISO编号:"), edit, 1, false, {}},
      {QStringLiteral("fshuihao"), QStringLiteral("税号:"), edit, 1, false, {}},
      {QStringLiteral("ffirstdate"), QStringLiteral("初次交易日期:"), edit, 1, false, {}},
      {QStringLiteral("fhttp"), QStringLiteral("网址:"), edit, 1, false, {}},
      {QStringLiteral("femail"), QStringLiteral("邮件:"), edit, 1, false, {}},
      {QStringLiteral("fmemo"), QStringLiteral("注释 (回车:Ctrl+Enter)"), TFieldKind::Memo, 2, false, {}},
  };
  // This is the insert's column list up to the opening quote of the first value, with \r breaks
  // inside the statement text. Its column order differs from the field order above, and it also
  // names fparentid, fadddate, fhide and findex, which have no field in the editor.
  layout.insertHead = QStringLiteral(
      " insert into picuslink(fparentid,fgroup,fname,faddress,fpostcode,fphone,ffax,\r"
      " fcity,fprovince,fcountry,flinker,flinkerphone,ffaren,fyingyezhizhao,fkaihuhang,\r"
      " fzhanghao,fshuihao,femail,femployees,fregamount,fannualsale,fhangye,\r"
      " ffirstdate,fiso,fhttp,fmemo,fadddate,fhide,findex \r )values( \r'");
  // Message text for an empty customer name; 客户名称 is the label of fname above.
  layout.emptyNameMessage = QStringLiteral("请输入【客户名称】。");
  // The group box offers the groups already in use.
  layout.offerUsedGroups = true;
  return layout;
}

}  // namespace

// The layout is built first and then passed to the base, which builds the pages from it.
TfrmModCustomer::TfrmModCustomer(QWidget* parent) : TRecordEditor(CustomerLayout(), parent) {
  setObjectName(QStringLiteral("frmModCustomer"));
}
