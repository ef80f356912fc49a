// A command line split into a program and its arguments as the desktop entry
// format splits its Exec key (the freedesktop.org desktop entry format,
// "The Exec key"), so that WarnCommand is written as a person already writes
// a launcher and runs without a shell:
//   - words are separated by spaces (tabs and line ends as well);
//   - a word may be quoted with double quotes; inside them a backslash
//     escapes ", `, $ and \ (any other backslash is an error);
//   - the reserved characters (space, tab, line end, " ' \ > < ~ | & ; $ * ? #
//     ( ) `) must not appear outside quotes: they would mean something to a
//     shell, and none runs here;
//   - outside quotes "%%" is one percent sign; the launcher's field codes
//     (%f, %u, ...) have nothing to stand for and are an error; inside quotes
//     a percent sign is itself (the format leaves field codes there undefined).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The words of line; nothing (and why, in error) when the line breaks the
// rules above or holds no word.
std::optional<std::vector<std::string>> SplitExecLine(std::string_view line, std::string& error);
