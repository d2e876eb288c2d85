#pragma once
// Decoding a JSON array of records straight from the parser's events, without building a document
// tree: each string lands in its field as it is read, and members that no field wants are passed
// over. Pages of Basecamp records run to hundreds of KiB; this is what keeps them cheap.
//
// The rules are those of json_decode.h (keys exact, else without regard to case; unknown keys
// ignored; null leaves a field as it was; a wrong type is an error). Fields may be strings, 64-bit
// integers, booleans, nested records and lists of these. The first error ends the decoding.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/json_decode.h"
#include "platform/result.h"

namespace json_detail {

struct RecordOps;
struct ListOps;

// Where the next value goes.
struct Slot {
  enum Kind : std::uint8_t { kSkip, kString, kInteger, kBoolean, kRecord, kList };
  Kind kind = kSkip;
  void* target = nullptr;
  const RecordOps* record = nullptr;
  const ListOps* list = nullptr;
};

struct RecordOps {
  Slot (*field)(void* record, std::string_view key);  // kSkip when no field takes the key
};

struct ListOps {
  void (*clear)(void* list);
  Slot (*append)(void* list);
};

template <class T>
Slot slotFor(T& target);

// Finds the slot of the field a key names: an exact match first, then one without regard to case.
class SlotFinder {
 public:
  SlotFinder(std::string_view key, bool exact) : key_(key), exact_(exact), asciiKey_(isAscii(key)) {}
  template <class T>
  void operator()(std::string_view fieldKey, T& field, FieldOption = FieldOption::kNone) {
    if (found_.kind != Slot::kSkip) return;
    bool same = exact_ ? fieldKey == key_ : asciiKey_ ? asciiEqualFold(fieldKey, key_) : equalFold(fieldKey, key_);
    if (same) found_ = slotFor(field);
  }
  Slot found() const { return found_; }

 private:
  std::string_view key_;
  bool exact_;
  bool asciiKey_;
  Slot found_;
};

template <Record T>
const RecordOps* recordOps() {
  static const RecordOps ops{[](void* record, std::string_view key) {
    T& target = *static_cast<T*>(record);
    SlotFinder exact(key, true);
    T::describe(target, exact);
    if (exact.found().kind != Slot::kSkip) return exact.found();
    SlotFinder folded(key, false);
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
Slot slotFor(T& target) {
  if constexpr (std::is_same_v<T, std::string>) {
    return {Slot::kString, &target, nullptr, nullptr};
  } else if constexpr (std::is_same_v<T, std::int64_t>) {
    return {Slot::kInteger, &target, nullptr, nullptr};
  } else if constexpr (std::is_same_v<T, bool>) {
    return {Slot::kBoolean, &target, nullptr, nullptr};
  } else if constexpr (IsList<T>::value) {
    return {Slot::kList, &target, nullptr, listOps<typename IsList<T>::Element>()};
  } else {
    static_assert(Record<T>, "a streamed record holds strings, integers, booleans, records and lists");
    return {Slot::kRecord, &target, recordOps<T>(), nullptr};
  }
}

}  // namespace json_detail

// Parses one JSON array (or null) fed in pieces and appends its elements, decoded, to a list.
// Only white space may follow the array.
class RecordArrayStreamParser {
 public:
  template <class T>
  explicit RecordArrayStreamParser(std::vector<T>& target) : RecordArrayStreamParser(json_detail::slotFor(target)) {}
  explicit RecordArrayStreamParser(json_detail::Slot list);
  ~RecordArrayStreamParser();
  RecordArrayStreamParser(const RecordArrayStreamParser&) = delete;
  RecordArrayStreamParser& operator=(const RecordArrayStreamParser&) = delete;

  Status write(std::string_view piece);
  // Call once no more input will come. Fails when the array is incomplete.
  Status finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
