#pragma once
// The HTML pages a person sees at the end of a sign-in.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/http_message.h"
#include "platform/result.h"

using AccountChoices = std::vector<std::pair<std::int64_t, std::string>>;  // (ID, name)

// Writes a page that is never cached, never shown inside another site's frame, runs no script and
// sends its forms only to this server.
void writePage(Response& response, int status, std::string body);

// The account is connected; `saved` tells whether the token file keeps it beyond this run.
std::string connectedPage(const std::string& name, std::int64_t id, const Status& saved);

// The login has several Basecamp accounts: one button per account, posting `key` and its ID to
// /oauth/account.
std::string choicePage(const std::string& key, const AccountChoices& accounts);

// The accounts as "Name (ID), Name (ID)", for messages.
std::string listAccounts(const AccountChoices& accounts);
