#pragma once
// Reads by account-relative path, for tests: the reports themselves follow the addresses Basecamp
// hands out, or build them in basecamp/addresses.h.

#include <cstdint>
#include <string_view>
#include <vector>

#include "basecamp/addresses.h"
#include "basecamp/api_client.h"

template <class T>
Status getJSON(BasecampClient& basecamp, const Context& context, std::string_view path, T& target) {
  return getAbsolute(basecamp, context, accountURL(basecamp, path), target);
}

template <class T>
Status getAll(BasecampClient& basecamp, const Context& context, std::string_view path, std::vector<T>& target,
              std::int64_t pageLimit) {
  return getAllAbsolute(basecamp, context, accountURL(basecamp, path), target, pageLimit);
}
