"""A person keeps the customer register: a class and a customer added with
the keyboard alone, a customer found by a piece of a phone number, and a
customer added here chosen in the sale bill's customer box."""

import datetime

import harness
from harness import HUMAN_DELAY_MS, SCANNER_DELAY_MS, Session, sql_text
from salebill import FIRST_LINE, GRID, plain_quantities, save_bill, type_line

REGISTER = "frmCustomer"
LIST = REGISTER + "/advgrid"
NAME_COL = 3

CLASS = "华东区"
CUSTOMER = "O'Neil电缆厂"
PHONE = "021-5566'8"
ADDRESS = "上海市浦东新区88号"
TEXTS = [CLASS, CUSTOMER, ADDRESS]


def today_texts():
    """Today as the program writes it: the Chinese short date or ISO."""
    d = datetime.date.today()
    return {f"{d.year}/{d.month}/{d.day}", d.isoformat()}


def in_register(s):
    return REGISTER in s.focus().get("chain", "").split("/")


def open_register(s):
    s.click("spcustomer")
    s.wait_for(lambda: in_register(s) and s.focus()["focus"]["name"] == "edsearch",
               "the keyboard in the register's search field")


def tab_to(s, name, delay_ms=HUMAN_DELAY_MS):
    """Presses Tab until the control named `name` has the keyboard."""
    for _ in range(12):
        if s.focus()["focus"].get("name") == name:
            return
        s.key("Tab", delay_ms=delay_ms)
        s.wait_for(lambda: s.focus()["focus"].get("found"), "a focused control")
    s.wait_focus(name)


def add_class_by_keyboard(s, name, delay_ms):
    tab_to(s, "sbaddclass")
    s.key("space")
    s.wait_window("客户分类 - 新增")
    s.wait_focus("edClass")
    s.shot("class-dialog")
    s.type(name, delay_ms)
    s.key("Return", delay_ms=delay_ms)
    s.wait_for(lambda: in_register(s), "the class dialog to close")
    s.wait_for(lambda: s.probe.ask(f"item {REGISTER}/tvcustomer {name}").get("found"), f"the class {name} in the tree")


def add_customer_by_keyboard(s, delay_ms):
    tab_to(s, "tvcustomer")
    tab_to(s, "sbAddGuige")
    s.key("space")
    s.wait_window("客户资料")
    s.wait_focus("fname")
    # Enter walks from the name to the phone, then on through group, fax,
    # country, contact, province, contact's phone and city to the address.
    s.type(CUSTOMER, delay_ms)
    s.key("Return", delay_ms=delay_ms)
    s.type(PHONE, delay_ms)
    s.key(*["Return"] * 8, delay_ms=delay_ms)
    s.type(ADDRESS, delay_ms)
    s.key("Return", delay_ms=delay_ms)
    s.type("200120", delay_ms)
    s.wait_focus("fpostcode")
    s.shot("editor")
    s.key("alt+y")
    s.wait_for(lambda: in_register(s), "the editor to close")


def keyboard_class_and_customer(name, delay_ms):
    def scenario():
        with Session(name, texts=TEXTS) as s:
            open_register(s)
            add_class_by_keyboard(s, CLASS, delay_ms)
            class_id = s.db.value(f"select FItemID from picuslink where FParentID=0 and FName={sql_text(CLASS)}")
            assert class_id == "1", f"the class got FItemID {class_id}"
            add_customer_by_keyboard(s, delay_ms)
            check_added_customer(s, class_id)
    return scenario


def check_added_customer(s, class_id):
    s.wait_cell(LIST, NAME_COL, 1, CUSTOMER)
    s.shot("register")
    rows = s.db.dicts("select FParentID, FIndex, FHide, fphone, faddress, fpostcode, fadddate, fgroup, ffax "
                      "from picuslink where FName=" + sql_text(CUSTOMER))
    assert len(rows) == 1, rows
    row = rows[0]
    assert (row["fparentid"], row["findex"], row["fhide"]) == (class_id, "1", "0"), row
    assert (row["fphone"], row["faddress"], row["fpostcode"]) == (PHONE, ADDRESS, "200120"), row
    assert row["fgroup"] == "" and row["ffax"] == "", f"Enter typed into the fields it passed: {row}"
    assert row["fadddate"] in today_texts(), row


