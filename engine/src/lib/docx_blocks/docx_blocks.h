#pragma once
// The DOCX export's content: a title and the body blocks made from the stories of a parsed publication. The
// document opens with a heading and a short reassurance; each story starts on a new page under its own heading.

#include <string>
#include <string_view>
#include <vector>

#include "docx/docx.h"
#include "mspub/model/model.h"

namespace tw {

struct DocxDocument {
    std::string title;
    std::vector<DocxBlock> blocks;

    bool operator==(const DocxDocument&) const = default;
};

// What write_docx(title, blocks) writes as the .docx export.
DocxDocument native_docx_blocks(const ParsedPublication& publication, std::string_view version_name);

}  // namespace tw
