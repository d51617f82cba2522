/*
 * Keeps a replaceable date source in a function-local static; Today uses the system date while it
 * is empty.
 */
#include "Today.h"

namespace {

std::function<QDate()>& TodaySource() {
  static std::function<QDate()> source;
  return source;
}

}  // namespace

QDate Today() { return TodaySource() ? TodaySource()() : QDate::currentDate(); }

void SetTodaySource(std::function<QDate()> source) { TodaySource() = std::move(source); }
