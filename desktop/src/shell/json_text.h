#pragma once
// Serialising the commands' answers: objects keep their keys in insertion order, and any text that is not
// valid UTF-8 is written with U+FFFD in place of its bad bytes instead of failing.

#include <nlohmann/json.hpp>

#include <string>

namespace tw::shell {

using OrderedJson = nlohmann::ordered_json;

inline std::string json_text(const OrderedJson& value) {
    return value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

}  // namespace tw::shell
