#pragma once
// Finds repeated keys within any one object of a JSON text, read exactly as our parsers read it
// (through the same feed, lone surrogate escapes included). A document tree keeps only the last
// of repeated keys while the streaming decoders apply each in turn, so the two may then differ.

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json_feed.h"

namespace fuzz_detail {

struct KeyCollector {
  static constexpr std::size_t max_object_size = boost::json::object::max_size();
  static constexpr std::size_t max_array_size = boost::json::array::max_size();
  static constexpr std::size_t max_key_size = boost::json::string::max_size();
  static constexpr std::size_t max_string_size = boost::json::string::max_size();
  using ec = boost::json::error_code;
  using sv = boost::json::string_view;

  std::vector<std::set<std::string>> open;  // the keys of each object being read
  std::string key;
  bool repeated = false;

  bool on_document_begin(ec&) { return true; }
  bool on_document_end(ec&) { return true; }
  bool on_object_begin(ec&) { open.emplace_back(); return true; }
  bool on_object_end(std::size_t, ec&) { open.pop_back(); return true; }
  bool on_array_begin(ec&) { return true; }
  bool on_array_end(std::size_t, ec&) { return true; }
  bool on_key_part(sv s, std::size_t, ec&) { key.append(s.data(), s.size()); return true; }
  bool on_key(sv s, std::size_t, ec&) {
    key.append(s.data(), s.size());
    repeated = !open.back().insert(key).second || repeated;
    key.clear();
    return true;
  }
  bool on_string_part(sv, std::size_t, ec&) { return true; }
  bool on_string(sv, std::size_t, ec&) { return true; }
  bool on_number_part(sv, ec&) { return true; }
  bool on_int64(std::int64_t, sv, ec&) { return true; }
  bool on_uint64(std::uint64_t, sv, ec&) { return true; }
  bool on_double(double, sv, ec&) { return true; }
  bool on_bool(bool, ec&) { return true; }
  bool on_null(ec&) { return true; }
  bool on_comment_part(sv, ec&) { return true; }
  bool on_comment(sv, ec&) { return true; }
};

}  // namespace fuzz_detail

// True when some object of `text` names a key twice; false also when the text is not JSON.
inline bool hasRepeatedKeys(std::string_view text) {
  json_detail::JsonFeed<fuzz_detail::KeyCollector> feed(JsonInput::kExact);
  return feed.write(text) && feed.finish() && feed.handler().repeated;
}
