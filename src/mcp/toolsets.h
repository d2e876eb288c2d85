#pragma once
// Which tools the server offers. The seven project reports are the `reports` toolset and the only
// one by default: every tool costs a model some attention, so the account-wide tools (`account`)
// are offered only to those who ask for them.

#include <string_view>

#include "platform/result.h"

struct Toolsets {
  bool reports = true;
  bool account = false;
};

// Reads a comma-separated list of toolset names ("reports", "account", or "all" for every one);
// blanks around a name are ignored. Fails, naming the toolsets there are, for an unknown or empty
// name.
Result<Toolsets> parseToolsets(std::string_view text);
