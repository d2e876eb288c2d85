#pragma once
// "/health": whether the process is up and whether a Basecamp account is connected. Needs no key,
// answers every method alike and never calls Basecamp. Once the token endpoint has refused to renew
// the authorization for good, "connected" is false and "error" says to connect again.

#include "connection/token_keeper.h"
#include "platform/clock.h"
#include "platform/http_message.h"

void health(const TokenKeeper& tokens, const Clock& clock, Response& response, const Request& request);
