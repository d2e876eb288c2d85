#pragma once
// The MCP revisions this server speaks, and how a request's revision is chosen.
//
// The three legacy revisions begin with an initialize handshake that names the revision; their
// later requests may name it again in the MCP-Protocol-Version header (2025-03-26 clients send
// none). The stateless revision has no handshake: every request names it in params._meta.

#include <string_view>

inline constexpr std::string_view kStatelessRevision = "2026-07-28";
inline constexpr std::string_view kNewestLegacyRevision = "2025-11-25";
inline constexpr std::string_view kBatchRevision = "2025-03-26";  // the only one with batches

// Every revision spoken, newest first, as a JSON array.
inline constexpr std::string_view kSupportedVersionsJson = R"(["2026-07-28","2025-11-25","2025-06-18","2025-03-26"])";

bool isLegacyRevision(std::string_view version);

// The revision initialize answers with: the one asked for when it is a legacy one, else the
// newest legacy one (the stateless revision is never reached through initialize).
std::string_view negotiateLegacyRevision(std::string_view requested);

// The header that names a request's revision, its blanks trimmed; "" when absent.
inline constexpr std::string_view kProtocolVersionHeader = "MCP-Protocol-Version";
