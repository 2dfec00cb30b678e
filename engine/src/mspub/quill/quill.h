#pragma once
// The Quill text store: the stream Quill/QuillSub/CONTENTS of a Publisher file, which holds the text of every
// story, the font table and the character and paragraph formatting. Reading it never fails: damage becomes a
// warning and whatever could be read is returned.

#include <cstdint>
#include <string>
#include <vector>

#include "common/byte_reader.h"
#include "mspub/model/model.h"

namespace tw {

struct QuillResult {
    std::vector<Story> stories;
    std::vector<std::string> fonts;  // font table names in table order, empty names left out
};

// Reads the stories and fonts of a Quill stream, appending a plain-English warning for each piece of damage.
QuillResult parse_quill(Bytes quill, std::vector<std::string>& warnings);

// Cuts bytes into 16-bit little-endian units, two bytes at a time; a trailing odd byte is ignored.
std::vector<std::uint16_t> utf16le_units(Bytes bytes);

}  // namespace tw
