"""A person finds bills again: three bills written and saved, then found
through 查单 and 快捷日期 今月, one of them opened, its price changed and
saved; a month of a dealer's bills listed in date order."""

import datetime
import re

import harness
from harness import HUMAN_DELAY_MS, SCANNER_DELAY_MS, Session, sql_text

LIST = "frmsalebillmanagement/advgrid"
BILL_GRID = "frmSaleBill/advgrid"
FIRST_LINE = 2  # the bill grid's rows 0 and 1 are its two caption rows
MODEL_COL, QTY_COL, PRICE_COL, AMOUNT_COL = 5, 9, 11, 12

# customer, model, quantity, price; the amounts are 50, 60 and 40.
BILLS = [
    ("华东电气", "Q-100", "10", "5"),
    ("O'Neil电缆厂", "Q-200", "20", "3"),
    ("西部线缆", "Q-300", "5", "8"),
]
TEXTS = [b[0] for b in BILLS]


def plain_quantities(db):
    """Quantities are typed without colour quantities."""
    db.execute("update pisysparameter set fparameter='0' where FName='是否严格要求颜色数量字段之和等于总数量'")


def enter_cells(s, grid, row, col, values, delay_ms):
    """From (col, row) types each value (None leaves the cell) and closes it
    with Enter, waiting for the cursor to move right."""
    s.click_cell(grid, col, row)
    s.wait_focus("advgrid")
    for value in values:
        if value is not None:
            s.type(value, delay_ms)
        s.key("Return", delay_ms=delay_ms)
        col += 1
        s.wait_for(lambda c=col: (lambda g: (g["col"], g["row"]))(s.grid(grid)) == (c, row), f"the cursor at {col}")


def write_and_save_bill(s, customer, model, qty, price):
    s.click("frmSaleBill/edcs")
    s.wait_focus("edcs")
    s.key("ctrl+a", "BackSpace")
    s.type(customer, SCANNER_DELAY_MS)
    s.wait_text("frmSaleBill/edcs", customer)
    # model, size, colour, packing, quantity, unit, price
    enter_cells(s, BILL_GRID, FIRST_LINE, MODEL_COL, [model, None, None, None, qty, None, price], SCANNER_DELAY_MS)
    amount = f"{float(qty) * float(price):.2f}"
    s.wait_cell(BILL_GRID, AMOUNT_COL, FIRST_LINE, amount)
    s.key("F3")
    s.wait_message("销售(送货)单保存成功。")
    s.key("Return")
    s.wait_for(s.no_message, "the message to close")
    s.wait_text("frmSaleBill/lTitle", " 销售(送货)单 - 编辑")


def shown_date(text):
    """A date as the program shows it (year, month and day in that order)."""
    year, month, day = (int(part) for part in re.split(r"\D+", text.strip()) if part)
    return datetime.date(year, month, day)


def list_rows(s):
    """The data rows of the bill list (the footer left out)."""
    rows = s.grid(LIST)["rows"]
    return rows[1:-1]


def row_of(s, bill_no):
    for index, row in enumerate(list_rows(s), start=1):
        if row[2] == bill_no:
            return index, row
    return None, None


def edit_from_month_list():
    with Session("edit_from_month_list", texts=TEXTS, before_start=plain_quantities) as s:
        for number, bill in enumerate(BILLS):
            if number:
                s.key("F2")
                s.wait_text("frmSaleBill/lTitle", " 销售(送货)单 - 新增")
            write_and_save_bill(s, *bill)
        assert s.db.value("select count(distinct(FInterID)) from cqsalebill") == "3"

        s.click("sbsearchbill")
        s.wait_for(lambda: s.find(LIST).get("visible"), "the bill list")
        s.click("frmsalebillmanagement/spkuaijie")
        s.wait_for(lambda: s.find("frmsalebillmanagement/pm").get("visible"), "the date menu")
        s.shot("date-menu")
        s.click_item("frmsalebillmanagement/pm", "今月")
        s.wait_for(lambda: len([r for r in list_rows(s) if r[2]]) == 3, "three bills in the list")
        first = datetime.date.today().replace(day=1)
        assert shown_date(s.find("frmsalebillmanagement/dtpfrom")["text"]) == first, \
            s.find("frmsalebillmanagement/dtpfrom")
        s.wait_cell(LIST, 6, len(list_rows(s)) + 1, "150.00")  # the footer
        s.shot("listed")

        second = list_rows(s)[1]
        bill_no, quantity = second[2], float(second[5])
        s.click_cell(LIST, 2, 2, repeat=2)
        s.wait_window("销售单")
        s.wait_cell(BILL_GRID, MODEL_COL, FIRST_LINE, s.db.value(
            "select fxinghao from cqsalebill where fbillno=" + sql_text(bill_no)))
        s.click_cell(BILL_GRID, PRICE_COL, FIRST_LINE)
        s.wait_focus("advgrid")
        s.type("12.5", HUMAN_DELAY_MS)
        s.key("Return")
        new_amount = f"{quantity * 12.5:.2f}"
        s.wait_cell(BILL_GRID, AMOUNT_COL, FIRST_LINE, new_amount)
        s.shot("price-changed")
        s.key("F3")
        s.wait_message("销售(送货)单保存成功。")
        s.key("Return")
        s.wait_for(s.no_message, "the message to close")
        s.key("alt+F4")
        s.wait_window("Velmor科技 - 电缆销售开单系统")

        s.wait_for(lambda: (row_of(s, bill_no)[1] or [""] * 7)[6] == new_amount, f"{bill_no} listed at {new_amount}")
        s.shot("list-follows")
        stored = s.db.value("select famount from cqsalebill where fbillno=" + sql_text(bill_no))
        assert float(stored) == float(new_amount), stored
        assert s.db.value("select count(distinct(FInterID)) from cqsalebill") == "3"


