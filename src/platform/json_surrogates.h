#pragma once
// Lone surrogate escapes. Boost.JSON refuses a \uD800-\uDFFF escape that is not half of a valid
// pair, and so would refuse a whole text for one of them; yet people's text holds them (a
// JavaScript client that cuts a string inside an emoji sends one). This filter stands in front of
// every parser and rewrites each lone surrogate escape into \ufffd, which then decodes as U+FFFD;
// a valid pair passes unchanged. The rewrite has the same length, and text without a backslash is
// passed on as it is, without a copy.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace json_detail {

// The next lone surrogate escape in a text, or an escape the text so far cannot decide (cut by its
// end), or the end of the text.
struct EscapeScan {
  enum What : std::uint8_t { kEnd, kLone, kUndecided };
  std::size_t at;
  What what;
};

// Scans from `from`, which must not lie inside an escape. When `final` (no more input will come),
// nothing is undecided: a high surrogate escape at the very end is lone, and an unfinished escape is
// left for the parser to refuse.
EscapeScan scanEscapes(std::string_view text, std::size_t from, bool final);

}  // namespace json_detail

class LoneSurrogateFilter {
 public:
  // The longest escape that can be held back: a high surrogate escape and 5 bytes of what may be
  // its low half.
  static constexpr std::size_t kMaxHeld = 11;

  // Hands `piece` to `emit` (a callable taking a std::string_view, valid only during the call, and
  // returning false to stop) in one or more runs, each lone surrogate escape replaced. An escape
  // cut by the end of the piece is held back until the next piece or finish(). Returns false when
  // `emit` did.
  template <class Emit>
  bool write(std::string_view piece, Emit&& emit);
  // Hands on whatever is held back. Call once no more input will come.
  template <class Emit>
  bool finish(Emit&& emit);

 private:
  static constexpr std::size_t kStopped = static_cast<std::size_t>(-1);
  static constexpr std::string_view kReplacement = "\\ufffd";

  // Emits `text` up to its first undecided escape and returns where that begins (text.size() when
  // there is none), or kStopped.
  template <class Emit>
  static std::size_t pass(std::string_view text, bool final, Emit& emit);
  template <class Emit>
  bool decideHeld(std::string_view& piece, Emit& emit);

  char held_[kMaxHeld + 1];
  std::size_t heldSize_ = 0;
};

template <class Emit>
std::size_t LoneSurrogateFilter::pass(std::string_view text, bool final, Emit& emit) {
  std::size_t run = 0;
  while (true) {
    json_detail::EscapeScan scan = json_detail::scanEscapes(text, run, final);
    if (scan.at > run && !emit(text.substr(run, scan.at - run))) return kStopped;
    if (scan.what != json_detail::EscapeScan::kLone) return scan.at;
    if (!emit(kReplacement)) return kStopped;
    run = scan.at + kReplacement.size();
  }
}

// Joins the held-back escape with the first bytes of `piece`, enough to decide it, and passes
// them on; consumes those bytes from `piece`.
template <class Emit>
bool LoneSurrogateFilter::decideHeld(std::string_view& piece, Emit& emit) {
  char joined[kMaxHeld + 1];
  std::size_t old = heldSize_;
  std::size_t take = std::min(piece.size(), sizeof joined - old);
  std::memcpy(joined, held_, old);
  std::memcpy(joined + old, piece.data(), take);
  heldSize_ = 0;
  std::size_t stop = pass(std::string_view(joined, old + take), false, emit);
  if (stop == kStopped) return false;
  if (stop >= old) {
    piece.remove_prefix(stop - old);  // any undecided escape lies in the piece: scanned from there
  } else {
    heldSize_ = old + take - stop;
    std::memcpy(held_, joined + stop, heldSize_);
    piece.remove_prefix(take);
  }
  return true;
}

template <class Emit>
bool LoneSurrogateFilter::write(std::string_view piece, Emit&& emit) {
  while (heldSize_ > 0 && !piece.empty()) {
    if (!decideHeld(piece, emit)) return false;
  }
  if (piece.empty()) return true;
  std::size_t stop = pass(piece, false, emit);
  if (stop == kStopped) return false;
  heldSize_ = piece.size() - stop;
  std::memcpy(held_, piece.data() + stop, heldSize_);
  return true;
}

template <class Emit>
bool LoneSurrogateFilter::finish(Emit&& emit) {
  std::size_t size = heldSize_;
  heldSize_ = 0;
  return size == 0 || pass(std::string_view(held_, size), true, emit) != kStopped;
}
