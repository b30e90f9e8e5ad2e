/*
 * Holds an optional function that supplies the reminders' "today"; while none is set, the
 * computer's current date is used.
 */
#include "editing/phones/ReminderClock.h"

namespace {

std::function<QDate()>& remindersClock() {
    static std::function<QDate()> c;
    return c;
}

} // namespace

QDate RemindersToday() {
    return remindersClock() ? remindersClock()() : QDate::currentDate();
}

void SetRemindersClock(std::function<QDate()> c) {
    remindersClock() = std::move(c);
}
