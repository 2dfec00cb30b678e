// The run over files: list, refuse a run that could replace a source, create the export folder, recover each
// file between two snapshots, then write the report through an exclusively created temporary file.

#include "lib/run/run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <system_error>
#include <utility>

#include "lib/export/export.h"
#include "lib/report/report.h"
#include "lib/run/recover_file.h"
#include "lib/run/run_internal.h"
#include "lib/run/run_texts.h"

namespace tw {

namespace run_detail {

// Derives the temporary name by swapping the last extension for the infix plus process id: with
// pid 42, "out/report.json" becomes "out/report." then the infix and "42"; a name with no dot or
// only a leading dot keeps its whole name and gets "." plus the suffix.
std::filesystem::path temporary_report_path(const std::filesystem::path& report) {
    const std::string name = report.filename().native();
    const std::string suffix = std::string(run_texts::kTemporaryReportInfix) + decimal(static_cast<std::uint64_t>(::getpid()));
    const std::size_t dot = name.rfind('.');
    std::string temporary;
    // A leading dot marks a hidden name, not an extension, so ".report" is not cut down to "." and
    // the suffix.
    if (dot == std::string::npos || dot == 0) {
        temporary = name + "." + suffix;
    } else {
        temporary = name.substr(0, dot + 1) + suffix;
    }
    return report.parent_path() / temporary;
}

// Builds one report entry: both hashes are kept for every result, a success copies the outcome
// field by field, and an error becomes Unsupported only for that kind and Failed for all others,
// each with fixed notes and one limitation.
FileReport make_entry(const std::filesystem::path& source, const std::expected<FileOutcome, EngineError>& result,
                      const FileSnapshot& before, const FileSnapshot& after) {
    FileReport entry;
    entry.source_path = source;
    entry.source_modified = source_modified(before, after);
    entry.source_sha256_before = before.sha256;
    entry.source_sha256_after = after.sha256;
    if (result) {
        const FileOutcome& outcome = *result;
        entry.status = FileStatus::Recovered;
        entry.format = outcome.format;
        entry.pub_version = outcome.pub_version;
        entry.pages_recovered = outcome.pages_recovered;
        entry.text_frames_recovered = outcome.text_frames_recovered;
        entry.images_recovered = outcome.images_recovered;
        entry.export_paths = outcome.export_paths;
        entry.integrity_notes = outcome.integrity_notes;
        entry.limitations = outcome.limitations;
        return entry;
    }
    const EngineError& error = result.error();
    entry.error = error_text(error);
    if (error.kind == EngineErrorKind::Unsupported) {
        entry.status = FileStatus::Unsupported;
        entry.integrity_notes = {std::string(run_texts::kNoteNoExport), std::string(run_texts::kNoteOpenedReadOnly)};
        entry.limitations = {std::string(run_texts::kLimitationOutOfScope)};
    } else {
        entry.status = FileStatus::Failed;
        entry.integrity_notes = {std::string(run_texts::kNoteRejectedWithoutPanic),
                                 std::string(run_texts::kNoteOpenedReadOnly)};
        entry.limitations = {std::string(run_texts::kLimitationValidationFailed)};
    }
    return entry;
}

}  // namespace run_detail

namespace {

// Recovering a file reads only the file itself; every other path an I/O error can name is an export being
// written into the export folder.
bool failed_writing(const std::filesystem::path& source, const std::expected<FileOutcome, EngineError>& result) {
    return !result && result.error().kind == EngineErrorKind::Io && result.error().path != source;
}

using run_detail::fill_text;

// Device and inode identify a file however its path is spelled, so hard links and symlinks to a
// source still match.
struct FileId {
    dev_t device = 0;
    ino_t inode = 0;

