/*
 * Collects an answer's body into a string, capped by a limit that depends on whether the head's
 * status is a success.
 */
#include "platform/http_fetch.h"

Result<FetchedAnswer> fetch(HttpClient& client, const Context& context, const HttpRequest& request,
                            std::size_t limit, std::size_t refusalLimit) {
  FetchedAnswer answer;
  auto sent = client.send(context, request, [&](const HttpResponseHead& head, std::string_view chunk) {
    std::size_t kept = isSuccess(head) ? limit : refusalLimit;
    // The sink returns false once the body reaches `kept`, which ends the transfer. With a limit
    // of 0, the first chunk is dropped and reading stops at once.
    std::size_t room = kept - answer.body.size();
    answer.body.append(chunk.substr(0, room));
    return answer.body.size() < kept;
  });
  if (!sent) return sent.error();
  answer.head = std::move(sent.value().head);
  answer.bodyError = std::move(sent.value().bodyError);
  return answer;
}
