"""A person imports a supplier's .xlsx list of ten specifications into a
class of the catalogue: opens the import with a double click on the class,
types the file's path into the file dialog, deletes the heading row, imports,
and finds one of the new products with the catalogue's search."""

import os
import tempfile
import zipfile
from xml.sax.saxutils import escape

import harness
from harness import HUMAN_DELAY_MS, SCANNER_DELAY_MS, Session

GRID = "frmImport/advgrid"
CLASS = "BV"
NAME = "铜芯聚氯乙烯绝缘电线"
SPECS = [[NAME, "BV-0.6/1kV", spec, "米"] for spec in
         ["1", "1.5", "2.5", "4", "6", "10", "16", "25", "35", "50"]]
HEADING = ["产品名称", "型号", "规格", "计量单位"]


def column(index):
    return "ABCDEFGHIJKLMNOPQRSTUVWXYZ"[index]


def write_xlsx(path, sheet_name, rows):
    """A minimal workbook of inline-string cells, written by hand as a
    spreadsheet program would read it; a cell that is a number is written as
    one."""
    def cell(r, c, value):
        ref = f"{column(c)}{r + 1}"
        try:
            float(value)
            return f'<c r="{ref}"><v>{value}</v></c>'
        except ValueError:
            return f'<c r="{ref}" t="inlineStr"><is><t>{escape(value)}</t></is></c>'

    sheet_rows = "".join(
        f'<row r="{r + 1}">' + "".join(cell(r, c, v) for c, v in enumerate(row) if v != "") + "</row>"
        for r, row in enumerate(rows))
    main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
    rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
    pkg = "http://schemas.openxmlformats.org/package/2006/relationships"
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml",
                   '<?xml version="1.0" encoding="UTF-8"?>'
                   '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                   '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                   '<Default Extension="xml" ContentType="application/xml"/>'
                   '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-'
                   'officedocument.spreadsheetml.sheet.main+xml"/>'
                   '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-'
                   'officedocument.spreadsheetml.worksheet+xml"/></Types>')
        z.writestr("_rels/.rels",
                   f'<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="{pkg}">'
                   f'<Relationship Id="rId1" Type="{rel}/officeDocument" Target="xl/workbook.xml"/></Relationships>')
        z.writestr("xl/workbook.xml",
                   f'<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="{main}" xmlns:r="{rel}">'
                   f'<sheets><sheet name="{escape(sheet_name)}" sheetId="1" r:id="rId1"/></sheets></workbook>')
        z.writestr("xl/_rels/workbook.xml.rels",
                   f'<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="{pkg}">'
                   f'<Relationship Id="rId1" Type="{rel}/worksheet" Target="worksheets/sheet1.xml"/>'
                   '</Relationships>')
        z.writestr("xl/worksheets/sheet1.xml",
                   f'<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="{main}">'
                   f'<sheetData>{sheet_rows}</sheetData></worksheet>')


def import_ten_specifications():
    folder = tempfile.mkdtemp(prefix="velmor-import-")
    path = os.path.join(folder, "supplier-bv.xlsx")
    write_xlsx(path, "规格", [HEADING, [""] * 4] + SPECS)
    try:
        with Session("import_ten_specifications") as s:
            stored_before = int(s.db.value("select count(*) as n from cqproduct"))
            s.click("spproduct")
            s.click_item("frmProduct/tvproduct", CLASS, repeat=2)
            s.wait_window("导入电缆规格")
            s.wait_text("frmImport/pMODEL", CLASS)

            # The file dialog: the path typed into its name field.
            s.click("frmImport/sbselectexcel")
            s.wait_focus("fileNameEdit")
            s.type(path, SCANNER_DELAY_MS)
            s.key("Return")
            s.wait_window("导入电缆规格")
            s.wait_text("frmImport/edexcelname", path)
            s.wait_text("frmImport/cbsheetname", "规格")

            s.click("frmImport/btnImportToAdvGrid")
            s.wait_cell(GRID, 1, 11, NAME)
            assert [row[1:5] for row in s.grid(GRID)["rows"][1:]] == [HEADING] + SPECS, s.grid(GRID)["rows"]
            s.shot("loaded")

            # The heading row goes: a click on its number, then 删除选中行.
            s.click_cell(GRID, 0, 1)
            s.click("frmImport/sbdeleterow")
            s.wait_cell(GRID, 1, 1, NAME)
            s.click("frmImport/btnImportToDataBase")
            s.wait_message(f"在型号【{CLASS}】下成功导入了【10】个规格。", timeout=30)
            s.shot("imported")
            s.key("Return")
            s.wait_for(s.no_message, "the message to close")

            stored = s.db.rows("select FName, FXinghao, FGuige, FUnit, FIndex from cqproduct "
                               "where FXinghao='BV-0.6/1kV' order by FIndex")
            first_index = int(stored[0][4]) if stored else 0
            assert [row[:4] for row in stored] == SPECS, stored
            assert [int(row[4]) for row in stored] == list(range(first_index, first_index + 10)), stored
            assert int(s.db.value("select count(*) as n from cqproduct")) == stored_before + 10

            # Back in the catalogue, the search finds one of them.
            s.key("Escape")
            s.wait_window("Velmor科技 - 电缆销售开单系统")
            s.click("frmProduct/edsearch")
            s.key("ctrl+a", "BackSpace")
            s.type("4 0.6", HUMAN_DELAY_MS)
            s.key("Return")
            s.wait_for(lambda: any(NAME in row and "BV-0.6/1kV" in row and "4" in row
                                   for row in s.grid("frmProduct/advgrid")["rows"][1:]),
                       "the imported product in the catalogue's list")
            s.shot("found")
    finally:
        os.remove(path)
        os.rmdir(folder)


if __name__ == "__main__":
    harness.run({
        "import_ten_specifications": import_ten_specifications,
    })
