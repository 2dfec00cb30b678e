#pragma once
// The RTF export of recovered stories, and the text helpers that every text output shares. The RTF is pure
// ASCII: everything outside ASCII is written as a Unicode escape.

#include <string>
#include <string_view>
#include <vector>

#include "mspub/model/model.h"

namespace tw {

// The whole RTF document of the publication's stories: a bold heading per story, then its text, run by run with
// the decoded character styling and paragraph alignment where the story has formatting runs. Each run's
// character formatting is held in a group of its own, so it never carries over to later text.
std::string native_rtf(const ParsedPublication& publication, std::string_view version_name);

// Backslash and braces escaped; every character from U+0080 up as "\u<n>?", n being the UTF-16 code unit read as
// a signed 16-bit number, and characters above U+FFFF as the two escapes of their surrogate pair. Ill-formed
// UTF-8 becomes U+FFFD. Other ASCII, controls included, is copied.
std::string rtf_escape(std::string_view text);

// Paragraphs of a text: CR LF counts as one break, and CR, LF and vertical tab each end a paragraph. Each piece
// loses its control characters; empty pieces at the end are dropped, blank paragraphs before the last one stay.
std::vector<std::string> split_paragraphs(std::string_view text);

// The text without U+0000–U+0008, U+000A–U+001F and U+007F–U+009F (the tab is kept).
std::string strip_control_chars(std::string_view text);

}  // namespace tw
