// More of the statements the program's windows send: the tree loaders and
// editors of every table with their select-all texts, the list queries built
// from the stored column layouts, the contacts register, the spreadsheet
// import, the bill number check and the statements of the schema upgrade on
// an older file. Customers, contacts and bills come in through the windows'
// own INSERT texts; expected rows follow from those and the seed script.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "ProgramStatementsFixture.h"

namespace krx {
namespace {

using test::BillInsert;
using test::BillLine;
using test::ClassInsert;
using test::kBV;
using test::QuotedValues;
using test::Rows;

using Fields = std::map<std::string, std::string>;

// n trailing NULL columns of a row.
std::string Nulls(int n) {
  // Builds the tail of an expected row: each NULL column adds "|NULL", so Nulls(3) gives
  // "|NULL|NULL|NULL" and Nulls(0) gives an empty string that leaves the row unchanged.
  std::string text;
  for (int i = 0; i < n; ++i) text += "|NULL";
  return text;
}

// The columns the contact editor writes, in the order of its statements.
const std::vector<std::string> kContactColumns = {
    "fgroup",   "fname",       "fchenghu",     "fsex",          "fnickname",  "fprovince", "fcity",
    "faddress", "fpostcode",   "ffamilyphone", "fxiaolingtong", "fmobile",    "fblog",     "fperhttp",
    "fcompany", "fdepartment", "fduty",        "fofficephone",  "fofficefax", "fhttp",     "fcompanyaddress",
    "fpeiou",   "fbirthday",   "fchengyuan",   "fmemory",       "ffirstdate", "faihao",    "ftechang",
    "femail",   "fqq",         "fmsn",         "fmemo"};

// The columns the customer editor writes, in the order of its statements.
const std::vector<std::string> kCustomerColumns = {
    "fgroup",     "fname",    "faddress", "fpostcode",    "fphone",     "ffax",           "fcity",
    "fprovince",  "fcountry", "flinker",  "flinkerphone", "ffaren",     "fyingyezhizhao", "fkaihuhang",
    "fzhanghao",  "fshuihao", "femail",   "femployees",   "fregamount", "fannualsale",    "fhangye",
    "ffirstdate", "fiso",     "fhttp",    "fmemo"};

// Looks up a column's value in the given fields; a column the caller left out yields an empty
// string, which the statement builders write as '' and which the expected rows read back as NULL.
std::string ValueOf(const Fields& fields, const std::string& column) {
  auto it = fields.find(column);
  return it == fields.end() ? std::string() : it->second;
}

// Builds the contact editor's INSERT: the class id, then the 32 columns of kContactColumns in
// order, then the add date, hide flag "0" and index. That makes 35 values, one for each name in
// the column list that follows.
std::string ContactInsert(const std::string& classID, const Fields& fields, const std::string& addDate,
                          const std::string& index) {
  std::vector<std::string> values = {classID};
  for (const std::string& column : kContactColumns) values.push_back(ValueOf(fields, column));
  // The hide flag is fixed at "0", so every contact added this way is visible to the fhide=0
  // lists.
  values.insert(values.end(), {addDate, "0", index});
  return " insert into piperlink(fparentid,fgroup,fname,fchenghu,fsex,fnickname,fprovince,\r fcity,faddress,"
         "fpostcode,ffamilyphone,fxiaolingtong,fmobile,fblog,fperhttp,\r fcompany,fdepartment,fduty,fofficephone,"
         "fofficefax,fhttp,fcompanyaddress,\r fpeiou,fbirthday,fchengyuan,fmemory,ffirstdate,faihao,ftechang,femail,"
         "fqq,fmsn,fmemo,fadddate,fhide,findex \r )values( \r" +
         QuotedValues(values) + ")";
}

// The editors' UPDATE: the class first, then every column on its own line.
std::string EditorUpdate(const char* table, const std::vector<std::string>& columns, const std::string& classID,
                         const Fields& fields, const std::string& id) {
  // Only the id in the WHERE clause is left unquoted. For example, EditorUpdate("t", {"fname"},
  // "4", {}, "3") gives " update t set \r fparentid='4',\r fname=''\r where fitemid=3".
  std::string sql = std::string(" update ") + table + " set \r fparentid='" + classID + "'";
  // Every listed column is written, including those absent from fields. An edit therefore blanks
  // any column it does not name, which is how 李姐's 小灵通 gets cleared.
  for (const std::string& column : columns) sql += ",\r " + column + "='" + ValueOf(fields, column) + "'";
  return sql + "\r where fitemid=" + id;
}

// The search groups of the register windows: every term in one of the columns.
std::string SearchGroups(const std::vector<std::string>& columns, const std::vector<std::string>& terms) {
  // Each term is ORed across all columns and the terms are ANDed together. {"138","李"} gives "
  // (Upper(fname) like '%138%' or ...)" followed by " and (Upper(fname) like '%李%' or ...)".
  // columns must not be empty, since columns[0] is read unconditionally.
  std::string groups;
  for (size_t t = 0; t < terms.size(); ++t) {
    // Only the column is upper-cased; the term is pasted as given. A term containing lower-case
    // letters could therefore never match, while digits and Chinese characters are unaffected.
    groups += std::string(t ? " and (" : " (") + "Upper(" + columns[0] + ") like '%" + terms[t] + "%'";
    for (size_t c = 1; c < columns.size(); ++c) groups += " or  Upper(" + columns[c] + ") like '%" + terms[t] + "%'";
    groups += ")";
  }
  return groups;
}

// The four contact columns searched by the register window. With "138", 王工 matches on fmobile and
// 李姐 matches on fxiaolingtong 0571-8138.
const std::vector<std::string> kContactSearchColumns = {"fname", "ffamilyphone", "fxiaolingtong", "fmobile"};

// Takes sql by value so that lower-casing it leaves the caller's text intact. "ORDER BY" and
// "Order By" both count, but only with a single space between the words.
bool HasOrderBy(std::string sql) {
  std::transform(sql.begin(), sql.end(), sql.begin(), [](unsigned char c) { return std::tolower(c); });
  return sql.find("order by") != std::string::npos;
}

// Rows of a statement without ORDER BY come in no promised order.
void ExpectRows(test::ExecDatabase& db, const std::string& sql, Rows expected) {
  // The statement text is attached to every failure reported inside this call.
  SCOPED_TRACE(sql);
  Rows rows = db.Rows(sql);
  // Without ORDER BY, both sides are sorted so that only the multiset of rows is compared. With
  // ORDER BY, the order returned must match the expected order exactly.
  if (!HasOrderBy(sql)) {
    std::sort(rows.begin(), rows.end());
    std::sort(expected.begin(), expected.end());
  }
  EXPECT_EQ(rows, expected);
}

// One query to run together with the exact rows it must give, each row formatted as its columns
// joined by "|" with NULL written out.
struct Check {
  std::string sql;
  Rows rows;
};

// A statement that changes data, the row count db.Run must report for it, and the queries to check
// right afterwards.
struct Change {
  std::string sql;
  int64_t affected;
  std::vector<Check> checks;
};

// Changes run in the listed order, and each change's checks see the state left by all the earlier
// changes. EXPECT is used rather than ASSERT, so a failed change still has its checks and the
// later changes run.
void RunChanges(test::ExecDatabase& db, const std::vector<Change>& changes) {
  for (const Change& c : changes) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(db.Run(c.sql), c.affected);
    for (const Check& check : c.checks) ExpectRows(db, check.sql, check.rows);
  }
}

// The product name shared by all six catalogue rows of class 16, KVVP.
const char* const kKVVP = "聚氯乙烯绝缘编织屏蔽聚氯乙烯护套控制电缆";

// A catalogue row as the product list shows it (FModelID, FIndex, code, name,
// model, specification, unit, then the nine empty prices, weight and barcode).
std::string ProductListRow(const std::string& id, const std::string& index, const std::string& name,
                           const std::string& model, const std::string& spec) {
  // ProductListRow("103", "1", kKVVP, "KVVP-450/750V", "4*1.5") gives "103|1|NULL|" + name +
  // "|KVVP-450/750V|4*1.5|米" followed by nine "|NULL" columns: 16 columns in all, matching the
  // cqproduct layout.
  return id + "|" + index + "|NULL|" + name + "|" + model + "|" + spec + "|米" + Nulls(9);
}

// A second customer class 华北 (4), the contact class 同事 (1) with 王工 (2)
// and 李姐 (3), and the empty contact class 朋友 (4).
class ProgramStatementsMoreTest : public test::ProgramDatabaseTest {
 protected:
  void SetUp() override {
    // The base fixture's SetUp must run first, because it seeds the database and adds class 1 with
    // customers 2 and 3, whose ids the rows below continue from.
    ProgramDatabaseTest::SetUp();
    // A failed ASSERT in the base SetUp only returns from that function, so the fixture stops here
    // rather than building on a half-seeded database.
    if (HasFatalFailure()) return;
    const Fields wang = {
        {"fgroup", "工作"},         {"fname", "王工"},          {"fchenghu", "工程师"}, {"fsex", "男"},
        {"fmobile", "13812345678"}, {"fcompany", "甲电力公司"}, {"fduty", "经理"},      {"fqq", "10001"}};
    const Fields li = {{"fname", "李姐"},
                       {"fsex", "女"},
                       {"fxiaolingtong", "0571-8138"},
                       {"fmobile", "13987654321"},
                       {"fbirthday", "3月5日"}};
    // Classes and customers share picuslink's FItemID numbering, so 华北 takes id 4 after customers
    // 2 and 3. Its FIndex of 2 places it after 华东 in the tree.
    db.Run(ClassInsert("picuslink", "FItemID", {"4", "0", "华北", "0", "2"}));
    db.Run(ClassInsert("piperlink", "FItemID", {"1", "0", "同事", "0", "1"}));
    // The contacts take FItemID 2 and 3 after class 1, with FIndex 1 and 2 giving their order
    // within class 同事.
    ASSERT_EQ(db.Run(ContactInsert("1", wang, "2024/3/1", "1")), 1);
    ASSERT_EQ(db.Run(ContactInsert("1", li, "2024/3/2", "2")), 1);
    // 朋友 is added last, so 4 is the largest FItemID in piperlink. It has no contacts until a later
    // edit moves 李姐 into it.
    db.Run(ClassInsert("piperlink", "FItemID", {"4", "0", "朋友", "0", "2"}));
  }

