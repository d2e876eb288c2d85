#pragma once
// The results of the stateless revision: every one says it is complete and names the server in
// its _meta; server/discover and tools/list also say how long a client may keep them.

#include <string>
#include <string_view>

// How long a client may keep the discovery and the tool list: neither changes while the server
// runs, but a restarted (or upgraded) server may list other tools, so not forever: an hour.
inline constexpr std::string_view kCacheTtlMs = "3600000";

// The server/discover result.
const std::string& discoverResult();

// `result`, an encoded non-empty object, with resultType and the server's _meta added, and
// `cacheable` with the caching hints as well.
std::string completeResult(std::string_view result, bool cacheable);
