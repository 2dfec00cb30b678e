/*
 * Tests write_export, write_new_file, the two moves that never replace and stem fitting, each in a
 * fresh temporary folder. ExportFolder creates that folder in SetUp and removes it in TearDown,
 * and its helpers write, read and list entries. temporary_name rebuilds the "<name>.partial-<pid>"
 * name from this process's id, which is the id write_export uses when a test calls it directly.
 * Tests that must act between writing the temporary file and moving it use the hook of
 * export_detail::write_export to take names or move the temporary away. Most tests finish by
 * comparing names() so that no temporary file or link target can go unnoticed.
 */
#include "lib/export/export.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "lib/export/export_internal.h"

namespace tw {
namespace {

namespace fs = std::filesystem;

// Reinterprets the characters as unsigned bytes for the Bytes parameter of the write functions.
Bytes as_bytes(std::string_view text) { return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}; }

class ExportFolder : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X's in place and creates the folder, so each test starts with
        // its own empty folder.
        char pattern[] = "/tmp/tw_export_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing in TearDown.
        fs::remove_all(dir_, ec);
    }

    static void put(const fs::path& path, std::string_view text) {
        // The unnamed ofstream is flushed and closed at the end of the statement, so the text is
        // on disk when put returns.
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string read(const fs::path& path) {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }
    // The names in the folder, links included.
    std::set<std::string> names() const {
        std::set<std::string> out;
        // A leftover temporary file or a created link target would show up here as an extra name.
        for (const auto& entry : fs::directory_iterator(dir_)) out.insert(entry.path().filename().native());
        return out;
    }
    std::string temporary_name(std::string_view final_name) const {
        // Only the file name is rebuilt here; tests join it to dir_ themselves.
        return std::string(final_name) + ".partial-" + std::to_string(getpid());
    }

    fs::path dir_;
};

// What stands in the folder before the export: a file holding "old", a folder, or a link to nothing.
enum class Entry { File, Folder, DanglingLink };

// name labels the generated test, requested is the file name asked for, existing is what stands in
// the folder beforehand, and written is the file name expected back.
struct NameCase {
    std::string_view name;
    std::string requested;
    std::vector<std::pair<std::string, Entry>> existing;
    std::string written;
};

class ExportNames : public ExportFolder, public testing::WithParamInterface<NameCase> {};

TEST_P(ExportNames, TakenNamesGetTheFirstFreeNumberedAlternative) {
    const NameCase& c = GetParam();
    std::set<std::string> expected_names;
    // Every existing entry, whatever its kind, must still stand after the export.
    for (const auto& [name, kind] : c.existing) {
        const fs::path path = dir_ / name;
        switch (kind) {
            case Entry::File: put(path, "old"); break;
            case Entry::Folder: fs::create_directory(path); break;
            // The link's target is never created, so it dangles; is_taken uses lstat and still
            // counts the name as taken.
            case Entry::DanglingLink: fs::create_symlink(dir_ / "nowhere", path); break;
        }
        expected_names.insert(name);
    }
    const auto result = write_export(dir_ / c.requested, as_bytes("new content"));
    ASSERT_TRUE(result.has_value()) << error_text(result.error());
    EXPECT_EQ(result->filename().native(), c.written);
    EXPECT_EQ(result->parent_path(), dir_);
    EXPECT_EQ(read(*result), "new content");

    expected_names.insert(c.written);
    EXPECT_EQ(names(), expected_names);  // no temporary file left, no link target created
    for (const auto& [name, kind] : c.existing) {
        // Only files hold content to compare; folders and links are covered by the name set.
        if (kind == Entry::File) {
            EXPECT_EQ(read(dir_ / name), "old") << name;
        }
    }
}

