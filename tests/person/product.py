"""A person keeps the product catalogue: adds a major class, a class and a
product with the keyboard alone, finds products by two search words, and
picks products into a sale bill from the catalogue opened as a picker."""

import harness
from harness import HUMAN_DELAY_MS, SCANNER_DELAY_MS, Session, sql_text

CATALOGUE = "frmProduct"
TREE = "frmProduct/tvproduct"
LIST = "frmProduct/advgrid"
BILL_GRID = "frmSaleBill/advgrid"
MODEL_COL = 5
SPEC_COL = 6
FIRST_LINE = 2  # the bill's rows 0 and 1 are caption rows

MAJOR = "通信电缆"
CLASS = "HYA"
PRODUCT = {
    "edname": "市话电缆",
    "edXinghao": "HYA",
    "edGuige": "10*2*0.5",
    "edBianma": "T-01",
    "edWeight": "0.12",
    "edUnit": "米",
    "edFactoryPrice": "3.5",
    "edHongbenPrice": "",
    "edSalePrice1": "4.2",
    "edSalePrice2": "",
    "edSalePrice3": "",
    "edSalePrice4": "",
    "edSalePrice5": "5",
}
BARCODE = "6909999000012"
CUSTOMER = "北方电缆厂"


def focus_chain(s):
    return s.focus().get("chain", "").split("/")


def focused_name(s):
    return focus_chain(s)[-1]


def tab_to(s, name, backwards=False, limit=20):
    """Presses Tab (or Shift+Tab) until the named control has the keyboard."""
    key = "shift+Tab" if backwards else "Tab"
    for _ in range(limit):
        if focused_name(s) == name:
            return
        before = s.focus().get("chain")
        s.key(key)
        s.wait_for(lambda: s.focus().get("chain") != before, f"the keyboard to leave {before}")
    raise harness.ScenarioFailure(f"{name} not reached with {key}; the keyboard is in {s.focus().get('chain')}")


def open_catalogue(s):
    s.click("spproduct")
    s.wait_for(lambda: CATALOGUE in focus_chain(s) and focused_name(s) == "advgrid", "the catalogue's list")


def tree_has(s, text):
    return s.probe.ask(f"item {TREE} {text}").get("found")


def listed(s, grid=LIST):
    """model and specification of every list row that holds a product."""
    rows = s.grid(grid)["rows"][1:]
    return [[r[MODEL_COL], r[SPEC_COL]] for r in rows if r[1]]


def add_by_keyboard():
    texts = [MAJOR, PRODUCT["edname"], PRODUCT["edUnit"]]
    with Session("add_by_keyboard", texts=texts) as s:
        open_catalogue(s)
        s.shot("catalogue")

        # 新增大类: the first tool button, reached backwards from the list.
        tab_to(s, "sbaddclass", backwards=True)
        s.key("space")
        s.wait_window("电缆大类 - 新增")
        s.wait_focus("edClass")
        s.type(MAJOR)
        s.key("Return")  # the default button
        s.wait_for(lambda: tree_has(s, MAJOR), "the new major class in the tree")
        s.wait_text("frmProduct/sbtvce", "展开")

        # 新增分类: its name, then its major class (the last one) in the dialog's tree.
        tab_to(s, "sbaddmodel")
        s.key("space")
        s.wait_window("电缆分类 - 新增")
        s.wait_focus("edModel")
        s.type(CLASS)
        s.key("Tab")
        s.wait_focus("tvproduct")
        s.key("End")
        s.key("Return")
        s.wait_for(lambda: tree_has(s, CLASS), "the new class in the tree")
        s.wait_text("frmProduct/sbtvce", "收起")

        # The new class is the last node of the expanded tree.
        tab_to(s, "tvproduct")
        s.key("End")
        s.wait_for(lambda: s.grid(LIST)["rows"][0][MODEL_COL] == "型号" and listed(s) == [], "the new class's empty list")
        tab_to(s, "sbAddGuige")
        s.key("space")
        s.wait_window("新增型号规格  分类:" + CLASS)
        s.wait_focus("edname")
        for name, text in PRODUCT.items():
            s.wait_focus(name)
            if text:
                s.type(text)
            s.key("Return")
        # After the prices come the two buttons, then the barcode.
        s.wait_focus("btnYES")
        s.key("Return")
        s.wait_focus("btnNO")
        s.key("Return")
        s.wait_focus("edtiaoma")
        s.type(BARCODE, SCANNER_DELAY_MS)
        s.shot("product-editor")
        s.key("alt+y")
        s.wait_for(lambda: listed(s) == [[PRODUCT["edXinghao"], PRODUCT["edGuige"]]], "the new product in the list")
        s.shot("added")

        major = s.db.dicts("select FClassID, FParentID, FIndex from cqproductclass where FName=" + sql_text(MAJOR))
        assert major == [{"fclassid": "17", "fparentid": "0", "findex": "5"}], major
        cls = s.db.dicts("select FClassID, FParentID, FIndex from cqproductclass where FName=" + sql_text(CLASS))
        assert cls == [{"fclassid": "18", "fparentid": "17", "findex": "1"}], cls
        stored = s.db.dicts("select FModelID, FClassID, FIndex, FName, FXinghao, FGuige, FBianma, FWeight, FUnit, "
                            "FFactoryPrice, FHongbenPrice, FSalePrice1, FSalePrice5, ftiaoma, FHide "
                            "from cqproduct where FClassID=18")
        assert stored == [{"fmodelid": "109", "fclassid": "18", "findex": "1", "fname": "市话电缆", "fxinghao": "HYA",
                           "fguige": "10*2*0.5", "fbianma": "T-01", "fweight": "0.12", "funit": "米",
                           "ffactoryprice": "3.5", "fhongbenprice": "", "fsaleprice1": "4.2", "fsaleprice5": "5",
                           "ftiaoma": BARCODE, "fhide": "0"}], stored