def seed_customers(db):
    db.execute("insert into picuslink(FItemID,FParentID,FName,FHide,FIndex) values(1,0,'华北',0,1)")
    db.execute("insert into picuslink(FItemID,FParentID,FName,FHide,FIndex) values(2,0,'华东',0,2)")
    for parent, name, phone, fax, index in [(1, "北方电器", "010-5566", "", 1), (2, "申城线缆", "021-7788", "", 1),
                                            (2, CUSTOMER, "021-1234", "021-55667", 2)]:
        db.execute("insert into picuslink(FParentID,FName,fphone,ffax,FIndex) values("
                   f"{parent},{sql_text(name)},{sql_text(phone)},{sql_text(fax)},{index})")


def find_by_phone_fragment():
    with Session("customer_find_by_phone_fragment", before_start=seed_customers) as s:
        open_register(s)
        # The first of two classes is selected and listed.
        s.wait_cell(LIST, NAME_COL, 1, "北方电器")
        s.type("5566", SCANNER_DELAY_MS)
        s.key("Return")
        s.wait_focus("advgrid")
        s.wait_cell(LIST, NAME_COL, 2, CUSTOMER)
        s.shot("found")
        shown = [(r[1], r[3]) for r in s.grid(LIST)["rows"][1:] if r[1]]
        wanted = s.db.rows("select FItemID, FName from picuslink where FParentID<>0 "
                           "and (fphone like '%5566%' or ffax like '%5566%') order by FItemID")
        assert shown == [tuple(r) for r in wanted], f"listed {shown}, expected {wanted}"


def bill_customer_from_box():
    name = "鼎新电缆'厂"
    with Session("customer_bill_customer_from_box", texts=[CLASS, name, "电力电缆"],
                 before_start=plain_quantities) as s:
        s.wait_for(lambda: s.find("frmSaleBill/edcs").get("visible"), "the sale bill")
        open_register(s)
        s.click(REGISTER + "/sbaddclass")
        s.wait_focus("edClass")
        s.type(CLASS)
        s.key("Return")
        s.wait_for(lambda: in_register(s), "the class dialog to close")
        s.click_item(REGISTER + "/tvcustomer", CLASS)
        s.click(REGISTER + "/sbAddGuige")
        s.wait_focus("fname")
        s.type(name)
        s.click("frmModCustomer/btnSave")
        s.wait_cell(LIST, NAME_COL, 1, name)

        # Back to the bill, which lay behind: its customer box offers the new customer.
        s.click("spsalebill")
        s.wait_for(lambda: s.probe.ask(f"item frmSaleBill/edcs {name}").get("found"),
                   "the new customer in the bill's customer box")
        s.click("frmSaleBill/edcs")
        s.wait_focus("edcs")
        s.key("alt+Down")
        s.click_item("frmSaleBill/edcs", name)
        s.wait_text("frmSaleBill/edcs", name)
        s.shot("bill-customer-chosen")
        type_line(s, FIRST_LINE, ["电力电缆", "yjv", ("pick", 2), None, None, "100", None, "12.5"], HUMAN_DELAY_MS)
        save_bill(s)
        stored = s.db.rows("select distinct(fcs) as fcs, fbillno from cqsalebill")
        assert stored == [[name, "XS0001"]], stored


if __name__ == "__main__":
    harness.run({
        "keyboard_class_and_customer": keyboard_class_and_customer("customer_keyboard_human", HUMAN_DELAY_MS),
        "keyboard_class_and_customer_fast": keyboard_class_and_customer("customer_keyboard_fast", SCANNER_DELAY_MS),
        "find_by_phone_fragment": find_by_phone_fragment,
        "bill_customer_from_box": bill_customer_from_box,
    })
