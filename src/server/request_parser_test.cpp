/*
 * Drives RequestParser by feeding it text through put(). The header test starts from a Request
 * holding four stale headers to show they are overwritten and trimmed. The PostBody fixture reads
 * a POST header and then points the body at a string with a limit.
 */
#include "server/request_parser.h"

#include <gtest/gtest.h>

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/error.hpp>

namespace http = boost::beast::http;

namespace {

// Feeds `text` to the parser until it takes no more; returns what it left.
std::string_view feed(RequestParser& parser, std::string_view text, boost::beast::error_code& ec) {
  // put may take only part of the text; the loop feeds the rest again and stops on an error or
  // when nothing was taken.
  while (!text.empty() && !parser.is_done()) {
    std::size_t used = parser.put(boost::asio::buffer(text.data(), text.size()), ec);
    text.remove_prefix(used);
    if (ec || used == 0) break;
  }
  return text;
}

}  // namespace

TEST(RequestParser, HeaderGoesIntoTheRequest) {
  Request request;
  request.headers = {{"Old", "one"}, {"Old", "two"}, {"Old", "three"}, {"Old", "four"}};  // a previous request's
  RequestParser parser(request);
  boost::beast::error_code ec;
  feed(parser, "GET /a%20b?x=1 HTTP/1.1\r\nHost: h\r\nExpect: first\r\nX-Long: " + std::string(40, 'v') +
                   "\r\nexpect: second\r\n\r\n", ec);
  ASSERT_FALSE(ec) << ec.message();
  ASSERT_TRUE(parser.is_done());
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(parser.target(), "/a%20b?x=1");
  EXPECT_EQ(parser.version(), 11);
  EXPECT_EQ(parser.hostCount(), 1);
  // Of the two Expect headers, expect() gives the first, while both stay in the header list with
  // their own letter case.
  EXPECT_EQ(parser.expect(), "first");
  HeaderList expected = {{"Host", "h"}, {"Expect", "first"}, {"X-Long", std::string(40, 'v')}, {"expect", "second"}};
  EXPECT_EQ(request.headers, expected);
}

// A POST whose header, with the body framing given, has been read; the body goes to `body`.
class PostBody : public ::testing::Test {
 protected:
  void readHeader(std::string_view framing, std::size_t limit) {
    feed(parser, "POST /mcp HTTP/1.1\r\nHost: h\r\n" + std::string(framing) + "\r\n\r\n", ec);
    ASSERT_TRUE(parser.is_header_done());
    parser.bodyTo(&body, limit);
  }

  Request request;
  RequestParser parser{request};
  std::string body;
  boost::beast::error_code ec;
};

TEST_F(PostBody, ChunkedWithoutItsTrailer) {
  readHeader("Transfer-Encoding: chunked", 100);
  // Chunk extensions and the trailer field are dropped: only chunk data reaches the body, and the
  // header list keeps just the two fields read before it.
  feed(parser, "3\r\nabc\r\n2;ext=1\r\nde\r\n0\r\nTrailer-Field: t\r\n\r\n", ec);
  ASSERT_FALSE(ec) << ec.message();
  EXPECT_TRUE(parser.is_done());
  EXPECT_EQ(body, "abcde");
  EXPECT_EQ(request.headers, (HeaderList{{"Host", "h"}, {"Transfer-Encoding", "chunked"}}));
}

TEST_F(PostBody, StopsAtItsLimit) {
  readHeader("Content-Length: 10", 4);
  std::string_view rest = feed(parser, "0123456789", ec);
  EXPECT_EQ(ec, http::error::need_buffer);
  EXPECT_EQ(body, "0123");
  EXPECT_EQ(rest, "456789");
  EXPECT_FALSE(parser.is_done());
  // The first 4 of the 10 bytes fill the limit; clearing the sink frees room for 4 more, so the
  // second feed takes "4567" and leaves "89".
  body.clear();  // the rest is dropped: more room for it
  ec = {};
  rest = feed(parser, rest, ec);
  EXPECT_EQ(ec, http::error::need_buffer);
  EXPECT_EQ(body, "4567");
  EXPECT_EQ(rest, "89");
}
