#pragma once
// The card tables of a project, one line each, for teams that track their work on cards rather
// than in to-dos.

#include <optional>
#include <string>
#include <vector>

#include "basecamp/api_client.h"
#include "basecamp/records.h"
#include "platform/context.h"
#include "platform/result.h"

// One enabled card table of the dock, as read (or why it could not be).
struct CardTableRead {
  std::string title;
  Result<CardTableDocument> table;
};

// Every enabled card table of the project, in dock order; none when it has none. A table that
// cannot be read is kept with its error. Fails only when the call was cancelled.
Result<std::vector<CardTableRead>> gatherCardTables(BasecampClient& basecamp, const Context& context,
                                                    const Project& project);

// "Card table — 8 open cards: Triage 3, Doing 5, Done 12 (done)\n" for each table (named by its
// title when there are several), or a line that says it could not be read; nothing without tables.
std::optional<std::string> renderCardTables(const std::vector<CardTableRead>& tables);

// One table's line from its document; `label` names it ("Card table").
std::string renderCardTable(const std::string& label, const CardTableDocument& table);
