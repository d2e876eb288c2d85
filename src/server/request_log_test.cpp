/*
 * Checks that escapeControls writes bytes below 0x20 and 0x7F, including an embedded newline and
 * NUL, as %XX, while multi-byte UTF-8 and text already escaped pass unchanged.
 */
#include "server/request_log.h"

#include <gtest/gtest.h>

TEST(RequestLog, ControlCharactersOfThePathAreEscaped) {
  struct Case {
    std::string_view path;
    const char* logged;
  };
  const Case cases[] = {
      {"/health", "/health"},
      {"/%0A already escaped stays", "/%0A already escaped stays"},
      {"/\n2026/01/01 00:00:00 GET /forged", "/%0A2026/01/01 00:00:00 GET /forged"},
      {"/a\rb\tc", "/a%0Db%09c"},
      {std::string_view("/nul\0x", 6), "/nul%00x"},
      {"/\x1f\x7f", "/%1F%7F"},
      {"/caf\xc3\xa9 \xe2\x80\x94", "/caf\xc3\xa9 \xe2\x80\x94"},
  };
  for (const auto& c : cases) EXPECT_EQ(escapeControls(c.path), c.logged) << c.path;
}
