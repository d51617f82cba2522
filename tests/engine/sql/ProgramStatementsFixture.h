// The program's initial database with customers and bills added through the
// windows' own INSERT texts, written as the windows write them (carriage
// returns, quoted numbers, the short date format), and the pieces the
// windows build those texts from.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ExecTestDatabase.h"

namespace krx::test {

using Rows = std::vector<std::string>;

// "'a',\r'b',\r'c'": the windows' way of writing a list of values.
inline std::string QuotedValues(const std::vector<std::string>& values) {
  std::string text;
  for (size_t i = 0; i < values.size(); ++i) text += (i ? ",\r'" : "'") + values[i] + "'";
  return text;
}

// A class row of one of the two-level trees, with the identifier given.
inline std::string ClassInsert(const char* table, const char* idColumn, const std::vector<std::string>& values) {
  return std::string(" Insert into ") + table + "(" + idColumn + ",FParentID,FName,FHide,FIndex)values(\r" +
         QuotedValues(values) + "\r)";
}

// A customer of a class: name, address, phone, fax, contact phone.
inline std::string CustomerInsert(const std::string& classID, const std::string& name, const std::string& address,
                                  const std::string& phone, const std::string& fax, const std::string& linkerPhone,
                                  const std::string& index) {
  std::vector<std::string> values = {classID, "",          name, address, "", phone, fax,        "",  "",   "",
                                     "",      linkerPhone, "",   "",      "", "",    "",         "",  "",   "",
                                     "",      "",          "",   "",      "", "",    "2024/3/1", "0", index};
  return " insert into picuslink(fparentid,fgroup,fname,faddress,fpostcode,fphone,ffax,\r fcity,fprovince,fcountry,"
         "flinker,flinkerphone,ffaren,fyingyezhizhao,fkaihuhang,\r fzhanghao,fshuihao,femail,femployees,fregamount,"
         "fannualsale,fhangye,\r ffirstdate,fiso,fhttp,fmemo,fadddate,fhide,findex \r )values( \r" +
         QuotedValues(values) + ")";
}

struct BillLine {
  std::string interID, entryID, billNo, date, customer, address, writer;
  std::string name, model, spec, qty, price, amount, colour, c01;
};

inline std::string BillInsert(const BillLine& l) {
  std::vector<std::string> values = {l.interID, l.entryID, l.billNo, l.date, l.customer, "HT-1",
                                     l.address, "",        l.writer, "仓管", "业务",     "备注" + l.interID,
                                     "",        l.name,    l.model,  l.spec, l.qty,      "米",
                                     l.price,   l.amount,  l.colour, "卷",   l.c01,      "",
                                     "",        "",        "",       "",     "",         "",
                                     "",        "",        "",       ""};
  return " insert into cqsalebill(FInterID,FEntryID,fbillno,FDate,fcs,\r fcontractno,faddress,fchepai,fzhidan,"
         "fjingshou,fyewuyuan,fmemo,\r fbianma,Fname,fxinghao,fguige,fqty,funit,fprice,famount,fcolor,fpack,FC01,"
         "FC02,FC03,FC04,FC05,FC06,FC07,FC08,FC09,FC10,ffukuan,fdescription)Values(\r" +
         QuotedValues(values) + "\r)";
}

inline const char* const kYJV = "交联聚乙烯绝缘聚氯乙烯护套电力电缆";
inline const char* const kBV = "铜芯聚氯乙烯绝缘电线";

// The date condition and customer filter of the reports and the bill search.
inline std::string DateRange(const std::string& from, const std::string& to) {
  return from + "' and TOSTRING(fdate,'yyyy-mm-dd')<='" + to + "'";
}

// Class 华东 (1) with the customers 甲电力公司 (2) and 乙建设公司 (3), and
// three bills of four lines, the third without quantities.
class ProgramDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db.Run(ProgramSeedScript());
    // The program's default short date format.
    db.Session().MutableValueFormat().shortDateFormat = "yyyy/M/d";
    db.Run(ClassInsert("picuslink", "FItemID", {"1", "0", "华东", "0", "1"}));
    db.Run(CustomerInsert("1", "甲电力公司", "上海路1号", "021-1234", "021-5678", "13900000001", "1"));
    db.Run(CustomerInsert("1", "乙建设公司", "南京路2号", "025-8888", "", "", "2"));
    const BillLine lines[] = {
        {"1", "1", "XS0001", "2024/3/1", "甲电力公司", "上海路1号", "张", kYJV, "YJV-0.6/1kV", "3*4+1*2.5", "100",
         "12.5", "1250", "红", "100"},
        {"1", "2", "XS0001", "2024/3/1", "甲电力公司", "上海路1号", "张", kBV, "BV-450/750V", "1*2.5", "200", "1.8",
         "360", "", ""},
        {"2", "1", "XS0002", "2024/3/15", "乙建设公司", "南京路2号", "李", kYJV, "yjv-0.6/1kV", "3*4+1*2.5", "50", "13",
         "650", "", ""},
        {"3", "1", "XS0003", "2024/4/2", "甲电力公司", "", "张", kBV, "BV-450/750V", "1*2.5", "", "", "", "", ""},
    };
    for (const BillLine& line : lines) ASSERT_EQ(db.Run(BillInsert(line)), 1) << line.interID;
  }
  ExecDatabase db;
};

}  // namespace krx::test
