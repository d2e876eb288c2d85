/*
 * Maps Basecamp recording type names to labels a person reads, by a linear search of a fixed
 * table.
 */
#include "reports/recording_kinds.h"

#include <array>
#include <utility>

std::string kindLabel(std::string_view type) {
  // Upload and Attachment both read as "File".
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kLabels = {{
      {"Todo", "To-do"},
      {"Todolist", "To-do list"},
      {"Message", "Message"},
      {"Comment", "Comment"},
      {"Document", "Document"},
      {"Upload", "File"},
      {"Attachment", "File"},
      {"Vault", "Folder"},
      {"Kanban::Card", "Card"},
      {"Schedule::Entry", "Schedule entry"},
      {"Chat::Transcript", "Chat"},
      {"Question", "Check-in question"},
      {"Question::Answer", "Check-in answer"},
  }};
  for (const auto& [known, label] : kLabels) {
    if (known == type) return std::string(label);
  }
  // An unknown type passes through unchanged, and an empty type reads as "Item".
  return type.empty() ? "Item" : std::string(type);
}
