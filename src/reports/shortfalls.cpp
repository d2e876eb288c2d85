/*
 * Builds the "Incomplete:" lines that a report ends with. PartsRead counts the parts it is given
 * and records the parts that failed, with their numbers, in any order. Shortfalls collects its own
 * lines about page cuts, failed parts and other notes in the order they were added. text() joins
 * those lines for output.
 */
#include "reports/shortfalls.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/unicode.h"

// Cutting at a character boundary means the quote may be a few bytes shorter than the limit, but
// never ends in half a character.
std::string quotedError(const Error& error) { return std::string(utf8Prefix(error.text, kQuotedErrorLimit)); }

void PartsRead::failed(std::size_t index, std::string name, Error error) {
  failures_.push_back(Failure{index, std::move(name), std::move(error)});
}

// Picks the failure with the lowest part number, not the first one recorded, so reads that finish
// out of order still name the earliest part. It needs at least one failure, and partsFailed calls
// line() only after anyFailed() is true.
const PartsRead::Failure& PartsRead::first() const {
  return *std::min_element(failures_.begin(), failures_.end(),
                           [](const Failure& a, const Failure& b) { return a.index < b.index; });
}

const Error& PartsRead::firstError() const { return first().error; }

std::string PartsRead::line() const {
  const Failure& failure = first();
  return fmt::format("Incomplete: {} of {} of {} {} could not be read ({}: {}).", what_, failures_.size(), total_,
                     kind_, failure.name, quotedError(failure.error));
}

void Shortfalls::pagesCut(std::string_view collection, const PagesRead& read, std::size_t itemsRead) {
  // With a known, positive total the line gives both counts, such as "(295 of 412)"; otherwise it
  // gives only the count read.
  if (read.total && *read.total > 0) {
    note(fmt::format("only the first {} pages of {} were read ({} of {}).", read.pages, collection, itemsRead,
                     *read.total));
  } else {
    note(fmt::format("only the first {} pages of {} were read ({}).", read.pages, collection, itemsRead));
  }
}

void Shortfalls::partsFailed(const PartsRead& parts) {
  if (parts.anyFailed()) lines_.push_back(parts.line());
}

void Shortfalls::note(std::string_view text) { lines_.push_back(fmt::format("Incomplete: {}", text)); }

// Appends the other lines after this object's own, keeping both orders.
void Shortfalls::add(const Shortfalls& other) { lines_.insert(lines_.end(), other.lines_.begin(), other.lines_.end()); }

std::string Shortfalls::text() const {
  std::string text;
  for (const auto& line : lines_) text += line + "\n";
  return text;
}
