#pragma once
// The tool catalogue that tools/list returns: the same entries for every caller, at every
// moment, connected to Basecamp or not.

#include <boost/json/object.hpp>

#include <string>
#include <vector>

#include "platform/json_decode.h"

struct Tool {
  std::string Name;
  std::string Description;
  boost::json::object InputSchema;
  boost::json::object Annotations;

  template <class Self, class Visitor>
  static void describe(Self& self, Visitor& field) {
    field("name", self.Name);
    field("description", self.Description);
    field("inputSchema", self.InputSchema);
    field("annotations", self.Annotations, FieldOption::kOmitEmpty);
  }
};

struct ToolDefinition;

// The catalogue entries of the tool table's tools, in its order.
std::vector<Tool> tools(const std::vector<ToolDefinition>& table);

// The encoded result of tools/list ({"tools":[...]}) for those tools.
std::string encodeToolsList(const std::vector<ToolDefinition>& table);
