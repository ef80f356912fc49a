# Prints one line per entry of a .po file: STATE, msgid and msgstr, separated
# by tabs, each string as it is written in the file (escapes kept), its
# continuation lines joined. STATE: translated, untranslated, fuzzy or
# obsolete. The header (msgid "") is left out.
function flush() {
  if (have && id != "") {
    state = obsolete ? "obsolete" : fuzzy ? "fuzzy" : str == "" ? "untranslated" : "translated"
    print state "\t" id "\t" str
  }
  have = 0; id = ""; str = ""; fuzzy = 0; obsolete = 0; part = ""
}
function text(line) { sub(/^[^"]*"/, "", line); sub(/"[ \t]*$/, "", line); return line }
/^[ \t]*$/ { flush(); next }
/^#,.*fuzzy/ { fuzzy = 1; next }
/^#~/ { obsolete = 1; sub(/^#~[ \t]*/, "") }
/^#/ { next }
/^msgctxt / { part = "ctxt"; next }
/^msgid_plural / { part = "plural"; next }
/^msgid / { have = 1; part = "id"; id = text($0); next }
/^msgstr(\[0\])? / { part = "str"; str = text($0); next }
/^msgstr\[/ { part = "other"; next }
/^"/ { if (part == "id") id = id text($0); else if (part == "str") str = str text($0); next }
END { flush() }
