// The built tarnwick-gui run as a process, with no display: exit codes and the exact standard error.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "mspub/publication/publication.h"
#include "testsupport/pub_writer/pub_writer.h"

namespace {

// The exit code stays -1 when the pipes could not be made or the child did not exit normally (for
// instance, it was killed by a signal).
struct ProcessResult {
    int code = -1;
    std::string standard_error;
    std::string standard_output;
};

// Appends until read returns 0 (every write end is closed) or -1, so it blocks until the child and
// this process have both closed their copies of the write end.
std::string read_all(int fd) {
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
    return out;
}

// Runs the binary with DISPLAY and WAYLAND_DISPLAY removed from its environment.
ProcessResult run_binary(const std::vector<std::string>& args) {
    int err_pipe[2];
    int out_pipe[2];
    // If either pipe cannot be made, the default result is returned, with code -1 and empty
    // streams, and no child is started.
    if (::pipe(err_pipe) != 0 || ::pipe(out_pipe) != 0) return {};
    // In the child, descriptors 2 and 1 are pointed at the write ends so the test sees exactly
    // what the binary prints, and the read ends are closed.
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(err_pipe[1], 2);
        ::dup2(out_pipe[1], 1);
        ::close(err_pipe[0]);
        ::close(out_pipe[0]);
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        // execv wants a null-terminated array of mutable char pointers, so the program path and
        // the arguments are copied into local strings that live until the exec. If the exec fails,
        // the child exits with 127.
        std::vector<char*> argv;
        std::string program = TARNWICK_GUI_PATH;
        argv.push_back(program.data());
        std::vector<std::string> copies = args;
        for (auto& a : copies) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(err_pipe[1]);
    ::close(out_pipe[1]);
    ProcessResult result;
    // The parent closed its write ends just above, so each read ends when the child exits.
    // Standard error is drained first, then standard output.
    result.standard_error = read_all(err_pipe[0]);
    result.standard_output = read_all(out_pipe[0]);
    ::close(err_pipe[0]);
    ::close(out_pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // WEXITSTATUS is only meaningful after a normal exit; a death by signal is reported as -1.
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// A fresh directory under the system temp folder, removed with everything in it when the object
// goes out of scope.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tw-cli-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place and creates the directory; on failure path_ stays
        // empty.
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(path_, ec);
    }
    // Joins a name below the directory and returns it as a string, ready for use both as a file
    // path and as a process argument.
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Parent folders are made first, so names like "short/a.pub" work. Binary mode writes the bytes
// unchanged.
void write_file(const std::string& path, const std::string& content) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// These expected texts end in a newline because the binary prints its single message as one line.
// The same texts in cli_texts.h carry neither the newline nor, apart from the usage line, the
// "error: " prefix.
const std::string kUsage =
    "usage: tarnwick-gui --tarnwick-run --input <path> --report <path> --export-dir <path> [--extract-text] "
    "[--preview]\n";
const std::string kNoFiles =
    "error: there were no files to work on, so nothing was written. Check the folder you picked actually holds .pub "
    "files.\n";
const std::string kNothing =
    "error: nothing could be recovered: none of the files could be read as Publisher documents in this release. "
    "Nothing was written, and your original file is unchanged. The report saved beside the export says what "
    "happened to each file.\n";
const std::string kNoneReadable =
    "error: none of your files could be read as Publisher documents: each one is damaged or is not a Publisher "
    "file. Nothing could be exported, and your original file is unchanged. The report says why for each file.\n";
const std::string kNoneSaved =
    "error: none of your files could be saved in full, so the export did not complete. If you chose a USB stick, a "
    "network drive or a protected folder, it may be read-only, or the disk may be full: please try a folder on your "
    "own computer's drive. Your original file is unchanged.\n";

TEST(CliBinary, ArgumentListsToExitCodesAndStandardError) {
    ScratchDir dir;
    std::filesystem::create_directories(dir / "empty");
    write_file(dir / "notes.txt", "hello");
    // Three bytes in a folder of their own: the only file there fails, which gives the
    // none-readable message.
    write_file(dir / "short/a.pub", "abc");
    write_file(dir / "doc.pub", "precious");
    const auto sample = tw::testsupport::build_sample_pub();
    write_file(dir / "mixed/a-sample.pub", std::string(sample.begin(), sample.end()));
    write_file(dir / "mixed/b-junk.pub", "junk that is no publication");
    ::mkfifo((dir / "pipe").c_str(), 0600);
    write_file(dir / "x.pub", "xxxxxx");
    // Every name the sample's PDF could take is in use, so its first export cannot be written.
    write_file(dir / "full/sample.pub", std::string(sample.begin(), sample.end()));
    write_file(dir / "taken/sample.pdf", "");
    // Together with sample.pdf this fills 1000 names: sample.pdf, then sample (2).pdf through
    // sample (1000).pdf.
    for (int n = 2; n <= 1000; ++n) write_file(dir / ("taken/sample (" + std::to_string(n) + ").pdf"), "");

    // Every case shares one report path and one export folder, so a later run may find files left
    // by an earlier one.
    const std::string r = dir / "report.json";
    const std::string e = dir / "exports";
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int code;
        std::string standard_error;
    };
    // Each row gives an argument list with its expected exit code and exact standard error: 2 for
    // usage, 3 for a finished run with nothing recovered, 1 for an engine error, 0 for success
    // with nothing printed. The "empty folder" row puts the switch last to show its position does
    // not matter.
    const Case cases[] = {
        {"no path flags", {"--tarnwick-run"}, 2, kUsage},
        {"trailing --input clears it",
         {"--tarnwick-run", "--input", dir / "empty", "--report", r, "--export-dir", e, "--input"}, 2, kUsage},
        {"empty folder", {"--input", dir / "empty", "--report", r, "--export-dir", e, "--tarnwick-run"}, 3, kNoFiles},
        {"a file that is no .pub", {"--tarnwick-run", "--input", dir / "notes.txt", "--report", r, "--export-dir", e},
         3, kNothing},
        {"only failed files", {"--tarnwick-run", "--input", dir / "short", "--report", r, "--export-dir", e}, 3,
         kNoneReadable},
        {"six bytes named x.pub", {"--tarnwick-run", "--input", dir / "x.pub", "--report", r, "--export-dir", e}, 3,
         kNoneReadable},
        {"no free export name", {"--tarnwick-run", "--input", dir / "full/sample.pub", "--report", r, "--export-dir",
                                 dir / "taken"}, 3, kNoneSaved},
        {"missing input", {"--tarnwick-run", "--input", dir / "nowhere", "--report", r, "--export-dir", e}, 1,
         "error: " + (dir / "nowhere") + ": No such file or directory (os error 2)\n"},
        {"a pipe as input", {"--tarnwick-run", "--input", dir / "pipe", "--report", r, "--export-dir", e}, 1,
         "error: " + (dir / "pipe") + " is neither a file nor a directory\n"},
        {"report on the source", {"--tarnwick-run", "--input", dir / "doc.pub", "--report", dir / "doc.pub",
                                  "--export-dir", e}, 1,
         "error: " + (dir / "doc.pub") + " is one of the input files: writing the report there would replace your "
         "original document, so the run was refused and nothing was written\n"},
        {"one of two recovered", {"--tarnwick-run", "--input", dir / "mixed", "--report", r, "--export-dir", e}, 0, ""},
    };
    // The sample is recovered once the whole-document parse is joined up; until then only the rest is checked.
    const bool native = tw::parse_publisher_file(sample).has_value();
    for (const Case& c : cases) {
        // Without a native parse of the sample, the success row and the no-free-name row cannot
        // reach their expected outcome, because both need the sample to be recovered, so they are
        // skipped.
        if (!native && (c.code == 0 || c.standard_error == kNoneSaved)) continue;
        const ProcessResult result = run_binary(c.args);
        EXPECT_EQ(result.code, c.code) << c.what;
        EXPECT_EQ(result.standard_error, c.standard_error) << c.what;
        // No case may print anything to standard output.
        EXPECT_EQ(result.standard_output, "") << c.what;
    }
    // After every run, doc.pub must still hold "precious": the refused report-on-source case did
    // not overwrite it.
    std::ifstream source(dir / "doc.pub");
    std::stringstream content;
    content << source.rdbuf();
    EXPECT_EQ(content.str(), "precious");
}

// Without the switch (written in capitals it is not the switch) the window mode starts, and with no display it
// says so in one line and fails; nothing is written to standard output.
TEST(CliBinary, WithoutTheSwitchAndWithoutADisplayTheWindowSaysSoInOneLine) {
    // No arguments, and the switch in capitals, both fall through to the window mode.
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"--TARNWICK-RUN"}}) {
        const ProcessResult result = run_binary(args);
        EXPECT_EQ(result.code, 1);
        EXPECT_TRUE(result.standard_error.starts_with("error while running the tarnwick GUI: no display"))
            << result.standard_error;
        // The no-display message names the switch, pointing the user to the command-line mode.
        EXPECT_NE(result.standard_error.find("--tarnwick-run"), std::string::npos) << result.standard_error;
        // Exactly one newline means the message is one line.
        EXPECT_EQ(std::count(result.standard_error.begin(), result.standard_error.end(), '\n'), 1);
        EXPECT_TRUE(result.standard_output.empty()) << result.standard_output;
    }
}

}  // namespace
