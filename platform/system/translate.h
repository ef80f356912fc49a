// Interface of the platform layer: code above the layer may include this header.
// Every text a person reads goes through Tr() where it is written; the text
// written there is the source text (the msgid of the message catalogs): the
// original Japanese texts, or English for texts that were English from the
// start. Where no catalog matches the user's language (ja, C, POSIX, or a
// language nobody translated), Tr() gives the source text byte for byte.
// Texts that other programs read (history log, UDP records, profile, service
// record, the headless readings line) never pass through it.
// xgettext collects the texts with --keyword=Tr --keyword=TrNoop.
#pragma once

namespace win {

// The translation of `msgid` for the user's language, or `msgid` itself. The
// result lives as long as the program (a catalog's text or the argument).
const char* Tr(const char* msgid);

// Marks a text in a table for the catalog without translating it there; the
// user of the table passes the entry through Tr() when it shows it.
constexpr const char* TrNoop(const char* msgid) { return msgid; }

}  // namespace win
