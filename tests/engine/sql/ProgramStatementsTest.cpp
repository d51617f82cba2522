// The statements the program's windows send, written as the windows write
// them (carriage returns, quoted numbers, the short date format), run
// against the program's initial database with customers and bills added
// through the windows' own INSERT texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ProgramStatementsFixture.h"

namespace krx {
namespace {

using test::ClassInsert;
using test::DateRange;
using test::kBV;
using test::kYJV;
using test::QuotedValues;
using test::Rows;

class ProgramStatementsTest : public test::ProgramDatabaseTest {};

// Each case pairs a statement with the rows it must return, each row written as its columns joined
// by '|' with NULL spelled out, in result order. For example, bill 1 has lines of 100 at 12.5 and
// 200 at 1.8, so its sums read "300|1610": 100+200, and 1250+360.
TEST_F(ProgramStatementsTest, ReadingStatementsGiveTheirRows) {
  struct Case {
    // A std::string rather than a literal, because several statements are built by joining pieces
    // with DateRange, kYJV or kBV.
    std::string sql;
    // Empty braces mean no row at all. This differs from an aggregate without GROUP BY, which
    // gives one row even when nothing matches: FInterID=9 has no lines, yet its sums give
    // "NULL|NULL".
    Rows rows;
  } cases[] = {
      // Start-up, settings, password, hints.
      {"select fitemid from pisysparameter where fname='用户名'", {"1"}},
      {"select fparameter from pisysparameter where fname='密码'", {"d41d8cd98f00b204e9800998ecf8427e"}},
      {"select fname from pisysparameter where fhide=0 and findex < 4 order by findex asc ", {"用户名", "密码", "单价精度"}},
      {"select FItemID, FName from cqstandard where fhide=0 and FDefault=1 ", {"1|GB/T 12706-2020 额定电压1kV到35kV挤包绝缘电力电缆"}},
      {"select FName from cqunit where FDefault=1 ", {"米"}},
      {"select finterid from cqfriendhint where finterid=1", {"1"}},
      {"select fhint from cqfriendhint where finterid=8", {"任何列表都可以导出为EXCEL文件。"}},
      {"select count(finterid) as finterid from cqfriendhint ", {"10"}},
      {"select fparameter from pisysparameter where FName='单据编号'", {"0"}},
      // Grid layouts and class trees.
      {"select ffieldname from picxGridsetting where ftablename='cqproduct' and fhide=0 and findex<4 order by findex asc ",
       {"FModelID", "FIndex", "FBianma"}},
      {"select count(*) from picxGridsetting where ftablename='cqproduct' and fsethide=0 ", {"15"}},
      {" select FClassID, FName from cqproductclass where FHide=0 and FParentID=0 order by FIndex",
       {"1|电力电缆", "7|布电线", "11|软电缆", "14|控制电缆"}},
      {" select FClassID from cqproductclass where FHide=0 and FParentID= 7 order by FIndex", {"8", "9", "10"}},
      {" select FCaption from piknowledgeindex where FHide=0 and FIndex > 3 order by FIndex", {"型号字母含义", "线芯颜色"}},
      {"select max(FClassID) as FClassID from cqproductclass ", {"16"}},
      {"select max(FIndex) as FIndex from cqproductclass  where FParentID=0", {"4"}},
      {"select count(FModelID) as FModelID from cqproduct  where FClassID=9", {"7"}},
      {"select count(FItemID) as FItemID from picuslink  where FParentID=1", {"2"}},
      // Product catalogue and editors.
      {"select FModelID,FGuige from cqproduct where fhide=0 and FClassID=9 and FIndex<=2 order by findex asc ",
       {"59|1*1.5", "60|1*2.5"}},
      {"select FModelID from cqproduct where fhide=0 and  (Upper(FXinghao) like '%BV%' or  Upper(FGuige) like '%BV%')"
       " and (Upper(FXinghao) like '%2.5%' or  Upper(FGuige) like '%2.5%') order by fxinghao asc,fguige asc ",
       {"51", "60", "67", "72", "73"}},
      {"select FName from cqproductclass where FParentID=0 and FName='布电线'", {"布电线"}},
      {"select FName from cqproductclass where FParentID=0 and FName='布电线' and FClassID<>7", {}},
      {"select FName from cqproductclass where FParentID<>0 and FName='BVR'", {"BVR"}},
      {"select Upper(FXinghao+FGuige) as FMODEL from cqproduct where Upper(FXinghao+FGuige)='BV-450/750V1*2.5'",
       {"BV-450/750V1*2.5"}},
      {"select Upper(FXinghao+FGuige) as FMODEL from cqproduct where FModelID<>51 and "
       "Upper(FXinghao+FGuige)='BV-450/750V1*2.5'",
       {}},
      {"select Upper(ftiaoma) as tiaoma from cqproduct where Upper(ftiaoma)='6901234'", {}},
      {"select FModelID from cqproduct where ftiaoma='6901234'", {}},
      {"select FXinghao, FGuige, FUnit from cqproduct where FModelID=60", {"BVR-450/750V|1*2.5|米"}},
      // Customers.
      {"select FName, fphone from picuslink where FParentID<>0 and fhide=0 and FParentID=1 order by findex asc ",
       {"甲电力公司|021-1234", "乙建设公司|025-8888"}},
      {"select FName from picuslink where FParentID<>0 and fhide=0 and  (Upper(fname) like '%5678%' or  "
       "Upper(fphone) like '%5678%' or  Upper(ffax) like '%5678%' or  Upper(flinkerphone) like '%5678%') "
       "order by FItemID asc ",
       {"甲电力公司"}},
      {"select FName from picuslink where FParentID=0 and FName='华东'", {"华东"}},
      {"select distinct(fname) as fname from picuslink where FParentID<>0 and FHide=0 order by FItemID",
       {"甲电力公司", "乙建设公司"}},
      {"select fphone,ffax,faddress from picuslink where fname='乙建设公司'", {"025-8888|NULL|南京路2号"}},
      {"select fphone,ffax,faddress from picuslink where fname='丙'", {}},
      // The sale bill.
      {"select sum(FQty) as FQty,sum(FAmount) as FAmount from cqsalebill where FInterID=1", {"300|1610"}},
      {"select sum(FQty) as FQty,sum(FAmount) as FAmount from cqsalebill where FInterID=3", {"NULL|NULL"}},
      {"select sum(FQty) as FQty,sum(FAmount) as FAmount from cqsalebill where FInterID=9", {"NULL|NULL"}},
      {"select distinct(fzhidan) as fzhidan from cqsalebill order by FInterID", {"张", "李"}},
      {"select distinct(fname) as fname from cqsalebill order by fname", {kYJV, kBV}},
      {"select distinct(fguige) as fguige from cqsalebill where upper(fxinghao)='YJV-0.6/1KV' order by fguige",
       {"3*4+1*2.5"}},
      {"select distinct(fguige) as fguige from cqproduct where upper(fxinghao)='BVR-450/750V' and FModelID<62 "
       "order by FModelID",
       {"1*1.5", "1*2.5", "1*4"}},
      {"select FName from cqColor order by FItemID", {"红", "黄", "绿", "蓝", "黑", "白", "棕", "灰", "黄绿", "红白", "蓝白",
                                                       "本色"}},
      {"select distinct(faddress) as faddress from cqsalebill where fcs='甲电力公司' and faddress<>''",
       {"上海路1号"}},
      {"select max(FInterID) as FInterID from cqsalebill ", {"3"}},
      {"select count(fbillno) as fbillno from cqsalebill where fbillno='XS0001'", {"2"}},
      {"select fmemo from cqsalebill  where FInterID=2", {"备注2"}},
      {"select FEntryID, fqty, fprice, famount, FC01, FC02 from cqsalebill where FInterID=1 order by fentryid asc ",
       {"1|100|12.5|1250|100|NULL", "2|200|1.8|360|NULL|NULL"}},
      {" select FInterID as 内码,FEntryID as 行号,FBianma as 编码,FName as 产品名称,FXinghao as 型号,  "
       "FXinghao+' '+FGuige as 型号规格, FName+' '+FXinghao+' '+FGuige as 产品型号, FGuige as 规格,FQty as 数量,"
       "FPrice as 价格,FUnit as 单位, FC01 as 颜色1,FC02 as 颜色2,FC03 as 颜色3,FC04 as 颜色4,FC05 as 颜色5, FC06 as "
       "颜色6,FC07 as 颜色7,FC08 as 颜色8,FC09 as 颜色9,FC10 as 颜色10, FAmount as 金额,FColor as 颜色,FPack as 包装,"
       "FDescription as 备注  from cqsalebill where FInterID=2 order by FInterID,FEntryID asc",
       {std::string("2|1|NULL|") + kYJV + "|yjv-0.6/1kV|yjv-0.6/1kV 3*4+1*2.5|" + kYJV +
        " yjv-0.6/1kV 3*4+1*2.5|3*4+1*2.5|50|13|米|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|650|NULL|卷|NULL"}},
      {"select distinct(fdate),fprice,fcs from cqsalebill where upper(fxinghao)='YJV-0.6/1KV' and "
       "upper(fguige)='3*4+1*2.5' order by fdate desc",
       {"2024-03-15|13|乙建设公司", "2024-03-01|12.5|甲电力公司"}},
      // The bill search and the reports.
      {" select FInterID,fbillno,FDate,fcs,fcontractno,fzhidan,fjingshou,\r fyewuyuan,sum(Fqty) as fqty,sum(FAmount) "
       "as famount \r from cqsalebill \r where TOSTRING(fdate,'yyyy-mm-dd')>='" +
           DateRange("2024-03-01", "2024-04-30") +
           "\r group by        \r FInterID,fbillno,FDate,fcs,fcontractno,fzhidan,fjingshou,fyewuyuan \r order by fdate "
           "asc ",
       {"1|XS0001|2024-03-01|甲电力公司|HT-1|张|仓管|业务|300|1610", "2|XS0002|2024-03-15|乙建设公司|HT-1|李|仓管|业务|50|650",
        "3|XS0003|2024-04-02|甲电力公司|HT-1|张|仓管|业务|NULL|NULL"}},
      {" select FInterID,fbillno,FDate,fcontractno,fcs,fname,fxinghao,fguige,fcolor,fpack,fqty,\r fprice,funit,famount,"
       "fdescription,fzhidan,fjingshou,fyewuyuan,faddress,fchepai,fmemo \r from cqsalebill \r where "
       "TOSTRING(fdate,'yyyy-mm-dd')>='" +
           DateRange("2024-03-02", "2024-04-02") + "\r and fcs='甲电力公司'\r order by FInterID asc, FEntryID asc ",
       {std::string("3|XS0003|2024-04-02|HT-1|甲电力公司|") + kBV +
        "|BV-450/750V|1*2.5|NULL|卷|NULL|NULL|米|NULL|NULL|张|仓管|业务|NULL|NULL|备注3"}},
      {" select fcs,sum(Fqty) as fqty,sum(FAmount) as famount \r from cqsalebill \r where "
       "TOSTRING(fdate,'yyyy-mm-dd')>='" +
           DateRange("2024-03-01", "2024-03-31") + "\r\r group by fcs \r order by fcs asc ",
       {"甲电力公司|300|1610", "乙建设公司|50|650"}},
      {" select fname,fxinghao,fguige,sum(Fqty) as fqty,sum(FAmount) as famount \r from cqsalebill \r where "
       "TOSTRING(fdate,'yyyy-mm-dd')>='" +
           DateRange("2024-01-01", "2024-12-31") + "\r and fcs='甲电力公司'\r group by fname,fxinghao,fguige \r "
                                                   "order by fname,fxinghao,fguige asc ",
       {std::string(kYJV) + "|YJV-0.6/1kV|3*4+1*2.5|100|1250", std::string(kBV) + "|BV-450/750V|1*2.5|200|360"}},
      {" select fcs,fname,fxinghao,fguige,funit,sum(fqty) as fqty,sum(famount) as famount \r from cqsalebill \r where "
       "TOSTRING(fdate,'yyyy-mm-dd')>='" +
           DateRange("2024-03-01", "2024-03-31") + "\r\r group by fcs,fname,fxinghao,fguige,funit order by fcs asc ",
       {std::string("甲电力公司|") + kYJV + "|YJV-0.6/1kV|3*4+1*2.5|米|100|1250",
        std::string("甲电力公司|") + kBV + "|BV-450/750V|1*2.5|米|200|360",
        std::string("乙建设公司|") + kYJV + "|yjv-0.6/1kV|3*4+1*2.5|米|50|650"}},
      {" select fname,fxinghao,fguige,funit,fcs,sum(fqty) as fqty,sum(famount) as famount \r from cqsalebill \r where "
       "TOSTRING(fdate,'yyyy-mm-dd')>='" +
           DateRange("2024-04-01", "2024-04-30") + "\r\r group by fname,fxinghao,fguige,funit,fcs order by "
                                                   "fname,fxinghao,fguige,funit,fcs ",
       {std::string(kBV) + "|BV-450/750V|1*2.5|米|甲电力公司|NULL|NULL"}},
      {" select fcs,sum(Fqty) as fqty,sum(FAmount) as famount \r from cqsalebill \r where "
       "TOSTRING(fdate,'yyyy-mm-dd')>='" +
           DateRange("2025-01-01", "2025-01-31") + "\r\r group by fcs \r order by fcs asc ",
       {}},
  };
  // Reading cases change nothing, so they can run in any order against the same database.
  // EXPECT_EQ does not stop the loop, so every failing case is reported.
  for (const Case& c : cases) {
    // Puts the statement into any failure message, since every case shares the same two lines of
    // checks.
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(db.Rows(c.sql), c.rows);
  }
}

// Unlike the reading cases, these run in order and each may rely on the ones before. The 8 rows of
// class 9 are its seven products plus 109 inserted just above. Deleting 60 leaves 7. Class 17 is
// inserted and then deleted, leaving 16. The final deletes count 3 bills and 108 products.
TEST_F(ProgramStatementsTest, ChangingStatementsAffectTheirRows) {
  struct Case {
    std::string sql;
    // The count db.Run must return for sql. The check query then reads the changed values back.
    int64_t affected;
    std::string check;
    // The expected rows show that an empty quoted value stores NULL. In the insert, FHongbenPrice
    // '' reads back NULL. In the update, FBianma='' and FFactoryPrice='' read back NULL, while
    // '20' reads 20.
    Rows rows;
  } cases[] = {
      {"update pisysparameter set fparameter='0.000' where fname='数量精度'", 1,
       "select fparameter from pisysparameter where fname='数量精度'", {"0.000"}},
      {"update pisysparameter set fparameter='3' where FName='单据编号'", 1,
       "select fparameter from pisysparameter where FName='单据编号'", {"3"}},
      {"Update picxGridsetting set fwidth=90 where fitemid=38", 1, "select fwidth from picxGridsetting where fitemid=38",
       {"90"}},
      {"Update picxGridsetting set fshowname='名称' where fitemid=38", 1,
       "select fshowname from picxGridsetting where fitemid=38", {"名称"}},
      {ClassInsert("cqproductclass", "FClassID", {"17", "0", "特种电缆", "0", "5"}), 1,
       "select FClassID, FIndex from cqproductclass where FName='特种电缆'", {"17|5"}},
      {"Update cqproductclass set FName='BVR软线',FParentID=11 where FClassID=9", 1,
       "select FName from cqproductclass where FParentID=11 order by FIndex", {"RVV", "BVR软线", "RVVP"}},
      {" Insert into cqproduct(FModelID,FClassID,FBianma,FName,FXinghao,FGuige,FUnit,\r FFactoryPrice,FHongbenPrice,"
       "FWeight,ftiaoma,FSalePrice1,FSalePrice2,FSalePrice3,\r FSalePrice4,FSalePrice5,FHide,FIndex)values(\r" +
           QuotedValues({"109", "9", "B-109", "软线", "BVR-450/750V", "1*35", "米", "15.5", "", "0.4", "6901234", "16",
                         "", "", "", "", "0", "8"}) +
           "\r)",
       1, "select FGuige, FFactoryPrice, FHongbenPrice, ftiaoma from cqproduct where FModelID=109",
       {"1*35|15.5|NULL|6901234"}},
      {" update cqproduct set \r FName='软线2',\r FXinghao='BVR-450/750V',\r FGuige='1*50',\r FBianma='',\r "
       "FUnit='米',\r FFactoryPrice='',\r FHongbenPrice='20',\r FWeight='',\r ftiaoma='6901234',\r FSalePrice1='1',"
       "\r FSalePrice2='2',\r FSalePrice3='',\r FSalePrice4='',\r FSalePrice5=''\r where FModelID=109",
       1, "select FName, FGuige, FBianma, FFactoryPrice, FHongbenPrice, FSalePrice2 from cqproduct where ftiaoma='6901234'",
       {"软线2|1*50|NULL|NULL|20|2"}},
      // Class 9 holds its seven products and the one added above.
      {"update cqproduct set FUnit='公里' where FClassID=9", 8,
       "select count(*) from cqproduct where FUnit='公里'", {"8"}},
      {"delete from cqproduct where FModelID=60", 1, "select count(*) from cqproduct where FClassID=9", {"7"}},
      {"delete from cqproductclass where FClassID=17", 1, "select count(*) from cqproductclass", {"16"}},
      {" update picuslink set \r fparentid='1',\r fgroup='大客户',\r fname='甲电力公司',\r faddress='上海路9号',\r "
       "fphone='021-1234'\r where fitemid=2",
       1, "select fgroup, faddress from picuslink where fname='甲电力公司'", {"大客户|上海路9号"}},
      {"delete from cqsalebill where FInterID=2", 1, "select distinct(fzhidan) as fzhidan from cqsalebill order by FInterID",
       {"张"}},
      {"delete from picuslink where FItemID=3", 1, "select FName from picuslink order by FItemID", {"华东", "甲电力公司"}},
      // Clearing the data.
      {" delete from cqsalebill", 3, "select count(*) from cqsalebill", {"0"}},
      {"delete from cqproduct", 108, "select count(*) from cqproduct", {"0"}},
      {" delete from cqproductclass", 16, "select max(FClassID) as FClassID from cqproductclass ", {"NULL"}},
      {" update pisysparameter set fparameter='0' where fname='单据编号'", 1,
       "select fparameter from pisysparameter where FName='单据编号'", {"0"}},
  };
  // The changing statement runs first, then its check query. Both expectations are non-fatal, so a
  // wrong count still lets the check show what was stored.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(db.Run(c.sql), c.affected);
    EXPECT_EQ(db.Rows(c.check), c.rows);
  }
}

// The customers of the fixture got the autoincrement values after the class
// row that named its own.
TEST_F(ProgramStatementsTest, CustomersGetTheirOwnNumbers) {
  // Ordering by FItemID shows the class row with 1 and the two customers with 2 and 3. These are
  // the numbers the changing cases address as fitemid=2 and FItemID=3.
  EXPECT_EQ(db.Rows("select FItemID, FName from picuslink order by FItemID"),
            (Rows{"1|华东", "2|甲电力公司", "3|乙建设公司"}));
}

// The upgrade's statements against tables of the layout before it.
TEST(ProgramUpgradeStatementsTest, UpgradeAddsWhatIsMissing) {
  // A plain TEST with its own fresh ExecDatabase holding only two bare tables, so the upgrade
  // statements meet the older layout rather than the program's initial database.
  test::ExecDatabase db;
  // Several statements separated by semicolons run in one call. The bill row is inserted before
  // any ALTER so the test can show what added columns hold on an existing row.
  db.Run("CREATE TABLE cqproduct(FModelID INTEGER, FName VARCHAR(120));"
         "CREATE TABLE cqsalebill(FInterID INTEGER, fbillno VARCHAR(40));"
         "insert into cqsalebill values(1, 'XS1')");
  // Lists a table's column names in order, each followed by a comma, e.g.
  // "FModelID,FName,ftiaoma,". The names come from the field definitions of a query that matches
  // no rows, which a result keeps even when it is empty.
  auto fields = [&](const char* table) {
    std::string names;
    auto result = db.Query(std::string("select * from ") + table + " where 1=2");
    for (const TKrxFieldDef& f : result->FieldDefs()) names += f.name + ",";
    return names;
  };
  // The upgrade writes ADD with parentheses around the column. The new column goes after the
  // existing ones, as the field lists below show.
  db.Run(" alter table cqproduct add(ftiaoma varchar(100)) ");
  db.Run(" alter table cqsalebill add(ffukuan varchar(100)) ");
  db.Run("CREATE TABLE cqchangeprice(finterid Integer,ftime char(30),fuser char(60),fmatname char(60),"
         "foldprice char(20),fnewprice char(20))");
  db.Run("CREATE TABLE cqfriendhint(finterid Integer,fhint char(200))");
  // The table was just created, so the start-up's lookup of hint 1 returns no rows here, where the
  // initial database returns "1".
  EXPECT_TRUE(db.Rows("select finterid from cqfriendhint where finterid=1").empty());
  // Adds FC01 to FC10 with one ALTER each, in order, so they follow ffukuan. The 8-byte buffer
  // holds the longest name, "FC10", plus its terminator. For i=1, %02d gives "FC01".
  for (int i = 1; i <= 10; ++i) {
    char column[8];
    std::snprintf(column, sizeof column, "FC%02d", i);
    db.Run(std::string(" alter table cqsalebill add (") + column + " FLOAT) ");
  }
  EXPECT_EQ(fields("cqproduct"), "FModelID,FName,ftiaoma,");
  // Columns appear in the order they were added: the two original ones, ffukuan, then the ten FCnn
  // columns.
  EXPECT_EQ(fields("cqsalebill"), "FInterID,fbillno,ffukuan,FC01,FC02,FC03,FC04,FC05,FC06,FC07,FC08,FC09,FC10,");
  // The row inserted before the upgrade keeps its bill number and reads NULL in the added columns.
  EXPECT_EQ(db.Rows("select fbillno, ffukuan, FC10 from cqsalebill"), (Rows{"XS1|NULL|NULL"}));
  // Running an upgrade statement a second time fails with this exact message, code included,
  // rather than adding a second column.
  EXPECT_EQ(db.Error(" alter table cqsalebill add (FC01 FLOAT) "),
            "Error altering table: 'Field by name 'FC01' already exists' #30265");
  // Likewise, creating an existing table fails with the engine's message instead of replacing the
  // table and its rows.
  EXPECT_EQ(db.Error("CREATE TABLE cqfriendhint(finterid Integer,fhint char(200))"),
            "Cannot create table. Table 'cqfriendhint' already exists #30247");
}

}  // namespace
}  // namespace krx
