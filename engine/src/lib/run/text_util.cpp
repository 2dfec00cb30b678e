/*
 * Gives the current wall-clock time as whole Unix seconds, with any clock set before 1970 reading
 * as 0.
 */
#include <chrono>

#include "lib/run/run_internal.h"

namespace tw::run_detail {

std::uint64_t unix_seconds_now() {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
    return seconds > 0 ? static_cast<std::uint64_t>(seconds) : 0;
}

}  // namespace tw::run_detail
