#pragma once
// How the reports of what is due name an item: its title on one line, what kind of thing it is
// when not a to-do, and who it is assigned to.

#include <cstddef>
#include <string>
#include <vector>

#include "basecamp/due_records.h"

// The title: `title` when there is one (a recording's), else `content` (an assignment's, plain text).
std::string itemTitle(const Assignment& item);

// " (card)", " (card step)" or "" for a to-do, from a type as either endpoint writes it
// ("kanban_card", "Kanban::Card", "todo", "Todo").
std::string kindSuffix(const std::string& type);

// "due 2026-03-10", or "no due date".
std::string dueText(const std::string& dueOn);

// "1 item", "3 items", or "2 of 5 items" when a limit showed only `shown` of `total`.
std::string itemCount(std::size_t shown, std::size_t total);
