// Today's date as the windows see it. Tests put a fixed day in its place,
// so that "this week" on a Sunday or "this month" in February can be tried
// on any day.
#pragma once

#include <QDate>
#include <functional>

QDate Today();

// Replaces the system clock (nullptr restores it).
void SetTodaySource(std::function<QDate()> source);
