#include "stdio_bridge/line_reader.h"

namespace {

bool isBlank(std::string_view text) { return text.find_first_not_of(" \t\r") == std::string_view::npos; }

}  // namespace

LineReader::~LineReader() = default;

void LineReader::feed(std::string_view bytes, const Take& take) {
  while (!bytes.empty()) {
    std::size_t end = bytes.find('\n');
    append(bytes.substr(0, end));
    if (end == std::string_view::npos) return;
    endLine(take);
    bytes.remove_prefix(end + 1);
  }
}

void LineReader::finish(const Take& take) {
  if (size_ > 0) endLine(take);
}

void LineReader::append(std::string_view piece) {
  size_ += piece.size();
  if (longLine_) return longLine_->write(piece);
  kept_.append(piece);
  if (kept_.size() <= maxKept_) return;
  longLine_ = std::make_unique<HostMessageReader>();
  longLine_->write(kept_);
  std::string().swap(kept_);  // its memory goes too
}

void LineReader::endLine(const Take& take) {
  HostLine line;
  line.size = size_;
  if (longLine_) {
    line.message = longLine_->finish();
    line.tooLong = true;
    longLine_.reset();
  } else if (isBlank(kept_)) {
    kept_.clear();
    size_ = 0;
    return;
  } else {
    line.message = readHostMessage(kept_);
    line.text = std::move(kept_);
    kept_.clear();
  }
  size_ = 0;
  take(std::move(line));
}
