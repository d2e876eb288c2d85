#pragma once
// Reading the settings from the environment. An empty variable counts as unset.

#include <functional>
#include <string>

#include "connection/app.h"

// Returns the value of an environment variable, "" when unset.
using Environment = std::function<std::string(const char* name)>;

Environment processEnvironment();
Config readConfig(const Environment& env);
