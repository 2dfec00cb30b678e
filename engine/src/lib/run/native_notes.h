#pragma once
// The native driver's internals that its tests reach into, and the notes and limitations of a natively
// recovered file.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mspub/model/model.h"

namespace tw {

// At least one story with a character that is not white space, or any picture or picture failure.
bool is_readable_publication(const ParsedPublication& publication);

// "{stem}-img{k:02}.{extension}".
std::string picture_file_name(std::string_view stem, std::uint64_t k, PictureKind kind);

// The line of the one-page summary PDF written when no page could be rebuilt.
std::string native_placeholder_line(const ParsedPublication& publication);

// The integrity notes and limitations. For now these are the texts that need no page layout: the version
// note, the parser's warnings and the two closing notes; the fixed limitations. The full measured lists
// replace them when the notes module joins.
std::vector<std::string> native_integrity_notes(const ParsedPublication& publication, bool extract_text, bool preview);
std::vector<std::string> native_limitations(const ParsedPublication& publication);

}  // namespace tw
