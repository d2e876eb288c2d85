#pragma once
// An exact-path router: a request reaches a handler only when its decoded path equals a
// registered path byte for byte; method and query play no part. A path that is not in canonical
// form ("//", "." or ".." segments) is redirected (301) to its cleaned form, query kept, except for
// CONNECT. Anything else, "*" of OPTIONS * included, is answered 404 "404 page not found".
// Each route may carry a RequestPolicy for the HTTP server: whether its handler reads the body
// and whether it may block.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/http_message.h"

class Router {
 public:
  void handle(std::string path, Handler handler, RequestPolicy policy = {});
  void operator()(Response& response, const Request& request) const;
  // Asks the policy of the route a request reaches. A redirected or unknown path reads no body
  // and never blocks. The router must outlive the result.
  RequestPolicy policy() const;

 private:
  struct Route {
    Handler handler;
    RequestPolicy policy;
  };
  static bool redirected(const Request& request);
  const Route* find(std::string_view path) const;
  // The route the request reaches, or nullptr when it is redirected or unknown.
  const Route* find(const Request& request) const;

  // Searched in turn: a server has a handful of routes.
  std::vector<std::pair<std::string, Route>> routes_;
};

// The canonical form of a path: rooted, no empty, "." or ".." segments, a trailing slash kept.
std::string cleanPath(std::string_view path);
