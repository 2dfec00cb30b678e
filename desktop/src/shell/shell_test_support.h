#pragma once
// Helpers for the shell's tests: a scratch folder that stands in for the user's data home, with XDG_DATA_HOME
// pointed at it so that the platform's own resolution is what the commands use.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "lib/run/run_test_support.h"

namespace tw::shell::test {

// The run's test helpers serve here too: a scratch folder, whole-file reads and writes, folder listings.
using run_test::folder_names;
using run_test::read_file;
using run_test::ScratchDir;
using run_test::write_file;

// A data home in a scratch folder: XDG_DATA_HOME points at it for the test's lifetime, so the platform's own
// resolution is what the commands use.
class DataHome {
public:
    DataHome() : data_home_(scratch_ / "data") {
        std::filesystem::create_directories(data_home_);
        const char* old = std::getenv("XDG_DATA_HOME");
        if (old != nullptr) old_ = old;
        ::setenv("XDG_DATA_HOME", data_home_.c_str(), 1);
    }
    ~DataHome() {
        if (old_) {
            ::setenv("XDG_DATA_HOME", old_->c_str(), 1);
        } else {
            ::unsetenv("XDG_DATA_HOME");
        }
    }

    const ScratchDir& scratch() const { return scratch_; }
    std::filesystem::path app() const { return data_home_ / "com.corvale.tarnwick"; }
    std::filesystem::path staging() const { return app() / "preview-staging"; }
    std::filesystem::path exports() const { return staging() / "exports"; }
    std::filesystem::path report() const { return staging() / "recovery-report.json"; }

private:
    ScratchDir scratch_;
    std::filesystem::path data_home_;
    std::optional<std::string> old_;
};

}  // namespace tw::shell::test
