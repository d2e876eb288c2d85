/*
 * Spreads indexed work over the calling thread and up to width minus one helpers. Each thread
 * pulls the next index from one shared counter until it passes count.
 */
#include "basecamp/side_by_side.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

void sideBySide(std::size_t count, std::size_t width, const std::function<void(std::size_t)>& work) {
  std::atomic<std::size_t> next{0};
  auto drain = [&] {
    for (std::size_t i = next++; i < count; i = next++) work(i);
  };
  std::vector<std::thread> helpers;
  // Counts the helpers besides the caller. Count 5 with width 6 gives 5 - 1 = 4; count 0 gives
  // none; width 0 counts as 1.
  const std::size_t extra = std::min(count, std::max<std::size_t>(width, 1)) - std::min<std::size_t>(count, 1);
  helpers.reserve(extra);
  for (std::size_t t = 0; t < extra; ++t) {
    try {
      helpers.emplace_back(drain);
    } catch (const std::system_error&) {
      break;  // no more threads: the ones running take what is left
    }
  }
  drain();
  for (auto& helper : helpers) helper.join();
}
