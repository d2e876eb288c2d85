/*
 * Reads the upcoming schedule for a date window and renders schedule entries, recurring
 * occurrences and open due items as one list sorted by day. Each item becomes a Line that holds
 * its sort keys and its finished text. lines sorts them by date, then by rank, then by time, and
 * renderSchedule prints the first `limit` with a header counting those shown against all.
 */
#include "reports/schedule_report.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "basecamp/due_addresses.h"
#include "reports/calendar_dates.h"
#include "reports/due_items.h"
#include "reports/report_helpers.h"
#include "reports/short_date.h"
#include "reports/strip_html.h"

namespace {

// Within one day: all-day entries, then timed ones, then what is due.
enum class Rank { kAllDay, kTimed, kDue };

// The date, rank and time exist only for sorting. The time is compared only between lines of the
// same date and rank, so it stays empty for all-day and due lines.
struct Line {
  std::string date;  // the day it sorts under
  Rank rank = Rank::kAllDay;
  std::string time;  // HH:MM for timed entries
  std::string text;
};

// "2026-03-10 (Tue)"; a text that is not a date stays as it is.
std::string dayLabel(const std::string& date) {
  auto day = parseDate(date);
  return day ? fmt::format("{} ({})", date, weekdayName(*day)) : date;
}

LocalMoment momentOf(const std::string& timestamp) {
  // A timestamp that does not parse keeps its text as the date with an empty time, which timedWhen
  // shows as written.
  auto seconds = timestampSeconds(timestamp);
  return seconds ? localMoment(*seconds) : LocalMoment{timestamp, ""};
}

std::string allDayWhen(const ScheduleEntry& entry, std::string& date) {
  // Writes the day the entry sorts under into `date`. When there is no end, or the end falls on or
  // before the start day, the entry is shown as a single day.
  date = shortDate(entry.StartsAt);
  std::string end = shortDate(entry.EndsAt);
  if (end.empty() || end <= date) return dayLabel(date) + ", all day";
  return fmt::format("{} – {}, all day", dayLabel(date), dayLabel(end));
}

std::string timedWhen(const ScheduleEntry& entry, std::string& date, std::string& time) {
  LocalMoment start = momentOf(entry.StartsAt);
  date = start.date;
  time = start.time;
  std::string when = dayLabel(start.date);
  if (start.time.empty()) return when;  // not a date-time: shown as Basecamp wrote it
  when += " " + start.time;
  if (entry.EndsAt.empty()) return when;
  LocalMoment end = momentOf(entry.EndsAt);
  // On the same local day only the end time is added, for example "2026-03-10 (Tue) 09:00–10:30";
  // on another day the end date is written too.
  if (end.date == start.date) return fmt::format("{}–{}", when, end.time);
  return fmt::format("{} – {} {}", when, dayLabel(end.date), end.time);
}

Line entryLine(const ScheduleEntry& entry, bool recurring) {
  Line line;
  line.rank = entry.AllDay ? Rank::kAllDay : Rank::kTimed;
  std::string when = entry.AllDay ? allDayWhen(entry, line.date) : timedWhen(entry, line.date, line.time);
  line.text = fmt::format("- {} — {}{}", when, foldSpace(entry.Summary), recurring ? " (recurring)" : "");
  if (!entry.Bucket.Name.empty()) line.text += " — " + entry.Bucket.Name;
  if (!entry.Participants.empty()) line.text += " — with " + assigneeNames(entry.Participants);
  line.text += fmt::format("\n  {}\n", entry.AppURL);
  return line;
}

Line dueLine(const Assignment& item) {
  // A due item sorts under its due date with rank kDue, after every entry of that day.
  Line line{item.DueOn, Rank::kDue, "", ""};
  line.text = fmt::format("- {}, due — {}{}", dayLabel(item.DueOn), itemTitle(item), kindSuffix(item.Type));
  if (!item.Bucket.Name.empty()) line.text += " — " + item.Bucket.Name;
  if (!item.Assignees.empty()) line.text += " — " + assigneeNames(item.Assignees);
  line.text += fmt::format("\n  {}\n", item.AppURL);
  return line;
}

std::vector<Line> lines(const UpcomingSchedule& schedule) {
  std::vector<Line> all;
  for (const auto& entry : schedule.ScheduleEntries) all.push_back(entryLine(entry, false));
  for (const auto& entry : schedule.RecurringOccurrences) all.push_back(entryLine(entry, true));
  for (const auto& item : schedule.Assignables) {
    // Completed assignables are left out of the list.
    if (!item.Completed) all.push_back(dueLine(item));
  }
  // The sort is stable, so lines with equal date, rank and time keep the order they were added:
  // one-off entries, then recurring ones, then due items.
  std::stable_sort(all.begin(), all.end(), [](const Line& a, const Line& b) {
    if (a.date != b.date) return a.date < b.date;
    if (a.rank != b.rank) return a.rank < b.rank;
    return a.time < b.time;
  });
  return all;
}

}  // namespace

ScheduleWindow scheduleWindow(std::string_view today, std::int64_t days) {
  // The window spans `days` days, counting today: 7 days from 2026-03-10 ends on 2026-03-16.
  return {std::string(today), addDays(today, days - 1)};
}

Result<UpcomingSchedule> gatherSchedule(BasecampClient& basecamp, const Context& context,
                                        const ScheduleWindow& window) {
  UpcomingSchedule schedule;
  std::string url = upcomingScheduleURL(basecamp, window.startsOn, window.endsOn);
  if (Status fetched = getAbsolute(basecamp, context, url, schedule); !fetched) return fetched.error();
  return schedule;
}

std::string renderSchedule(const UpcomingSchedule& schedule, const ScheduleWindow& window, std::int64_t limit) {
  auto all = lines(schedule);
  // The limit trims only what is printed; itemCount receives both the shown count and the full
  // count for the header.
  std::size_t shown = limitedCount(all.size(), limit);
  std::string text = fmt::format("Schedule from {} to {} — {}\n", dayLabel(window.startsOn), dayLabel(window.endsOn),
                                 itemCount(shown, all.size()));
  for (std::size_t i = 0; i < shown; ++i) text += all[i].text;
  // Tests `all` rather than `shown`, so a zero limit over a non-empty schedule prints only the
  // header.
  if (all.empty()) text += "No schedule entries or due items found.\n";
  return text;
}
