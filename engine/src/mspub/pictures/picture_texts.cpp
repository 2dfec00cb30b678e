/*
 * Formats the two helpers that picture_texts.h declares beside its message patterns. A byte
 * becomes two upper-case hex digits, and a byte count is written in the largest binary unit that
 * divides it exactly.
 */
#include "mspub/pictures/picture_texts.h"

#include <array>

namespace tw::picture_texts {

std::string hex_byte(std::uint8_t value) {
    constexpr std::string_view digits = "0123456789ABCDEF";
    return std::string{digits[value >> 4], digits[value & 0x0F]};
}

std::string byte_size(std::uint64_t value) {
    struct Unit {
        unsigned shift;
        std::string_view name;
    };
    constexpr std::array<Unit, 3> units{{{30, " GiB"}, {20, " MiB"}, {10, " KiB"}}};
    for (const Unit& unit : units) {
        const std::uint64_t size = std::uint64_t{1} << unit.shift;
        // Units are tried largest first and must divide evenly. For example, 3145728 (3 << 20)
        // gives "3 MiB", while 1536 is not a whole number of KiB and gives "1536 bytes". Zero
        // passes no unit and gives "0 bytes".
        if (value >= size && value % size == 0) return decimal(value >> unit.shift).append(unit.name);
    }
    return decimal(value).append(value == 1 ? " byte" : " bytes");
}

}  // namespace tw::picture_texts