// Each case follows candidate_path: with a.pdf and a (2).pdf taken, n = 1 and 2 are skipped and n
// = 3 gives "a (3).pdf". A stem that is not UTF-8 becomes "recovered", an extension that is not
// UTF-8 is dropped, and ".pub" has no extension, so its whole name is the stem.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExportNames,
    testing::Values(
        NameCase{"Free", "a.pdf", {}, "a.pdf"},
        NameCase{"Taken", "a.pdf", {{"a.pdf", Entry::File}}, "a (2).pdf"},
        NameCase{"TwoTaken", "a.pdf", {{"a.pdf", Entry::File}, {"a (2).pdf", Entry::File}}, "a (3).pdf"},
        NameCase{"FirstGapIsUsed", "a.pdf", {{"a.pdf", Entry::File}, {"a (3).pdf", Entry::File}}, "a (2).pdf"},
        NameCase{"OtherExtensionDoesNotCount", "a.pdf", {{"a.rtf", Entry::File}}, "a.pdf"},
        NameCase{"NoExtension", "notes", {{"notes", Entry::File}}, "notes (2)"},
        NameCase{"OnlyTheLastExtension", "a.b.pdf", {{"a.b.pdf", Entry::File}}, "a.b (2).pdf"},
        NameCase{"LeadingDotIsNoExtension", ".pub", {{".pub", Entry::File}}, ".pub (2)"},
        NameCase{"StemNotUtf8", "\xFF\xFE.pdf", {{"\xFF\xFE.pdf", Entry::File}}, "recovered (2).pdf"},
        NameCase{"ExtensionNotUtf8", "a.\xFF", {{"a.\xFF", Entry::File}}, "a (2)"},
        NameCase{"NonAsciiStemKept", "caf\u00E9-img01.png", {{"caf\u00E9-img01.png", Entry::File}},
                 "caf\u00E9-img01 (2).png"},
        NameCase{"FolderTakesTheName", "a.pdf", {{"a.pdf", Entry::Folder}}, "a (2).pdf"},
        NameCase{"DanglingLinkTakesTheName", "a.pdf", {{"a.pdf", Entry::DanglingLink}}, "a (2).pdf"}),
    [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

// Empty content gives a zero-byte file, and a free name comes back as the very path requested.
TEST_F(ExportFolder, FreeNameIsWrittenExactlyAsRequested) {
    const fs::path requested = dir_ / "x.docx";
    const auto result = write_export(requested, as_bytes(""));
    ASSERT_TRUE(result.has_value()) << error_text(result.error());
    EXPECT_EQ(*result, requested);
    EXPECT_TRUE(fs::is_regular_file(requested));
    EXPECT_EQ(fs::file_size(requested), 0u);
}

// candidate_path only builds names, so relative paths can be checked without touching the disk: n
// = 1 returns the path unchanged, while an alternative of a path with no folder is placed under
// ".".
TEST_F(ExportFolder, RequestedPathWithoutFolderUsesTheCurrentOne) {
    EXPECT_EQ(export_detail::candidate_path("a.pdf", 1), fs::path("a.pdf"));
    EXPECT_EQ(export_detail::candidate_path("a.pdf", 2), fs::path("./a (2).pdf"));
    EXPECT_EQ(export_detail::candidate_path("out/a.pdf", 1000), fs::path("out/a (1000).pdf"));
}

// create_directories in write_export makes both missing levels before any name is chosen.
TEST_F(ExportFolder, MissingFoldersAreCreated) {
    const fs::path requested = dir_ / "one" / "two" / "a.rtf";
    const auto result = write_export(requested, as_bytes("x"));
    ASSERT_TRUE(result.has_value()) << error_text(result.error());
    EXPECT_EQ(read(requested), "x");
}

// create_directories fails because plain is a file; the error names the folder being created,
// plain/sub, not the requested file, and plain keeps its content.
TEST_F(ExportFolder, FolderThatIsAFileIsAnIoErrorNamingIt) {
    put(dir_ / "plain", "file");
    const auto result = write_export(dir_ / "plain" / "sub" / "a.pdf", as_bytes("x"));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, EngineErrorKind::Io);
    EXPECT_EQ(result.error().path, dir_ / "plain" / "sub");
    EXPECT_EQ(read(dir_ / "plain"), "file");
}

