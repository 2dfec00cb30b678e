#include "mspub/quill/quill_messages.h"

#include <charconv>

namespace tw::quill_messages {

std::string format(std::string_view text, std::initializer_list<std::uint64_t> numbers) {
    std::string out;
    out.reserve(text.size() + 20 * numbers.size());
    auto next = numbers.begin();
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t mark = text.find("{}", pos);
        if (mark == std::string_view::npos || next == numbers.end()) {
            out.append(text.substr(pos));
            break;
        }
        out.append(text.substr(pos, mark - pos));
        char digits[24];
        const auto result = std::to_chars(digits, digits + sizeof digits, *next++);
        out.append(digits, result.ptr);
        pos = mark + 2;
    }
    return out;
}

}  // namespace tw::quill_messages
