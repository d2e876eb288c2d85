#pragma once
// Decoding JSON text into records straight from the parser's events, without building a document
// tree: each string lands in its field as it is read, and members that no field wants are passed
// over. Basecamp documents and pages run to hundreds of KiB; this is what keeps them cheap.
//
// Rules: members are applied one by one, in order. A member key matches a field's key exactly,
// else without regard to letter case; unknown keys are ignored; an absent key or null leaves the
// field as it was; a later member overwrites what an earlier one set; a value of the wrong JSON
// type is an error. A nested record is filled member by member over what it holds; a list is
// cleared when its member begins. Integer fields take only integers that fit in 64 signed bits.
// Untyped fields take the member's value as parseJson builds it (infinities are refused, except
// by a raw field); within it, a repeated key keeps its last value. Lone surrogate escapes read as
// U+FFFD.

#include <memory>
#include <string_view>
#include <vector>

#include "platform/json_parse.h"
#include "platform/json_record.h"
#include "platform/result.h"

// Decodes one JSON value, fed in pieces, into a record (or any field type) as it arrives. A wrong
// type does not stop the decoding: the other fields are still filled, and the first such error
// is returned by finish().
class RecordDecoder {
 public:
  template <class T>
  RecordDecoder(T& target, JsonInput input) : RecordDecoder(JsonTarget(target), input) {}
  RecordDecoder(JsonTarget target, JsonInput input);
  ~RecordDecoder();
  RecordDecoder(const RecordDecoder&) = delete;
  RecordDecoder& operator=(const RecordDecoder&) = delete;

  // Feeds the next piece. Fails only when the text is not well-formed JSON; later calls then
  // return the same error.
  Status write(std::string_view piece);
  // The value is complete. With JsonInput::kStream, further input is not examined.
  bool done() const;
  // Call once no more input will come. Returns the text's error when it is not well-formed JSON
  // (or incomplete), else the first wrong type, if any.
  Status finish();
  // The text failed as JSON, as opposed to a field having a wrong type.
  bool malformed() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

namespace json_detail {

// Decodes `text`, the whole input, into `target` as a RecordDecoder fed it at once would, with the
// parser on the stack. `malformed` is set when the text failed as JSON.
Status decodeWholeText(std::string_view text, const Slot& target, bool& malformed);

}  // namespace json_detail

// Parses one JSON array (or null) fed in pieces and appends its elements, decoded, to a list.
// Only white space may follow the array. The first error ends the decoding.
class RecordArrayStreamParser {
 public:
  template <class T>
  explicit RecordArrayStreamParser(std::vector<T>& target) : RecordArrayStreamParser(JsonTarget(target)) {}
  // `list` designates a std::vector.
  explicit RecordArrayStreamParser(JsonTarget list);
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
