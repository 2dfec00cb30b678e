#pragma once
// The pages of a recovered publication as the layout PDF draws them: every placed frame at its rectangle on a page
// of the document's size, text frames filled with their story's paragraphs, the pictures that frames show prepared
// for the PDF, and one note for each frame that could not be placed and each stored picture that is not drawn.

#include <optional>
#include <string_view>

#include "mspub/model/model.h"
#include "pdf/layout_document.h"

namespace tw {

// Absent when no page receives anything to draw. Pictures that pass into the PDF unchanged are borrowed from
// publication.pictures, which must outlive the result.
std::optional<LayoutDocument> assemble_layout(const ParsedPublication& publication, std::string_view version_name);

}  // namespace tw
