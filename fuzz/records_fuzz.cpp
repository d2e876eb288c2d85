// Decoding into every record type: a text fed to the record decoder in two pieces, cut anywhere,
// decodes exactly as the whole text does; and a decoded record, written and decoded again, is
// the same record.

#include "basecamp/records.h"
#include "connection/oauth.h"
#include "connection/token_endpoint.h"
#include "connection/token_state.h"
#include "fuzz_input.h"
#include "mcp/dispatch.h"
#include "mcp/rpc.h"
#include "platform/json_decode.h"
#include "platform/json_write.h"

namespace {

template <class T>
void decodeEveryWay(std::string_view text, std::size_t split) {
  T whole;
  Status decoded = decodeJsonText(text, whole);

  T pieces;
  RecordDecoder decoder(pieces, JsonInput::kExact);
  (void)decoder.write(text.substr(0, split));
  (void)decoder.write(text.substr(split));
  Status fed = decoder.finish();
  if (decoded.ok() != fed.ok()) {
    fuzzFailure("pieces are decoded as the whole text", decoded.ok() ? fed.error().text : decoded.error().text);
  }
  if (!decoded) return;
  std::string written = encodeJson(whole);
  fuzzCheck(encodeJson(pieces) == written, "pieces give the same record", written);

  T again;
  Status redecoded = decodeJsonText(written, again);
  fuzzCheck(redecoded.ok(), "a written record decodes", written);
  // An invalid byte is written as the escape \ufffd, a real U+FFFD as itself: text with invalid
  // bytes is compared from the second writing on.
  std::string rewritten = encodeJson(again);
  if (validUTF8(text)) fuzzCheck(rewritten == written, "a written record decodes to itself", written);
  T third;
  fuzzCheck(decodeJsonText(rewritten, third).ok() && encodeJson(third) == rewritten,
            "a rewritten record decodes to itself", rewritten);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  std::uint8_t type = input.takeByte();
  std::uint8_t cut = input.takeByte();
  std::string_view text = input.rest();
  std::size_t split = splitPoint(cut, text.size());
  switch (type % 16) {
    case 0: return decodeEveryWay<Project>(text, split), 0;
    case 1: return decodeEveryWay<DockItem>(text, split), 0;
    case 2: return decodeEveryWay<TodoList>(text, split), 0;
    case 3: return decodeEveryWay<Todo>(text, split), 0;
    case 4: return decodeEveryWay<Message>(text, split), 0;
    case 5: return decodeEveryWay<Event>(text, split), 0;
    case 6: return decodeEveryWay<TodoSetDocument>(text, split), 0;
    case 7: return decodeEveryWay<MessageBoardDocument>(text, split), 0;
    case 8: return decodeEveryWay<TokenState>(text, split), 0;
    case 9: return decodeEveryWay<TokenAnswer>(text, split), 0;
    case 10: return decodeEveryWay<AccountEntry>(text, split), 0;
    case 11: return decodeEveryWay<RPCRequest>(text, split), 0;
    case 12: return decodeEveryWay<ToolCallParams>(text, split), 0;
    case 13: return decodeEveryWay<std::vector<Todo>>(text, split), 0;
    case 14: return decodeEveryWay<std::vector<Event>>(text, split), 0;
    default: return decodeEveryWay<std::vector<AccountEntry>>(text, split), 0;
  }
}
