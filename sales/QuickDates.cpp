/*
 * Turns the seven quick-date choices into inclusive date ranges and builds the popup menu that
 * offers them. The kItems table fixes each entry's order, object name and caption.
 * MakeQuickDateMenu walks that table, and each action's triggered signal passes its enum value to
 * the caller's callback, which the caller can hand to QuickDateRange together with today's date.
 */
#include "QuickDates.h"

#include <QAction>
#include <QMenu>

namespace {

struct MenuItem {
  QuickDate item;
  const char* objectName;
  const char* caption;
};

const MenuItem kItems[] = {
    {QuickDate::Today, "ntoday", "今日"},         {QuickDate::Yesterday, "ntoyestory", "昨天"},
    {QuickDate::TwoDays, "ntotwoday", "近两日"},  {QuickDate::ThreeDays, "ntothreeday", "近三日"},
    {QuickDate::Week, "ntoweek", "今周"},         {QuickDate::Month, "ntomonth", "今月"},
    {QuickDate::Year, "ntoyear", "今年"},
};

}  // namespace

DateRange QuickDateRange(QuickDate item, const QDate& today) {
  switch (item) {
    case QuickDate::Today: return {today, today};
    case QuickDate::Yesterday: return {today.addDays(-1), today.addDays(-1)};
    case QuickDate::TwoDays: return {today.addDays(-1), today};
    case QuickDate::ThreeDays: return {today.addDays(-2), today};
    case QuickDate::Week: {
      // Example: on a Wednesday (day 3) this goes back 2 days to Monday; on a Sunday (day 7) it
      // goes back 6.
      const QDate monday = today.addDays(1 - today.dayOfWeek());  // Monday is day 1, Sunday day 7
      return {monday, monday.addDays(6)};
    }
    case QuickDate::Month: {
      const QDate first(today.year(), today.month(), 1);
      return {first, first.addDays(first.daysInMonth() - 1)};
    }
    case QuickDate::Year: return {QDate(today.year(), 1, 1), QDate(today.year(), 12, 31)};
  }
  // Reached only for a value outside the enum, which falls back to today alone.
  return {today, today};
}

QMenu* MakeQuickDateMenu(QWidget* parent, std::function<void(QuickDate)> picked) {
  auto* menu = new QMenu(parent);
  menu->setObjectName(QStringLiteral("pm"));
  for (const MenuItem& entry : kItems) {
    QAction* action = menu->addAction(QString::fromUtf8(entry.caption));
    action->setObjectName(QString::fromLatin1(entry.objectName));
    // The menu is the context object, so the connections end with the menu; each lambda holds its
    // own copy of the callback.
    QObject::connect(action, &QAction::triggered, menu, [picked, item = entry.item] { picked(item); });
  }
  return menu;
}