    bool operator==(const FileId&) const = default;
};

// stat follows symlinks; a path that does not exist, such as a report not yet written, gives no
// id.
std::optional<FileId> file_id(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return FileId{info.st_dev, info.st_ino};
}

std::optional<std::filesystem::path> canonical_form(const std::filesystem::path& path) {
    std::error_code ec;
    // weakly_canonical also works for paths whose tail does not exist yet, so a new report path
    // can still be compared with a source by its resolved spelling.
    std::filesystem::path canonical = std::filesystem::weakly_canonical(path, ec);
    if (ec) return std::nullopt;
    return canonical;
}

// The report replaces whatever stands at its path, and its temporary file is cleared when a stale one of this
// process id is found; neither may ever be one of the documents being recovered. An export folder that is an
// input file would only fail later, so it is refused here too, with a clearer message.
std::expected<void, EngineError> refuse_source_targets(const RunArgs& args,
                                                       const std::vector<std::filesystem::path>& files) {
    const std::optional<FileId> report_id = file_id(args.report);
    const std::optional<FileId> temporary_id = file_id(run_detail::temporary_report_path(args.report));
    const std::optional<FileId> export_id = file_id(args.export_dir);
    const std::optional<std::filesystem::path> report_canonical = canonical_form(args.report);
    for (const std::filesystem::path& file : files) {
        const std::optional<FileId> id = file_id(file);
        // An absent id never matches, since comparing a present optional with an empty one is
        // false; the canonical comparison covers a report that does not exist yet.
        const bool report_hits = (id && (id == report_id || id == temporary_id)) ||
                                 (report_canonical && report_canonical == canonical_form(file));
        if (report_hits) {
            return std::unexpected(
                EngineError::invalid_input(fill_text(run_texts::kReportIsSource, {path_text(args.report)})));
        }
        if (id && id == export_id) {
            return std::unexpected(
                EngineError::invalid_input(fill_text(run_texts::kExportDirIsSource, {path_text(args.export_dir)})));
        }
    }
    return {};
}

// Writes the whole report into the temporary file first and then renames it over the report, so
// the report path only ever holds a complete file; on a failed rename the temporary file is
// removed.
std::expected<void, EngineError> write_report(const std::filesystem::path& report, const std::string& text) {
    const std::filesystem::path parent = report.parent_path();
    if (!parent.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(parent, ec);
        if (ec) return std::unexpected(EngineError::io(parent, ec));
    }
    const std::filesystem::path temporary = run_detail::temporary_report_path(report);
    const Bytes bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    auto written = write_temporary_file(temporary, bytes);
    if (!written) return std::unexpected(std::move(written.error()));
    if (::rename(temporary.c_str(), report.c_str()) != 0) {
        // errno is saved before unlink, which could overwrite it.
        const int error = errno;
        ::unlink(temporary.c_str());
        return std::unexpected(EngineError::io(report, error));
    }
    return {};
}

}  // namespace

// Errors from listing, the source check, creating the export folder or writing the report end the
// run with no summary; per-file errors only become report entries.
std::expected<RunSummary, EngineError> run_recovery(const RunArgs& args) {
    auto listed = run_detail::list_inputs(args.input);
    if (!listed) return std::unexpected(std::move(listed.error()));
    const std::vector<std::filesystem::path>& files = *listed;

    // The check runs before the export folder is created, so a refused run creates no export
    // folder.
    if (auto safe = refuse_source_targets(args, files); !safe) return std::unexpected(std::move(safe.error()));

    {
        std::error_code ec;
        // Created even for a preview run, before any file is recovered.
        std::filesystem::create_directories(args.export_dir, ec);
        if (ec) return std::unexpected(EngineError::io(args.export_dir, ec));
    }

    std::vector<FileReport> entries;
    entries.reserve(files.size());
    RunSummary summary;
    for (const std::filesystem::path& file : files) {
        // Snapshots taken on both sides of the recovery let the entry show whether the source
        // changed while it was read.
        const run_detail::FileSnapshot before = run_detail::take_snapshot(file);
        const auto result = recover_file(file, args.export_dir, args.extract_text, args.preview);
        const run_detail::FileSnapshot after = run_detail::take_snapshot(file);
        entries.push_back(run_detail::make_entry(file, result, before, after));
        // Counting goes by the entry's status, so it follows make_entry's mapping of error kinds.
        switch (entries.back().status) {
            case FileStatus::Recovered: ++summary.recovered; break;
            case FileStatus::Failed:
                ++summary.failed;
                // failed_writing is a subset of failed, counted only for Io errors naming a path
                // other than the source.
                if (failed_writing(file, result)) ++summary.failed_writing;
                break;
            case FileStatus::Unsupported: ++summary.unsupported; break;
        }
    }
    summary.total = entries.size();

    // The report is rendered once, after every file, with the generation time in Unix seconds.
    const std::uint64_t generated = run_detail::unix_seconds_now();
    const std::string text = render_report(args.input, args.export_dir, generated, entries);
    if (auto ok = write_report(args.report, text); !ok) return std::unexpected(std::move(ok.error()));
    return summary;
}

}  // namespace tw
