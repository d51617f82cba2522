"""A person looks up cable reference data in 线缆资料: picks entries of the
index, finds a value with the search bar behind 定位, sorts a list."""

import harness
from harness import HUMAN_DELAY_MS, Session

GRID = "frmKnowledge/advgrid"
TREE = "frmKnowledge/tvknowledge"


def look_up_reference_data():
    with Session("look_up_reference_data", texts=["黄"]) as s:
        s.click("spcable")
        s.wait_window("线缆知识")
        s.shot("opened")
        # Nothing is listed until an entry is chosen.
        assert s.cell(GRID, 1, 1).get("text") == "", s.grid(GRID)

        s.click_item(TREE, "线芯颜色")
        s.wait_cell(GRID, 2, 5, "PE（保护线）")
        assert [row[1:] for row in s.grid(GRID)["rows"]] == [
            ["序号", "导体", "颜色"],
            ["1", "L1（A 相）", "黄"],
            ["2", "L2（B 相）", "绿"],
            ["3", "L3（C 相）", "红"],
            ["4", "N（中性线）", "淡蓝"],
            ["5", "PE（保护线）", "绿/黄双色"],
        ], s.grid(GRID)["rows"]

        s.click_item(TREE, "导体直流电阻（20℃）")
        s.wait_cell(GRID, 2, 18, "240")
        assert s.cell(GRID, 3, 18)["text"] == "0.0754"

        # 定位 opens the search bar with the keyboard in its find field.
        s.click("frmKnowledge/SpeedButton1")
        s.wait_for(lambda: s.find("frmKnowledge/searchbar").get("visible"), "the search bar")
        s.wait_focus("edfind")
        s.type("0.0754", HUMAN_DELAY_MS)
        s.key("Return")
        s.wait_for(lambda: (lambda g: (g["col"], g["row"]))(s.grid(GRID)) == (3, 18), "the cursor on 0.0754")
        s.click("frmKnowledge/searchbar/cbhighlight")
        s.wait_for(lambda: s.find("frmKnowledge/searchbar/cbhighlight").get("checked"), "highlighting on")
        s.shot("found")

        # A Chinese word in another list.
        s.click_item(TREE, "线芯颜色")
        s.wait_cell(GRID, 2, 5, "PE（保护线）")
        s.click("frmKnowledge/searchbar/edfind")
        s.key("ctrl+a", "BackSpace")
        s.type("黄", HUMAN_DELAY_MS)
        # The list starts on 黄 itself: each Enter goes to the next cell
        # holding the word, round to the first again.
        s.key("Return")
        s.wait_for(lambda: (lambda g: (g["col"], g["row"]))(s.grid(GRID)) == (3, 5), "the cursor on 绿/黄双色")
        s.key("Return")
        s.wait_for(lambda: (lambda g: (g["col"], g["row"]))(s.grid(GRID)) == (3, 1), "the cursor on 黄")

        # 定位 again hides the bar; a caption click sorts the list.
        s.click("frmKnowledge/SpeedButton1")
        s.wait_for(lambda: not s.find("frmKnowledge/searchbar").get("visible"), "the search bar to hide")
        s.click_item(TREE, "常用电缆型号")
        s.wait_cell(GRID, 2, 1, "YJV")
        s.click_cell(GRID, 2, 0)
        s.wait_cell(GRID, 2, 1, "BLV")
        s.shot("sorted")

        s.key("Escape")
        s.wait_window("Velmor科技 - 电缆销售开单系统")


if __name__ == "__main__":
    harness.run({
        "look_up_reference_data": look_up_reference_data,
    })
