#pragma once
// "/health": whether the process is up and whether a Basecamp account is connected. Needs no key,
// answers every method alike and never calls Basecamp.

#include "connection/app.h"
#include "platform/http_message.h"

void health(App& app, Response& response, const Request& request);
