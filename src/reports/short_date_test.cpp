/*
 * Checks that shortDate keeps only the calendar date of a strictly valid RFC 3339 date-time and
 * returns every other text unchanged. It also checks that timestampSeconds turns such a date-time
 * into seconds since the epoch, applying its offset. Each shortDate row pairs an input with the
 * text expected back, and a shared helper runs the rows. The timestamp cases use std::optional, so
 * a refusal is an expected empty value.
 */
#include "reports/short_date.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

// A labelled input and the text shortDate should give back; the name labels the failure message.
struct Row {
  const char* name;
  std::string text;
  std::string want;
};

// Runs every row and keeps going after a failure, so one run shows every mismatch.
void expectRows(const std::vector<Row>& rows) {
  for (const Row& row : rows) EXPECT_EQ(shortDate(row.text), row.want) << row.name;
}

// The date is read in the timestamp's own offset. 23:30 at -08:00 is already the 10th in UTC, yet
// 2024-03-09 is expected, and likewise 00:15 at +09:00 stays on the 10th.
TEST(ShortDate, DateTimesYieldTheirDate) {
  expectRows({
      {"negative offset late in the evening", "2024-03-09T23:30:00-08:00", "2024-03-09"},
      {"positive offset early in the morning", "2024-03-10T00:15:00+09:00", "2024-03-10"},
      {"fraction and Z", "2024-01-31T12:34:56.789Z", "2024-01-31"},
      {"one-digit fraction", "2024-01-31T12:34:56.7+00:00", "2024-01-31"},
      {"long fraction", "2024-01-31T12:34:56.123456789012-05:30", "2024-01-31"},
      {"Z without fraction", "1999-12-31T23:59:59Z", "1999-12-31"},
      {"offset minus zero", "2024-06-01T00:00:00-00:00", "2024-06-01"},
      {"largest offset", "2024-06-01T00:00:00+23:59", "2024-06-01"},
      {"Feb 29 in a leap year", "2024-02-29T10:00:00Z", "2024-02-29"},
      {"Feb 29 in a 400th year", "2000-02-29T10:00:00Z", "2000-02-29"},
      {"year zero", "0000-01-01T00:00:00Z", "0000-01-01"},
  });
}

// An input that breaks any rule of the strict grammar comes back byte for byte. That includes
// dates that cannot exist, such as 29 February 1900: a century year is a leap year only when
// divisible by 400, so 2000 qualifies and 1900 does not.
TEST(ShortDate, OtherTextsStayUnchanged) {
  expectRows({
      {"empty", "", ""},
      {"bare date", "2024-03-09", "2024-03-09"},
      {"words", "yesterday", "yesterday"},
      {"missing offset", "2024-03-09T23:30:00", "2024-03-09T23:30:00"},
      {"trailing text", "2024-03-09T23:30:00Zabc", "2024-03-09T23:30:00Zabc"},
      {"trailing blank", "2024-03-09T23:30:00Z ", "2024-03-09T23:30:00Z "},
      {"trailing text after offset", "2024-03-09T23:30:00+01:00x", "2024-03-09T23:30:00+01:00x"},
      {"lower-case t", "2024-03-09t23:30:00Z", "2024-03-09t23:30:00Z"},
      {"lower-case z", "2024-03-09T23:30:00z", "2024-03-09T23:30:00z"},
      {"blank instead of T", "2024-03-09 23:30:00Z", "2024-03-09 23:30:00Z"},
      {"Feb 29 in a common year", "2023-02-29T10:00:00Z", "2023-02-29T10:00:00Z"},
      {"Feb 29 in a century year", "1900-02-29T10:00:00Z", "1900-02-29T10:00:00Z"},
      {"April 31", "2024-04-31T10:00:00Z", "2024-04-31T10:00:00Z"},
      {"month 13", "2024-13-01T10:00:00Z", "2024-13-01T10:00:00Z"},
      {"month 00", "2024-00-01T10:00:00Z", "2024-00-01T10:00:00Z"},
      {"day 00", "2024-01-00T10:00:00Z", "2024-01-00T10:00:00Z"},
      {"24:00:00", "2024-01-01T24:00:00Z", "2024-01-01T24:00:00Z"},
      {"minute 60", "2024-01-01T12:60:00Z", "2024-01-01T12:60:00Z"},
      {"leap second", "2016-12-31T23:59:60Z", "2016-12-31T23:59:60Z"},
      {"point without fraction", "2024-01-01T12:00:00.Z", "2024-01-01T12:00:00.Z"},
      {"comma fraction", "2024-01-01T12:00:00,5Z", "2024-01-01T12:00:00,5Z"},
      {"offset without colon", "2024-01-01T12:00:00+0100", "2024-01-01T12:00:00+0100"},
      {"offset hours only", "2024-01-01T12:00:00+01", "2024-01-01T12:00:00+01"},
      {"offset hour 24", "2024-01-01T12:00:00+24:00", "2024-01-01T12:00:00+24:00"},
      {"offset minute 60", "2024-01-01T12:00:00+01:60", "2024-01-01T12:00:00+01:60"},
      {"Z and offset", "2024-01-01T12:00:00Z+01:00", "2024-01-01T12:00:00Z+01:00"},
      {"five-digit year", "12024-01-01T12:00:00Z", "12024-01-01T12:00:00Z"},
      {"one-digit month", "2024-1-01T12:00:00Z", "2024-1-01T12:00:00Z"},
      {"no seconds", "2024-01-01T12:00Z", "2024-01-01T12:00Z"},
      {"sign in the year", "+024-01-01T12:00:00Z", "+024-01-01T12:00:00Z"},
      {"leading blank", " 2024-01-01T12:00:00Z", " 2024-01-01T12:00:00Z"},
      {"non-ASCII digits", "２０２４-01-01T12:00:00Z", "２０２４-01-01T12:00:00Z"},
  });
}

}  // namespace

// Three cases name the same moment, 1710057600, which is 2024-03-10T08:00:00Z. A -05:00 offset
// adds five hours to 03:00, and +09:30 takes nine and a half hours from 17:30. The .999 fraction
// is dropped, not rounded up. One second before the epoch gives -1.
TEST(TimestampSeconds, MomentsWithTheirOffsets) {
  struct Case {
    const char* name;
    const char* text;
    std::optional<std::int64_t> want;
  };
  // Anything without a full time and offset, or with a day that cannot exist, gives no value
  // rather than a guessed moment.
  const Case cases[] = {
      {"the epoch", "1970-01-01T00:00:00Z", 0},
      {"Z with a fraction", "2024-03-10T08:00:00.999Z", 1710057600},
      {"negative offset is later in UTC", "2024-03-10T03:00:00-05:00", 1710057600},
      {"positive offset is earlier in UTC", "2024-03-10T17:30:00+09:30", 1710057600},
      {"leap day", "2024-02-29T00:00:00Z", 1709164800},
      {"before the epoch", "1969-12-31T23:59:59Z", -1},
      {"a date alone", "2024-03-10", std::nullopt},
      {"an invalid day", "2023-02-29T00:00:00Z", std::nullopt},
      {"free text", "last Tuesday", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(timestampSeconds(c.text), c.want) << c.name;
}
