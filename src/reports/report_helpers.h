#pragma once
// Small helpers that the reports share.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "basecamp/records.h"

// The first dock item with this name; when `enabledOnly`, the first enabled one. nullptr if none.
const DockItem* findDockItem(const Project& project, std::string_view name, bool enabledOnly);

// "Ann, Bob": the people's names in their order; "" for nobody.
std::string assigneeNames(const std::vector<Assignee>& people);

// How many entries a listing of `available` entries shows under `limit`; a negative limit shows none.
std::size_t limitedCount(std::size_t available, std::int64_t limit);
