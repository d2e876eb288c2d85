#pragma once
// Reads that do not depend on each other, run side by side: the to-dos of each list, the sections
// of a snapshot. The work runs on threads of its own, started for the occasion, never on the
// bounded worker pool that runs tool calls, so that a call's own reads cannot starve it or be
// starved by other calls. How many requests really go at once is bounded elsewhere (RequestSlots).

#include <cstddef>
#include <functional>

// Calls `work(i)` once for every i in [0, count), on at most `width` threads at once (the calling
// thread is one of them), and returns when every call has returned. Results are the caller's to
// keep by index, so their order never depends on which read ended first. When a thread cannot be
// started, the calls left run on the threads that could. `work` must not throw.
void sideBySide(std::size_t count, std::size_t width, const std::function<void(std::size_t)>& work);
