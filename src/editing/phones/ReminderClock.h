#pragma once

#include <QDate>

#include <functional>

// "Today" of the start-up reminders: the stale-listing periods and the notices' month ahead
// count from it. Tests fix it; an empty clock goes back to the computer's date.
QDate RemindersToday();
void SetRemindersClock(std::function<QDate()> clock);