CUSTOMERS = ["华东电气", "O'Neil电缆厂", "西部线缆", "南方电力", "北方建设", "东海船舶", "中原机电", "江南纺织",
             "山城地铁", "滨海新区", "高原矿业", "湖畔物业"]
# name, model, size, unit, price
PRODUCTS = [
    ("电力电缆", "YJV-0.6/1kV", "3*4+1*2.5", "米", 12.5),
    ("控制电缆", "KVV-450/750V", "7*1.5", "米", 3.2),
    ("铜芯线", "BV-450/750V", "2.5", "卷", 180),
    ("铜芯线", "BV-450/750V", "2.5", "米", 1.8),
    ("软电缆", "RVV-300/500V", "3*1.5", "米", 2.6),
]
MONTH_BILLS = 40


def this_month():
    first = datetime.date.today().replace(day=1)
    last = (first + datetime.timedelta(days=32)).replace(day=1) - datetime.timedelta(days=1)
    return first, last


def store_month_of_bills(db):
    """Bills XS0001 and XS0002 of the days just outside this month, then
    forty of this month spread over its days, of one to three lines each,
    bill n with the remark 第n单."""
    first, last = this_month()
    bills = [(first - datetime.timedelta(days=1), "上月客户"), (last + datetime.timedelta(days=1), "下月客户")]
    for n in range(MONTH_BILLS):
        bills.append((first + datetime.timedelta(days=(n * 7) % last.day), CUSTOMERS[(n * 5) % len(CUSTOMERS)]))
    for number, (day, customer) in enumerate(bills, start=1):
        for entry in range(1, number % 3 + 2):
            name, model, size, unit, price = PRODUCTS[(number + entry) % len(PRODUCTS)]
            qty = 10 * entry + number % 7
            db.execute(
                "insert into cqsalebill(FInterID,FEntryID,fbillno,FDate,fcs,fzhidan,fmemo,fname,fxinghao,fguige,"
                f"fqty,funit,fprice,famount) values({number},{entry},'XS{number:04d}','{day.isoformat()}',"
                f"{sql_text(customer)},'张三','第{number}单',{sql_text(name)},{sql_text(model)},{sql_text(size)},"
                f"{qty},{sql_text(unit)},{price},{qty * price})")


def month_sums(s):
    """The quantity and amount of this month's bills, as stored."""
    qty, amount = s.db.rows(
        "select sum(fqty), sum(famount) from cqsalebill where fbillno<>'XS0001' and fbillno<>'XS0002'")[0]
    return round(float(qty), 2), round(float(amount), 2)


def month_of_bills():
    """The list shows this month's forty bills in date order, each with its
    remark, and the footer's sums."""
    first, last = this_month()
    with Session("month_of_bills", before_start=store_month_of_bills) as s:
        s.click("sbsearchbill")
        s.wait_for(lambda: len(list_rows(s)) == MONTH_BILLS, "this month's forty bills")
        rows = list_rows(s)
        dates = [shown_date(r[3]) for r in rows]
        assert dates == sorted(dates) and dates[0] >= first and dates[-1] <= last, dates
        footer = s.grid(LIST)["rows"][-1]
        assert (float(footer[5]), float(footer[6])) == month_sums(s), (footer, month_sums(s))
        assert all(r[11] == "第" + str(int(r[2][2:])) + "单" for r in rows), [r[11] for r in rows]
        s.shot("month")


if __name__ == "__main__":
    harness.run({
        "edit_from_month_list": edit_from_month_list,
        "month_of_bills": month_of_bills,
    })
