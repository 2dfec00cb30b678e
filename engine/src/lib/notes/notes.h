#pragma once
// The two lists of plain-English sentences that a natively recovered file carries in its report entry: the
// integrity notes (what was found and what was done with it) and the limitations (what the outputs do not
// rebuild). Both are measured afresh for every file and never speak of output that was not made: without a
// rebuilt page layout the PDF is a one-page summary, so no sentence then mentions a drawn page or a notes page.

#include <optional>
#include <string>
#include <vector>

#include "mspub/model/model.h"
#include "pdf/layout_document.h"

namespace tw {

std::vector<std::string> native_integrity_notes(const ParsedPublication& publication,
                                                const std::optional<LayoutDocument>& layout, bool extract_text,
                                                bool preview);

// Seven limitations, or eight for a Publisher 2000 file without any frame rectangle.
std::vector<std::string> native_limitations(const ParsedPublication& publication,
                                            const std::optional<LayoutDocument>& layout);

// "2 PNG, 1 JPEG": each count, a blank and its label, joined with ", " in list order.
std::string tally_text(const std::vector<PictureTally>& tally);

}  // namespace tw
