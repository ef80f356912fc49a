// Interface of the platform layer: code above the layer may include this header.
// Every text a person reads goes through Tr() where it is written; the text
// written there is the source text (the msgid of the message catalogs): the
// original Japanese texts, or English for texts that were English from the
// start. Where no catalog matches the user's language (ja, C, POSIX, or a
// language nobody translated), Tr() gives the source text byte for byte.
// Texts that other programs read (history log, UDP records, profile, service
// record, the headless readings line) never pass through it.
// xgettext collects the texts with --keyword=Tr --keyword=TrNoop (po/update.sh).
#pragma once

#include <string>

namespace win {

// Every program calls this first thing in main(), before any thread exists:
// takes the language from the environment as gettext does (LC_ALL,
// LC_MESSAGES, LANG, and LANGUAGE unless the locale is C or POSIX) and binds
// the text domain "quentor" to the catalogs found from the program's own
// folder (CatalogFolder). Only LC_MESSAGES follows the environment: numbers,
// character classes and everything else keep the "C" locale, so no text that
// other programs read changes with the user's language.
void SetUpLanguage();

// Where the catalogs are looked for: <program folder>/<the install tree's path
// from the program folder to its locale folder> ("/usr/bin/../share/locale",
// the same in a build tree: build/bin/../share/locale), or the install
// prefix's locale folder when that does not exist.
std::string CatalogFolder();

// The translation of `msgid` for the user's language, or `msgid` itself. The
// result lives as long as the program (a catalog's text or the argument).
const char* Tr(const char* msgid) __attribute__((format_arg(1)));

// Marks a text in a table for the catalog without translating it there; the
// user of the table passes the entry through Tr() when it shows it.
constexpr const char* TrNoop(const char* msgid) { return msgid; }

// printf into a string, for a translated format: Format(Tr("bad host '%s'"),
// host.c_str()). A translation may reorder its arguments ("%2$s").
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace win