// The created file follows the umask like any other new file.
TEST_F(ExportFolder, FileModeIsReadWriteForTheOwnerAndReadForOthers) {
    // umask is process-wide, so it is set only around the call and restored before any assertion
    // can end the test early.
    const mode_t old_mask = umask(022);
    const auto result = write_export(dir_ / "m.txt", as_bytes("x"));
    umask(old_mask);
    ASSERT_TRUE(result.has_value());
    struct stat info {};
    ASSERT_EQ(stat(result->c_str(), &info), 0);
    // open asks for 0644, and umask 022 clears no bit of it.
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

// The hook runs after write_temporary_file and before the move: the temporary then holds the whole
// content, and symlink_status shows the chosen name does not exist in any form yet.
TEST_F(ExportFolder, TemporaryFileSitsBesideTheFinalNameUntilTheMove) {
    bool checked = false;
    const auto result = export_detail::write_export(
        dir_ / "a.pdf", as_bytes("whole"), [&](const fs::path& temporary, const fs::path& chosen) {
            EXPECT_EQ(temporary, dir_ / temporary_name("a.pdf"));
            EXPECT_EQ(chosen, dir_ / "a.pdf");
            EXPECT_EQ(read(temporary), "whole");
            EXPECT_FALSE(fs::exists(fs::symlink_status(chosen)));
            checked = true;
        });
    ASSERT_TRUE(result.has_value()) << error_text(result.error());
    EXPECT_TRUE(checked);
    // Only the final name is left, so the move consumed the temporary.
    EXPECT_EQ(names(), (std::set<std::string>{"a.pdf"}));
}

// A run killed mid-write leaves "<name>.partial-<pid>"; a later process with the same id must still export, and a
// link left under that name is removed, never written through.
TEST_F(ExportFolder, StaleTemporaryFileOfThisProcessIdIsReplacedNotFollowed) {
    {
        // A plain leftover file: write_new_file fails with EEXIST, write_temporary_file unlinks it
        // and creates the file again.
        std::ofstream stale(dir_ / temporary_name("a.pdf"));
        stale << "stale";
    }
    // A link under b.pdf's temporary name: O_EXCL with O_NOFOLLOW refuses it, unlink removes the
    // link itself, and target.txt keeps "keep".
    fs::create_symlink(dir_ / "target.txt", dir_ / temporary_name("b.pdf"));
    {
        std::ofstream target(dir_ / "target.txt");
        target << "keep";
    }
    const auto a = write_export(dir_ / "a.pdf", as_bytes("fresh"));
    ASSERT_TRUE(a.has_value()) << error_text(a.error());
    EXPECT_EQ(read(dir_ / "a.pdf"), "fresh");
    const auto b = write_export(dir_ / "b.pdf", as_bytes("new"));
    ASSERT_TRUE(b.has_value()) << error_text(b.error());
    EXPECT_EQ(read(dir_ / "b.pdf"), "new");
    EXPECT_EQ(read(dir_ / "target.txt"), "keep");
    // Neither temporary name survives, and target.txt is the only other entry.
    EXPECT_EQ(names(), (std::set<std::string>{"a.pdf", "b.pdf", "target.txt"}));
}

// The name check itself counts a link that leads nowhere as taken (the move would refuse it anyway).
TEST_F(ExportFolder, DanglingLinkIsTakenWhenTheNameIsChosen) {
    fs::create_symlink(dir_ / "nowhere", dir_ / "a.pdf");
    fs::path chosen_at_check;
    const auto result = export_detail::write_export(
        dir_ / "a.pdf", as_bytes("x"), [&](const fs::path&, const fs::path& chosen) { chosen_at_check = chosen; });
    ASSERT_TRUE(result.has_value()) << error_text(result.error());
    // The hook receives the name picked by first_free_candidate, so this shows the link was
    // counted at the check, not only refused later by the move.
    EXPECT_EQ(chosen_at_check, dir_ / "a (2).pdf");
    // Nothing was created through the link.
    EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
}

TEST_F(ExportFolder, TemporaryNameOfANameThatIsNotUtf8IsRecovered) {
    // temporary_path falls back to "recovered" for the whole file name, so the extension goes too:
    // the result is "recovered.partial-<pid>".
    EXPECT_EQ(export_detail::temporary_path(dir_ / "\xFF.pdf"), dir_ / temporary_name("recovered"));
}

// Another writer takes the chosen name (and the next) after the check: nothing of theirs is replaced.
TEST_F(ExportFolder, NameTakenBetweenCheckAndMoveIsNotReplaced) {
    const auto result = export_detail::write_export(
        dir_ / "a.pdf", as_bytes("ours"), [&](const fs::path&, const fs::path& chosen) {
            // The hook plays the other writer. The move into a.pdf then gets EEXIST, is_taken
            // skips the dangling link at a (2).pdf, and a (3).pdf is the first name the move can
            // take.
            put(chosen, "theirs");
            fs::create_symlink(dir_ / "nowhere", dir_ / "a (2).pdf");
        });
    ASSERT_TRUE(result.has_value()) << error_text(result.error());
    EXPECT_EQ(*result, dir_ / "a (3).pdf");
    EXPECT_EQ(read(dir_ / "a.pdf"), "theirs");
    EXPECT_EQ(read(*result), "ours");
    EXPECT_EQ(names(), (std::set<std::string>{"a.pdf", "a (2).pdf", "a (3).pdf"}));
    EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
}

// Takes a.pdf and a (2).pdf to a (999).pdf, leaving only a (1000).pdf free, so a test can take
// that last name itself or let the hook take it.
class ExportAllTaken : public ExportFolder {
protected:
    void SetUp() override {
        ExportFolder::SetUp();
        put(dir_ / "a.pdf", "old 1");
        for (int n = 2; n <= 999; ++n) put(dir_ / ("a (" + std::to_string(n) + ").pdf"), "old " + std::to_string(n));
    }
    void expect_untouched() {
        // 1000 names: a.pdf, the 998 alternatives and whatever a test put at a (1000).pdf; a
        // leftover temporary would make 1001.
        EXPECT_EQ(names().size(), 1000u);
        EXPECT_EQ(read(dir_ / "a.pdf"), "old 1");
        for (int n = 2; n <= 999; ++n) {
            // ASSERT stops at the first mismatch instead of reporting hundreds of failures.
            ASSERT_EQ(read(dir_ / ("a (" + std::to_string(n) + ").pdf")), "old " + std::to_string(n));
        }
    }
    static void expect_no_free_name(const std::expected<fs::path, EngineError>& result, const fs::path& requested) {
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().kind, EngineErrorKind::Io);
        // no_free_name builds the error with io_message, so the text names the requested path
        // rather than any alternative and carries no os code.
        EXPECT_EQ(error_text(result.error()),
                  requested.native() +
                      ": no free export name: this name and its numbered alternatives (2) to (1000) are all taken");
    }
};

