#pragma once
// The plain-text export (".txt") of a natively recovered document: a header saying what the layout directory
// holds, how many pages were rebuilt, the page size and the fonts, then every story as its paragraphs, one per
// line. UTF-8 with LF line ends.

#include <optional>
#include <string>

#include "mspub/model/model.h"
#include "pdf/layout_document.h"

namespace tw {

// Cannot fail; writes nothing. layout is absent when no page was rebuilt.
std::string extract_text_flow(const ParsedPublication& publication, const std::optional<LayoutDocument>& layout);

}  // namespace tw
