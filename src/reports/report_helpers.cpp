/*
 * Helpers the reports share: a dock lookup, a limit clamp and a comma-joined list of names.
 */
#include "reports/report_helpers.h"

const DockItem* findDockItem(const Project& project, std::string_view name, bool enabledOnly) {
  for (const auto& item : project.Dock) {
    // With enabledOnly false, the first item with the name is returned even when it is disabled.
    if (item.Name == name && (item.Enabled || !enabledOnly)) return &item;
  }
  return nullptr;
}

std::size_t limitedCount(std::size_t available, std::int64_t limit) {
  if (limit <= 0) return 0;
  // The cast to unsigned happens only after non-positive limits have returned. A limit of 50 over
  // 2 entries gives 2.
  return static_cast<std::uint64_t>(limit) < available ? static_cast<std::size_t>(limit) : available;
}

std::string assigneeNames(const std::vector<Assignee>& people) {
  std::string text;
  for (const auto& person : people) {
    if (!text.empty()) text += ", ";
    text += person.Name;
  }
  return text;
}
