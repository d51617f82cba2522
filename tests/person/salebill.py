"""A person writes sale bills: typed cell by cell, at human and at scanner
speed, scanned by barcode, and one bill after another."""

import harness
from harness import HUMAN_DELAY_MS, SCANNER_DELAY_MS, Session, sql_text

GRID = "frmSaleBill/advgrid"
FIRST_LINE = 2  # rows 0 and 1 are the two caption rows
NAME_COL = 4

CUSTOMER = "O'Neil电缆厂"

# The cells of a line from the product name on, in the order Enter visits
# them: name, model, specification, colour, packing, quantity, unit, price,
# amount, ten colour quantities, remark. A text is typed, None leaves the
# cell as it is, ("pick", n) opens the drop-down list with Alt+Down and
# takes its n-th item with the arrow keys, ("click", text) clicks that item.
LINES = [
    ["电力电缆", "yjv", ("pick", 2), None, None, "100", None, "12.5"],
    ["铜芯", "bv", "2.5", "红", None, None, None, "1.8", None, "30", "20"],
    ["控制电缆", "kvv", ("click", "7*1.5"), None, "盘", "200", None, "3.2", None,
     None, None, None, None, None, None, None, None, None, None, "3'芯 O'Neil"],
]

# What the bill's rows hold once stored: name, model, specification,
# colour, packing, quantity, unit, price, amount, FC01, FC02, remark.
EXPECTED = [
    ["电力电缆", "YJV-0.6/1kV", "3*6+1*4", "", "", "100", "米", "12.5", "1250", "", "", ""],
    ["铜芯聚氯乙烯绝缘电线", "BV-450/750V", "2.5", "红", "", "50", "米", "1.8", "90", "30", "20", ""],
    ["控制电缆", "KVV-450/750V", "7*1.5", "", "盘", "200", "米", "3.2", "640", "", "", "3'芯 O'Neil"],
]
TEXTS = [CUSTOMER, "3'芯 O'Neil", "盘", "红", "铜芯", "电力电缆", "控制电缆"]


def plain_quantities(db):
    """A dealer who types quantities without colour quantities turns the
    colour-sum check off in the settings."""
    db.execute("update pisysparameter set fparameter='0' where FName='是否严格要求颜色数量字段之和等于总数量'")


def enter_customer(s, name, delay_ms):
    s.click("frmSaleBill/edcs")
    s.wait_focus("edcs")
    s.key("ctrl+a", "BackSpace")
    s.type(name, delay_ms)
    s.wait_text("frmSaleBill/edcs", name)


def type_line(s, row, cells, delay_ms):
    """Types one line from its product name on, each cell closed with Enter,
    and goes on with Enter to the product name of the next line, which
    Enter on the last column appends."""
    s.click_cell(GRID, NAME_COL, row)
    s.wait_focus("advgrid")
    col = NAME_COL
    widths = s.grid(GRID)["widths"]
    cells = cells + [None] * (len(widths) - NAME_COL - len(cells))
    for value in cells:
        if isinstance(value, tuple):
            s.key("alt+Down", delay_ms=delay_ms)
            s.wait_for(lambda: s.find("dropdownlist").get("visible"), "the drop-down list")
            if value[0] == "pick":
                s.key(*["Down"] * value[1], delay_ms=delay_ms)
            else:
                s.click_item("dropdownlist", value[1])
                s.wait_for(lambda: not s.find("dropdownlist").get("visible"), "the list to close")
        elif value is not None:
            s.type(value, delay_ms)
        s.key("Return", delay_ms=delay_ms)
        col = col + 1 if col + 1 < len(widths) else NAME_COL
        where = (col, row if col != NAME_COL else row + 1)
        s.wait_for(lambda: (lambda g: (g["col"], g["row"]))(s.grid(GRID)) == where, f"the cursor at {where}")
        if col == NAME_COL:
            break


def stored_lines(s):
    return s.db.rows(
        "select fname, fxinghao, fguige, fcolor, fpack, fqty, funit, fprice, famount, FC01, FC02, fdescription "
        "from cqsalebill where fcs=" + sql_text(CUSTOMER) + " order by FEntryID")


def check_stored_bill(s, bill_no):
    header = s.db.dicts("select distinct(fbillno) as fbillno, fcs, FInterID from cqsalebill")
    assert len(header) == 1, f"one bill stored, found {header}"
    assert header[0]["fbillno"] == bill_no and header[0]["fcs"] == CUSTOMER, header
    lines = stored_lines(s)
    assert lines == EXPECTED, f"stored lines differ:\n{lines}\nexpected\n{EXPECTED}"
    entries = [r[0] for r in s.db.rows("select FEntryID from cqsalebill order by FEntryID")]
    assert entries == ["1", "2", "3"], entries


