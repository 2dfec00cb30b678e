/*
 * Checks the display text error_text builds for each error kind, and how path_text shows a path
 * whose bytes are not valid UTF-8.
 */
#include "lib/error/engine_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace tw {
namespace {

TEST(EngineError, DisplayTextOfEachKind) {
    // An Io error built from an errno value shows the path, the system's message and the code;
    // io_message shows the path with its own text and no code.
    EXPECT_EQ(error_text(EngineError::io("/tmp/in.pub", ENOENT)), "/tmp/in.pub: No such file or directory (os error 2)");
    EXPECT_EQ(error_text(EngineError::io_message("/x", "all 1000 names are taken")), "/x: all 1000 names are taken");
    EXPECT_EQ(error_text(EngineError::invalid_input("/dev/null is neither a file nor a directory")),
              "/dev/null is neither a file nor a directory");
    EXPECT_EQ(error_text(EngineError::failed("file exceeds the 512 MiB input cap")), "file exceeds the 512 MiB input cap");
    EXPECT_EQ(error_text(EngineError::unsupported("x is not a .pub file")), "x is not a .pub file");
}

TEST(EngineError, PathsThatAreNotUtf8AreShownWithReplacementCharacters) {
    // The invalid byte is replaced by the replacement character's three UTF-8 bytes.
    EXPECT_EQ(path_text(std::filesystem::path("/a/\xFF.pub")), "/a/\xEF\xBF\xBD.pub");
}

}  // namespace
}  // namespace tw
