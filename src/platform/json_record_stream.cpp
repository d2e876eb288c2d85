/*
 * Connects the record handler to a JSON feed three ways: RecordDecoder takes one value in pieces,
 * decodeWholeText takes a whole text at once, and RecordArrayStreamParser takes a page. The first
 * two run the handler in document mode, where a wrong type is only noted in its failure and
 * parsing goes on, so it is reported only after the text has proved well-formed. The page parser
 * runs it in page mode, where the first wrong type stops the feed.
 */
#include "platform/json_record_stream.h"

#include "platform/json_feed.h"
#include "platform/json_record_handler.h"

using json_detail::JsonFeed;
using json_detail::RecordHandler;

namespace {

// In a page, a wrong type ends the parse at once: when there is one, it is why the parse ended.
Status outcome(JsonFeed<RecordHandler>& feed) {
  if (auto& why = feed.handler().failure) return *why;
  if (feed.error()) return jsonParseError(feed.error());
  return {};
}

}  // namespace

struct RecordDecoder::Impl {
  Impl(const JsonTarget& target, JsonInput input) : feed(input, target.slot(), false) {}
  JsonFeed<RecordHandler> feed;
};

RecordDecoder::RecordDecoder(JsonTarget target, JsonInput input) : impl_(std::make_unique<Impl>(target, input)) {}
RecordDecoder::~RecordDecoder() = default;

// Checks only the feed's own result, because a wrong type leaves the feed going and is reported by
// finish().
Status RecordDecoder::write(std::string_view piece) {
  if (!impl_->feed.write(piece)) return jsonParseError(impl_->feed.error());
  return {};
}

bool RecordDecoder::done() const { return impl_->feed.done(); }

Status RecordDecoder::finish() {
  if (!impl_->feed.finish()) return jsonParseError(impl_->feed.error());
  if (auto& why = impl_->feed.handler().failure) return *why;
  return {};
}

bool RecordDecoder::malformed() const { return bool(impl_->feed.error()); }

Status json_detail::decodeWholeText(std::string_view text, const Slot& target, bool& malformed) {
  JsonFeed<RecordHandler> feed(JsonInput::kExact, target, false);
  bool parsed = feed.writeWhole(text);
  malformed = !parsed;
  if (!parsed) return jsonParseError(feed.error());
  if (auto& why = feed.handler().failure) return *why;
  return {};
}

struct RecordArrayStreamParser::Impl {
  explicit Impl(const JsonTarget& list) : feed(JsonInput::kExact, list.slot(), true) {}
  JsonFeed<RecordHandler> feed;
};

RecordArrayStreamParser::RecordArrayStreamParser(JsonTarget list) : impl_(std::make_unique<Impl>(list)) {}
RecordArrayStreamParser::~RecordArrayStreamParser() = default;

// The feed's result is dropped because outcome() checks both the handler's failure and the feed's
// error.
Status RecordArrayStreamParser::write(std::string_view piece) {
  (void)impl_->feed.write(piece);
  return outcome(impl_->feed);
}

Status RecordArrayStreamParser::finish() {
  (void)impl_->feed.finish();
  return outcome(impl_->feed);
}
