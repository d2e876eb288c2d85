#pragma once
// stripHTML: an HTML fragment from Basecamp to one line of plain text.

#include <string>
#include <string_view>

// Three steps, as if run one after another over the whole text:
//  1. every HTML5 character reference (named, legacy without ';', decimal, hexadecimal) is
//     decoded, in one pass whose output is not decoded again; unrecognised ones stay as written;
//  2. the decoded text is walked as UTF-8, each invalid byte counting as one U+FFFD; '<' opens a
//     tag and '>' closes it, neither is written, and nothing inside a tag is written;
//  3. runs of Unicode White_Space are collapsed to one blank, and leading and trailing ones go.
// Accepts any bytes and always returns valid UTF-8 without line breaks. Pure and thread-safe.
std::string stripHTML(std::string_view html);

// Plain text to one line: steps 2 and 3 of stripHTML without markup, so '<', '>' and '&' stay as
// written. For fields that Basecamp sends as plain text, such as a to-do's title.
std::string foldSpace(std::string_view text);
