/*
 * Checks how a run picks its inputs: the case-folded .pub rule, export_stem with its fallback
 * name, and run_detail::list_inputs. Given a lone file, list_inputs takes it whatever its name.
 * Given a folder, it lists the regular .pub entries one level down, in byte order. A missing path
 * or a special file becomes a typed error, and these tests fix the exact error text.
 */
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/run/recover_file.h"
#include "lib/run/run_internal.h"
#include "lib/run/run_test_support.h"

namespace tw {
namespace {

using run_test::ScratchDir;
using run_test::write_file;

// The expected values follow std::filesystem's extension rules. A name that starts with a dot and
// has no other dot, like ".pub", has no extension, while "..pub" has stem "." and extension
// ".pub". "a.pub." ends in the extension ".", and only the last extension counts, so "d.pub.bak"
// is out.
TEST(PubExtension, FollowsTheThreeLetterCaseFoldedRule) {
    struct Case {
        const char* name;
        bool pub;
    };
    const Case cases[] = {
        {"a.pub", true},       {"B.PUB", true},        {"c.Pub", true},     {"x.tar.pub", true},
        {"..pub", true},       {".pub", false},        {"pub", false},      {"a.pubx", false},
        {"a.pu", false},       {"d.pub.bak", false},   {"e.pbu", false},    {"a.pub.", false},
        {"a.p\xC3\xBC" "b", false},  // a non-ASCII letter is never folded
    };
    for (const Case& c : cases) {
        EXPECT_EQ(has_pub_extension(std::filesystem::path("/some/folder") / c.name), c.pub) << c.name;
    }
}

TEST(ExportStem, DropsTheLastExtensionAndFallsBackForNonUtf8Names) {
    EXPECT_EQ(export_stem("/in/flyer.pub"), "flyer");
    EXPECT_EQ(export_stem("/in/archive.2001.PUB"), "archive.2001");
    // A name that is not valid UTF-8 gives the fixed stem "recovered" instead of its own bytes.
    EXPECT_EQ(export_stem("/in/bad\xFF" "name.pub"), "recovered");
}

TEST(ListInputs, TakesRegularPubFilesOneLevelDownInByteOrder) {
    ScratchDir dir;
    for (const char* name : {"a.pub", "B.PUB", "c.Pub", "d.pub.bak", ".pub", "e.pbu", "ab.pub", "Z.pub"}) {
        write_file(dir / name, std::string("x"));
    }
    // A folder named like a publication, and the .pub file inside it, must both stay out: folders
    // are skipped and nothing below the first level is read.
    std::filesystem::create_directories(dir / "f.pub");
    write_file(dir / "f.pub" / "inner.pub", std::string("x"));
    // A link to a regular file is followed and taken; a dangling one and a link to a folder are not.
    std::filesystem::create_symlink(dir / "a.pub", dir / "link.pub");
    std::filesystem::create_symlink(dir / "missing", dir / "dangling.pub");
    std::filesystem::create_directory_symlink(dir / "f.pub", dir / "folderlink.pub");
    // A pipe with a .pub name would hang a reader; it is no regular file, so it is never listed.
    ASSERT_EQ(::mkfifo((dir / "pipe.pub").c_str(), 0600), 0);

    const auto listed = run_detail::list_inputs(dir.path());
    ASSERT_TRUE(listed) << error_text(listed.error());
    std::vector<std::string> names;
    for (const auto& p : *listed) {
        EXPECT_EQ(p.parent_path(), dir.path());
        names.push_back(p.filename().string());
    }
    // Byte order puts upper-case ASCII before lower-case, so "B.PUB" (0x42) and "Z.pub" (0x5A)
    // precede "a.pub" (0x61). "a.pub" precedes "ab.pub" because '.' (0x2E) sorts below 'b'.
    const std::vector<std::string> expected = {"B.PUB", "Z.pub", "a.pub", "ab.pub", "c.Pub", "link.pub"};
    EXPECT_EQ(names, expected);
}

TEST(ListInputs, SingleFileIsTakenWhateverItsName) {
    ScratchDir dir;
    write_file(dir / "notes.txt", std::string("hello"));
    const auto listed = run_detail::list_inputs(dir / "notes.txt");
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ(listed->front(), dir / "notes.txt");
}

TEST(ListInputs, EmptyFolderIsAnEmptyList) {
    ScratchDir dir;
    const auto listed = run_detail::list_inputs(dir.path());
    ASSERT_TRUE(listed);
    EXPECT_TRUE(listed->empty());
}

TEST(ListInputs, MissingInputIsAnIoErrorNamingIt) {
    ScratchDir dir;
    const auto listed = run_detail::list_inputs(dir / "nowhere");
    ASSERT_FALSE(listed);
    EXPECT_EQ(listed.error().kind, EngineErrorKind::Io);
    // The message is the path, the system's description of the error and its errno number, 2 being
    // ENOENT.
    EXPECT_EQ(error_text(listed.error()),
              (dir / "nowhere").string() + ": No such file or directory (os error 2)");
}

TEST(ListInputs, PipesSocketsAndDevicesAreInvalidInput) {
    ScratchDir dir;
    ASSERT_EQ(::mkfifo((dir / "pipe.pub").c_str(), 0600), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket_path = (dir / "sock.pub").string();
    // The path must be strictly shorter than sun_path so the zero-initialised address still ends
    // with a terminating NUL after the copy.
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    std::copy(socket_path.begin(), socket_path.end(), address.sun_path);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    // Each path is given as the input itself, not as a folder entry: a pipe, the bound socket and
    // a character device.
    for (const std::filesystem::path& input : {dir / "pipe.pub", std::filesystem::path(socket_path),
                                               std::filesystem::path("/dev/null")}) {
        const auto listed = run_detail::list_inputs(input);
        ASSERT_FALSE(listed) << input;
        EXPECT_EQ(listed.error().kind, EngineErrorKind::InvalidInput);
        EXPECT_EQ(error_text(listed.error()), input.string() + " is neither a file nor a directory");
    }
    ::close(sock);
}

}  // namespace
}  // namespace tw