  // The select list of a table's list: its layout's visible columns in order.
  std::string LayoutFields(const std::string& table) {
    // Joins the visible layout field names with commas in FIndex order, for example "a,b,c". A
    // table with no layout rows gives an empty string. The table name is pasted straight into the
    // quoted condition.
    std::string fields;
    for (const std::string& name : db.Rows("select ffieldname from picxGridsetting where ftablename='" + table +
                                           "' and fhide=0 order by findex asc "))
      fields += (fields.empty() ? "" : ",") + name;
    return fields;
  }
};

TEST_F(ProgramStatementsMoreTest, ReadingStatementsGiveTheirRows) {
  // The three select lists are read from the seeded layouts once, before any case uses them.
  const std::string products = LayoutFields("cqproduct");
  const std::string customers = LayoutFields("picuslink");
  const std::string contacts = LayoutFields("piperlink");
  // 王工 as the 16-column contact layout shows him; columns his insert left empty read back as NULL.
  const std::string wang =
      "2|1|王工|工程师|男|13812345678|NULL|甲电力公司|NULL|经理|NULL|10001|NULL|NULL|NULL|2024/3/1";
  const std::string li = "3|2|李姐|NULL|女|13987654321|NULL|NULL|NULL|NULL|NULL|NULL|NULL|3月5日|NULL|2024/3/2";
  // Every case only reads, so the cases do not depend on one another. Expected rows come from the
  // seed script and the fixture's inserts.
  const Check cases[] = {
      // Start-up: the parameters, the default standard and unit.
      {"select * from pisysparameter where fhide=0 order by findex asc ",
       {"1|用户名|管理员|0|1", "2|密码|d41d8cd98f00b204e9800998ecf8427e|0|2", "3|单价精度|0.00|0|3",
        "4|数量精度|0.00|0|4", "5|单据前缀|XS|0|5", "6|单据编号|0|0|6", "7|默认客户|NULL|0|7", "8|显示大写|1|0|8",
        "9|销售单列取数来自|1|0|9", "10|产品重复处理方式|1|0|10", "11|名称型号规格|1|0|11", "14|打印时自动保存|1|0|14",
        "15|保存成功是否提示|1|0|15", "16|条形码最短长度|5|0|16", "17|启用条码功能|0|0|17", "19|是否空表格补齐|1|0|19",
        "20|是否严格要求颜色数量字段之和等于总数量|1|0|20"}},
      {"select * from cqstandard where fhide=0 and FDefault=1 ",
       {"1|GB/T 12706-2020 额定电压1kV到35kV挤包绝缘电力电缆|0|1"}},
      {"select * from cqunit where FDefault=1 ", {"1|米|1"}},
      // Column layouts and the grid settings window.
      {"select fshowname from picxGridsetting where ftablename='cqsalebill' and fhide=0 order by findex asc ",
       {"内码", "行号", "编码", "产品名称", "型号", "规格", "颜色", "包装", "数量", "单位", "单价", "金额",
        "红",   "黄",   "绿",   "蓝",       "黑",   "白",   "棕",   "灰",   "黄绿", "其他", "备注"}},
      {"select fwidth from picxGridsetting where ftablename='kn_colours' and fhide=0 order by findex asc ",
       {"40", "160", "80"}},
      {"select falign from picxGridsetting where ftablename='picuslink' and fhide=0 order by findex asc ",
       {"-1", "0", "-1", "-1", "-1", "-1", "-1", "-1", "-1", "-1", "-1", "0", "-1", "-1", "-1", "-1", "-1", "0"}},
      {"select ffieldname from picxGridsetting where ftablename='cqchangeprice' and fhide=0 order by findex asc ", {}},
      {"select * from picxGridsetting where ftablename='kn_colours' and fsethide=0 order by findex",
       {"92|kn_colours|fitemid|序号|40|0|0|0|1", "93|kn_colours|fconductor|导体|160|-1|0|0|2",
        "94|kn_colours|fcolour|颜色|80|0|0|0|3"}},
      // Tree loaders.
      {" select * from picuslink where FHide=0 and FParentID=0 order by FIndex",
       {"1|0|华东|0|1" + Nulls(25), "4|0|华北|0|2" + Nulls(25)}},
      {" select * from piperlink where FHide=0 and FParentID=0 order by FIndex",
       {"1|0|同事|0|1" + Nulls(32), "4|0|朋友|0|2" + Nulls(32)}},
      {" select * from cqproductclass where FHide=0 and FParentID=0 order by FIndex",
       {"1|0|电力电缆|0|1", "7|0|布电线|0|2", "11|0|软电缆|0|3", "14|0|控制电缆|0|4"}},
      {" select * from cqproductclass where FHide=0 and FParentID= 14 order by FIndex",
       {"15|14|KVV|0|1", "16|14|KVVP|0|2"}},
      {" select * from piknowledgeindex where FHide=0 order by FIndex",
       {"1|导体直流电阻（20℃）|kn_resistance|0|1", "2|铜芯电缆载流量（参考）|kn_ampacity|0|2",
        "3|常用电缆型号|kn_models|0|3", "4|型号字母含义|kn_letters|0|4", "5|线芯颜色|kn_colours|0|5"}},
      // Next numbers and counts.
      {"select max(FItemID) as FItemID from picuslink ", {"4"}},
      {"select max(FIndex) as FIndex from picuslink  where FParentID=0", {"2"}},
      {"select max(FIndex) as FIndex from picuslink  where FParentID=4", {"NULL"}},
      {"select max(FItemID) as FItemID from piperlink ", {"4"}},
      {"select max(FIndex) as FIndex from piperlink  where FParentID=1", {"2"}},
      {"select max(FModelID) as FModelID from cqproduct ", {"108"}},
      {"select max(FIndex) as FIndex from cqproduct  where FClassID=16", {"6"}},
      {"select max(FIndex) as FIndex from cqproduct  where FClassID=14", {"NULL"}},
      {"select count(FClassID) as FClassID from cqproductclass  where FParentID=1", {"5"}},
      {"select count(FModelID) as FModelID from cqproduct  where FClassID=14", {"0"}},
      {"select count(FItemID) as FItemID from piperlink  where FParentID=1", {"2"}},
      // Lists from the stored layouts.
      {"select " + products + " from cqproduct where fhide=0 and FClassID=16 order by findex asc ",
       {ProductListRow("103", "1", kKVVP, "KVVP-450/750V", "4*1.5"),
        ProductListRow("104", "2", kKVVP, "KVVP-450/750V", "5*1.5"),
        ProductListRow("105", "3", kKVVP, "KVVP-450/750V", "7*1.5"),
        ProductListRow("106", "4", kKVVP, "KVVP-450/750V", "10*1.5"),
        ProductListRow("107", "5", kKVVP, "KVVP-450/750V", "4*2.5"),
        ProductListRow("108", "6", kKVVP, "KVVP-450/750V", "7*2.5")}},
      {"select " + customers + " from picuslink where FParentID<>0 and fhide=0 and FParentID=1 order by findex asc ",
       {"2|1|甲电力公司|NULL|NULL|13900000001|021-1234|021-5678|上海路1号" + Nulls(8) + "|2024/3/1",
        "3|2|乙建设公司|NULL|NULL|NULL|025-8888|NULL|南京路2号" + Nulls(8) + "|2024/3/1"}},
      {"select " + contacts + " from piperlink where FParentID<>0 and fhide=0 and FParentID=1 order by findex asc ",
       {wang, li}},
      {"select " + contacts + " from piperlink where FParentID<>0 and fhide=0 and " +
           SearchGroups(kContactSearchColumns, {"138"}) + " order by FItemID asc ",
       {wang, li}},
      {"select " + contacts + " from piperlink where FParentID<>0 and fhide=0 and " +
           SearchGroups(kContactSearchColumns, {"138", "李"}) + " order by FItemID asc ",
       {li}},
      // Class editors' duplicate checks in edit mode.
      {"select FName from picuslink where FParentID=0 and FName='华北' and FItemID<>4", {}},
      {"select FName from picuslink where FParentID=0 and FName='华北' and FItemID<>1", {"华北"}},
      {"select FName from piperlink where FParentID=0 and FName='同事'", {"同事"}},
      {"select FName from piperlink where FParentID=0 and FName='同事' and FItemID<>1", {}},
      {"select FName from cqproductclass where FParentID<>0 and FName='BVR' and FClassID<>9", {}},
      {"select FName from cqproductclass where FParentID<>0 and FName='BVR' and FClassID<>8", {"BVR"}},
      // The product editor and the lookup lists.
      {"select * from cqproduct where FModelID=103",
       {"103|16|NULL|" + std::string(kKVVP) + "|KVVP-450/750V|4*1.5|米" + Nulls(9) + "|0|1"}},
      {"select * from cqUnit order by FItemID",
       {"1|米|1", "2|千米|0", "3|KM|0", "4|公里|0", "5|M|0", "6|卷|0", "7|盘|0", "8|轴|0", "9|根|0", "10|个|0"}},
      {"select * from cqColor order by FItemID",
       {"1|红", "2|黄", "3|绿", "4|蓝", "5|黑", "6|白", "7|棕", "8|灰", "9|黄绿", "10|红白", "11|蓝白", "12|本色"}},
      {"select * from cqPack order by FItemID", {"1|卷", "2|盘", "3|木轴", "4|铁木轴", "5|散装", "6|纸箱"}},
      // The bill grid's drop-down lists: names in pinyin order, models with
      // the hyphen before letters and digits and lower case before upper.
      {"select distinct(fname) as fname from cqproduct order by fname",
       {"交联聚乙烯绝缘钢带铠装聚氯乙烯护套电力电缆", "交联聚乙烯绝缘聚氯乙烯护套电力电缆",
        "聚氯乙烯绝缘编织屏蔽聚氯乙烯护套控制电缆", "聚氯乙烯绝缘钢带铠装聚氯乙烯护套电力电缆",
        "聚氯乙烯绝缘聚氯乙烯护套电力电缆", "聚氯乙烯绝缘聚氯乙烯护套控制电缆", "铜芯聚氯乙烯绝缘电线",
        "铜芯聚氯乙烯绝缘聚氯乙烯护套电线", "铜芯聚氯乙烯绝缘聚氯乙烯护套软电缆",
        "铜芯聚氯乙烯绝缘屏蔽聚氯乙烯护套软电缆", "铜芯聚氯乙烯绝缘软电线"}},
      {"select distinct(fxinghao) as fxinghao from cqproduct order by fxinghao",
       {"BV-450/750V", "BVR-450/750V", "BVV-300/500V", "KVV-450/750V", "KVVP-450/750V", "RVV-300/500V", "RVVP-300/300V",
        "VV-0.6/1kV", "VV22-0.6/1kV", "YJV-0.6/1kV", "YJV22-0.6/1kV", "YJV22-8.7/15kV"}},
      {"select distinct(fxinghao) as fxinghao from cqsalebill order by fxinghao",
       {"BV-450/750V", "yjv-0.6/1kV", "YJV-0.6/1kV"}},
      {"select distinct(fguige) as fguige from cqproduct where upper(fxinghao)='KVVP-450/750V' order by FModelID",
       {"4*1.5", "5*1.5", "7*1.5", "10*1.5", "4*2.5", "7*2.5"}},
      {"select distinct(fjingshou) as fjingshou from cqsalebill order by FInterID", {"仓管"}},
      {"select distinct(fyewuyuan) as fyewuyuan from cqsalebill order by FInterID", {"业务"}},
      // The import's check of a model and specification.
      {"select FXinghao from cqproduct  where Upper(FXinghao+FGuige)='KVVP-450/750V4*1.5'", {"KVVP-450/750V"}},
      {"select FXinghao from cqproduct  where Upper(FXinghao+FGuige)='KVVP-450/750V4*1.50'", {}},
      // The bill number check, new and stored bill, and the bill loader.
      {"select count(FBillNo) as FBillNo from cqsalebill  where Upper(FBillNo)='XS0001'", {"2"}},
      {"select count(FBillNo) as FBillNo from cqsalebill  where Upper(FBillNo)='XS0002' and FInterID<>2", {"0"}},
      {"select count(FBillNo) as FBillNo from cqsalebill  where Upper(FBillNo)='XS0001' and FInterID<>2", {"2"}},
      {"select * from cqsalebill where FInterID=1 order by fentryid asc ",
       {"1|1|XS0001|2024-03-01|甲电力公司|HT-1|上海路1号|NULL|张|仓管|业务|备注1|NULL|" + std::string(test::kYJV) +
            "|YJV-0.6/1kV|3*4+1*2.5|100|米|12.5|1250|红|卷|100" + Nulls(11),
        "1|2|XS0001|2024-03-01|甲电力公司|HT-1|上海路1号|NULL|张|仓管|业务|备注1|NULL|" + std::string(kBV) +
            "|BV-450/750V|1*2.5|200|米|1.8|360|NULL|卷" + Nulls(12)}},
  };
  // Each case is compared through ExpectRows, so order only matters where the statement has ORDER
  // BY.
  for (const Check& c : cases) ExpectRows(db, c.sql, c.rows);
}

TEST_F(ProgramStatementsMoreTest, ChangingStatementsAffectTheirRows) {
  // The layouts are read before any change, so the product and contact lists keep the seeded
  // columns even after the changes below.
  const std::string products = LayoutFields("cqproduct");
  const std::string contacts = LayoutFields("piperlink");
  // These changes depend on their order. The insert of product 109 raises class 16's highest
  // FIndex from 6 to 7. Deleting contact 2 after 李姐 has moved to class 4 leaves class 1 with a
  // count of 0. The full piperlink delete then removes 3 rows (classes 1 and 4 and contact 3), and
  // the picuslink delete removes 4 (classes 1 and 4 and customers 2 and 3).
  const std::vector<Change> changes = {
      {"Update cqproductclass set FName='电力电缆类' where FClassID=1",
       1,
       {{" select * from cqproductclass where FHide=0 and FParentID=0 order by FIndex",
         {"1|0|电力电缆类|0|1", "7|0|布电线|0|2", "11|0|软电缆|0|3", "14|0|控制电缆|0|4"}}}},
      // A product with a barcode: the barcode checks compare upper-cased, the
      // bill window's lookup compares the text as stored.
      {" Insert into cqproduct(FModelID,FClassID,FBianma,FName,FXinghao,FGuige,FUnit,\r FFactoryPrice,FHongbenPrice,"
       "FWeight,ftiaoma,FSalePrice1,FSalePrice2,FSalePrice3,\r FSalePrice4,FSalePrice5,FHide,FIndex)values(\r" +
           QuotedValues({"109", "16", "", kKVVP, "KVVP-450/750V", "19*1.5", "米", "", "", "", "ab123", "", "", "", "",
                         "", "0", "7"}) +
           "\r)",
       1,
       {{"select Upper(ftiaoma) as tiaoma from cqproduct where Upper(ftiaoma)='AB123'", {"AB123"}},
        {"select Upper(ftiaoma) as tiaoma from cqproduct where FModelID<>109 and Upper(ftiaoma)='AB123'", {}},
        {"select FModelID from cqproduct where ftiaoma='ab123'", {"109"}},
        {"select FModelID from cqproduct where ftiaoma='AB123'", {}},
        {"select max(FIndex) as FIndex from cqproduct  where FClassID=16", {"7"}}}},
      // The import writes no FHide; the row is listed all the same.
      {" Insert into cqproduct(FModelID,FClassID,FName,FXinghao,FGuige,FUnit,FIndex)Values('110','14','控制软电缆',"
       "'KVVR-450/750V','4*1.0','米','1')",
       1,
       {{"select " + products + " from cqproduct where fhide=0 and FClassID=14 order by findex asc ",
         {ProductListRow("110", "1", "控制软电缆", "KVVR-450/750V", "4*1.0")}},
        {"select FXinghao from cqproduct  where Upper(FXinghao+FGuige)='KVVR-450/750V4*1.0'", {"KVVR-450/750V"}}}},
      {"Update picuslink set FName='华东区' where FItemID=1",
       1,
       {{" select * from picuslink where FHide=0 and FParentID=0 order by FIndex",
         {"1|0|华东区|0|1" + Nulls(25), "4|0|华北|0|2" + Nulls(25)}}}},
      // Editing a customer while class 华北 is selected moves it there.
      {EditorUpdate("picuslink", kCustomerColumns, "4",
                    {{"fgroup", "工程"},
                     {"fname", "乙建设公司"},
                     {"faddress", "南京路2号"},
                     {"fphone", "025-8888"},
                     {"flinker", "赵"},
                     {"fmemo", "月结"}},
                    "3"),
       1,
       {{"select * from picuslink where fitemid=3",
         {"3|4|乙建设公司|0|2|工程|南京路2号|NULL|025-8888" + Nulls(4) + "|赵" + Nulls(14) + "|月结|2024/3/1"}},
        {"select distinct(fgroup) from picuslink where fhide=0 ", {"NULL", "工程"}}}},
      {"Update piperlink set FName='同事们' where FItemID=1",
       1,
       {{" select * from piperlink where FHide=0 and FParentID=0 order by FIndex",
         {"1|0|同事们|0|1" + Nulls(32), "4|0|朋友|0|2" + Nulls(32)}}}},
      // Editing 李姐 while class 朋友 is selected; her 小灵通 is cleared.
      {EditorUpdate("piperlink", kContactColumns, "4",
                    {{"fgroup", "朋友圈"},
                     {"fname", "李姐"},
                     {"fsex", "女"},
                     {"fmobile", "13987654321"},
                     {"fbirthday", "3月5日"},
                     {"fqq", "20002"},
                     {"fmemo", "老同学"}},
                    "3"),
       1,
       {{"select " + contacts + " from piperlink where FParentID<>0 and fhide=0 and FParentID=4 order by findex asc ",
         {"3|2|李姐|NULL|女|13987654321|NULL|NULL|NULL|NULL|NULL|20002|NULL|3月5日|老同学|2024/3/2"}},
        {"select * from piperlink where fitemid=3",
         {"3|4|李姐|0|2|朋友圈|NULL|女" + Nulls(7) + "|13987654321" + Nulls(10) + "|3月5日" + Nulls(6) +
          "|20002|NULL|老同学|2024/3/2"}},
        {"select FName from piperlink where FParentID<>0 and fhide=0 and " +
             SearchGroups(kContactSearchColumns, {"138"}) + " order by FItemID asc ",
         {"王工"}}}},
      {"delete from piperlink where FItemID=2",
       1,
       {{"select count(FItemID) as FItemID from piperlink  where FParentID=1", {"0"}}}},
      {" delete from piperlink", 3, {{"select max(FItemID) as FItemID from piperlink ", {"NULL"}}}},
      // A bill number written in lower case is found upper-cased.
      {BillInsert({"4", "1", "xs0004", "2024/4/3", "乙建设公司", "", "李", kBV, "BV-450/750V", "1*4", "10", "2", "20",
                   "", ""}),
       1,
       {{"select count(FBillNo) as FBillNo from cqsalebill  where Upper(FBillNo)='XS0004'", {"1"}},
        {"select count(FBillNo) as FBillNo from cqsalebill  where Upper(FBillNo)='XS0004' and FInterID<>4", {"0"}}}},
      {" delete from picuslink", 4, {{"select max(FIndex) as FIndex from picuslink  where FParentID=0", {"NULL"}}}},
  };
  // The two NULL rows in the customer edit's distinct fgroup check come from class rows and from
  // customer 2's empty group; that check has no ORDER BY, so it is compared sorted.
  RunChanges(db, changes);
}

// Every knowledge table listed through its own layout, hidden rows left out.
TEST_F(ProgramStatementsMoreTest, KnowledgeTablesListThroughTheirLayouts) {
  // For each knowledge table: how many visible rows it must have, plus the exact first and last
  // rows in fitemid order.
  struct Case {
    const char* table;
    size_t count;
    const char* first;
    const char* last;
  } cases[] = {
      {"kn_resistance", 22, "1|0.5|36.0|NULL|39.0", "22|630|0.0283|0.0469|NULL"},
      {"kn_ampacity", 16, "1|1.5|19.5|24|IEC 60364-5-52 敷设方式C，两芯负载，空气30℃",
       "16|300|530|693|IEC 60364-5-52 敷设方式C，两芯负载，空气30℃"},
      {"kn_models", 18, "1|YJV|交联聚乙烯绝缘聚氯乙烯护套电力电缆|0.6/1kV 及中压配电，敷设于室内、隧道、管道",
       "18|YZ|中型橡套软电缆|移动电器"},
      {"kn_letters", 31, "1|类别|B|布电线（固定布线用电线）", "31|特性|WDZ|无卤低烟阻燃"},
      {"kn_colours", 5, "1|L1（A 相）|黄", "5|PE（保护线）|绿/黄双色"},
  };
  // Each table's select list comes from its own layout rows, so the columns compared differ from
  // table to table.
  for (const Case& c : cases) {
    const std::string sql =
        "select " + LayoutFields(c.table) + " from " + c.table + " where fhide=0 order by fitemid asc ";
    SCOPED_TRACE(sql);
    const Rows rows = db.Rows(sql);
    // The row count is asserted first, so front and back are only read on a non-empty result. A
    // mismatch ends the whole test, and the later tables are not checked.
    ASSERT_EQ(rows.size(), c.count);
    EXPECT_EQ(rows.front(), c.first);
    EXPECT_EQ(rows.back(), c.last);
  }
}

// A table without layout rows gives an empty select list, which the parser
// refuses at the FROM that follows it.
TEST_F(ProgramStatementsMoreTest, ListWithoutLayoutRowsIsRefused) {
  // cqchangeprice has no visible layout rows, as the first test also shows, so the select list is
  // empty.
  const std::string fields = LayoutFields("cqchangeprice");
  EXPECT_EQ(fields, "");
  // The text is "select  from ...": "select" fills columns 1 to 6, the two spaces fill 7 and 8,
  // and "from" starts at column 9, where an expression was expected.
  EXPECT_EQ(db.Error("select " + fields + " from cqchangeprice where fhide=0 order by fitemid asc "),
            "Expression expected, but 'from' found at line 1, column 9 #30160");
}

// The bill grid takes its 23 columns from an empty result of its layout.
TEST_F(ProgramStatementsMoreTest, BillGridColumnsComeFromAnEmptyResult) {
  const std::string fields = LayoutFields("cqsalebill");
  // The condition 1=2 matches no row, but the result still carries one field definition for each
  // selected column.
  auto result = db.Query("select " + fields + " from cqsalebill where 1=2");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->RowCount(), 0);
  std::string names;
  // Builds the comma-joined list of result field names, in the same form as LayoutFields, so the
  // two strings can be compared directly.
  for (const TKrxFieldDef& f : result->FieldDefs()) names += (names.empty() ? "" : ",") + f.name;
  auto upper = [](std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
  };
  // Both sides are upper-cased before comparing, so only the case of a name may differ between the
  // layout and the result; names and order must agree.
  EXPECT_EQ(upper(names), upper(fields));
  // 23 is the number of visible cqsalebill layout columns, the same as the 23 show names listed in
  // the first test.
  EXPECT_EQ(result->FieldDefs().Count(), 23u);
}

