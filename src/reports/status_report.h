#pragma once
// A project's live status in one text: open and overdue to-dos, recent messages and the last
// week's activity, each section the full report of its own tool.

#include <cstdint>
#include <string>

#include "connection/app.h"
#include "platform/context.h"
#include "platform/result.h"

// Fails only when the project itself cannot be fetched; a failing section is left empty.
Result<std::string> toolStatus(App& app, const Context& context, std::int64_t projectID);
