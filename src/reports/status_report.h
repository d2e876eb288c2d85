#pragma once
// A project's live status in one text: open and overdue to-dos, its card tables, recent messages
// and the last week's activity, each section the full report of its own tool.

#include <cstdint>
#include <string>

#include "connection/app.h"
#include "platform/context.h"
#include "platform/result.h"

// Fails when the project itself cannot be fetched, or when every section failed (with the first
// section's error); a section that fails alone is one line in its place that says so. The to-dos
// are gathered once for both to-do sections.
Result<std::string> toolStatus(App& app, const Context& context, std::int64_t projectID);
