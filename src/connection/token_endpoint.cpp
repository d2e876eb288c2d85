#include "connection/token_endpoint.h"

#include "platform/http_fetch.h"
#include "platform/json_decode.h"
#include "platform/query.h"
#include "platform/unicode.h"

namespace {

// A token answer is a few hundred bytes; one beyond this is cut, and then fails to decode.
constexpr std::size_t kTokenAnswerLimit = 1024 * 1024;
// Of a refusal, only this much of the body is shown (cut at a character boundary), and only a
// few bytes more are read.
constexpr std::size_t kRefusalExcerptLimit = 8192;
constexpr std::size_t kRefusalReadLimit = kRefusalExcerptLimit + 3;

}  // namespace

Result<TokenAnswer> requestTokens(HttpClient& http, const OAuthClient& client, const Context& context,
                                  std::vector<std::pair<std::string, std::string>> form,
                                  std::string_view refusalPrefix, bool* refusedForGood) {
  HttpRequest request{"POST", client.authOrigin + "/authorization/token",
                      {{"Content-Type", "application/x-www-form-urlencoded"}, {"User-Agent", client.userAgent}},
                      encodeForm(std::move(form))};
  auto answer = fetch(http, context, request, kTokenAnswerLimit, kRefusalReadLimit);
  if (!answer) return answer.error();
  const int status = answer.value().head.status;
  if (!isSuccess(answer.value().head)) {
    if (refusedForGood != nullptr) *refusedForGood = status == 400 || status == 401;
    return makeError(std::string(refusalPrefix) + std::string(utf8Prefix(answer.value().body, kRefusalExcerptLimit)));
  }
  if (answer.value().bodyError) return *answer.value().bodyError;
  TokenAnswer tokens;
  if (Status decoded = decodeJsonText(answer.value().body, tokens); !decoded) return decoded.error();
  if (tokens.AccessToken.empty()) {
    return makeError(std::string(refusalPrefix) + "the token endpoint answered without an access token");
  }
  return tokens;
}
