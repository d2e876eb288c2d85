#pragma once
// What a report could not read. A report either says everything it was asked for or ends with
// lines that say plainly what it left out, each beginning "Incomplete:", so that a reader never
// takes a part for the whole.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "basecamp/api_client.h"
#include "platform/result.h"

// At most this much of an error's text is quoted in a report.
inline constexpr std::size_t kQuotedErrorLimit = 200;

// An error's text cut to kQuotedErrorLimit bytes at a character boundary.
std::string quotedError(const Error& error);

// Like parts read one by one, such as the to-dos of each to-do list; some may fail alone.
class PartsRead {
 public:
  // "the to-dos" of how many "to-do lists".
  PartsRead(std::string what, std::string kind) : what_(std::move(what)), kind_(std::move(kind)) {}

  // Counts a part; its number in the parts' order is returned for failed().
  std::size_t add() { return total_++; }
  // The part numbered `index`, called `name`, could not be read.
  void failed(std::size_t index, std::string name, Error error);

  std::size_t total() const { return total_; }
  bool anyFailed() const { return !failures_.empty(); }
  bool allFailed() const { return total_ > 0 && failures_.size() == total_; }
  // The error of the first failed part in the parts' order, whatever order the reads ended in.
  const Error& firstError() const;
  // "Incomplete: the to-dos of 1 of 30 to-do lists could not be read (List 503: ...)."
  std::string line() const;

 private:
  struct Failure {
    std::size_t index;
    std::string name;
    Error error;
  };
  const Failure& first() const;

  std::string what_;
  std::string kind_;
  std::size_t total_ = 0;
  std::vector<Failure> failures_;
};

// The lines a report ends with, in the order they were noted.
class Shortfalls {
 public:
  // The page limit cut `collection` (e.g. "projects") after `itemsRead` items.
  void pagesCut(std::string_view collection, const PagesRead& read, std::size_t itemsRead);
  void partsFailed(const PartsRead& parts);
  // Any other shortfall, written after "Incomplete: ".
  void note(std::string_view text);
  void add(const Shortfalls& other);

  bool empty() const { return lines_.empty(); }
  // Every line, each ended by a line feed; "" when nothing is missing.
  std::string text() const;

 private:
  std::vector<std::string> lines_;
};
