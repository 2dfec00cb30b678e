/*
 * Renders the recovery report as JSON by appending to one std::string. render_report writes the
 * top-level fields, then one entry per FileReport through write_entry, whose helpers each emit one
 * complete line: indentation, key, value and comma. Every string value passes through json_escape,
 * which re-encodes the text code point by code point and escapes quotes, backslashes and control
 * characters. Key order, indents and commas are fixed in code, so the output can be compared byte
 * for byte with a golden file, and reordering any call changes the report format.
 */
#include "lib/report/report.h"

#include <array>
#include <charconv>

#include "common/utf.h"
#include "lib/error/engine_error.h"

namespace tw {

namespace {

// The report's fixed texts.
constexpr std::string_view kToolName = "Tarnwick";
constexpr std::string_view kToolVersion = "1.0.9";

// Two blanks per nesting level: top-level keys sit at level 1, entry braces at level 2 and entry
// fields at level 3.
constexpr std::string_view kTopIndent = "  ";
constexpr std::string_view kEntryIndent = "    ";
constexpr std::string_view kFieldIndent = "      ";

// 24 bytes hold the 20 digits of the largest uint64 value, so to_chars cannot run out of room;
// only the digits up to result.ptr are appended.
void append_number(std::string& out, std::uint64_t value) {
    std::array<char, 24> digits{};
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    out.append(digits.data(), result.ptr);
}

void append_string(std::string& out, std::string_view text) {
    out.push_back('"');
    out += json_escape(text);
    out.push_back('"');
}

// `indent"key": ` — the start of every keyed line.
void append_key(std::string& out, std::string_view indent, std::string_view key) {
    out += indent;
    out.push_back('"');
    out += key;
    out += "\": ";
}

// Numeric entry line; it always ends with a comma because no numeric field is the last of an
// entry.
void write_json_number(std::string& out, std::string_view key, std::uint64_t value) {
    append_key(out, kFieldIndent, key);
    append_number(out, value);
    out += ",\n";
}

// An absent value is written as JSON null while zero stays 0, so "no count" and "a count of zero"
// remain distinguishable.
void write_json_optional_number(std::string& out, std::string_view key, std::optional<std::uint64_t> value) {
    append_key(out, kFieldIndent, key);
    if (value) {
        append_number(out, *value);
    } else {
        out += "null";
    }
    out += ",\n";
}

// The array stays on the key's line; an empty list gives [].
void write_json_array_field(std::string& out, std::string_view key, const std::vector<std::string>& items) {
    append_key(out, kFieldIndent, key);
    write_json_string_array(out, items);
    out += ",\n";
}

std::vector<std::string> path_texts(const std::vector<std::filesystem::path>& paths) {
    std::vector<std::string> texts;
    texts.reserve(paths.size());
    for (const auto& path : paths) texts.push_back(path_text(path));
    return texts;
}

// One entry is always 16 lines. error is written last and so is the only field without a comma.
// last decides whether the closing brace gets a comma, since JSON allows none after the final
// array element.
void write_entry(std::string& out, const FileReport& file, bool last) {
    out += kEntryIndent;
    out += "{\n";
    write_json_field(out, 3, "source_path", path_text(file.source_path));
    write_json_field(out, 3, "status", file_status_text(file.status));
    write_json_optional_string(out, "format", file.format, true);
    // pub_version is stored as 32 bits and widened here so the one 64-bit number writer serves it.
    write_json_optional_number(out, "pub_version",
                               file.pub_version ? std::optional<std::uint64_t>(*file.pub_version) : std::nullopt);
    write_json_optional_number(out, "pages_recovered", file.pages_recovered);
    write_json_number(out, "text_frames_recovered", file.text_frames_recovered);
    write_json_number(out, "images_recovered", file.images_recovered);
    write_json_array_field(out, "export_paths", path_texts(file.export_paths));
    write_json_array_field(out, "integrity_notes", file.integrity_notes);
    write_json_array_field(out, "limitations", file.limitations);
    append_key(out, kFieldIndent, "source_modified");
    // A bare JSON boolean, not a quoted string.
    out += file.source_modified ? "true,\n" : "false,\n";
    write_json_optional_string(out, "source_sha256_before", file.source_sha256_before, true);
    write_json_optional_string(out, "source_sha256_after", file.source_sha256_after, true);
    write_json_optional_string(out, "error", file.error, false);
    out += kEntryIndent;
    out += last ? "}\n" : "},\n";
}

void append_hex4(std::string& out, char32_t cp) {
    static constexpr char kHexDigits[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHexDigits[(cp >> shift) & 0xF]);
}

}  // namespace

std::string_view file_status_text(FileStatus status) {
    switch (status) {
        case FileStatus::Recovered: return "recovered";
        case FileStatus::Failed: return "failed";
        case FileStatus::Unsupported: return "unsupported";
    }
    // Reached only for a value outside the three enumerators, such as an integer cast to
    // FileStatus.
    return "failed";
}

std::string json_escape(std::string_view text) {
    std::string out;
    // An eighth of the length is reserved as headroom for escapes, which lengthen the text.
    out.reserve(text.size() + text.size() / 8);
    for (char32_t cp : utf8_to_utf32(text)) {
        switch (cp) {
            case U'"': out += "\\\""; break;
            case U'\\': out += "\\\\"; break;
            case U'\t': out += "\\t"; break;
            case U'\n': out += "\\n"; break;
            case U'\r': out += "\\r"; break;
            default:
                // DEL and the C1 range are escaped along with C0, so no raw control character
                // reaches the report. U+00A0 and above go out unchanged as UTF-8.
                if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) {
                    append_hex4(out, cp);
                } else {
                    append_utf8(out, cp);
                }
        }
    }
    return out;
}

void write_json_field(std::string& out, int level, std::string_view key, std::string_view value) {
    // Two blanks per level, so level 3 yields the six-blank indent of entry fields.
    for (int i = 0; i < level; ++i) out += "  ";
    // The indent passed here is empty because the loop above has already written it.
    append_key(out, {}, key);
    append_string(out, value);
    out += ",\n";
}

void write_json_optional_string(std::string& out, std::string_view key, const std::optional<std::string>& value,
                                bool trailing_comma) {
    append_key(out, kFieldIndent, key);
    if (value) {
        append_string(out, *value);
    } else {
        out += "null";
    }
    if (trailing_comma) out.push_back(',');
    out.push_back('\n');
}

void write_json_string_array(std::string& out, const std::vector<std::string>& items) {
    out.push_back('[');
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += ", ";
        append_string(out, items[i]);
    }
    out.push_back(']');
}

std::string render_report(const std::filesystem::path& input, const std::filesystem::path& export_dir,
                          std::uint64_t generated_unix_seconds, const std::vector<FileReport>& files) {
    std::string out;
    // A size estimate only; the string still grows as needed.
    out.reserve(512 + files.size() * 1024);
    out += "{\n";
    write_json_field(out, 1, "tool", kToolName);
    write_json_field(out, 1, "version", kToolVersion);
    write_json_field(out, 1, "input", path_text(input));
    write_json_field(out, 1, "export_dir", path_text(export_dir));
    append_key(out, kTopIndent, "generated_unix_seconds");
    append_number(out, generated_unix_seconds);
    out += ",\n";
    append_key(out, kTopIndent, "files");
    out += "[\n";
    // i + 1 == size marks the last entry. With no files the loop writes nothing, and the array
    // opens and closes on consecutive lines.
    for (std::size_t i = 0; i < files.size(); ++i) write_entry(out, files[i], i + 1 == files.size());
    out += kTopIndent;
    out += "]\n}\n";
    return out;
}

}  // namespace tw