TEST_F(ExportAllTaken, AllThousandNamesTakenIsAnIoErrorAndReplacesNothing) {
    // With all 1000 names taken, first_free_candidate finds nothing and write_export fails before
    // any temporary file is written.
    put(dir_ / "a (1000).pdf", "old 1000");
    const auto result = write_export(dir_ / "a.pdf", as_bytes("new"));
    expect_no_free_name(result, dir_ / "a.pdf");
    expect_untouched();
    EXPECT_EQ(read(dir_ / "a (1000).pdf"), "old 1000");
}

TEST_F(ExportAllTaken, LastFreeNameTakenBeforeTheMoveIsAnIoErrorAndLeavesNoTemporaryFile) {
    // a (1000).pdf is chosen as the only free name; the hook takes it, the move gets EEXIST, the
    // loop ends after n = 1000, and write_export unlinks the temporary before reporting no free
    // name.
    const auto result = export_detail::write_export(dir_ / "a.pdf", as_bytes("new"),
                                                    [&](const fs::path&, const fs::path& chosen) {
                                                        EXPECT_EQ(chosen, dir_ / "a (1000).pdf");
                                                        put(chosen, "theirs");
                                                    });
    expect_no_free_name(result, dir_ / "a.pdf");
    expect_untouched();
    EXPECT_EQ(read(dir_ / "a (1000).pdf"), "theirs");
}

TEST_F(ExportFolder, FailedMoveNamesTheFinalPathAndLeavesNoTemporaryFile) {
    // A move whose source vanished fails with ENOENT: the error names the final path.
    const auto failed = export_detail::write_export(
        dir_ / "b.pdf", as_bytes("x"), [&](const fs::path& temporary, const fs::path&) {
            // With the temporary gone the move fails with ENOENT, which is neither 0 nor EEXIST,
            // so write_export stops at once instead of trying further names.
            fs::rename(temporary, dir_ / "elsewhere");
        });
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().kind, EngineErrorKind::Io);
    EXPECT_EQ(failed.error().path, dir_ / "b.pdf");
    EXPECT_EQ(failed.error().os_code, ENOENT);
    // Unlinking the missing temporary fails without effect; only the renamed file remains.
    EXPECT_EQ(names(), (std::set<std::string>{"elsewhere"}));
}

