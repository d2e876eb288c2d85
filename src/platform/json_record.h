#pragma once
// Records as the JSON decoder sees them. A record declares its fields once, in a static template
// that serves decoding and encoding:
//
//   struct TokenState {
//     std::string AccessToken;
//     std::int64_t ExpiresAt = 0;
//     template <class Self, class Visitor>
//     static void describe(Self& self, Visitor& field) {
//       field("access_token", self.AccessToken);
//       field("expires_at", self.ExpiresAt);
//     }
//   };
//
// A field is a string, a 64-bit integer, a boolean, a nested record, a list (std::vector) of
// these, or untyped: boost::json::value, boost::json::object, std::optional<boost::json::value>
// (raw: also records that the key was present, null included), or ExactUntyped (raw, and a number
// keeps its text).
//
// The decoder reaches a field through a Slot: where the next value goes, and what it may be.

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/ascii.h"
#include "platform/unicode.h"

// A raw untyped field whose value can be written back exactly as it was sent: a number keeps the
// text it was written with, which a 64-bit float could change (9007199254740993, 1.50). Decoded
// from a document tree rather than from text, a number has no text and is written from its value.
struct ExactUntyped {
  std::optional<boost::json::value> value;  // absent, or the member's value (null included)
  std::string numberText;                   // the text of a number value, as written; else empty
};

// Options a record may pass as a field's third argument.
enum class FieldOption { kNone, kOmitEmpty };

namespace json_detail {

// Visits nothing; used only to recognise records.
struct NoVisitor {
  template <class T>
  void operator()(std::string_view, T&, FieldOption = FieldOption::kNone) {}
};

template <class T>
concept Record = std::is_class_v<T> && requires(T& record, NoVisitor& v) { T::describe(record, v); };

struct RecordOps;
struct ListOps;

struct Slot {
  enum Kind : std::uint8_t { kSkip, kString, kInteger, kBoolean, kRecord, kList, kValue, kObject, kRaw, kExact };
  Kind kind = kSkip;
  void* target = nullptr;
  const RecordOps* record = nullptr;
  const ListOps* list = nullptr;
  std::string_view key;  // the field's declared key, which error texts name; empty at the top
};

struct RecordOps {
  Slot (*field)(void* record, std::string_view key);  // kSkip when no field takes the key
};

struct ListOps {
  void (*clear)(void* list);
  Slot (*append)(void* list);
};

template <class T>
Slot slotFor(T& target, std::string_view key = {});

// Finds the field a member key names: the field keys are compared exactly, or without regard to
// letter case. Field keys are ASCII, so an ASCII member key needs only the ASCII comparison.
class FieldFinder {
 public:
  FieldFinder(std::string_view key, bool exact) : key_(key), exact_(exact), asciiKey_(isAscii(key)) {}
  template <class T>
  void operator()(std::string_view fieldKey, T& field, FieldOption = FieldOption::kNone) {
    if (found_.kind != Slot::kSkip) return;
    bool same = exact_ ? fieldKey == key_ : asciiKey_ ? equalsIgnoringCase(fieldKey, key_) : equalFold(fieldKey, key_);
    if (same) found_ = slotFor(field, fieldKey);
  }
  Slot found() const { return found_; }

 private:
  std::string_view key_;
  bool exact_;
  bool asciiKey_;
  Slot found_;
};

// An exact key match wins over one without regard to case.
template <Record T>
const RecordOps* recordOps() {
  static const RecordOps ops{[](void* record, std::string_view key) {
    T& target = *static_cast<T*>(record);
    FieldFinder exact(key, true);
    T::describe(target, exact);
    if (exact.found().kind != Slot::kSkip) return exact.found();
    FieldFinder folded(key, false);
    T::describe(target, folded);
    return folded.found();
  }};
  return &ops;
}

template <class E>
const ListOps* listOps() {
  static const ListOps ops{[](void* list) { static_cast<std::vector<E>*>(list)->clear(); },
                           [](void* list) { return slotFor(static_cast<std::vector<E>*>(list)->emplace_back()); }};
  return &ops;
}

template <class T>
struct IsList : std::false_type {};
template <class E>
struct IsList<std::vector<E>> : std::true_type {
  using Element = E;
};

template <class T>
Slot slotFor(T& target, std::string_view key) {
  if constexpr (std::is_same_v<T, std::string>) {
    return {Slot::kString, &target, nullptr, nullptr, key};
  } else if constexpr (std::is_same_v<T, std::int64_t>) {
    return {Slot::kInteger, &target, nullptr, nullptr, key};
  } else if constexpr (std::is_same_v<T, bool>) {
    return {Slot::kBoolean, &target, nullptr, nullptr, key};
  } else if constexpr (std::is_same_v<T, boost::json::value>) {
    return {Slot::kValue, &target, nullptr, nullptr, key};
  } else if constexpr (std::is_same_v<T, boost::json::object>) {
    return {Slot::kObject, &target, nullptr, nullptr, key};
  } else if constexpr (std::is_same_v<T, std::optional<boost::json::value>>) {
    return {Slot::kRaw, &target, nullptr, nullptr, key};
  } else if constexpr (std::is_same_v<T, ExactUntyped>) {
    return {Slot::kExact, &target, nullptr, nullptr, key};
  } else if constexpr (IsList<T>::value) {
    return {Slot::kList, &target, nullptr, listOps<typename IsList<T>::Element>(), key};
  } else {
    static_assert(Record<T>, "a decoded field is a string, integer, boolean, record, list or untyped value");
    return {Slot::kRecord, &target, recordOps<T>(), nullptr, key};
  }
}

}  // namespace json_detail

// Where a decoder puts what it reads: a record, a list or any other field type, held without its
// type so that code which is not a template (a fetch, a stream parser) can fill any of them.
// `target` must outlive the decoding.
class JsonTarget {
 public:
  template <class T>
    requires(!std::is_same_v<std::remove_cv_t<T>, JsonTarget>)
  explicit JsonTarget(T& target) : slot_(json_detail::slotFor(target)) {}

  const json_detail::Slot& slot() const { return slot_; }

 private:
  json_detail::Slot slot_;
};
