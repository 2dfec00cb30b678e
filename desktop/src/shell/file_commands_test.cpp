// The three small commands: the text snippet, reveal and discard, and the start-up hook.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <string>
#include <thread>
#include <vector>

#include "shell/dispatch.h"
#include "shell/platform.h"
#include "shell/reveal.h"
#include "shell/shell_test_support.h"
#include "shell/snippet.h"
#include "shell/staging.h"

namespace tw::shell {
namespace {

using test::DataHome;
using test::read_file;
using test::write_file;

// The text the commands give for a missing file, shared by the snippet and opener cases.
const std::string kNotFound = "No such file or directory (os error 2)";

// A copy of the services whose app-folder lookup fails with "no home"; each command reports that
// as "Could not resolve the app folder: no home".
ShellServices without_home(ShellServices services) {
    services.app_data_folder = []() -> std::expected<std::filesystem::path, std::string> {
        return std::unexpected(std::string("no home"));
    };
    return services;
}

// Concatenates unit times times; zero gives the empty string.
std::string repeat(std::string_view unit, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += unit;
    return out;
}

TEST(ReadTextSnippet, CountsCodePointsAndReadsOnlyInsideTheAppFolder) {
    DataHome home;
    const ShellServices services = platform_services();
    // 2,500 four-character groups of one-, two-, three- and four-byte characters: 10,000 code points.
    const std::string mixed = repeat("a\u00e9\u20ac\U0001F600", 2500);
    // 60 lines of 5 characters: 300 code points, below the 500 limit, so it comes back whole.
    const std::string text_300 = repeat("line\n", 60);
    write_file(home.exports() / "long.txt", mixed);
    write_file(home.exports() / "short.txt", text_300);
    // Three four-byte characters and then "abc"; a limit of 2 returns the first two, 8 bytes.
    write_file(home.exports() / "astral.txt", "\U0001F600\U0001F601\U0001F602abc");
    // "e" followed by a combining accent; a limit of 1 splits the pair, which shows that counting
    // is by code point, not by visible character.
    write_file(home.exports() / "combining.txt", "e\u0301x");
    // A lone byte that is not valid UTF-8, so the read is rejected.
    write_file(home.exports() / "latin1.txt", "caf\xe9");
    // Ends in a cut-off multi-byte sequence; even a limit of 1 (just "o") is rejected, so the
    // whole file is checked, not just the part returned.
    write_file(home.exports() / "cut.txt", "ok\xe2\x82");
    // Inside the app folder but outside staging; it is readable, so the limit is the app folder.
    write_file(home.app() / "beside-staging.txt", "beside");
    write_file(home.scratch() / "documents" / "mine.txt", "mine");
    // A sibling folder whose name is the app folder's name plus one character; it is refused, so
    // containment is checked by path parts, not by text prefix.
    write_file(home.app().parent_path() / "com.corvale.tarnwickX" / "sibling.txt", "sibling");
    // A link inside exports to a file outside; it is refused, so the check follows the link to its
    // target.
    std::filesystem::create_symlink(home.scratch() / "documents" / "mine.txt", home.exports() / "link-out.txt");
    ::mkfifo((home.exports() / "pipe.txt").c_str(), 0600);  // nobody writes to it: reading must not wait

    struct Case {
        std::filesystem::path path;
        std::uint64_t max_chars;
        std::expected<std::string, std::string> answer;
    };
    const std::string outside = "Only files the preview itself produced can be read.";
    // The long file at 500 gives 125 groups of 4 code points; the ".." path resolves back into
    // exports and is allowed; the exports folder itself fails as a directory; the pipe gives "" at
    // once.
    const Case cases[] = {
        {home.exports() / "short.txt", 500, text_300},
        {home.exports() / "long.txt", 500, repeat("a\u00e9\u20ac\U0001F600", 125)},
        {home.exports() / "long.txt", 3, "a\u00e9\u20ac"},
        {home.exports() / "long.txt", 18446744073709551615u, mixed},
        {home.exports() / "astral.txt", 2, "\U0001F600\U0001F601"},
        {home.exports() / "combining.txt", 1, "e"},
        {home.exports() / "combining.txt", 2, "e\u0301"},
        {home.exports() / "short.txt", 0, ""},
        {home.exports() / ".." / "exports" / "short.txt", 4, "line"},
        {home.app() / "beside-staging.txt", 100, "beside"},
        {home.scratch() / "documents" / "mine.txt", 100, std::unexpected(outside)},
        {home.exports() / "link-out.txt", 100, std::unexpected(outside)},
        {home.app().parent_path() / "com.corvale.tarnwickX" / "sibling.txt", 100, std::unexpected(outside)},
        {home.exports() / "missing.txt", 100, std::unexpected("Could not read the recovered text: " + kNotFound)},
        {home.exports() / "latin1.txt", 100,
         std::unexpected(std::string("Could not read the recovered text: the file is not valid UTF-8 text"))},
        {home.exports() / "cut.txt", 1,
         std::unexpected(std::string("Could not read the recovered text: the file is not valid UTF-8 text"))},
        {home.exports(), 100, std::unexpected(std::string("Could not read the recovered text: Is a directory (os error 21)"))},
        {home.exports() / "pipe.txt", 100, ""},
    };
    // Each case compares the whole result, the success text or the error.
    for (const Case& c : cases) {
        EXPECT_EQ(read_text_snippet(c.path.string(), c.max_chars, services), c.answer) << c.path;
    }

    // When the app folder can't be resolved, that error comes before any reading.
    EXPECT_EQ(read_text_snippet((home.exports() / "short.txt").string(), 5, without_home(services)),
              std::unexpected(std::string("Could not resolve the app folder: no home")));
}

// A program that writes the number of its arguments and each argument in brackets to <program>.record.
class FakeOpener {
public:
    explicit FakeOpener(const std::filesystem::path& folder) : program_(folder / "fake-opener") {
        // The script writes to a temporary name and then renames it, so record() never reads a
        // half-written file.
        write_file(program_, "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"[$a]\"; done; } > \"$0.record.tmp\"\n"
                             "mv \"$0.record.tmp\" \"$0.record\"\n");
        // Owner read, write and execute, so the script can be launched as a program.
        std::filesystem::permissions(program_, std::filesystem::perms::owner_all);
    }