// A write that fails halfway (here: the file size limit, which binds root too) removes the temporary file.
// The limit is set in a child process so that nothing else in the test run is affected.
TEST_F(ExportFolder, FailedWriteLeavesNoTemporaryFile) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Ignoring SIGXFSZ turns crossing the limit into a write that fails with EFBIG instead of
        // a signal that ends the child.
        signal(SIGXFSZ, SIG_IGN);
        // 4096 bytes as soft and hard limit against 64 KiB of content, so the write fails partway.
        const rlimit limit{4096, 4096};
        // Each failed check ends the child with its own _exit code, since the parent cannot see
        // the child's assertions; _exit skips the exit handlers of the child's copy of the
        // process.
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(10);
        const std::string content(64 * 1024, 'x');
        const auto result = write_export(dir_ / "big.pdf", as_bytes(content));
        if (result.has_value()) _exit(11);
        const std::string temporary = (dir_ / "big.pdf").native() + ".partial-" + std::to_string(getpid());
        if (result.error().kind != EngineErrorKind::Io) _exit(12);
        // The error names the temporary path, built from the child's own id because the child did
        // the writing.
        if (result.error().path != temporary) _exit(13);
        if (result.error().os_code != EFBIG) _exit(14);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10 setrlimit, 11 success, 12 kind, 13 path, 14 code";
    // write_new_file unlinked the half-written temporary and write_export returned at once, so the
    // folder is empty.
    EXPECT_TRUE(names().empty());
}

// O_CREAT with O_EXCL refuses a regular file, a dangling link and a link to a file alike, each
// with EEXIST, and nothing is opened through a link.
TEST_F(ExportFolder, NewFileRefusesAnyExistingEntry) {
    put(dir_ / "file", "old");
    fs::create_symlink(dir_ / "nowhere", dir_ / "dangling");
    fs::create_symlink(dir_ / "file", dir_ / "link");
    for (const char* name : {"file", "dangling", "link"}) {
        const auto result = write_new_file(dir_ / name, as_bytes("new"));
        ASSERT_FALSE(result.has_value()) << name;
        EXPECT_EQ(result.error().kind, EngineErrorKind::Io);
        EXPECT_EQ(result.error().path, dir_ / name);
        EXPECT_EQ(result.error().os_code, EEXIST) << name;
    }
    EXPECT_EQ(read(dir_ / "file"), "old");
    // The dangling link's target was not created.
    EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
}

// Unlike write_export, write_new_file creates no folders: open fails with ENOENT and the error
// names the file.
TEST_F(ExportFolder, NewFileInAMissingFolderIsAnIoErrorNamingTheFile) {
    const auto result = write_new_file(dir_ / "missing" / "r.json", as_bytes("{}"));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().path, dir_ / "missing" / "r.json");
    EXPECT_EQ(result.error().os_code, ENOENT);
}

// The fallback for file systems without an exclusive rename keeps the same promise.
TEST_F(ExportFolder, MoveByLinkingNeverReplaces) {
    put(dir_ / "from", "ours");
    put(dir_ / "taken", "theirs");
    fs::create_symlink(dir_ / "nowhere", dir_ / "dangling");
    // link fails with EEXIST for any existing name, a dangling link included, and from stays in
    // place for the next attempt.
    EXPECT_EQ(export_detail::move_by_linking(dir_ / "from", dir_ / "taken"), EEXIST);
    EXPECT_EQ(export_detail::move_by_linking(dir_ / "from", dir_ / "dangling"), EEXIST);
    EXPECT_EQ(read(dir_ / "taken"), "theirs");
    EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
    EXPECT_EQ(export_detail::move_by_linking(dir_ / "from", dir_ / "free"), 0);
    EXPECT_EQ(read(dir_ / "free"), "ours");
    // After the successful link, move_by_linking unlinked from.
    EXPECT_EQ(names(), (std::set<std::string>{"dangling", "free", "taken"}));
}

// Where renameat2 answers EINVAL or ENOSYS, move_without_replacing falls back to move_by_linking,
// and the same results are expected.
TEST_F(ExportFolder, MoveWithoutReplacingRefusesATakenName) {
    put(dir_ / "from", "ours");
    put(dir_ / "taken", "theirs");
    EXPECT_EQ(export_detail::move_without_replacing(dir_ / "from", dir_ / "taken"), EEXIST);
    EXPECT_EQ(read(dir_ / "taken"), "theirs");
    EXPECT_EQ(export_detail::move_without_replacing(dir_ / "from", dir_ / "free"), 0);
    EXPECT_EQ(names(), (std::set<std::string>{"free", "taken"}));
}

// The tail a run may add to a stem: the longest ending, " (1000)", ".partial-" and a seven-digit process id.
constexpr std::size_t kTailBeyondEnding = 7 + 9 + 7;

