/*
 * fill_text and fill_numbers share fill_holes, which scans the pattern left to right, copies the
 * text up to each "{}", and passes the next argument to an append callback. Once no hole is left
 * or the arguments run out, the rest of the pattern is copied verbatim. Scanning resumes in the
 * pattern after each hole, never in the output, so inserted text is never searched for holes.
 */
#include "common/text_format.h"

#include <charconv>

namespace tw {

namespace {

template <typename T, typename Append>
std::string fill_holes(std::string_view pattern, std::initializer_list<T> args, Append append) {
    std::string out;
    // The extra 32 bytes are only a guess at the room needed for arguments; the string still grows
    // as needed.
    out.reserve(pattern.size() + 32);
    auto next = args.begin();
    std::size_t pos = 0;
    while (pos < pattern.size()) {
        const std::size_t hole = pattern.find("{}", pos);
        if (hole == std::string_view::npos || next == args.end()) {
            out.append(pattern.substr(pos));
            break;
        }
        out.append(pattern.substr(pos, hole - pos));
        append(out, *next++);
        // Skips both characters of the hole.
        pos = hole + 2;
    }
    return out;
}

}  // namespace

std::string fill_text(std::string_view pattern, std::initializer_list<std::string_view> args) {
    return fill_holes(pattern, args, [](std::string& out, std::string_view arg) { out.append(arg); });
}

std::string fill_numbers(std::string_view pattern, std::initializer_list<std::uint64_t> numbers) {
    return fill_holes(pattern, numbers, [](std::string& out, std::uint64_t n) { out += decimal(n); });
}

std::string decimal(std::uint64_t value) {
    // 24 characters cover the 20 digits of the largest uint64, and the end pointer returned by
    // to_chars marks where the digits stop.
    char buffer[24];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

std::string decimal(std::uint64_t value, std::size_t min_digits) {
    std::string text = decimal(value);
    // Pads only when the text is shorter; longer values are kept whole, so 120 with 2 digits stays
    // "120".
    if (text.size() < min_digits) text.insert(0, min_digits - text.size(), '0');
    return text;
}

}  // namespace tw
