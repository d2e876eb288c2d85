#pragma once
// What the OAuth routes read of the settings.

#include <string>

#include "connection/token_endpoint.h"

struct OAuthSettings {
  OAuthClient client;
  std::string redirectURI;  // where Basecamp sends the browser back: "/oauth/callback" of this server
  std::string publicURL;    // this server as the browser reaches it
  std::string key;          // the server's key, needed to begin a sign-in; "" when none is set
  std::string accountID;    // the Basecamp account to connect when a login has several; "": ask
};
