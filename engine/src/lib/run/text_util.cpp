#include <chrono>

#include "common/utf.h"
#include "lib/run/run_internal.h"

namespace tw::run_detail {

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
