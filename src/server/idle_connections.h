#pragma once
// The connections of one event loop that wait for their next request, oldest first, so that a
// server out of file descriptors can close some of them to accept a new one. Kept by the loop and
// touched only on its thread, except size(), which the accepting side reads from its own.

#include <atomic>
#include <list>
#include <memory>

class Connection;

class IdleConnections {
 public:
  using Entry = std::list<std::weak_ptr<Connection>>::iterator;

  Entry add(std::weak_ptr<Connection> session);
  void remove(Entry entry);
  // Closes up to `count` of the connections that have waited longest; returns how many it closed.
  int closeOldest(int count);
  // How many connections wait; from any thread, a moment's view.
  int size() const { return size_.load(std::memory_order_relaxed); }

 private:
  std::list<std::weak_ptr<Connection>> sessions_;  // in the order they began to wait
  std::atomic<int> size_{0};
};
