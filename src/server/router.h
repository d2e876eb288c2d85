#pragma once
// An exact-path router: a request reaches a handler only when its decoded path equals a
// registered path byte for byte; method and query play no part. A path that is not in canonical
// form ("//", "." or ".." segments) is redirected (301) to its cleaned form, query kept, except for
// CONNECT. Anything else, "*" of OPTIONS * included, is answered 404 "404 page not found".
// Each route carries its whole policy: who is admitted, and whether its handler reads the body.
// The HTTP server finds a request's route once, from its header, and asks it everything.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/http_message.h"

// What the HTTP server asks a route about a request, from its header alone and on its event
// loop, so both must answer at once. Unset, every request is admitted and no body is read.
struct RoutePolicy {
  // Lets the request through (true), or fills `response` with its refusal: a refused request
  // reaches no handler, and its body is neither invited nor kept.
  std::function<bool(Response& response, const Request& request)> admit;
  // Of an admitted request: whether the handler reads the body. Only then is it read (and
  // "100 Continue" sent) before the handler runs; otherwise it is dropped, up to a bound.
  std::function<bool(const Request& request)> readsBody;
};

struct Route {
  Handler handler;
  RoutePolicy policy;
};

class Router {
 public:
  Router();
  void handle(std::string path, Handler handler, RoutePolicy policy = {});
  // The route a request reaches: a registered one, or the router's own redirect or "not found",
  // which admit everyone and read no body. The router must outlive the result.
  const Route& find(const Request& request) const;

 private:
  static bool redirected(const Request& request);

  // Searched in turn: a server has a handful of routes.
  std::vector<std::pair<std::string, Route>> routes_;
  Route redirect_;
  Route notFound_;
};

// The canonical form of a path: rooted, no empty, "." or ".." segments, a trailing slash kept.
std::string cleanPath(std::string_view path);