def type_bill(s, delay_ms):
    enter_customer(s, CUSTOMER, delay_ms)
    for index, cells in enumerate(LINES):
        type_line(s, FIRST_LINE + index, cells, delay_ms)
    s.wait_text("frmSaleBill/pamount", "1980.00")
    s.shot("typed")


def save_bill(s):
    s.key("F3")
    s.wait_message("销售(送货)单保存成功。")
    s.key("Return")
    s.wait_for(s.no_message, "the message to close")


def typed_bill(name, delay_ms):
    def scenario():
        with Session(name, texts=TEXTS, before_start=plain_quantities) as s:
            type_bill(s, delay_ms)
            save_bill(s)
            s.wait_text("frmSaleBill/lTitle", " 销售(送货)单 - 编辑")
            s.shot("saved")
            check_stored_bill(s, "XS0001")
    return scenario


def barcode_scans():
    codes = {"6901234567892": 1, "6901234567908": 14}

    def prepare(db):
        plain_quantities(db)
        db.execute("update pisysparameter set fparameter='1' where FName='启用条码功能'")
        for code, model_id in codes.items():
            db.execute(f"update cqproduct set ftiaoma='{code}' where FModelID={model_id}")

    with Session("barcode_scans", texts=[CUSTOMER], before_start=prepare) as s:
        s.key("F9")
        s.wait_focus("edsearch")
        for count, code in enumerate(codes, start=1):
            s.type(code, SCANNER_DELAY_MS)
            s.key("Return", delay_ms=SCANNER_DELAY_MS)
            # The scan box keeps the keyboard for the next scan.
            s.wait_cell(GRID, 0, FIRST_LINE + count - 1, str(count))
            s.wait_for(lambda n=count: s.cell(GRID, 5, FIRST_LINE + n - 1)["text"] != "", f"line {count} filled")
            s.wait_focus("edsearch")
        s.shot("scanned")
        models = [s.cell(GRID, 5, FIRST_LINE + i)["text"] for i in range(2)]
        wanted = [s.db.value(f"select fxinghao from cqproduct where FModelID={m}") for m in codes.values()]
        assert models == wanted, f"scanned lines {models}, expected {wanted}"
        enter_customer(s, CUSTOMER, HUMAN_DELAY_MS)
        save_bill(s)
        stored = s.db.rows("select fxinghao, fguige from cqsalebill order by FEntryID")
        expected = s.db.rows("select fxinghao, fguige from cqproduct where FModelID in (1, 14) order by FModelID")
        assert stored == expected, f"stored {stored}, expected {expected}"


def second_bill_after_f2():
    with Session("second_bill_after_f2", texts=TEXTS + ["第二家电缆"], before_start=plain_quantities) as s:
        type_bill(s, HUMAN_DELAY_MS)
        save_bill(s)
        # A saved bill is unchanged: 新增 asks nothing.
        s.key("F2")
        s.wait_text("frmSaleBill/lTitle", " 销售(送货)单 - 新增")
        assert s.no_message(), "新增 asked about a bill that was just saved"
        s.wait_text("frmSaleBill/edBillNo", "XS0002")
        s.wait_text("frmSaleBill/pamount", "0.00")
        enter_customer(s, "第二家电缆", HUMAN_DELAY_MS)
        type_line(s, FIRST_LINE, LINES[0], HUMAN_DELAY_MS)
        # A typed bill is not thrown away by one key: 新增 asks, Escape keeps it.
        s.key("F2")
        s.wait_message("是否保存当前单据？")
        s.shot("asked")
        s.key("Escape")
        s.wait_for(s.no_message, "the question to close")
        s.wait_cell(GRID, NAME_COL, FIRST_LINE, "电力电缆")
        save_bill(s)
        s.shot("second-saved")
        bills = s.db.rows("select distinct(fbillno) as fbillno, fcs from cqsalebill order by fbillno")
        assert bills == [["XS0001", CUSTOMER], ["XS0002", "第二家电缆"]], bills


if __name__ == "__main__":
    harness.run({
        "typed_bill_human": typed_bill("typed_bill_human", HUMAN_DELAY_MS),
        "typed_bill_scanner": typed_bill("typed_bill_scanner", SCANNER_DELAY_MS),
        "barcode_scans": barcode_scans,
        "second_bill_after_f2": second_bill_after_f2,
    })
