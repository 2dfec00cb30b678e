/*
 * Runs one recovery for the window and packages its answer. run_tarnwick resolves the staging
 * folder, loads the phase's argument templates and checks that the input exists before it touches
 * the disk. It then empties and recreates the staging folder, picks the export folder, fills the
 * templates and calls the recovery service between two SHA-256 digests of the input. The report
 * file in the staging folder is read back whole, and a preview is pruned to raster pictures only
 * after that read. run_result_json serialises the result in a fixed key order, and the digest,
 * prune and folder-error helpers are also called on their own.
 */
#include "shell/run_command.h"

#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "common/text_format.h"
#include "lib/error/engine_error.h"
#include "sha256/sha256.h"
#include "shell/json_text.h"
#include "shell/manifest.h"
#include "shell/paths.h"
#include "shell/shell_texts.h"

namespace tw::shell {

namespace {

// Chunk size handed to sha256_of_file: a file of 65,536 × 3 + 17 bytes is read as four chunks, the
// last one 17 bytes long.
constexpr std::size_t kDigestChunk = 65536;

// How an item looks through stat, which follows links: a link to a regular file counts as
// RegularFile, and a dangling link counts as Missing.
enum class ItemKind { Missing, RegularFile, Folder, Other };

ItemKind item_kind(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return ItemKind::Missing;
    if (S_ISREG(info.st_mode)) return ItemKind::RegularFile;
    if (S_ISDIR(info.st_mode)) return ItemKind::Folder;
    return ItemKind::Other;
}

// The skipped form: only the algorithm and the reason are set, so before and after stay empty and
// verified stays false.
IntegrityCheck skipped_check(std::string_view reason) {
    IntegrityCheck check;
    check.algorithm = texts::kDigestAlgorithm;
    check.skipped = std::string(reason);
    return check;
}

// Why no first digest exists. A folder is checked by the tool itself, and a regular file whose
// first read failed was unreadable. A missing or special item is reported as not a file; it can be
// missing here if the input vanished between the existence check and the kind taken just before
// the run.
std::string_view skipped_reason(ItemKind kind_before) {
    switch (kind_before) {
        case ItemKind::Folder: return texts::kSkippedFolder;
        case ItemKind::RegularFile: return texts::kSkippedUnreadableBefore;
        case ItemKind::Missing:
        case ItemKind::Other: break;
    }
    return texts::kSkippedNotAFile;
}

// The checked form needs a first digest and an input that is still a regular file afterwards.
IntegrityCheck integrity_after_run(const std::filesystem::path& input, ItemKind kind_before,
                                   const std::optional<std::string>& before) {
    if (!before) return skipped_check(skipped_reason(kind_before));
    // Taken again after the run, so a file replaced by a folder during the run lands here even
    // though it has a first digest.
    if (item_kind(input) != ItemKind::RegularFile) return skipped_check(texts::kSkippedGoneAfter);
    IntegrityCheck check;
    check.algorithm = texts::kDigestAlgorithm;
    check.before = *before;
    // A failed second read leaves after empty, and the emptiness test keeps that case from ever
    // counting as verified.
    check.after = sha256_file_hex(input).value_or(std::string());
    check.verified = !check.after.empty() && check.after == check.before;
    return check;
}

// Gives exit code 2 when the filled arguments do not parse into run flags, for instance when a
// phase's templates lack a flag. The engine is then never called and writes no report, so the
// caller refuses the run when it reads the report.
RunExit run_filled(const std::vector<std::string>& filled, const ShellServices& services) {
    const std::optional<RunArgs> args = parse_run_flags(filled);
    if (!args) return {2, std::string(texts::kTemplateIncomplete)};
    // The recovery goes through services.recover, so a test can swap in its own call to watch or
    // fail the engine.
    return map_run_outcome(run_guarded(*args, services.recover));
}

// Exact comparison against the list, so the caller must pass the extension already in lower case.
bool is_raster_extension(std::string_view extension) {
    return std::find(std::begin(texts::kRasterExtensions), std::end(texts::kRasterExtensions), extension) !=
           std::end(texts::kRasterExtensions);
}

}  // namespace

std::expected<RunResult, std::string> run_tarnwick(const RunRequest& request, const ShellServices& services) {
    const auto staging = staging_folder(services);
    if (!staging) return std::unexpected(fill_text(texts::kNoWorkingFolder, {staging.error()}));

    // The templates and the input are both checked before anything is removed, so an unknown phase
    // or a missing input leaves an earlier staging folder as it was.
    const auto templates = load_arg_templates(request.phase, services.manifest_text);
    if (!templates) return std::unexpected(templates.error());

    const std::filesystem::path input(request.input_path);
    if (item_kind(input) == ItemKind::Missing) return std::unexpected(fill_text(texts::kInputGone, {request.input_path}));

    std::error_code ec;
    std::filesystem::remove_all(*staging, ec);  // whatever an earlier run left; a failure shows up just below
    std::filesystem::create_directories(*staging, ec);
    if (ec) return std::unexpected(fill_text(texts::kWorkingFolderFailed, {system_error_text(ec)}));

    const std::filesystem::path report = *staging / texts::kReportName;
    std::string export_text;
    // A chosen export folder is created as given, parents included, and keeps everything. Without
    // one, outputs go to the staging folder's exports subfolder, which is pruned after the run.
    if (request.export_dir) {
        std::filesystem::create_directories(std::filesystem::path(*request.export_dir), ec);
        if (ec) return std::unexpected(fill_text(texts::kExportFolderFailed, {system_error_text(ec)}));
        export_text = *request.export_dir;
    } else {
        const std::filesystem::path exports = *staging / texts::kStagingExports;
        std::filesystem::create_directories(exports, ec);
        if (ec) return std::unexpected(preview_folder_error(ec));
        export_text = exports.native();
    }

    // The staging paths go to the engine as the bytes they are: a data folder whose name is not UTF-8 must not
    // send the engine's report somewhere this command never reads.
    const std::vector<std::string> filled =
        fill_arg_templates(*templates, request.input_path, report.native(), export_text);

    // The kind is taken again just before hashing instead of reusing the existence check above,
    // and only a regular file gets a first digest.
    const ItemKind kind_before = item_kind(input);
    std::optional<std::string> before;
    if (kind_before == ItemKind::RegularFile) before = sha256_file_hex(input);
    const RunExit exit = run_filled(filled, services);
    IntegrityCheck integrity = integrity_after_run(input, kind_before, before);

    // The staging folder was emptied above, so a report left by an earlier run is already gone and
    // cannot be passed off as this run's; a run that wrote none fails here.
    auto report_text = read_utf8_file(report);
    if (!report_text) {
        return std::unexpected(fill_text(texts::kReportUnreadable, {texts::kSupportAddress, report_text.error()}));
    }

    // Pruning comes after the read, so the report may still name pictures, such as a metafile,
    // that are no longer in the folder.
    if (!request.export_dir) prune_preview_exports(*staging / texts::kStagingExports);

    RunResult result;
    result.exit_code = exit.code;
    result.report_json = std::move(*report_text);
    result.error_text = exit.message;
    result.export_dir = request.export_dir.value_or(std::string());
    result.integrity = std::move(integrity);
    return result;
}

// Keys go into the output in the order they are inserted here, which the answer's format fixes;
// skipped is added only when it carries a reason.
std::string run_result_json(const RunResult& result) {
    OrderedJson integrity = OrderedJson::object();
    integrity["algorithm"] = result.integrity.algorithm;
    integrity["before"] = result.integrity.before;
    integrity["after"] = result.integrity.after;
    integrity["verified"] = result.integrity.verified;
    if (result.integrity.skipped) integrity["skipped"] = *result.integrity.skipped;

    OrderedJson answer = OrderedJson::object();
    answer["exitCode"] = result.exit_code;
    answer["reportJson"] = result.report_json;
    answer["stderr"] = result.error_text;
    answer["stdout"] = result.output_text;
    answer["exportDir"] = result.export_dir;
    answer["integrity"] = std::move(integrity);
    return json_text(answer);
}

std::optional<std::string> sha256_file_hex(const std::filesystem::path& path) {
    return sha256_of_file(path, kDigestChunk);
}

void prune_preview_exports(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::directory_iterator entry(folder, ec);
    // increment(ec) is used instead of ++ so that a failing step ends the loop instead of
    // throwing. A missing folder sets ec at construction, and the loop then never runs.
    for (; !ec && entry != std::filesystem::directory_iterator(); entry.increment(ec)) {
        // An entry is judged as itself: a link is never followed to what it names, and it is not a regular file.
        std::error_code status_error;
        const std::filesystem::file_status status = entry->symlink_status(status_error);
        if (status_error || !std::filesystem::is_regular_file(status)) continue;
        // lower_extension folds the case, so B.PNG and g.TIFF stay, while a name with no
        // extension, such as noext or trail., is removed.
        if (is_raster_extension(lower_extension(entry->path()))) continue;
        std::error_code ignored;
        std::filesystem::remove(entry->path(), ignored);
    }
}

std::string preview_folder_error(const std::error_code& ec) {
    return fill_text(texts::kPreviewFolderFailed, {system_error_text(ec)});
}

}  // namespace tw::shell