// room is 255 - 10 - 23 = 222 bytes, the longest stem that still fits with "-img01.png" as the
// longest ending.
TEST(FitStem, CutsOnlyStemsWhoseLongestNameWouldNotFit) {
    const std::vector<std::string> endings = {".pdf", ".docx", "-img01.png"};
    const std::size_t longest = std::string("-img01.png").size();
    const std::size_t room = 255 - longest - kTailBeyondEnding;  // the longest stem that fits
    const std::string chinese = "\xE4\xB8\xAD";                  // one three-byte character
    struct Case {
        std::string name;
        std::string stem;
        std::string expected;
    };
    std::string eighty_chinese;
    for (int i = 0; i < 80; ++i) eighty_chinese += chinese;
    std::string fitting_chinese;
    while (fitting_chinese.size() + chinese.size() <= room) fitting_chinese += chinese;
    // fitting_chinese holds 74 characters, 222 bytes. For the last case the stem is 224 bytes:
    // keep starts at 222, a continuation byte of the final character, and steps back to 221, its
    // first byte, which leaves room - 1 letters.
    const std::vector<Case> cases = {
        {"short", "flyer", "flyer"},
        {"empty", "", ""},
        {"exactly at the limit", std::string(room, 'a'), std::string(room, 'a')},
        {"one byte over", std::string(room + 1, 'a'), std::string(room, 'a')},
        {"250 letters", std::string(250, 'b'), std::string(room, 'b')},
        // 240 bytes: the cut falls inside a character and goes back to its first byte.
        {"80 three-byte characters", eighty_chinese, fitting_chinese},
        {"multi-byte character across the limit", std::string(room - 1, 'c') + chinese,
         std::string(room - 1, 'c')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string fitted = export_detail::fit_stem(c.stem, 255, endings);
        EXPECT_EQ(fitted, c.expected);
        // Every result, cut or not, leaves room for the longest ending and the whole tail.
        EXPECT_LE(fitted.size() + longest + kTailBeyondEnding, 255u);
    }
    // A multiple of three confirms the expected stem holds only whole characters.
    EXPECT_EQ(fitting_chinese.size() % 3, 0u);
}

TEST(FitStem, TheLongestEndingDecidesAndATinyLimitKeepsOneCharacter) {
    const std::string stem(100, 'x');
    const std::vector<std::string> short_endings = {".pdf"};
    const std::vector<std::string> long_endings = {".pdf", "-img1000.pict"};
    EXPECT_EQ(export_detail::fit_stem(stem, 4 + kTailBeyondEnding + 100, short_endings), stem);
    // "-img1000.pict" is 13 bytes, 9 more than ".pdf", so with the limit 100 + 4 + 23 the stem
    // loses 9 bytes and keeps 91.
    EXPECT_EQ(export_detail::fit_stem(stem, 4 + kTailBeyondEnding + 100, long_endings).size(), 100u - 9u);
    // With a limit of 10 and a tail of 13 + 23 = 36, keep starts at 0, so the fallback keeps the
    // first character whole: all three of its bytes.
    EXPECT_EQ(export_detail::fit_stem("\xE4\xB8\xAD" "abc", 10, long_endings), "\xE4\xB8\xAD");
}

// dir_ exists, so its not-yet-made descendants climb through parent_path until pathconf answers
// for dir_, and an empty path is asked as ".".
TEST_F(ExportFolder, NameLimitOfAFolderStillToBeMadeIsThatOfItsNearestAncestor) {
    const std::size_t here = export_detail::name_limit(dir_);
    EXPECT_GE(here, 14u);
    EXPECT_EQ(export_detail::name_limit(dir_ / "not" / "made" / "yet"), here);
    EXPECT_EQ(export_detail::name_limit(""), export_detail::name_limit("."));
}

// The fitted stem leaves room for " (3)" and the temporary name, so three exports of one requested
// name give stem.docx, stem (2).docx and stem (3).docx without exceeding the limit.
TEST_F(ExportFolder, EveryNameOfALongStemFitsTheFolderAndItsAlternativesToo) {
    const std::vector<std::string> endings = {".docx"};
    const std::string stem = fit_export_stem(std::string(300, 'n'), dir_, endings);
    ASSERT_LT(stem.size(), 300u);
    const fs::path requested = dir_ / (stem + ".docx");
    for (int i = 0; i < 3; ++i) {
        auto written = write_export(requested, as_bytes("content"));
        ASSERT_TRUE(written) << error_text(written.error());
    }
    EXPECT_TRUE(fs::exists(dir_ / (stem + " (3).docx")));
    // Three exports, three names, and no temporary left.
    EXPECT_EQ(names().size(), 3u);
}

}  // namespace
}  // namespace tw
