/*
 * These tests check the fake client's cancellation against its script. A context cancelled before
 * sending records no request. Cancelling while the body is still arriving keeps the status and
 * ends the reading through bodyError. A context that is never cancelled receives the whole body.
 */
#include "testing/fake_http_client.h"

#include <gtest/gtest.h>

namespace {

const std::string kURL = "https://api/1/projects.json";

HttpRequest get(const std::string& url) { return HttpRequest{"GET", url, {}, ""}; }

TEST(FakeHttpClient, CancelledContextSendsNothing) {
  FakeHttpClient client;
  client.answer(kURL, {200, "[]", {}, ""});
  ManualContext context;
  context.cancel();
  // The sink is never reached here: the cancelled context fails the send before the request is
  // recorded or the script is consulted.
  auto result = client.send(context, get(kURL), [](const HttpResponseHead&, std::string_view) { return true; });
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().text, "GET " + kURL + ": request cancelled");  // as the libcurl client says it
  EXPECT_TRUE(client.sent().empty());
}

TEST(FakeHttpClient, CancellingDuringTheBodyStopsTheReading) {
  FakeHttpClient client;
  // The 100 bytes arrive in 7-byte pieces. The sink takes the first piece, then cancels. The check
  // before the second piece sees the cancellation and sets bodyError, so only 7 bytes arrive.
  client.answer(kURL, {200, std::string(100, 'x'), {}, ""});
  ManualContext context;
  std::string received;
  auto result = client.send(context, get(kURL), [&](const HttpResponseHead&, std::string_view chunk) {
    received.append(chunk);
    context.cancel();  // the caller goes away after the first piece
    return true;
  });
  ASSERT_TRUE(result.ok()) << result.error().text;
  EXPECT_EQ(result.value().head.status, 200);
  ASSERT_TRUE(result.value().bodyError.has_value());
  EXPECT_EQ(result.value().bodyError->text, "GET " + kURL + ": request cancelled");
  EXPECT_LT(received.size(), 100u);
  EXPECT_FALSE(received.empty());
}

TEST(FakeHttpClient, UncancelledAnswerArrivesWhole) {
  FakeHttpClient client;
  client.answer(kURL, {200, std::string(100, 'x'), {}, ""});
  std::string received;
  // The 100 bytes come in fifteen pieces, fourteen of 7 bytes and one of 2, and they join back
  // into the whole body.
  auto result = client.send(Context::background(), get(kURL), [&](const HttpResponseHead&, std::string_view chunk) {
    received.append(chunk);
    return true;
  });
  ASSERT_TRUE(result.ok());
  EXPECT_FALSE(result.value().bodyError.has_value());
  EXPECT_EQ(received, std::string(100, 'x'));
  EXPECT_EQ(client.sent().size(), 1u);
}

}  // namespace
