#pragma once
// The one entry point of the Publisher reader: a whole .pub file in, everything it holds out.

#include <expected>

#include "common/byte_reader.h"
#include "mspub/model/model.h"

namespace tw {

// Parses a whole .pub file. Damage that can be worked around becomes a warning in the result; only a container
// that cannot be opened (Failed) or a document out of scope (Unsupported) is an error. Keeps no view of file.
std::expected<ParsedPublication, PubParseError> parse_publisher_file(Bytes file);

}  // namespace tw
