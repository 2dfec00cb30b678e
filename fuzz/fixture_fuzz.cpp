// fuzz-module: lib_fixture
// Any byte string as a synthetic fixture: the parser returns pages or an error with a message, never anything
// else; a parsed fixture always holds as many pages as it declares, each of positive finite size, and both text
// flows can be written from it.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "lib/fixture/fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto result = tw::parse_fixture(tw::Bytes(data, size));
    if (!result) {
        if (result.error().message.empty()) __builtin_trap();
        return 0;
    }
    if (result->pages.size() != result->declared_pages || result->pages.empty()) __builtin_trap();
    for (const tw::FixturePage& page : result->pages) {
        if (!(page.width > 0) || !(page.height > 0) || !std::isfinite(page.width) || !std::isfinite(page.height)) {
            __builtin_trap();
        }
        for (const tw::FixtureTextFrame& frame : page.text_frames) {
            if (frame.text.empty()) __builtin_trap();
        }
    }
    const std::string rtf = tw::fixture_rtf(result->pages);
    for (const char c : rtf) {
        if (static_cast<unsigned char>(c) >= 0x80) __builtin_trap();
    }
    (void)tw::fixture_text_flow(result->pages);
    return 0;
}
