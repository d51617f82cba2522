"""A person keeps the address book: a contact class and a contact added,
the contact found by a piece of the mobile number and edited."""

import harness
from customer import today_texts
from harness import HUMAN_DELAY_MS, SCANNER_DELAY_MS, Session, sql_text

REGISTER = "frmLinker"
LIST = REGISTER + "/advgrid"
NAME_COL = 3

CLASS = "供应商"
CONTACT = "D'Arcy 王"
TEXTS = [CLASS, CONTACT, "男", "采购部", "经理"]


def in_register(s):
    return REGISTER in s.focus().get("chain", "").split("/")


def add_and_find_contact():
    def seed(db):
        db.execute("insert into piperlink(FItemID,FParentID,FName,FHide,FIndex) values(1,0,'同事',0,1)")
        db.execute("insert into piperlink(FParentID,FName,fmobile,FIndex) values(1,'张三','13900001111',1)")

    with Session("linker_add_and_find_contact", texts=TEXTS, before_start=seed) as s:
        s.click("splinker")
        s.wait_for(lambda: in_register(s), "the contact register")
        s.click(REGISTER + "/sbaddclass")
        s.wait_window("联系人分类 - 新增")
        s.type(CLASS)
        s.key("Return")
        s.wait_for(lambda: s.probe.ask(f"item {REGISTER}/tvlinker {CLASS}").get("found"), "the new class")
        s.click_item(REGISTER + "/tvlinker", CLASS)
        s.click(REGISTER + "/sbAddLinker")
        s.wait_window("联系人资料")
        s.wait_focus("fname")
        s.type(CONTACT)
        s.key("Return")
        s.wait_focus("fsex")
        s.type("男")
        s.key("Return", "Return", "Return", "Return", "Return")  # province, nickname, title, city
        s.wait_focus("fmobile")
        s.type("13812345678", SCANNER_DELAY_MS)
        s.shot("editor-basic")
        s.key("ctrl+Tab")  # the next page
        s.wait_for(lambda: s.find("frmModLinker/fcompany").get("visible"), "the page 工作信息")
        s.click("frmModLinker/fdepartment")
        s.type("采购部")
        s.key("Return")
        s.type("经理")
        s.shot("editor")
        s.key("alt+y")
        s.wait_for(lambda: in_register(s), "the editor to close")
        s.wait_cell(LIST, NAME_COL, 1, CONTACT)
        s.shot("register")

        # Another class selected; the contact is found by a piece of its mobile number.
        s.click_item(REGISTER + "/tvlinker", "同事")
        s.wait_cell(LIST, NAME_COL, 1, "张三")
        s.click(REGISTER + "/edsearch")
        s.type("2345", HUMAN_DELAY_MS)
        s.key("Return")
        s.wait_cell(LIST, NAME_COL, 1, CONTACT)
        s.shot("found")
        rows = s.db.dicts("select FParentID, FIndex, fsex, fmobile, fdepartment, fduty, fadddate from piperlink "
                          "where FName=" + sql_text(CONTACT))
        assert len(rows) == 1, rows
        row = rows[0]
        class_id = s.db.value(f"select FItemID from piperlink where FParentID=0 and FName={sql_text(CLASS)}")
        assert (row["fparentid"], row["findex"]) == (class_id, "1"), row
        assert (row["fsex"], row["fmobile"], row["fdepartment"], row["fduty"]) == ("男", "13812345678", "采购部", "经理"), row
        assert row["fadddate"] in today_texts(), row


if __name__ == "__main__":
    harness.run({
        "add_and_find_contact": add_and_find_contact,
    })
