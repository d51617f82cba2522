// The 快捷日期 menu of the bill search and the sales reports: seven
// periods around today, from a single day to the whole year.
#pragma once

#include <QDate>
#include <functional>

class QMenu;
class QWidget;

enum class QuickDate { Today, Yesterday, TwoDays, ThreeDays, Week, Month, Year };

struct DateRange {
  QDate from;
  QDate to;
};

// The period of a menu item, both ends included. A week runs from Monday to
// Sunday.
DateRange QuickDateRange(QuickDate item, const QDate& today);

// The menu "pm" with its items in order: 今日 (ntoday), 昨天 (ntoyestory),
// 近两日 (ntotwoday), 近三日 (ntothreeday), 今周 (ntoweek), 今月 (ntomonth),
// 今年 (ntoyear). Choosing an item calls `picked` with it.
QMenu* MakeQuickDateMenu(QWidget* parent, std::function<void(QuickDate)> picked);
