/*
 * Small text helpers that the due-item reports use to title items, mark their kind and count them.
 */
#include "reports/due_items.h"

#include <fmt/format.h>

#include "platform/unicode.h"
#include "reports/strip_html.h"

std::string itemTitle(const Assignment& item) {
  return foldSpace(item.Title.empty() ? item.Content : item.Title);
}

std::string kindSuffix(const std::string& type) {
  std::string lower = toLowerSimple(type);
  // "step" is tested before "card", so a type that contains both words gets the step suffix.
  if (lower.find("step") != std::string::npos) return " (card step)";
  if (lower.find("card") != std::string::npos) return " (card)";
  return "";
}

std::string dueText(const std::string& dueOn) { return dueOn.empty() ? "no due date" : "due " + dueOn; }

std::string itemCount(std::size_t shown, std::size_t total) {
  // The noun follows the total, so 0 shown of 1 gives "0 of 1 item".
  const char* noun = total == 1 ? "item" : "items";
  if (shown < total) return fmt::format("{} of {} {}", shown, total, noun);
  return fmt::format("{} {}", total, noun);
}
