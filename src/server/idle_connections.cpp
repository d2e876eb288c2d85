/*
 * A list of weak references to connections, kept in the order each began to wait, with an atomic
 * count beside it for readers on other threads. add returns the iterator that remove later takes,
 * and closeOldest works from the front of the list.
 */
#include "server/idle_connections.h"

#include "server/connection.h"

IdleConnections::Entry IdleConnections::add(std::weak_ptr<Connection> session) {
  size_.fetch_add(1, std::memory_order_relaxed);
  return sessions_.insert(sessions_.end(), std::move(session));
}

void IdleConnections::remove(Entry entry) {
  sessions_.erase(entry);
  size_.fetch_sub(1, std::memory_order_relaxed);
}

int IdleConnections::closeOldest(int count) {
  int closed = 0;
  while (closed < count && !sessions_.empty()) {
    std::shared_ptr<Connection> session = sessions_.front().lock();
    remove(sessions_.begin());
    // An entry whose connection is already gone does not count toward `count`: the loop moves on
    // to the next entry.
    if (session == nullptr) continue;  // ended without saying so; nothing left to close
    session->closeIdle();
    ++closed;
  }
  return closed;
}
