/*
 * A size-bounded, least-recently-used store of answers keyed by scope and address. `order_` holds
 * the entries, most recently used first, and `index_` maps each key to its list node. `bytes_`
 * sums the size() of every entry, and all three change together under `mu_`. Answers are handed
 * out as shared pointers, so a caller's copy stays valid after its entry is dropped.
 */
#include "basecamp/conditional_cache.h"

#include <utility>

// Counts only the strings' bytes, not allocation overhead.
std::size_t KeptAnswer::size() const {
  return etag.size() + lastModified.size() + body.size() + link.size() + totalCount.size();
}

// The scope cannot hold a NUL: it keeps scope and address apart.
std::string ConditionalCache::keyOf(const std::string& scope, const std::string& url) {
  std::string key = scope;
  key += '\0';
  key += url;
  return key;
}

std::shared_ptr<const KeptAnswer> ConditionalCache::find(const std::string& scope, const std::string& url) {
  const std::string key = keyOf(scope, url);
  MutexLock hold(mu_);
  auto found = index_.find(key);
  if (found == index_.end()) return nullptr;
  // splice moves the node to the front without invalidating the iterator stored in `index_`.
  order_.splice(order_.begin(), order_, found->second);
  return found->second->answer;
}

void ConditionalCache::keep(const std::string& scope, const std::string& url, KeptAnswer answer) {
  // Without a validator, no later request could be made conditional on it.
  if (answer.etag.empty() && answer.lastModified.empty()) return;
  const std::size_t size = answer.size();
  // The older entry at this address is dropped too.
  if (size > capacity_) return forget(scope, url);
  auto kept = std::make_shared<const KeptAnswer>(std::move(answer));
  std::string key = keyOf(scope, url);
  // Declared before the lock, so it is destroyed after the lock is released.
  std::shared_ptr<const KeptAnswer> released;  // the replaced body is freed outside the lock
  MutexLock hold(mu_);
  if (auto found = index_.find(key); found != index_.end()) {
    released = found->second->answer;
    dropLocked(found->second);
  }
  while (!order_.empty() && bytes_ + size > capacity_) dropLocked(std::prev(order_.end()));
  order_.push_front(Entry{key, std::move(kept)});
  index_.emplace(std::move(key), order_.begin());
  bytes_ += size;
}

void ConditionalCache::forget(const std::string& scope, const std::string& url) {
  const std::string key = keyOf(scope, url);
  MutexLock hold(mu_);
  if (auto found = index_.find(key); found != index_.end()) dropLocked(found->second);
}

// Erases the index entry while `at->key` still exists, before the node holding it is freed.
void ConditionalCache::dropLocked(Order::iterator at) {
  bytes_ -= at->answer->size();
  index_.erase(at->key);
  order_.erase(at);
}

std::size_t ConditionalCache::bytes() const {
  MutexLock hold(mu_);
  return bytes_;
}

std::size_t ConditionalCache::entries() const {
  MutexLock hold(mu_);
  return order_.size();
}
