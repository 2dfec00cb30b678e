#pragma once
// Messages are fixed texts with "{}" holes. These fill them, without the locale, in one place for every module.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace tw {

// pattern with each "{}" replaced, in order, by the next argument; holes beyond the arguments stay as they are.
std::string fill_text(std::string_view pattern, std::initializer_list<std::string_view> args);

// pattern with each "{}" replaced, in order, by the next number in plain decimal.
std::string fill_numbers(std::string_view pattern, std::initializer_list<std::uint64_t> numbers);

// value in plain decimal digits.
std::string decimal(std::uint64_t value);

// value in decimal, zero-padded on the left to at least min_digits digits ("07" for 7 and 2; "123" stays).
std::string decimal(std::uint64_t value, std::size_t min_digits);

}  // namespace tw