// The upgrade on a file that lacks parameter row 14 and hint 1 puts them back.
TEST_F(ProgramStatementsMoreTest, UpgradeRestoresRowsAnOlderFileLacks) {
  // Removing parameter 14 and hint 1 makes the database look like an older file, so the upgrade's
  // inserts below have something to restore.
  db.Run("delete from pisysparameter where fitemid=14");
  db.Run("delete from cqfriendhint where finterid=1");
  const std::string hint = "欢迎使用Velmor科技系列软件！访问 www.velmor.example 获取更多...";
  // Both absences are confirmed first, so the later checks show that the inserts put the rows
  // back, rather than the rows having been there all along.
  ExpectRows(db, "select fitemid from pisysparameter where fname='打印时自动保存'", {});
  ExpectRows(db, "select finterid from cqfriendhint where finterid=1", {});
  // After the hint is put back, the count of 10 shows that the table holds its full seeded number
  // of hints again, with no duplicate of hint 1.
  RunChanges(db, {
                     {"insert into pisysparameter(fitemid,fname,fparameter,fhide,findex) "
                      "values(14,'打印时自动保存','0',0,14)",
                      1,
                      {{"select fitemid from pisysparameter where fname='打印时自动保存'", {"14"}}}},
                     {"insert into cqfriendhint(finterid,fhint) values(1,'" + hint + "')",
                      1,
                      {{"select fhint from cqfriendhint where finterid=1", {hint}},
                       {"select count(finterid) as finterid from cqfriendhint ", {"10"}}}},
                 });
}

}  // namespace
}  // namespace krx
