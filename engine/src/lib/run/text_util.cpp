#include <charconv>
#include <chrono>

#include "common/utf.h"
#include "lib/run/run_internal.h"

namespace tw::run_detail {

std::string fill_text(std::string_view pattern, std::initializer_list<std::string_view> args) {
    std::string out;
    out.reserve(pattern.size() + 64);
    auto next = args.begin();
    std::size_t pos = 0;
    while (pos < pattern.size()) {
        const std::size_t hole = pattern.find("{}", pos);
        if (hole == std::string_view::npos || next == args.end()) {
            out.append(pattern.substr(pos));
            break;
        }
        out.append(pattern.substr(pos, hole - pos));
        out.append(*next++);
        pos = hole + 2;
    }
    return out;
}

std::string decimal(std::uint64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

bool is_valid_utf8(std::string_view text) {
    std::string round_trip;
    round_trip.reserve(text.size());
    for (char32_t cp : utf8_to_utf32(text)) append_utf8(round_trip, cp);
    return round_trip == text;
}

std::uint64_t unix_seconds_now() {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
    return seconds > 0 ? static_cast<std::uint64_t>(seconds) : 0;
}

}  // namespace tw::run_detail
