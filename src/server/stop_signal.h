#pragma once
// SIGTERM and SIGINT ask the server to stop. Their handlers are installed explicitly: the default
// action does not apply to process 1 (the first process of a container, or under some service
// managers), where the signals would otherwise be ignored and only SIGKILL could end the server.

#include "platform/result.h"

// Installs the handlers, once per process. Returns a descriptor that becomes readable once either
// signal has arrived.
Result<int> installStopSignals();
