/*
 * Converts between UTF-8, UTF-16 and UTF-32, replacing malformed input with kReplacementChar
 * instead of failing. append_utf8 is the encoder that both UTF-16 decoders use. decode_utf8_at is
 * the UTF-8 decoder that utf8_to_utf32 loops over, and the UTF-16 conversion and the length count
 * build on that. is_valid_utf8 applies the same lead-byte and first-continuation ranges, but
 * returns false at the first fault.
 */
#include "common/utf.h"

namespace tw {

void append_utf8(std::string& out, char32_t cp) {
    // Surrogates and values above U+10FFFF have no UTF-8 form, so they become the replacement
    // character before the length branches are chosen.
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = kReplacementChar;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        // The two-byte form is 110xxxxx 10xxxxxx, e.g. U+00E9 gives C3 A9.
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        // The four-byte form covers U+10000 to U+10FFFF; the earlier clamp guarantees that cp >>
        // 18 fits in three bits.
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

namespace {

template <typename UnitAt>
std::string decode_utf16(std::size_t count, UnitAt unit_at) {
    std::string out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint16_t u = unit_at(i);
        // A high surrogate pairs only when another unit follows and that unit is a low surrogate;
        // otherwise it falls through and is handled as a lone unit.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count) {
            const std::uint16_t low = unit_at(i + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Joins the pair, e.g. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                append_utf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        append_utf8(out, u);  // lone surrogates come out as U+FFFD
    }
    return out;
}

}  // namespace

std::string utf16_to_utf8(std::span<const std::uint16_t> units) {
    return decode_utf16(units.size(), [&](std::size_t i) { return units[i]; });
}

std::string utf16le_to_utf8(Bytes bytes) {
    std::string out = decode_utf16(bytes.size() / 2, [&](std::size_t i) {
        // Each unit is read low byte first, from bytes 2i and 2i+1.
        return static_cast<std::uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    });
    // An odd trailing byte cannot form a unit, so it adds one replacement character.
    if (bytes.size() % 2 != 0) append_utf8(out, kReplacementChar);
    return out;
}

char32_t decode_utf8_at(std::string_view text, std::size_t& i) {
    const auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(text[at]); };
    // Requires i < text.size(), because this first byte is read without a check.
    const std::uint8_t b0 = byte(i);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    std::size_t need = 0;
    char32_t cp = 0;
    // lo and hi limit only the first continuation byte: E0 needs at least A0 and F0 at least 90 to
    // reject overlong forms, ED stops at 9F to exclude surrogates, and F4 stops at 8F to stay at
    // or below U+10FFFF.
    std::uint8_t lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) { need = 1; cp = b0 & 0x1F; }
    else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2; cp = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3; cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        // C0, C1, F5 and above, and stray continuation bytes each consume one byte and give one
        // replacement character.
        ++i;
        return kReplacementChar;
    }
    std::size_t j = i + 1;
    bool ok = true;
    for (std::size_t k = 0; k < need; ++k, ++j) {
        const std::uint8_t lower = (k == 0) ? lo : 0x80;
        const std::uint8_t upper = (k == 0) ? hi : 0xBF;
        if (j >= text.size() || byte(j) < lower || byte(j) > upper) { ok = false; break; }
        cp = (cp << 6) | (byte(j) & 0x3F);
    }
    // After a break, j points at the offending byte without consuming it, so that byte is decoded
    // again as the start of the next sequence, and each broken sequence gives a single replacement
    // character.
    i = j;
    return ok ? cp : kReplacementChar;
}

std::u32string utf8_to_utf32(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) out.push_back(decode_utf8_at(text, i));
    return out;
}

std::u16string utf8_to_utf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (char32_t cp : utf8_to_utf32(text)) {
        // Code points above the BMP are split after subtracting 0x10000: the top 10 bits go to the
        // high surrogate and the low 10 bits to the low surrogate.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::size_t utf16_length(std::string_view text) {
    std::size_t n = 0;
    // Counts one unit per decoded code point and two above U+FFFF, so each replacement character
    // for malformed input counts as one unit.
    for (char32_t cp : utf8_to_utf32(text)) n += cp >= 0x10000 ? 2 : 1;
    return n;
}

bool is_valid_utf8(std::string_view text) {
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
    std::size_t i = 0;
    while (i < text.size()) {
        const std::uint8_t b0 = byte(i);
        if (b0 < 0x80) {
            ++i;
            continue;
        }
        std::size_t need = 0;
        std::uint8_t lo = 0x80, hi = 0xBF;
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            need = 1;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            need = 2;
            if (b0 == 0xE0) lo = 0xA0;
            if (b0 == 0xED) hi = 0x9F;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            need = 3;
            if (b0 == 0xF0) lo = 0x90;
            if (b0 == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        // The sequence needs `need` bytes after the lead byte; if the bytes left, the lead
        // included, are `need` or fewer, it is truncated.
        if (text.size() - i <= need) return false;
        if (byte(i + 1) < lo || byte(i + 1) > hi) return false;
        // Continuation bytes after the first use the plain range 80 to BF.
        for (std::size_t k = 2; k <= need; ++k) {
            if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return false;
        }
        i += need + 1;
    }
    return true;
}

}  // namespace tw
