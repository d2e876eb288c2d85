#pragma once
// What is on the account's schedule in the coming days: schedule entries, occurrences of
// recurring entries and the to-dos, cards and steps due, from Basecamp's upcoming report (one
// request), in the machine's local time zone.

#include <cstdint>
#include <string>
#include <string_view>

#include "basecamp/api_client.h"
#include "basecamp/due_records.h"
#include "platform/context.h"
#include "platform/result.h"

// The days asked for, both ends included, as YYYY-MM-DD.
struct ScheduleWindow {
  std::string startsOn;
  std::string endsOn;
};

// `days` days from `today` on: today and the `days` - 1 after it.
ScheduleWindow scheduleWindow(std::string_view today, std::int64_t days);

Result<UpcomingSchedule> gatherSchedule(BasecampClient& basecamp, const Context& context, const ScheduleWindow& window);

// Everything in time order: by day, all-day entries first, then timed ones by their start, then
// what is due that day; at most `limit` items.
std::string renderSchedule(const UpcomingSchedule& schedule, const ScheduleWindow& window, std::int64_t limit);
