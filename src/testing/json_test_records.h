#pragma once
// Records and feeding helpers shared by the JSON decoding tests.

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json_record_stream.h"
#include "platform/json_write.h"

namespace json_test {

struct Person {
  std::int64_t ID = 0;
  std::string Name;
  template <class Self, class V>
  static void describe(Self& self, V& field) {
    field("id", self.ID);
    field("name", self.Name);
  }
};

struct Item {
  std::int64_t ID = 0;
  std::string Title;
  bool Done = false;
  std::vector<Person> People;
  Person Owner;
  template <class Self, class V>
  static void describe(Self& self, V& field) {
    field("id", self.ID);
    field("title", self.Title);
    field("done", self.Done);
    field("people", self.People);
    field("owner", self.Owner);
  }
};

struct Loose {
  std::string Name;
  boost::json::value Extra;
  boost::json::object Meta;
  std::optional<boost::json::value> Raw;
  template <class Self, class V>
  static void describe(Self& self, V& field) {
    field("name", self.Name);
    field("extra", self.Extra);
    field("meta", self.Meta);
    field("raw", self.Raw, FieldOption::kOmitEmpty);
  }
};

inline std::string written(const Item& item) { return encodeJson(item); }

// The writer takes no plain untyped field in a record: each is written by hand.
inline std::string written(const Loose& loose) {
  JsonWriter w;
  w.beginObject();
  w.key("name");
  w.string(loose.Name);
  w.key("extra");
  w.untyped(loose.Extra);
  w.key("meta");
  w.untyped(boost::json::value(loose.Meta));
  if (loose.Raw) {
    w.key("raw");
    w.untyped(*loose.Raw);
  }
  w.endObject();
  return w.take();
}

// Feeds `text` one byte at a time.
template <class Parser>
Status feedBytes(std::string_view text, Parser& parser) {
  for (char c : text) {
    if (Status written = parser.write(std::string_view(&c, 1)); !written) return written;
  }
  return parser.finish();
}

// A document streamed in one-byte pieces.
template <class T>
Status streamDocument(std::string_view text, T& target) {
  RecordDecoder decoder(target, JsonInput::kStream);
  return feedBytes(text, decoder);
}

// The only element of a page streamed in one-byte pieces.
template <class T>
Status streamElement(std::string_view element, T& target) {
  std::string text = "[";
  text.append(element);
  text.push_back(']');
  std::vector<T> page;
  RecordArrayStreamParser parser(page);
  Status status = feedBytes(text, parser);
  if (status && page.size() == 1) target = page[0];
  return status;
}

}  // namespace json_test
