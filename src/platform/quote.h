#pragma once
// A text as a double-quoted literal, for error messages that name what a client sent: printable
// characters stay, '"' and '\' are escaped, control characters become \n, \t, \x07 and the like,
// invalid UTF-8 bytes \xff, other non-printable characters \u2028 or \U000e0001.

#include <string>
#include <string_view>

std::string quote(std::string_view text);

// The same escapes without the quotes, '"' and '\' left as they are: text from elsewhere made
// safe to show on a terminal, where a control character could move the cursor or recolour it.
std::string escapeNonPrintable(std::string_view text);
