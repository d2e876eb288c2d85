#pragma once
// The tools in one table: name, description, arguments with their kinds and defaults, and
// the report each one runs. The catalogue (tools/list) and the dispatch (tools/call) both read it,
// so what a client is told and what the server does cannot drift apart.
//
// The tool names (basecamp_*) live in the tool table's files only; the reports they run are named
// for their texts.

#include <boost/json/object.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/context.h"
#include "platform/result.h"
#include "mcp/toolsets.h"
#include "reports/account_reports.h"
#include "reports/reports.h"

enum class ArgumentKind { kInteger, kString };

struct ToolArgument {
  std::string_view key;
  ArgumentKind kind = ArgumentKind::kInteger;
  std::int64_t integerDefault = 0;
  std::string_view stringDefault;
  bool advertiseDefault = false;  // whether the schema shows the default
  bool required = false;
  std::optional<std::int64_t> minimum;
  std::optional<std::int64_t> maximum;
  std::vector<std::string_view> enumValues;
  std::string_view description;
};

// A call's arguments, read by the dispatch rules: an integer from a JSON number (truncated toward
// zero), a string from a JSON string, the table's default for anything else.
class ToolArguments {
 public:
  ToolArguments(const boost::json::object& given, const std::vector<ToolArgument>& declared);
  std::int64_t integer(std::string_view key) const;
  const std::string& text(std::string_view key) const;

 private:
  struct Value {
    std::string_view key;
    std::int64_t integer = 0;
    std::string text;
  };
  const Value& find(std::string_view key) const;
  std::vector<Value> values_;
};

// An integer argument between `minimum` and `maximum` whose schema shows its default.
ToolArgument boundedInteger(std::string_view key, std::int64_t fallback, std::int64_t minimum, std::int64_t maximum,
                            std::string_view description = {});

using ToolRun = std::function<Result<std::string>(const Context& context, const ToolArguments& args)>;

struct ToolDefinition {
  std::string_view name;
  std::string_view description;
  std::vector<ToolArgument> arguments;
  ToolRun run;
};

// The tools of the chosen toolsets in catalogue order (the seven project tools first), each running
// a report of `reports` or `account`, which must outlive the table. Read-only after construction,
// so any number of threads may call at once.
class ToolTable {
 public:
  ToolTable(Reports& reports, AccountReports& account, const Toolsets& toolsets);

  const std::vector<ToolDefinition>& tools() const { return tools_; }
  const Toolsets& toolsets() const { return toolsets_; }
  // The encoded result of tools/list ({"tools":[...]}), the same for every caller at every moment.
  const std::string& listResult() const { return listResult_; }
  // Runs the named tool. Fails for a name the table does not hold.
  Result<std::string> call(const Context& context, const std::string& name,
                           const boost::json::object& arguments) const;

 private:
  Toolsets toolsets_;
  std::vector<ToolDefinition> tools_;
  std::string listResult_;
};

// Truncates a JSON number toward zero into 64 signed bits (saturating at the ends of the range).
std::int64_t truncateToInteger(const boost::json::value& number);
