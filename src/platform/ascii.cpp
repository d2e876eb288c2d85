/*
 * Lowers ASCII letters and compares text without regard to ASCII case, byte by byte.
 */
#include "platform/ascii.h"

std::string toLowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = asciiLower(c);
  return out;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;  // most header names asked about differ here
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Equal bytes skip the lowering; only bytes that differ are compared lowered.
    if (a[i] != b[i] && asciiLower(a[i]) != asciiLower(b[i])) return false;
  }
  return true;
}
