/*
 * Decodes a message in one pass when that meets no wrong type, and otherwise decodes the envelope
 * alone and reads params from its tree.
 */
#include "mcp/message.h"

#include "platform/json_decode.h"

Result<DecodedMessage> decodeMessage(std::string_view text) {
  DecodedMessage message;
  if (decodeJsonText(text, message).ok()) {
    message.onePass = true;
    return message;
  }
  DecodedMessage checked;
  if (Status envelope = decodeJsonText(text, checked.envelope); !envelope) return envelope.error();
  // The status is dropped, so wrong types inside params never fail the message.
  if (checked.envelope.Params) (void)decodeJson(*checked.envelope.Params, checked.params);
  return checked;
}

Result<ToolCallParams> toolCallParams(DecodedMessage& message, std::string_view text) {
  // The name and arguments are moved out, so this is meant to be called once per message.
  if (message.onePass && !message.params.Name.empty()) {
    return ToolCallParams{std::move(message.params.Name), std::move(message.params.Arguments)};
  }
  // The envelope decodes, as the one pass met no wrong type; now with params' presence.
  if (message.onePass) (void)decodeJsonText(text, message.envelope);
  return decodeToolCallParams(message.envelope, text);
}
