#pragma once
// Writing JSON text. Strings are escaped the HTML-safe way ("<", ">" and "&" as \u003c, \u003e and
// \u0026; U+2028 and U+2029 escaped too) and each invalid UTF-8 byte becomes U+FFFD. Records (see
// json_record.h) are written with their fields in declared order, leaving out empty fields marked
// FieldOption::kOmitEmpty. Untyped objects are written with their keys sorted by byte value, and
// every untyped number as a 64-bit float in its shortest round-trip form.

#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json_decode.h"

// JSON text produced elsewhere, written as it is; the text must outlive the writing.
struct RawJson {
  std::string_view text;
};

class JsonWriter {
 public:
  void null();
  void boolean(bool b);
  void integer(std::int64_t i);
  void number(double d);
  void string(std::string_view s);
  void raw(std::string_view text);
  void untyped(const boost::json::value& v);

  void beginObject();
  void key(std::string_view k);
  void endObject();
  void beginArray();
  void endArray();

  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  void separate();

  std::string out_;
  // One entry per open object or array: true until its first member has been written.
  std::vector<bool> first_;
  bool afterKey_ = false;
};

// Appends `text` to `out` as a JSON string literal, quotes included.
void appendJsonString(std::string& out, std::string_view text);
// Appends a 64-bit float in its shortest form: plain decimal from 1e-6 up to below 1e21,
// otherwise with an exponent ("1e+21", "1e-7").
void appendJsonNumber(std::string& out, double d);

namespace json_detail {

inline void writeValue(JsonWriter& w, const std::string& s) { w.string(s); }
inline void writeValue(JsonWriter& w, std::string_view s) { w.string(s); }
inline void writeValue(JsonWriter& w, const char* s) { w.string(s); }
inline void writeValue(JsonWriter& w, std::int64_t i) { w.integer(i); }
inline void writeValue(JsonWriter& w, int i) { w.integer(i); }
inline void writeValue(JsonWriter& w, bool b) { w.boolean(b); }
inline void writeValue(JsonWriter& w, double d) { w.number(d); }
inline void writeValue(JsonWriter& w, const RawJson& raw) { w.raw(raw.text); }
inline void writeValue(JsonWriter& w, const boost::json::value& v) { w.untyped(v); }
inline void writeValue(JsonWriter& w, const boost::json::object& o) { w.untyped(boost::json::value(o)); }
inline void writeValue(JsonWriter& w, const std::optional<boost::json::value>& v) {
  if (v) w.untyped(*v);
  else w.null();
}
inline void writeValue(JsonWriter& w, const ExactUntyped& v) {
  if (!v.numberText.empty()) w.raw(v.numberText);
  else writeValue(w, v.value);
}
template <class T>
void writeValue(JsonWriter& w, const std::vector<T>& list);
template <class T>
void writeValue(JsonWriter& w, const std::optional<T>& v);
template <Record T>
void writeValue(JsonWriter& w, const T& record);

inline bool isEmpty(const std::string& s) { return s.empty(); }
inline bool isEmpty(std::int64_t i) { return i == 0; }
inline bool isEmpty(bool b) { return !b; }
inline bool isEmpty(const RawJson& raw) { return raw.text.empty(); }
inline bool isEmpty(const boost::json::object& o) { return o.empty(); }
inline bool isEmpty(const ExactUntyped& v) { return !v.value.has_value(); }
template <class T>
bool isEmpty(const std::vector<T>& list) { return list.empty(); }
// A record is never empty, like a nested object always written.
template <Record T>
bool isEmpty(const T&) { return false; }
// An optional field is empty only when it holds nothing at all.
template <class T>
bool isEmpty(const std::optional<T>& v) { return !v.has_value(); }

class FieldWriter {
 public:
  explicit FieldWriter(JsonWriter& w) : w_(w) {}
  template <class T>
  void operator()(std::string_view key, const T& field, FieldOption option = FieldOption::kNone) {
    if (option == FieldOption::kOmitEmpty && isEmpty(field)) return;
    w_.key(key);
    writeValue(w_, field);
  }

 private:
  JsonWriter& w_;
};

template <class T>
void writeValue(JsonWriter& w, const std::vector<T>& list) {
  w.beginArray();
  for (const auto& element : list) writeValue(w, element);
  w.endArray();
}

template <class T>
void writeValue(JsonWriter& w, const std::optional<T>& v) {
  if (v) writeValue(w, *v);
  else w.null();
}

template <Record T>
void writeValue(JsonWriter& w, const T& record) {
  w.beginObject();
  FieldWriter fields(w);
  T::describe(record, fields);
  w.endObject();
}

}  // namespace json_detail

// Writes a record, list, string, number or untyped value where the writer stands.
template <class T>
void writeJsonValue(JsonWriter& w, const T& value) {
  json_detail::writeValue(w, value);
}

// Encodes a record, list, string, number or untyped value as compact JSON text.
template <class T>
std::string encodeJson(const T& value) {
  JsonWriter w;
  writeJsonValue(w, value);
  return w.take();
}
