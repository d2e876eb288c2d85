/*
 * Tests the schedule window arithmetic and the text renderSchedule builds from an
 * UpcomingSchedule. The fixture pins TZ to one zone so that local times come out the same on every
 * machine, then restores the caller's setting afterwards. The table runs each schedule through the
 * same seven-day window starting 2026-03-10 and compares the whole report.
 */
#include "reports/schedule_report.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "reports/due_records_test.h"

namespace {

using due_records::assignment;
using due_records::entry;

class ScheduleTest : public ::testing::Test {
 protected:
  // tzset must follow setenv, or the C library keeps the zone it had already loaded and local
  // times would not change.
  void SetUp() override {
    ::setenv("TZ", "America/New_York", 1);
    ::tzset();
  }
  // Puts back whatever TZ held before the test, or removes it if it was unset, and reloads it so
  // later tests see the machine's own zone.
  void TearDown() override {
    if (saved_) ::setenv("TZ", saved_->c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
  }
  // Initialised when the fixture is constructed, which happens before SetUp overwrites TZ, so it
  // holds the value from before the test.
  std::optional<std::string> saved_ =
      std::getenv("TZ") ? std::optional<std::string>(std::getenv("TZ")) : std::nullopt;
};

// The window includes today, so a window of n days ends n - 1 days later.
TEST_F(ScheduleTest, WindowIncludesToday) {
  EXPECT_EQ(scheduleWindow("2026-03-10", 7).endsOn, "2026-03-16");
  EXPECT_EQ(scheduleWindow("2026-03-10", 1).endsOn, "2026-03-10");
  // Sixty-one days after 2026-12-31 falls across a year end and a 28-day February (2027 is not a
  // leap year): 31 + 28 + 2 gives 2027-03-02.
  EXPECT_EQ(scheduleWindow("2026-12-31", 62).endsOn, "2027-03-02");
}

TEST_F(ScheduleTest, Table) {
  struct Row {
    const char* name;
    UpcomingSchedule schedule;
    std::int64_t limit;
    const char* text;
  };
  // A card's rendered title comes from Title and its label is "(card)"; it also keeps its own
  // project, Web.
  Assignment card = assignment(7, "<div>body</div>", "2026-03-11", "Web", "Kanban::Card");
  card.Title = "Homepage";
  // Completed assignments are left out of the report, so six items render from seven inputs.
  Assignment done = assignment(8, "Done", "2026-03-11");
  done.Completed = true;
  // The three lists are schedule entries, recurring occurrences (rendered with "(recurring)") and
  // assignments. On these dates New York is four hours behind UTC, so 03:00Z on the 11th is 23:00
  // on the 10th and sorts first.
  const UpcomingSchedule week{
      {entry(1, "Review", "2026-03-11T14:00:00Z", "2026-03-11T15:30:00Z", false, {"Ann", "Bob"}),
       entry(2, "Offsite", "2026-03-12T00:00:00Z", "2026-03-13T00:00:00Z", true),
       entry(3, "Late call", "2026-03-11T03:00:00Z", "2026-03-11T03:45:00Z")},
      {entry(4, "Stand-up", "2026-03-11T13:30:00Z", "2026-03-11T13:45:00Z")},
      {card, done, assignment(9, "Send  invoice", "2026-03-10")}};
  // "Send  invoice" renders with one blank, because runs of blanks fold into one. The limit row
  // counts all six items but shows only two. An unreadable start is printed as given and comes
  // after the dated items.
  const Row rows[] = {
      {"by day: all-day, timed by start, then what is due; times local", week, 50,
       "Schedule from 2026-03-10 (Tue) to 2026-03-16 (Mon) — 6 items\n"
       "- 2026-03-10 (Tue) 23:00–23:45 — Late call — Apollo\n  https://app/e/3\n"
       "- 2026-03-10 (Tue), due — Send invoice — Apollo\n  https://app/a/9\n"
       "- 2026-03-11 (Wed) 09:30–09:45 — Stand-up (recurring) — Apollo\n  https://app/e/4\n"
       "- 2026-03-11 (Wed) 10:00–11:30 — Review — Apollo — with Ann, Bob\n  https://app/e/1\n"
       "- 2026-03-11 (Wed), due — Homepage (card) — Web\n  https://app/a/7\n"
       "- 2026-03-12 (Thu) – 2026-03-13 (Fri), all day — Offsite — Apollo\n  https://app/e/2\n"},
      {"the limit says what it left out", week, 2,
       "Schedule from 2026-03-10 (Tue) to 2026-03-16 (Mon) — 2 of 6 items\n"
       "- 2026-03-10 (Tue) 23:00–23:45 — Late call — Apollo\n  https://app/e/3\n"
       "- 2026-03-10 (Tue), due — Send invoice — Apollo\n  https://app/a/9\n"},
      {"across midnight and an unreadable time",
       {{entry(5, "Night shift", "2026-03-10T23:00:00-04:00", "2026-03-11T07:00:00-04:00"),
         entry(6, "Odd", "sometime", "")},
        {},
        {}},
       50,
       "Schedule from 2026-03-10 (Tue) to 2026-03-16 (Mon) — 2 items\n"
       "- 2026-03-10 (Tue) 23:00 – 2026-03-11 (Wed) 07:00 — Night shift — Apollo\n  https://app/e/5\n"
       "- sometime — Odd — Apollo\n  https://app/e/6\n"},
      {"none", {}, 50,
       "Schedule from 2026-03-10 (Tue) to 2026-03-16 (Mon) — 0 items\nNo schedule entries or due items found.\n"},
  };
  for (const auto& row : rows) {
    // Every row is rendered against the same window, so each header shows the same date range.
    EXPECT_EQ(renderSchedule(row.schedule, scheduleWindow("2026-03-10", 7), row.limit), row.text) << row.name;
  }
}

}  // namespace
