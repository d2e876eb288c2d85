#pragma once
// Beast's HTTP/1 request parser, with the header going straight into a plain Request and the
// body into a string: no field is stored twice on its way to a handler.

#include <boost/beast/http/basic_parser.hpp>

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/http_message.h"

class RequestParser : public boost::beast::http::basic_parser<true> {
 public:
  // Method and headers go into `request`, which must outlive the parser; strings its previous
  // use left there are reused.
  explicit RequestParser(Request& request) : request_(request) {}

  // Body bytes go to the end of `*sink` from now on, until it holds `limit` bytes; beyond that
  // put() stops with error::need_buffer.
  void bodyTo(std::string* sink, std::size_t limit) {
    sink_ = sink;
    limit_ = limit;
  }

  std::string_view target() const { return target_; }
  int version() const { return version_; }
  int hostCount() const { return hosts_; }
  // The first Expect header's value.
  std::string_view expect() const { return expect_; }

 private:
  void on_request_impl(boost::beast::http::verb, boost::beast::string_view method, boost::beast::string_view target, int version,
                       boost::beast::error_code& ec) override;
  void on_response_impl(int, boost::beast::string_view, int, boost::beast::error_code&) override {}
  void on_field_impl(boost::beast::http::field name, boost::beast::string_view nameText, boost::beast::string_view value,
                     boost::beast::error_code& ec) override;
  void on_header_impl(boost::beast::error_code& ec) override;
  void on_body_init_impl(const boost::optional<std::uint64_t>&, boost::beast::error_code&) override {}
  std::size_t on_body_impl(boost::beast::string_view body, boost::beast::error_code& ec) override;
  void on_chunk_header_impl(std::uint64_t, boost::beast::string_view, boost::beast::error_code&) override {}
  std::size_t on_chunk_body_impl(std::uint64_t, boost::beast::string_view body, boost::beast::error_code& ec) override;
  void on_finish_impl(boost::beast::error_code&) override {}

  Request& request_;
  std::string target_;
  int version_ = 0;
  int hosts_ = 0;
  std::string expect_;
  bool expectSeen_ = false;
  std::size_t fields_ = 0;  // header fields read so far
  std::string* sink_ = nullptr;
  std::size_t limit_ = 0;
};
