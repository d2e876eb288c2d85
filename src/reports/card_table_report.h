#pragma once
// The card tables of a project, one line each, for teams that track their work on cards rather
// than in to-dos.

#include <optional>
#include <string>

#include "basecamp/records.h"
#include "connection/app.h"
#include "platform/context.h"
#include "platform/result.h"

// "Card table — 8 open cards: Triage 3, Doing 5, Done 12 (done)\n" for each enabled card table, or
// nothing when the project has none. A table that cannot be read is one line that says so.
// Fails only when the call was cancelled.
Result<std::optional<std::string>> cardTableSection(App& app, const Context& context, const Project& project);

// One table's line from its document; `label` names it ("Card table").
std::string renderCardTable(const std::string& label, const CardTableDocument& table);
