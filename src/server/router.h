#pragma once
// An exact-path router: a request reaches a handler only when its decoded path equals a
// registered path byte for byte; method and query play no part. A path that is not in canonical
// form ("//", "." or ".." segments) is redirected (301) to its cleaned form, query kept, except for
// CONNECT. Anything else, "*" of OPTIONS * included, is answered 404 "404 page not found".

#include <map>
#include <string>

#include "platform/http_message.h"

class Router {
 public:
  void handle(std::string path, Handler handler);
  void operator()(Response& response, const Request& request) const;

 private:
  std::map<std::string, Handler, std::less<>> routes_;
};

// The canonical form of a path: rooted, no empty, "." or ".." segments, a trailing slash kept.
std::string cleanPath(std::string_view path);
