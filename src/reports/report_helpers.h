#pragma once
// Small helpers that every project-scoped report shares.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "basecamp/records.h"

// The first dock item with this name; when `enabledOnly`, the first enabled one. nullptr if none.
const DockItem* findDockItem(const Project& project, std::string_view name, bool enabledOnly);

// How many entries a listing of `available` entries shows under `limit`; a negative limit shows none.
std::size_t limitedCount(std::size_t available, std::int64_t limit);
