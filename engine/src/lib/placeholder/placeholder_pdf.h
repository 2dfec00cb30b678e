#pragma once
// The one-page PDF that shows a single line of text: the PDF export of a synthetic fixture, and of a native
// recovery in which no page could be rebuilt.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

// A valid one-page PDF showing text (UTF-8) in a standard Type 1 font. Cannot fail.
std::vector<std::uint8_t> build_placeholder_pdf(std::string_view text);

}  // namespace tw
