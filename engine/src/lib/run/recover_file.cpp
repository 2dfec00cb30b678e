/*
 * Recovers one input file by running checks in a fixed order before any parsing: the extension, a
 * capped read, the cap itself, a minimum length, then the leading bytes. The compound file
 * signature sends the owned buffer to recover_native, the fixture magic sends a byte view to
 * recover_fixture, and anything else is Unsupported. No export is written before that dispatch.
 */
#include "lib/run/recover_file.h"

#include <algorithm>
#include <array>

#include "lib/run/fixture_path.h"
#include "lib/run/native.h"
#include "lib/run/run_internal.h"
#include "lib/run/run_texts.h"

namespace tw {

namespace {

// Equal to the signature length, so the comparison against the signature never reads past the
// buffer.
constexpr std::size_t kMinimumLength = 8;
constexpr std::array<std::uint8_t, 8> kCompoundFileSignature = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

bool starts_with(Bytes data, std::string_view prefix) {
    return data.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), data.begin(),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

}  // namespace

std::expected<FileOutcome, EngineError> recover_file(const std::filesystem::path& path,
                                                     const std::filesystem::path& export_dir, bool extract_text,
                                                     bool preview) {
    using run_detail::fill_text;
    if (!has_pub_extension(path)) {
        return std::unexpected(EngineError::unsupported(fill_text(run_texts::kNotPub, {path_text(path)})));
    }

    // read_capped returns at most one byte more than the cap, so the size alone tells an over-cap
    // file apart without reading all of it.
    auto read = run_detail::read_capped(path, kInputCapBytes);
    if (!read) return std::unexpected(std::move(read.error()));
    run_detail::InputBuffer data = std::move(*read);
    if (data.size() > kInputCapBytes) return std::unexpected(EngineError::failed(std::string(run_texts::kOverCap)));

    const std::string stem = export_stem(path);
    if (data.size() < kMinimumLength) return std::unexpected(EngineError::failed(std::string(run_texts::kTooShort)));

    const Bytes bytes(data.data(), data.size());
    if (std::equal(kCompoundFileSignature.begin(), kCompoundFileSignature.end(), bytes.begin())) {
        return recover_native(stem, export_dir, extract_text, preview, std::move(data));
    }
    if (starts_with(bytes, run_texts::kFixtureMagic)) return recover_fixture(stem, export_dir, extract_text, preview, bytes);
    return std::unexpected(EngineError::unsupported(std::string(run_texts::kUnrecognized)));
}

}  // namespace tw
