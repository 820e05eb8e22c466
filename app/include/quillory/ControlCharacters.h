#pragma once

// Characters in text from outside (a model's answer, a stored transcript) that
// a terminal would obey instead of showing: they can move the cursor, retitle
// the window, ring the bell or, as a carriage return, press Enter.

#include <QString>

namespace quillory::ControlCharacters {

// The C0 controls other than tab and line feed, DEL and the C1 controls.
bool isControl(char32_t character);
// The explicit embeddings, overrides and isolates, which reorder how a line shows.
bool isBidiControl(char32_t character);

// The text without control characters. An escape sequence (a control
// sequence, an OSC, DCS, SOS, PM or APC string, in its ESC or C1 form) goes
// whole; a string left unterminated goes up to its line's end. CR LF, a lone
// CR and NEL become a line feed.
QString removed(const QString &text);
// The text with each control character and bidi control spelled out (\r,
// \x1B, \u202E), so that printing it to a terminal shows it; tab and line feed
// stay as they are.
QString escaped(const QString &text);

}  // namespace quillory::ControlCharacters
