#pragma once
// JSON-RPC batches, which the 2025-03-26 revision requires servers to accept: a JSON array of
// messages, answered by an array of the replies to its requests (nothing for notifications).

#include <string_view>
#include <vector>

#include "platform/result.h"

// True when `body` begins, after white space, as a JSON array does.
bool looksLikeBatch(std::string_view body);

// The texts of the elements of `text`, one well-formed JSON array, in order, each as it was
// written, so that every element is decoded by the rules of a message of its own.
Result<std::vector<std::string_view>> splitBatch(std::string_view text);