def search_two_terms():
    def prepare(db):
        db.execute("insert into cqproduct(FModelID,FClassID,FName,FXinghao,FGuige,FUnit,FHide,FIndex) "
                   "values(200,5,'引号','VV-3''芯','3*50 O''Neil','米',0,99)")

    with Session("search_two_terms", before_start=prepare) as s:
        open_catalogue(s)
        s.click("frmProduct/edsearch")
        s.wait_focus("edsearch")
        for text, words in (("yjv22  3*50", ("YJV22", "3*50")), ("3*50 o'neil", ("3*50", "O'NEIL"))):
            s.key("ctrl+a", "BackSpace")
            s.type(text)
            s.key("Return")
            condition = " and ".join(
                f"(upper(FXinghao) like {sql_text('%' + w + '%')} or upper(FGuige) like {sql_text('%' + w + '%')})"
                for w in words)
            expected = s.db.rows("select FXinghao, FGuige from cqproduct where FHide=0 and " + condition +
                                 " order by FXinghao, FGuige")
            assert expected, f"no product holds {words}"
            s.wait_for(lambda: listed(s) == expected, f"the list of {text!r}: {expected} (shows {listed(s)})")
            s.wait_focus("advgrid")
            s.click("frmProduct/edsearch")
            s.wait_focus("edsearch")
        s.shot("found")


def bill_lines(s):
    rows = s.grid(BILL_GRID)["rows"][FIRST_LINE:]
    return [[r[MODEL_COL], r[SPEC_COL]] for r in rows if r[MODEL_COL]]


def picker_on_bill():
    with Session("picker_on_bill", texts=[CUSTOMER]) as s:
        s.click("frmSaleBill/edcs")
        s.wait_focus("edcs")
        s.type(CUSTOMER)
        s.wait_text("frmSaleBill/edcs", CUSTOMER)

        s.click("frmSaleBill/spselectproduct")
        s.wait_window("电缆产品库")
        s.wait_text("frmProduct/ptitle", "   电缆产品规格列表 (操作方法:双击电缆产品)")
        s.click_item(TREE, "VV")
        s.wait_for(lambda: len(listed(s)) == 9, "the products of VV")
        vv = listed(s)
        s.click_cell(LIST, MODEL_COL, 3, repeat=2)
        s.wait_for(lambda: bill_lines(s) == vv[2:3], "the first picked product in the bill")
        s.click_cell(LIST, MODEL_COL, 1, repeat=2)
        s.wait_for(lambda: bill_lines(s) == [vv[2], vv[0]], "the second picked product in the bill")
        # The picker stays open and on top; Enter on a row picks it as well.
        s.click_item(TREE, "YJV22")
        s.wait_for(lambda: len(listed(s)) == 9, "the products of YJV22")
        yjv22 = listed(s)
        s.click_cell(LIST, MODEL_COL, 4)
        s.wait_focus("advgrid")
        s.key("Return")
        wanted = [vv[2], vv[0], yjv22[3]]
        s.wait_for(lambda: bill_lines(s) == wanted, "the third picked product in the bill")
        s.shot("picker-over-bill")

        s.key("alt+F4")
        s.wait_for(lambda: not s.find(CATALOGUE).get("found"), "the picker to close")
        s.wait_window("Velmor科技 - 电缆销售开单系统")
        s.key("F3")
        s.wait_message("销售(送货)单保存成功。")
        s.key("Return")
        s.wait_for(s.no_message, "the message to close")
        s.shot("saved")

        stored = s.db.rows("select FEntryID, fcs, fxinghao, fguige, fname, funit, fqty, fprice from cqsalebill "
                           "order by FEntryID")
        expected = []
        for entry, (model, spec) in enumerate(wanted, start=1):
            product = s.db.rows("select FName, FUnit, FFactoryPrice from cqproduct where FXinghao=" + sql_text(model) +
                                " and FGuige=" + sql_text(spec))
            assert len(product) == 1, product
            name, unit, price = product[0]
            expected.append([str(entry), CUSTOMER, model, spec, name, unit, "", price])
        assert stored == expected, f"stored lines {stored}, expected {expected}"


if __name__ == "__main__":
    harness.run({
        "add_by_keyboard": add_by_keyboard,
        "search_two_terms": search_two_terms,
        "picker_on_bill": picker_on_bill,
    })
