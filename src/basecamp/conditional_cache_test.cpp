/*
 * Exercises ConditionalCache on its own: separation by scope and address, which answers qualify,
 * least-recently-used eviction within the byte capacity, eviction not invalidating held answers,
 * and concurrent use.
 */
#include "basecamp/conditional_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// With the default ETag and no Last-Modified, size() is the body plus 4.
KeptAnswer answer(std::string body, std::string etag = "\"v1\"") {
  KeptAnswer kept;
  kept.etag = std::move(etag);
  kept.body = std::move(body);
  return kept;
}

// Keeping again at the same scope and address replaces the entry rather than adding one.
// Forgetting it returns the byte count to 0.
TEST(ConditionalCache, KeepsPerScopeAndAddress) {
  ConditionalCache cache(1 << 20);
  cache.keep("account 1", "https://api/1/projects.json", answer("[1]"));
  ASSERT_NE(cache.find("account 1", "https://api/1/projects.json"), nullptr);
  EXPECT_EQ(cache.find("account 1", "https://api/1/projects.json")->body, "[1]");
  // Another account, another connection or another page never sees it.
  EXPECT_EQ(cache.find("account 2", "https://api/1/projects.json"), nullptr);
  EXPECT_EQ(cache.find("account 1", "https://api/1/projects.json?page=2"), nullptr);
  cache.keep("account 1", "https://api/1/projects.json", answer("[1,2]", "\"v2\""));
  EXPECT_EQ(cache.find("account 1", "https://api/1/projects.json")->etag, "\"v2\"");
  EXPECT_EQ(cache.entries(), 1u);
  cache.forget("account 1", "https://api/1/projects.json");
  EXPECT_EQ(cache.find("account 1", "https://api/1/projects.json"), nullptr);
  EXPECT_EQ(cache.bytes(), 0u);
}

// Either validator is enough to keep an answer; one with neither is dropped.
TEST(ConditionalCache, KeepsOnlyWhatCanBeAskedAgainConditionally) {
  ConditionalCache cache(1 << 20);
  cache.keep("s", "u", answer("[]", ""));
  EXPECT_EQ(cache.find("s", "u"), nullptr);
  KeptAnswer dated = answer("[]", "");
  dated.lastModified = "Wed, 16 Dec 2026 10:00:00 GMT";
  cache.keep("s", "u", dated);
  EXPECT_NE(cache.find("s", "u"), nullptr);
}

// Room for exactly three equal answers. Finding "a" moves it to the front, which leaves "b" last,
// so "b" is evicted when "d" arrives.
TEST(ConditionalCache, LeastRecentlyUsedGoFirst) {
  const std::string body(100, 'x');
  const std::size_t each = answer(body).size();
  ConditionalCache cache(3 * each);
  cache.keep("s", "a", answer(body));
  cache.keep("s", "b", answer(body));
  cache.keep("s", "c", answer(body));
  ASSERT_NE(cache.find("s", "a"), nullptr);  // a is now the most recently used
  cache.keep("s", "d", answer(body));        // b goes
  EXPECT_EQ(cache.find("s", "b"), nullptr);
  EXPECT_NE(cache.find("s", "a"), nullptr);
  EXPECT_NE(cache.find("s", "c"), nullptr);
  EXPECT_NE(cache.find("s", "d"), nullptr);
  EXPECT_LE(cache.bytes(), 3 * each);
  // An answer beyond the whole capacity is not kept, and replaces nothing kept.
  cache.keep("s", "huge", answer(std::string(4 * each, 'y')));
  EXPECT_EQ(cache.find("s", "huge"), nullptr);
  EXPECT_EQ(cache.entries(), 3u);
}

// Each answer is 154 bytes against a capacity of 200, so keeping "b" must evict "a".
TEST(ConditionalCache, AKeptAnswerOutlivesItsEviction) {
  ConditionalCache cache(200);
  cache.keep("s", "a", answer(std::string(150, 'x')));
  auto held = cache.find("s", "a");
  cache.keep("s", "b", answer(std::string(150, 'y')));  // evicts a
  EXPECT_EQ(cache.find("s", "a"), nullptr);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->body, std::string(150, 'x'));
}

// Four threads each keep and find 500 times over at most 50 addresses, since i*7+t is taken mod
// 50. The capacity bound must still hold after every thread has joined.
TEST(ConditionalCache, ManyThreadsAtOnce) {
  ConditionalCache cache(64 * 1024);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&cache, t] {
      for (int i = 0; i < 500; ++i) {
        std::string url = std::to_string((i * 7 + t) % 50);
        cache.keep("s", url, answer(std::string(100 + i % 300, 'z')));
        (void)cache.find("s", url);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_LE(cache.bytes(), 64u * 1024);
  EXPECT_LE(cache.entries(), 50u);
}

}  // namespace
