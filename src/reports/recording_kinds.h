#pragma once
// What a person calls each kind of Basecamp recording.

#include <string>
#include <string_view>

// "To-do" for "Todo", "Card" for "Kanban::Card", "Schedule entry" for "Schedule::Entry"...; a type
// without a name of its own is written as Basecamp sends it.
std::string kindLabel(std::string_view type);
