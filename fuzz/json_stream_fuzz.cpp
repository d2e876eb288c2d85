// The two ways a Basecamp page is read agree on every input: the document parser with the tree
// decoder (parseJson, then decodeJson) and the streaming page decoder (RecordArrayStreamParser, fed
// in two pieces cut anywhere). Either both refuse the text, or both accept it with the same
// records; texts that repeat a key within an object are read differently by design and skipped.

#include "basecamp/records.h"
#include "connection/oauth.h"
#include "connection/token_state.h"
#include "duplicate_keys.h"
#include "fuzz_input.h"
#include "mcp/dispatch.h"
#include "mcp/rpc.h"
#include "platform/json_decode.h"
#include "platform/json_write.h"

namespace {

// A request decoded from text keeps a number id's text, one decoded from a tree has only its value.
template <class T>
void forgetNumberTexts(std::vector<T>&) {}
void forgetNumberTexts(std::vector<RPCRequest>& requests) {
  for (RPCRequest& request : requests) request.ID.numberText.clear();
}

template <class T>
void agree(std::string_view text, std::size_t split) {
  std::vector<T> fromTree;
  Status tree = makeError("not JSON");
  if (auto document = parseJson(text)) tree = decodeJson(document.value(), fromTree);

  std::vector<T> streamed;
  RecordArrayStreamParser parser(streamed);
  Status stream = parser.write(text.substr(0, split));
  if (stream) stream = parser.write(text.substr(split));
  if (stream) stream = parser.finish();

  if (hasRepeatedKeys(text)) return;
  forgetNumberTexts(streamed);
  if (tree.ok() != stream.ok()) {
    fuzzFailure("both accept or both refuse",
                tree.ok() ? "the stream: " + stream.error().text : "the tree: " + tree.error().text);
  }
  if (tree) fuzzCheck(encodeJson(fromTree) == encodeJson(streamed), "the same records", encodeJson(streamed));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  std::uint8_t type = input.takeByte();
  std::uint8_t cut = input.takeByte();
  std::string_view text = input.rest();
  std::size_t split = splitPoint(cut, text.size());
  switch (type % 8) {
    case 0: return agree<Todo>(text, split), 0;
    case 1: return agree<Project>(text, split), 0;
    case 2: return agree<TodoList>(text, split), 0;
    case 3: return agree<Message>(text, split), 0;
    case 4: return agree<Event>(text, split), 0;
    case 5: return agree<RPCRequest>(text, split), 0;
    case 6: return agree<ToolCallParams>(text, split), 0;
    default: return agree<AccountEntry>(text, split), 0;
  }
}
