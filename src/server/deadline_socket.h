#pragma once
// A connected socket for Beast's synchronous algorithms, whose reads and writes give up at a
// deadline. Blocking sockets offer no per-operation time-out that Beast could use, so every read
// and write first waits with poll() for at most the time left.

#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/system/error_code.hpp>
#include <boost/system/system_error.hpp>

#include <sys/uio.h>

#include <chrono>

class DeadlineSocket {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  explicit DeadlineSocket(int fd) : fd_(fd) {}
  DeadlineSocket(const DeadlineSocket&) = delete;
  DeadlineSocket& operator=(const DeadlineSocket&) = delete;
  ~DeadlineSocket() { close(); }

  void setReadDeadline(TimePoint at) { readDeadline_ = at; }
  void setWriteDeadline(TimePoint at) { writeDeadline_ = at; }
  // Waits until data (or the peer's end) arrives; false on time-out.
  bool waitReadable(TimePoint deadline);
  // True once a read or write has failed; the connection is then of no further use.
  bool failed() const { return failed_; }
  void close();
  // Ends the connection after a final answer: sends the end of the stream first, then reads and
  // drops what the peer still sends (at most `limit` bytes, until `deadline`) before closing, so
  // that unread request bytes do not turn the close into a reset that could destroy the answer
  // on its way.
  void lingeringClose(std::size_t limit, TimePoint deadline);

  template <class MutableBufferSequence>
  std::size_t read_some(const MutableBufferSequence& buffers, boost::system::error_code& ec) {
    for (auto it = boost::asio::buffer_sequence_begin(buffers); it != boost::asio::buffer_sequence_end(buffers); ++it) {
      boost::asio::mutable_buffer b = *it;
      if (b.size() > 0) return readSome(b.data(), b.size(), ec);
    }
    ec = {};
    return 0;
  }
  // Gathers the pieces (a response's header and body) into one send, so they leave in one packet.
  template <class ConstBufferSequence>
  std::size_t write_some(const ConstBufferSequence& buffers, boost::system::error_code& ec) {
    iovec pieces[kMaxPieces];
    int count = 0;
    for (auto it = boost::asio::buffer_sequence_begin(buffers);
         it != boost::asio::buffer_sequence_end(buffers) && count < kMaxPieces; ++it) {
      boost::asio::const_buffer b = *it;
      if (b.size() > 0) pieces[count++] = iovec{const_cast<void*>(b.data()), b.size()};
    }
    ec = {};
    return count == 0 ? 0 : writeSome(pieces, count, ec);
  }
  // Throwing forms, required by Beast's stream concepts; the server uses only the forms above.
  template <class MutableBufferSequence>
  std::size_t read_some(const MutableBufferSequence& buffers) {
    boost::system::error_code ec;
    std::size_t n = read_some(buffers, ec);
    if (ec) throw boost::system::system_error(ec);
    return n;
  }
  template <class ConstBufferSequence>
  std::size_t write_some(const ConstBufferSequence& buffers) {
    boost::system::error_code ec;
    std::size_t n = write_some(buffers, ec);
    if (ec) throw boost::system::system_error(ec);
    return n;
  }

 private:
  std::size_t readSome(void* data, std::size_t size, boost::system::error_code& ec);
  static constexpr int kMaxPieces = 16;
  std::size_t writeSome(const iovec* pieces, int count, boost::system::error_code& ec);
  bool waitFor(short events, TimePoint deadline, boost::system::error_code& ec);

  int fd_;
  TimePoint readDeadline_ = TimePoint::max();
  TimePoint writeDeadline_ = TimePoint::max();
  bool failed_ = false;
};
