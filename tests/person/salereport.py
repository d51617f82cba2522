"""A person reads the month's sales: the summary by customer for this
month and its chart of the ten largest customers, saved as a picture; and
each of the five reports with its subtotals and totals."""

import os

import harness
from harness import Session
from salebillmanagement import CUSTOMERS, month_sums, store_month_of_bills

WINDOW = "frmSaleReport"
RECORDS = WINDOW + "/advgrid1"
SUMMARY = WINDOW + "/advgrid2"


def data_rows(s, grid):
    return s.grid(grid)["rows"][1:-1]


def footer(s, grid):
    return s.grid(grid)["rows"][-1]


def produce(s, grid):
    """Presses 生成报表 and waits for the report's footer."""
    before = s.grid(grid)["rows"]
    s.click(WINDOW + "/s")
    s.wait_for(lambda: s.grid(grid)["rows"] != before and footer(s, grid)[1:] != [""] * (len(before[0]) - 1),
               "the report")


def open_month_summary(s):
    s.click("spsalereport")
    s.wait_for(lambda: s.find(WINDOW + "/pc").get("visible"), "the report window")
    s.click_item(WINDOW + "/pc", "销售汇总表")
    s.wait_text(WINDOW + "/lTitle", "   统计报表 - 销售汇总表")
    s.click(WINDOW + "/spb")
    s.wait_for(lambda: s.find(WINDOW + "/pm").get("visible"), "the date menu")
    s.click_item(WINDOW + "/pm", "今月")
    s.wait_for(lambda: not s.find(WINDOW + "/pm").get("visible"), "the date menu to close")


def customer_chart():
    with Session("customer_chart", before_start=store_month_of_bills) as s:
        open_month_summary(s)
        s.click(WINDOW + "/rbcs")
        produce(s, SUMMARY)
        rows = data_rows(s, SUMMARY)
        names = [r[1] for r in rows]
        assert sorted(names) == sorted(CUSTOMERS), names
        totals = footer(s, SUMMARY)
        assert totals[1] == "合计" and (float(totals[2]), float(totals[3])) == month_sums(s), totals
        s.shot("by-customer")

        s.click(WINDOW + "/sbchart")
        s.wait_window("销售额前十名客户")
        s.shot("chart")
        # The save dialog proposes the chart's title in the program's folder.
        s.click("frmSaleChart/sbsavechart")
        s.wait_window("保存")
        s.key("Return")
        s.wait_window("销售额前十名客户")
        pictures = lambda: [f for f in os.listdir(s.program_dir) if f.endswith(".png")]
        s.wait_for(pictures, "the saved picture")
        with open(os.path.join(s.program_dir, pictures()[0]), "rb") as picture:
            assert picture.read(8) == b"\x89PNG\r\n\x1a\n"
        s.click("frmSaleChart/sbclose")
        s.wait_window("Velmor科技 - 电缆销售开单系统")


def five_reports():
    with Session("five_reports", before_start=store_month_of_bills) as s:
        s.click("spsalereport")
        s.wait_for(lambda: s.find(RECORDS).get("visible"), "the records report")
        produce(s, RECORDS)
        rows = data_rows(s, RECORDS)
        subtotals = [r for r in rows if r[5] == "本单小计"]
        assert len(subtotals) == 40, len(subtotals)
        totals = footer(s, RECORDS)
        assert totals[5] == "所有合计" and (float(totals[11]), float(totals[14])) == month_sums(s), totals
        s.shot("records")

        open_month_summary(s)
        for radio, caption_col, qty_col, amount_col, caption in [
                ("rbcs", 1, 2, 3, None), ("rbcp", 1, 4, 5, None),
                ("rbcscp", 2, 6, 8, "客户小计"), ("rbcpcs", 2, 6, 8, "产品小计")]:
            s.click(WINDOW + "/" + radio)
            produce(s, SUMMARY)
            totals = footer(s, SUMMARY)
            assert totals[caption_col] == ("所有合计" if caption else "合计"), totals
            assert (float(totals[qty_col]), float(totals[amount_col])) == month_sums(s), (radio, totals)
            if caption:
                groups = [r for r in data_rows(s, SUMMARY) if r[caption_col] == caption]
                assert groups, f"no {caption} rows in {radio}"
            s.shot(radio)


if __name__ == "__main__":
    harness.run({
        "customer_chart": customer_chart,
        "five_reports": five_reports,
    })
