/*
 * Builds the HTML shown at the end of a sign-in and writes it into a response with headers that
 * forbid caching, framing, scripts and referrers. Names and keys that come from outside are
 * escaped before they are placed in the markup; numeric IDs are formatted directly.
 */
#include "connection/oauth_pages.h"

#include <fmt/format.h>

#include "platform/html_escape.h"

void writePage(Response& response, int status, std::string body) {
  response.status = status;
  response.setHeader("Content-Type", "text/html; charset=utf-8");
  response.setHeader("Cache-Control", "no-store");
  // default-src 'none' blocks every script, style and image, and form-action 'self' lets the
  // choice form post only back to this server.
  response.setHeader("Content-Security-Policy", "default-src 'none'; form-action 'self'; frame-ancestors 'none'");
  response.setHeader("X-Frame-Options", "DENY");
  response.setHeader("Referrer-Policy", "no-referrer");
  response.body = std::move(body);
}

std::string connectedPage(const std::string& name, std::int64_t id, const Status& saved) {
  // The success page differs only in whether the token file was written. When it was not, the page
  // shows the save error's text, escaped.
  if (saved.ok()) {
    return fmt::format("<h1>Basecamp connected</h1><p>Account: {} ({})</p><p>You can close this tab.</p>",
                       escapeHTML(name), id);
  }
  return fmt::format(
      "<h1>Basecamp connected for this run only</h1><p>Account: {} ({})</p>"
      "<p>The token file could not be saved: {}.</p><p>The server reads this account until it stops; "
      "after a restart it is no longer connected. Fix the cause (see the server's log) and connect again "
      "to keep it.</p>",
      escapeHTML(name), id, escapeHTML(saved.error().text));
}

std::string choicePage(const std::string& key, const AccountChoices& accounts) {
  std::string buttons;
  for (const auto& [id, name] : accounts) {
    // Each button submits its numeric ID as `account`. The name is escaped, but the integer ID
    // needs no escaping.
    buttons += fmt::format("<p><button type=\"submit\" name=\"account\" value=\"{}\">{} ({})</button></p>", id,
                           escapeHTML(name), id);
  }
  // The form's action is the relative "account", so it resolves next to the page's own path. The
  // hidden `choice` field carries the flow key back for the claim.
  return fmt::format(
      "<h1>Choose a Basecamp account</h1><p>This login has several Basecamp accounts. Which one should the "
      "server read?</p><form method=\"post\" action=\"account\">"
      "<input type=\"hidden\" name=\"choice\" value=\"{}\">{}</form>",
      escapeHTML(key), buttons);
}

std::string listAccounts(const AccountChoices& accounts) {
  std::string out;
  // A separator comes only before the second and later entries: accounts (1, One) and (2, Two)
  // give "One (1), Two (2)".
  for (const auto& [id, name] : accounts) out += fmt::format("{}{} ({})", out.empty() ? "" : ", ", name, id);
  return out;
}
