#include "mspub/publication/publication.h"

namespace tw {

// Stands in until the stream readers are joined together; callers already link against the real signature.
std::expected<ParsedPublication, PubParseError> parse_publisher_file(Bytes) {
    return std::unexpected(PubParseError{ParseErrorKind::Failed, "the Publisher reader is not joined up yet"});
}

}  // namespace tw