    ShellServices services() const {
        ShellServices services = platform_services();
        // Goes through the real platform_open_folder with the script as the program, so the real
        // launch path is tested.
        services.open_folder = [program = program_.string()](const std::filesystem::path& folder) {
            return platform_open_folder(program, folder);
        };
        return services;
    }

    // What the opener received, once it has run (it is not waited for); empty when it never ran.
    std::string record() const {
        // Polls up to 200 times 25 ms, about five seconds, because the opener is not waited for;
        // removing the record leaves the next case a clean start.
        const std::filesystem::path record = program_.string() + ".record";
        for (int i = 0; i < 200 && !std::filesystem::exists(record); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        std::string text = read_file(record);
        std::filesystem::remove(record);
        return text;
    }

    bool ran_within(std::chrono::milliseconds wait) const {
        // Sleeps the whole wait and then checks once; used to show that nothing ran.
        std::this_thread::sleep_for(wait);
        return std::filesystem::exists(program_.string() + ".record");
    }

private:
    std::filesystem::path program_;
};

TEST(RevealInFolder, RefusesTheStagingAreaFilesAndWhatIsGone) {
    DataHome home;
    FakeOpener opener(home.scratch().path());
    const ShellServices services = opener.services();
    std::filesystem::create_directories(home.exports());
    write_file(home.scratch() / "out" / "doc.pdf", "%PDF");
    // A link to the staging folder, so a path through it resolves into staging.
    std::filesystem::create_symlink(home.staging(), home.scratch() / "staging-link");

    const std::string internal =
        "That's an internal preview area, not an export folder \u2014 there's nothing to open there.";
    const std::string not_folder = "That is not a folder \u2014 only folders can be opened here.";
    const std::string gone = "That folder no longer exists.";
    struct Case {
        std::string path;
        std::string message;
    };
    // The staging folder and its exports are refused however spelled: trailing slashes, "..", a
    // detour through another folder, or a link. A file is "not a folder", and "Exports" in other
    // case is simply gone.
    const Case cases[] = {
        {home.staging().string(), internal},
        {home.exports().string(), internal},
        {home.staging().string() + "/", internal},
        {home.exports().string() + "//", internal},
        {(home.exports() / ".." / "exports").string(), internal},
        {(home.scratch() / "out" / ".." / "data" / "com.corvale.tarnwick" / "preview-staging").string(), internal},
        {(home.scratch() / "staging-link" / "exports").string(), internal},
        {(home.scratch() / "out" / "doc.pdf").string(), not_folder},
        {(home.scratch() / "nowhere").string(), gone},
        {(home.staging() / "Exports").string(), gone},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(reveal_in_folder(c.path, services), std::unexpected(c.message)) << c.path;
    }
    // None of the refused cases launched the opener.
    EXPECT_FALSE(opener.ran_within(std::chrono::milliseconds(200)));

    // Without an app folder even an ordinary existing folder is refused, since the staging check
    // needs it.
    EXPECT_EQ(reveal_in_folder(home.scratch().path().string(), without_home(services)),
              std::unexpected(std::string("Could not resolve the app folder: no home")));
}

// Every path that names nothing is gone, and the opener never runs. A path longer than the system takes names
// nothing to the system, even when resolving its ".." parts by hand would reach an existing folder.
TEST(RevealInFolder, APathThatNamesNothingIsGone) {
    DataHome home;
    FakeOpener opener(home.scratch().path());
    const ShellServices services = opener.services();
    const std::filesystem::path out = home.scratch() / "out";
    write_file(out / "doc.pdf", "%PDF");
    std::filesystem::create_directories(out / "sub");
    std::filesystem::create_symlink(out / "nothing", out / "dangling");
    std::string too_long = out.string();
    while (too_long.size() <= PATH_MAX) too_long += "/sub/..";

    const std::string gone = "That folder no longer exists.";
    // Each names nothing to the system: empty text, a file followed by "/.." or "/", a dangling
    // link, a missing parent, and the overlong path.
    for (const std::string& path : {std::string(), (out / "doc.pdf").string() + "/..",
                                    (out / "doc.pdf").string() + "/", (out / "dangling").string(),
                                    (out / "missing" / "sub").string(), (out / "missing").string() + "/..",
                                    too_long}) {
        EXPECT_EQ(reveal_in_folder(path, services), std::unexpected(gone)) << path;
    }
    EXPECT_FALSE(opener.ran_within(std::chrono::milliseconds(200)));
}

// The opener gets exactly one argument: the canonical path that was checked, never the text as sent.
TEST(RevealInFolder, OpensAnExistingFolderByItsCanonicalPath) {
    DataHome home;
    FakeOpener opener(home.scratch().path());
    const ShellServices services = opener.services();
    std::filesystem::create_directories(home.scratch() / "my exports");
    std::filesystem::create_directories(home.scratch() / "-rf");
    std::filesystem::create_directories(home.app() / "other");
    std::filesystem::create_symlink(home.scratch() / "my exports", home.scratch() / "link");
    // Expected paths are canonical, since the scratch folder itself may sit behind a link.
    const std::filesystem::path canonical_scratch = std::filesystem::canonical(home.scratch().path());

    const std::filesystem::path old_directory = std::filesystem::current_path();
    // Relative cases resolve against the scratch folder; the old directory is restored after the
    // loop.
    std::filesystem::current_path(home.scratch().path());
    struct Case {
        std::string sent;
        std::filesystem::path opened;
    };
    // A trailing slash is dropped, a link becomes its target, "-rf" goes out as an absolute path
    // that cannot be read as an option, and a folder inside the app folder but outside staging is
    // allowed.
    const Case cases[] = {
        {(home.scratch() / "my exports").string() + "/", canonical_scratch / "my exports"},
        {(home.scratch() / "link").string(), canonical_scratch / "my exports"},
        {"-rf", canonical_scratch / "-rf"},
        {"./data/com.corvale.tarnwick/other/../other", canonical_scratch / "data" / "com.corvale.tarnwick" / "other"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(reveal_in_folder(c.sent, services), (std::expected<void, std::string>{})) << c.sent;
        // "1" and one bracketed line: exactly one argument, the canonical path.
        EXPECT_EQ(opener.record(), "1\n[" + c.opened.string() + "]\n") << c.sent;
    }
    std::filesystem::current_path(old_directory);

    ShellServices missing_program = services;
    // A program that cannot be found: the launch failure is reported with the not-found text.
    missing_program.open_folder = [](const std::filesystem::path& folder) {
        return platform_open_folder("tarnwick-no-such-opener", folder);
    };
    EXPECT_EQ(reveal_in_folder((home.scratch() / "my exports").string(), missing_program),
              std::unexpected("Could not open the folder: " + kNotFound));
}

TEST(DiscardPreviewStaging, DeletesTheFolderAndNeverFailsOverIt) {
    DataHome home;
    const ShellServices services = platform_services();
    write_file(home.exports() / "a.png", "png");
    // A report beside the images, so the discard deletes more than one kind of file.
    write_file(home.report(), "{}");
    EXPECT_TRUE(discard_preview_staging(services));
    EXPECT_FALSE(std::filesystem::exists(home.staging()));
    // Only the staging folder goes; the app folder around it stays.
    EXPECT_TRUE(std::filesystem::exists(home.app()));
    EXPECT_TRUE(discard_preview_staging(services));  // twice: nothing left to delete, still fine
    EXPECT_EQ(discard_preview_staging(without_home(services)),
              std::unexpected(std::string("Could not resolve the app folder: no home")));
}

TEST(SetupApp, RemovesALeftoverStagingFolderAndIgnoresEveryFailure) {
    DataHome home;
    write_file(home.exports() / "old.png", "png");
    // A file beside staging that must survive.
    write_file(home.app() / "other.txt", "kept");
    setup_app();
    EXPECT_FALSE(std::filesystem::exists(home.staging()));
    EXPECT_EQ(read_file(home.app() / "other.txt"), "kept");
    setup_app();  // nothing there: nothing happens

    // A plain file where the folder should be is removed too.
    write_file(home.staging(), "a file in the staging folder's place");
    setup_app();
    EXPECT_FALSE(std::filesystem::exists(home.staging()));

    const char* saved_home = std::getenv("HOME");
    // Copied first, since the text getenv points to may not outlive unsetenv.
    const std::string old_home = saved_home != nullptr ? saved_home : "";
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("HOME");
    // With neither variable set no data folder can be found, and setup_app must still return
    // normally.
    setup_app();  // no data folder at all
    if (saved_home != nullptr) ::setenv("HOME", old_home.c_str(), 1);
}

}  // namespace
}  // namespace tw::shell
