#include "mspub/pictures/picture_texts.h"

#include <array>
#include <charconv>

namespace tw::picture_texts {

std::string fill_text(std::string_view pattern, std::initializer_list<std::string_view> args) {
    std::string out;
    out.reserve(pattern.size() + 32);
    auto next = args.begin();
    std::size_t pos = 0;
    while (pos < pattern.size()) {
        const std::size_t mark = pattern.find("{}", pos);
        if (mark == std::string_view::npos || next == args.end()) {
            out.append(pattern.substr(pos));
            break;
        }
        out.append(pattern.substr(pos, mark - pos));
        out.append(*next++);
        pos = mark + 2;
    }
    return out;
}

std::string decimal(std::uint64_t value) {
    std::array<char, 24> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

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
        if (value >= size && value % size == 0) return decimal(value >> unit.shift).append(unit.name);
    }
    return decimal(value).append(value == 1 ? " byte" : " bytes");
}

}  // namespace tw::picture_texts
