#pragma once
// Answers of the Basecamp API kept in memory for conditional requests. Basecamp asks clients to
// send `If-None-Match` (or `If-Modified-Since`) with what an earlier answer's `ETag` (or
// `Last-Modified`) said; an unchanged resource is then answered `304 Not Modified` without a body,
// and the kept body serves again. Every call still asks Basecamp: this saves bytes and Basecamp's
// work, never a request, so every report reflects the account as it is now.
//
// Entries are kept per scope (the connected account and its connection, so that another account or
// a new OAuth connection never sees them) and per address (a page's full address, `?page=`
// included). The memory is bounded: when a new answer would go beyond the capacity, the least
// recently used entries go first. Nothing goes to disk. Safe to use from any number of threads.

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/mutex.h"

// What an answer said that a 304 does not repeat.
struct KeptAnswer {
  std::string etag;
  std::string lastModified;
  std::string body;
  std::string link;        // the `Link` header, naming the next page
  std::string totalCount;  // the `X-Total-Count` header
  std::size_t size() const;
};

class ConditionalCache {
 public:
  explicit ConditionalCache(std::size_t capacityBytes) : capacity_(capacityBytes) {}
  ConditionalCache(const ConditionalCache&) = delete;
  ConditionalCache& operator=(const ConditionalCache&) = delete;

  // The answer kept for this scope and address, or null. Marks it as used.
  std::shared_ptr<const KeptAnswer> find(const std::string& scope, const std::string& url);
  // Keeps an answer that carries an ETag or a Last-Modified (others are not kept), replacing what
  // was kept for the same scope and address. An answer larger than the capacity is not kept.
  void keep(const std::string& scope, const std::string& url, KeptAnswer answer);
  // Forgets what was kept for this scope and address (e.g. its 304 came without a usable body).
  void forget(const std::string& scope, const std::string& url);

  std::size_t bytes() const;
  std::size_t entries() const;

 private:
  struct Entry {
    std::string key;
    std::shared_ptr<const KeptAnswer> answer;
  };
  using Order = std::list<Entry>;  // most recently used first

  static std::string keyOf(const std::string& scope, const std::string& url);
  void dropLocked(Order::iterator at) REQUIRES(mu_);

  const std::size_t capacity_;
  mutable Mutex mu_;
  Order order_ GUARDED_BY(mu_);
  std::unordered_map<std::string, Order::iterator> index_ GUARDED_BY(mu_);
  std::size_t bytes_ GUARDED_BY(mu_) = 0;
};
