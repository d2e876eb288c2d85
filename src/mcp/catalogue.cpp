/*
 * Builds the tools/list catalogue from the tool table. Each ToolDefinition becomes a Tool carrying
 * its name, its description, a JSON Schema made from its arguments, and the same read-only hints.
 * encodeToolsList wraps that list as {"tools":[...]}.
 */
#include "mcp/catalogue.h"

#include <boost/json/array.hpp>

#include "mcp/tool_table.h"
#include "platform/json_write.h"

namespace json = boost::json;

namespace {

// Adapts a std::string_view to Boost.JSON's string_view; assigning it into a json value copies the
// characters.
json::string_view view(std::string_view s) { return {s.data(), s.size()}; }

json::object propertySchema(const ToolArgument& argument) {
  json::object property;
  // Any kind other than kInteger is advertised as a string.
  property["type"] = argument.kind == ArgumentKind::kInteger ? "integer" : "string";
  if (argument.minimum) property["minimum"] = *argument.minimum;
  if (argument.maximum) property["maximum"] = *argument.maximum;
  // A default appears only when advertiseDefault is set; its kind decides whether the integer or
  // the string default is written.
  if (argument.advertiseDefault) {
    if (argument.kind == ArgumentKind::kInteger) property["default"] = argument.integerDefault;
    else property["default"] = view(argument.stringDefault);
  }
  if (!argument.enumValues.empty()) {
    json::array values;
    for (auto value : argument.enumValues) values.emplace_back(view(value));
    property["enum"] = std::move(values);
  }
  if (!argument.description.empty()) property["description"] = view(argument.description);
  return property;
}

json::object inputSchema(const ToolDefinition& definition) {
  json::object properties;
  json::array required;
  for (const auto& argument : definition.arguments) {
    properties[view(argument.key)] = propertySchema(argument);
    if (argument.required) required.emplace_back(view(argument.key));
  }
  json::object schema;
  schema["type"] = "object";
  schema["properties"] = std::move(properties);
  // The schema refuses any key not in the argument list; "required" is left out when no argument
  // needs it.
  schema["additionalProperties"] = false;
  if (!required.empty()) schema["required"] = std::move(required);
  return schema;
}

// Every tool only reads from Basecamp, and says so in its hints.
json::object readOnlyHints() {
  return {{"readOnlyHint", true}, {"destructiveHint", false}, {"idempotentHint", true}, {"openWorldHint", false}};
}

}  // namespace

std::vector<Tool> tools(const std::vector<ToolDefinition>& table) {
  std::vector<Tool> list;
  // The hints are built once and copied into every entry.
  json::object hints = readOnlyHints();
  for (const auto& definition : table) {
    list.push_back({std::string(definition.name), std::string(definition.description), inputSchema(definition), hints});
  }
  return list;
}

std::string encodeToolsList(const std::vector<ToolDefinition>& table) {
  JsonWriter w;
  w.beginObject();
  w.key("tools");
  writeJsonValue(w, tools(table));
  w.endObject();
  return w.take();
}
