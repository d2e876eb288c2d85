#pragma once
// What the bridge needs to know of a message from the host before forwarding it: whether the
// host waits for a reply, the id to give a reply the bridge makes up itself, and which request a
// cancellation names. Read with the project's JSON decoder, by the rules the server applies to
// the same text (member keys without regard to case, the last of repeated keys, lone surrogate
// escapes as U+FFFD), fed whole or in pieces.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct HostMessage {
  enum class Kind {
    kRequest,       // waits for exactly one reply
    kNotification,  // an object without an id: no reply
    kResponse,      // an object with an id, a result or an error and no method: no reply
  };
  Kind kind = Kind::kRequest;
  // The id as JSON text, a number as written ("null" when there is none to read); for requests.
  std::string idJson = "null";
  // For notifications/cancelled: the JSON text of the cancelled request's id.
  std::optional<std::string> cancels;
  // For a message of the stateless revision (its params._meta names a protocol version): the
  // headers that must repeat the body, as name and value, to send with it.
  std::vector<std::pair<std::string, std::string>> revisionHeaders;
};

// Reads one message, fed in pieces (a line too long to keep is read as it arrives).
class HostMessageReader {
 public:
  HostMessageReader();
  ~HostMessageReader();
  HostMessageReader(const HostMessageReader&) = delete;
  HostMessageReader& operator=(const HostMessageReader&) = delete;

  void write(std::string_view piece);
  // Text that is not JSON, or not an object, is a request whose id cannot be read.
  HostMessage finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

HostMessage readHostMessage(std::string_view line);
