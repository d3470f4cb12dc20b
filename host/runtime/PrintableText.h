#pragma once
// The one rule for every line the host writes (its messages on the error output, the trace
// and the account on the standard output): what came from a scenario file, the command line
// or the module is written as printable text, so that each message is one line of valid
// UTF-8 that no terminal acts on and no tool that splits lines splits.
//
// A character that is not printable text is written as its code point in single guillemets,
// "‹U+000B›": the controls (U+0000 to U+001F, the tab and the line breaks among them, U+007F,
// and U+0080 to U+009F, U+0085 among them), the line and paragraph separators (U+2028,
// U+2029) and the bidirectional controls, which reorder how the rest of a line reads (U+061C,
// U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069). A byte that is not part of well-formed
// UTF-8 is written as its value, "‹0xFF›". Every other character stands as it is, quotes and
// backslashes included. The module's text holds the characters U+0001 to U+00FF only, never
// "‹" (U+2039), so a name the module gives comes back exactly: read each "‹U+XXXX›" back as
// its character. Writing a text that is printable already changes nothing.

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

namespace gchost {

/// How a text the host makes gives a name the scenario wrote (a key's name in the module's
/// words): shown, in a line a person reads, cut after its first 60 characters and as printable
/// text; or whole, as the scenario wrote it, in the --json document, whose writer escapes each
/// character that is not printable text (PrintableJson), so that the name reads back as it is.
enum class NameForm { Shown, Whole };

/// The UTF-8 text as printable text (see above).
std::string Printable(std::string_view utf8);
/// The JSON text (as a JSON writer writes it: no control but its line breaks between values
/// stands unescaped) with every character of its texts that is not printable text (see
/// above) written as its JSON escape ("\u0085"), and every byte there that is not part of
/// well-formed UTF-8 as the replacement character's ("\ufffd"): the document then reads back
/// the same and is printable text, line by line. Outside its texts JSON text is ASCII.
std::string PrintableJson(std::string_view json);
/// Whether every byte of the text is printable ASCII (U+0020 to U+007E): such a text, in any
/// encoding the host uses, is printable as it stands.
bool PrintableAscii(std::string_view text);
/// Writes the text as printable text, then a line's end.
void WriteLine(std::ostream& out, std::string_view utf8);
/// The UTF-8 text cut, when longer, after its first `longest` characters (code points; a byte
/// that begins none counts as one, as it is written "‹0xFF›"), with "..." after it: the one
/// rule for a text shown shortened.
std::string Shortened(std::string_view utf8, size_t longest);

}  // namespace gchost
