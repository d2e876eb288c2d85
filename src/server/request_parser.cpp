/*
 * Callbacks for Beast's basic_parser that write the header straight into the Request and pass body
 * bytes to a sink with a size limit. Header entries reuse the strings an earlier request left, and
 * on_header_impl trims the entries this request did not overwrite.
 */
#include "server/request_parser.h"

#include <boost/beast/http/error.hpp>

#include <algorithm>

namespace http = boost::beast::http;

void RequestParser::on_request_impl(http::verb, boost::beast::string_view method, boost::beast::string_view target, int version,
                                    boost::beast::error_code&) {
  request_.method.assign(method);
  target_.assign(target);
  version_ = version;
}

void RequestParser::on_field_impl(http::field name, boost::beast::string_view nameText, boost::beast::string_view value,
                                  boost::beast::error_code&) {
  if (is_header_done()) return;  // a trailer field: handlers see the header only
  if (name == http::field::host) ++hosts_;
  // Only the first Expect is remembered; any later ones still go into the header list.
  if (name == http::field::expect && !expectSeen_) {
    expect_.assign(value);
    expectSeen_ = true;
  }
  auto& headers = request_.headers;
  // Strings from an earlier request are overwritten in place; a new slot is added only once the
  // old entries run out.
  if (fields_ == headers.size()) headers.emplace_back();
  headers[fields_].first.assign(nameText);
  headers[fields_].second.assign(value);
  ++fields_;
}

void RequestParser::on_header_impl(boost::beast::error_code&) { request_.headers.resize(fields_); }

std::size_t RequestParser::on_body_impl(boost::beast::string_view body, boost::beast::error_code& ec) {
  // With no sink the room is zero, so every body byte is refused with need_buffer. With limit 4
  // and 4 bytes already held, room is 4 - min(4, 4) = 0.
  std::size_t room = sink_ == nullptr ? 0 : limit_ - std::min(limit_, sink_->size());
  std::size_t taken = std::min(room, body.size());
  if (taken > 0) sink_->append(body.data(), taken);
  if (taken < body.size()) ec = http::error::need_buffer;
  return taken;
}

std::size_t RequestParser::on_chunk_body_impl(std::uint64_t, boost::beast::string_view body, boost::beast::error_code& ec) {
  return on_body_impl(body, ec);
}
