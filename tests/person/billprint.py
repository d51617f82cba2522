"""A person prints sale bills: previews a saved bill and exports it as a PDF
with the keyboard, and moves the bill's title in the template designer."""

import json
import os
import re
import subprocess

import harness
from harness import HUMAN_DELAY_MS, SCANNER_DELAY_MS, Session, ScenarioFailure
from salebill import CUSTOMER, FIRST_LINE, LINES, TEXTS, enter_customer, plain_quantities, save_bill, type_bill, type_line

CANVAS = "RptDesigner/DesignCanvas"
POINTS_PER_MM = 72 / 25.4


def pdf_text(path):
    result = subprocess.run(["pdftotext", "-layout", path, "-"], capture_output=True, timeout=60)
    if result.returncode != 0:
        raise ScenarioFailure(f"pdftotext failed on {path}: {result.stderr.decode('utf-8', 'replace')}")
    return result.stdout.decode("utf-8")


def pdf_words(path):
    """The words of the PDF's first page with their left and right edges in points."""
    result = subprocess.run(["pdftotext", "-bbox", "-f", "1", "-l", "1", path, "-"], capture_output=True, timeout=60)
    if result.returncode != 0:
        raise ScenarioFailure(f"pdftotext -bbox failed on {path}")
    html = result.stdout.decode("utf-8")
    return [(m.group(3), float(m.group(1)), float(m.group(2)))
            for m in re.finditer(r'<word xMin="([0-9.]+)" yMin="[0-9.]+" xMax="([0-9.]+)" yMax="[0-9.]+">([^<]*)</word>',
                                 html)]


def saved_message(s):
    """F7, F8 and the designer save the bill first; the save confirms itself."""
    s.wait_message("销售(送货)单保存成功。")
    s.key("Return")
    s.wait_for(s.no_message, "the message to close")


def export_pdf_from_preview(s, path):
    """In the open preview: Ctrl+E, the file's full name typed into the
    dialog, Enter; then the preview is closed with Esc."""
    s.wait_window("打印预览")
    s.key("ctrl+e")
    s.wait_window("导出PDF")
    s.wait_focus("fileNameEdit")
    s.key("ctrl+a")
    s.type(path, SCANNER_DELAY_MS)
    s.key("Return")
    s.wait_for(lambda: os.path.exists(path) and os.path.getsize(path) > 0, f"the PDF {path}")
    s.wait_text("frmReportPreview/lStatus", "已导出：" + path)
    s.shot("exported")
    s.wait_window("打印预览")  # the preview has the keyboard again
    s.key("Escape")
    s.wait_window("Velmor科技 - 电缆销售开单系统")


def preview_and_export():
    with Session("preview_and_export", texts=TEXTS, before_start=plain_quantities) as s:
        type_bill(s, HUMAN_DELAY_MS)
        save_bill(s)
        s.key("F7")
        saved_message(s)
        s.wait_window("打印预览")
        s.shot("preview")
        path = os.path.join(s.work, "bill.pdf")
        export_pdf_from_preview(s, path)
        text = pdf_text(path)
        wanted = [CUSTOMER, "XS0001", "销售送货单", "YJV-0.6/1kV 3*6+1*4", "1250.00", "BV-450/750V 2.5", "90.00",
                  "KVV-450/750V 7*1.5", "640.00", "3'芯 O'Neil", "总数量：350", "¥1980.00", "壹仟玖佰捌拾元整",
                  "第 1 页 共 1 页"]
        # pdftotext spaces words as it sees fit; the words themselves count.
        squeezed = re.sub(r"[ \t]", "", text)
        missing = [w for w in wanted if re.sub(r"[ \t]", "", w) not in squeezed]
        assert not missing, f"the PDF lacks {missing}:\n{text}"
        # Kept for the record: what the bill looks like on paper.
        subprocess.run(["pdftoppm", "-png", "-r", "110", "-f", "1", "-l", "1", path,
                        os.path.join(s.shots_dir, "bill")], check=True)


def designer_moves_title():
    with Session("designer_moves_title", texts=TEXTS, before_start=plain_quantities) as s:
        enter_customer(s, CUSTOMER, HUMAN_DELAY_MS)
        type_line(s, FIRST_LINE, LINES[0], HUMAN_DELAY_MS)
        save_bill(s)
        # 编辑打印模板 is the one item of the title bar's right-click menu.
        s.click("frmSaleBill/pResult", button=3)
        s.click("pm")
        saved_message(s)
        s.wait_window("模板设计")
        s.shot("designer")
        canvas = s.find(CANVAS)
        scale = float(s.prop(CANVAS, "pixelsPerMm"))
        rects = json.loads(s.prop(CANVAS, "itemRects"))
        title = next(r for r in rects if r["name"] == "标题")
        start = (canvas["x"] + title["x"] + title["w"] / 2, canvas["y"] + title["y"] + title["h"] / 2)
        s.drag(start, (start[0] + 10 * scale, start[1]))
        s.wait_text("RptDesigner/edLeft", "72.50 mm")
        s.key("ctrl+s")
        s.wait_for(lambda: "已保存" in s.find("RptDesigner/lDesignStatus")["text"], "the template to be saved")
        s.shot("designer-moved")
        s.key("Escape")
        s.wait_window("Velmor科技 - 电缆销售开单系统")
        stored = json.load(open(os.path.join(s.program_dir, "销售单.grf"), encoding="utf-8"))
        xs = [item["x"] for item in stored["pageHeader"]["items"] if item.get("name") == "标题"]
        assert xs == [72.5], f"the saved title stands at {xs}"

        s.key("F7")
        saved_message(s)
        path = os.path.join(s.work, "moved.pdf")
        export_pdf_from_preview(s, path)
        words = {w: (left, right) for w, left, right in pdf_words(path)}
        assert "销售送货单" in words and "××电线电缆有限公司" in words, f"words of the first page: {list(words)}"
        # Both were centred on the same middle; the title now stands 10 mm right of it.
        title_middle = sum(words["销售送货单"]) / 2
        company_middle = sum(words["××电线电缆有限公司"]) / 2
        moved = (title_middle - company_middle) / POINTS_PER_MM
        assert abs(moved - 10) < 0.5, f"the title moved {moved:.2f} mm"


if __name__ == "__main__":
    harness.run({
        "preview_and_export": preview_and_export,
        "designer_moves_title": designer_moves_title,
    })
