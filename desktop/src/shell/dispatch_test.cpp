/*
 * Tests the dispatcher from two sides: answer_command decodes a call's arguments and returns its
 * answer at once against the given services, while dispatch_command queues the call and later
 * hands the answer to a callback on a worker thread. Recorded swaps in an engine and opener that
 * only count calls, so the argument test can show that no body with side effects ran. Answers
 * gathers callback results under one lock, with the thread each came on, so tests can wait for a
 * count and then check order and threading. The last test drives SerialExecutor directly, with one
 * job that throws.
 */
#include "shell/dispatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lib/run/run.h"
#include "shell/commands.h"
#include "shell/executor.h"
#include "shell/shell_test_support.h"
#include "testsupport/pub_writer/pub_writer.h"

namespace tw::shell {
namespace {

using test::DataHome;
using test::write_file;

// Services whose engine and opener only note that they were called.
struct Recorded {
    // Atomic so the counts stay readable even if a worker thread calls the hooks.
    std::atomic<int> recoveries{0};
    std::atomic<int> openings{0};

    ShellServices services() {
        // Starts from the platform services, so everything not replaced below behaves as it does
        // in the app.
        ShellServices services = platform_services();
        // The fake engine counts the call and fails with "fake", so a case that reached it would
        // show both in the count and in the answer.
        services.recover = [this](const RunArgs&) -> std::expected<RunSummary, EngineError> {
            ++recoveries;
            return std::unexpected(EngineError::failed("fake"));
        };
        // Reports success without opening anything, so only the count shows that the opener was
        // reached.
        services.open_folder = [this](const std::filesystem::path&) -> std::expected<void, std::string> {
            ++openings;
            return {};
        };
        return services;
    }
};

// Decoding happens before any body runs; a bad argument names the command and the key.
TEST(AnswerCommand, ArgumentErrorsRejectBeforeTheBodyRuns) {
    DataHome home;
    Recorded recorded;
    const ShellServices services = recorded.services();
    // A real input file with known contents; the last check proves that no case wrote over it.
    const std::string input = (home.scratch() / "in.pub").string();
    write_file(input, "precious");
    std::filesystem::create_directories(home.app());
    struct Case {
        const char* name;
        std::string args;
        std::string error;  // empty: decoding passes and the body answers
        std::string value;  // the body's answer, when decoding passes (or its rejection, prefixed "!")
    };
    // Shared fragment for the run cases, so each case changes only the one key under test.
    const std::string run_input = "\"inputPath\": \"" + input + "\"";
    // Worth noting in the table: a wrong type and a missing key give different texts; maxEdge
    // accepts 4294967295 but not one more, a fraction or a quoted number; extra keys are ignored;
    // discard takes any arguments, even empty text. Phase spellings such as "x" or "Export" pass
    // decoding and are refused by the body with an "internal:" error, so phase is checked after
    // decoding and by exact case.
    const Case cases[] = {
        {"run_tarnwick", "{\"exportDir\": null, \"phase\": \"preview\"}",
         "command run_tarnwick: the argument \"inputPath\" is missing", ""},
        {"run_tarnwick", "{\"inputPath\": 5, \"exportDir\": null, \"phase\": \"preview\"}",
         "command run_tarnwick: the argument \"inputPath\" must be a text", ""},
        {"run_tarnwick", "{" + run_input + ", \"phase\": \"preview\"}",
         "command run_tarnwick: the argument \"exportDir\" is missing", ""},
        {"run_tarnwick", "{" + run_input + ", \"exportDir\": 7, \"phase\": \"preview\"}",
         "command run_tarnwick: the argument \"exportDir\" must be a text or null", ""},
        {"run_tarnwick", "{" + run_input + ", \"exportDir\": [\"/x\"], \"phase\": \"preview\"}",
         "command run_tarnwick: the argument \"exportDir\" must be a text or null", ""},
        {"run_tarnwick", "{" + run_input + ", \"exportDir\": null, \"phase\": null}",
         "command run_tarnwick: the argument \"phase\" must be a text", ""},
        {"run_tarnwick", "{" + run_input + ", \"exportDir\": null}",
         "command run_tarnwick: the argument \"phase\" is missing", ""},
        {"run_tarnwick", "[]", "command run_tarnwick: the arguments must be a JSON object", ""},
        {"run_tarnwick", "", "command run_tarnwick: the arguments must be a JSON object", ""},
        {"run_tarnwick", "{" + run_input + ", \"exportDir\": null, \"phase\": \"x\"}", "",
         "!internal: unknown run phase x"},
        {"run_tarnwick", "{" + run_input + ", \"exportDir\": \"/tmp\", \"phase\": \"Export\"}", "",
         "!internal: unknown run phase Export"},
        {"make_thumbnails", "{\"paths\": []}", "command make_thumbnails: the argument \"maxEdge\" is missing", ""},
        {"make_thumbnails", "{\"paths\": [], \"maxEdge\": -1}",
         "command make_thumbnails: the argument \"maxEdge\" must be a whole number from 0 to 4294967295", ""},
        {"make_thumbnails", "{\"paths\": [], \"maxEdge\": 4294967296}",
         "command make_thumbnails: the argument \"maxEdge\" must be a whole number from 0 to 4294967295", ""},
        {"make_thumbnails", "{\"paths\": [], \"maxEdge\": 240.5}",
         "command make_thumbnails: the argument \"maxEdge\" must be a whole number from 0 to 4294967295", ""},
        {"make_thumbnails", "{\"paths\": [], \"maxEdge\": \"240\"}",
         "command make_thumbnails: the argument \"maxEdge\" must be a whole number from 0 to 4294967295", ""},
        {"make_thumbnails", "{\"paths\": [\"a\", 1], \"maxEdge\": 240}",
         "command make_thumbnails: the argument \"paths\" must be a list of texts", ""},
        {"make_thumbnails", "{\"paths\": \"a\", \"maxEdge\": 240}",
         "command make_thumbnails: the argument \"paths\" must be a list of texts", ""},
        {"make_thumbnails", "{\"paths\": null, \"maxEdge\": 240}",
         "command make_thumbnails: the argument \"paths\" must be a list of texts", ""},
        {"make_thumbnails", "{\"maxEdge\": 240}", "command make_thumbnails: the argument \"paths\" is missing", ""},
        {"make_thumbnails", "{\"paths\": [], \"maxEdge\": 4294967295}", "", "[]"},
        {"make_thumbnails", "{\"paths\": [\"/nowhere.png\"], \"maxEdge\": 0, \"extra\": true}", "", "[]"},
        {"read_text_snippet", "{\"path\": \"/nowhere.txt\", \"maxChars\": -1}",
         "command read_text_snippet: the argument \"maxChars\" must be a whole number from 0 to 18446744073709551615",
         ""},
        {"read_text_snippet", "{\"path\": \"/nowhere.txt\", \"maxChars\": 0.5}",
         "command read_text_snippet: the argument \"maxChars\" must be a whole number from 0 to 18446744073709551615",
         ""},
        {"read_text_snippet", "{\"path\": \"/nowhere.txt\", \"maxChars\": 18446744073709551616}",
         "command read_text_snippet: the argument \"maxChars\" must be a whole number from 0 to 18446744073709551615",
         ""},
        {"read_text_snippet", "{\"maxChars\": 5}", "command read_text_snippet: the argument \"path\" is missing", ""},
        {"read_text_snippet", "{\"path\": \"/nowhere.txt\", \"maxChars\": 18446744073709551615}", "",
         "!Could not read the recovered text: No such file or directory (os error 2)"},
        {"reveal_in_folder", "{}", "command reveal_in_folder: the argument \"path\" is missing", ""},
        {"reveal_in_folder", "{\"path\": null}", "command reveal_in_folder: the argument \"path\" must be a text", ""},
        {"reveal_in_folder", "{\"path\": \"/nowhere\"}", "", "!That folder no longer exists."},
        {"discard_preview_staging", "", "", "null"},
        {"discard_preview_staging", "{\"anything\": 1}", "", "null"},
    };
    for (const Case& c : cases) {
        // Runs synchronously on this thread with the recording services, so the counts below are
        // final once the loop ends.
        const auto answer = answer_command(c.name, c.args, services);
        // Every name in the table is handled, so a missing answer stops the test here and names
        // the command.
        ASSERT_TRUE(answer) << c.name;
        // There are three outcomes: a decoding error, a rejection by the body (the text after the
        // "!" mark), or success, where value_json must match exactly.
        if (!c.error.empty()) {
            EXPECT_FALSE(answer->ok) << c.name << " " << c.args;
            EXPECT_EQ(answer->error, c.error) << c.args;
        } else if (c.value.starts_with("!")) {
            EXPECT_FALSE(answer->ok) << c.name << " " << c.args;
            EXPECT_EQ(answer->error, c.value.substr(1)) << c.args;
        } else {
            EXPECT_TRUE(answer->ok) << c.name << " " << c.args << ": " << answer->error;
            EXPECT_EQ(answer->value_json, c.value) << c.args;
        }
    }
    // Both counts stay at zero: even the run with a valid input and phase "x" was refused before
    // the engine, and the reveal of /nowhere was refused before the opener.
    EXPECT_EQ(recorded.recoveries, 0);
    EXPECT_EQ(recorded.openings, 0);
    EXPECT_EQ(test::read_file(input), "precious");
}

// Answers collected from the worker, with the thread each came on.
class Answers {
public:
    AnswerFn collector(std::string label) {
        // Label, answer and thread id are pushed under one lock, so index i in all three vectors
        // belongs to the same answer; notify_all then wakes any wait_for.
        return [this, label = std::move(label)](CommandAnswer answer) {
            std::lock_guard lock(mutex_);
            labels_.push_back(label);
            answers_.push_back(std::move(answer));
            threads_.push_back(std::this_thread::get_id());
            done_.notify_all();
        };
    }

    bool wait_for(std::size_t count) {
        std::unique_lock lock(mutex_);
        // The predicate form also covers answers that arrived before the wait began. It gives up
        // after 60 seconds and returns false, so a lost answer fails an ASSERT instead of hanging
        // the test.
        return done_.wait_for(lock, std::chrono::seconds(60), [&] { return answers_.size() >= count; });
    }

    // Each accessor copies under the lock, so reading never races with the worker still appending.
    std::vector<std::string> labels() {
        std::lock_guard lock(mutex_);
        return labels_;
    }
    std::vector<CommandAnswer> answers() {
        std::lock_guard lock(mutex_);
        return answers_;
    }
    std::vector<std::thread::id> threads() {
        std::lock_guard lock(mutex_);
        return threads_;
    }

private:
    // Guards all three vectors; done_ is signalled after every append.
    std::mutex mutex_;
    std::condition_variable done_;
    std::vector<std::string> labels_;
    std::vector<CommandAnswer> answers_;
    std::vector<std::thread::id> threads_;
};

TEST(DispatchCommand, OnlyTheFiveExactNamesAreHandled) {
    DataHome home;
    Answers answers;
    auto dispatcher = make_command_dispatcher();
    // Near misses by case, trailing space or newline, camel case, a singular form or an empty name
    // must all return false, and their collectors must never run.
    for (const char* name : {"Run_tarnwick", "RUN_TARNWICK", "run_tarnwick ", "", "runTarnwick", "make_thumbnail",
                             "discard_preview_staging\n"}) {
        EXPECT_FALSE(dispatcher->dispatch_command(name, "{}", answers.collector(name))) << name;
    }
    for (const char* name : {"run_tarnwick", "make_thumbnails", "read_text_snippet", "reveal_in_folder",
                             "discard_preview_staging"}) {
        // "{}" fails decoding for most of these, but a decoding error is still an answer.
        EXPECT_TRUE(dispatcher->dispatch_command(name, "{}", answers.collector(name))) << name;
    }
    // Waits for the five handled answers before tearing down.
    ASSERT_TRUE(answers.wait_for(5));
    // Resetting drains and ends the worker, so no answer can still arrive and the labels below are
    // complete.
    dispatcher.reset();
    // Only the handled calls were answered, each once, in the order they were made.
    EXPECT_EQ(answers.labels(), (std::vector<std::string>{"run_tarnwick", "make_thumbnails", "read_text_snippet",
                                                          "reveal_in_folder", "discard_preview_staging"}));
}

// A discard the page does not wait for is queued behind the preview: the staging folder stays whole while the
// engine runs, and the calls are answered in the order they were made, all on one worker thread.
TEST(DispatchCommand, CommandsRunOneAtATimeInOrder) {
    DataHome home;
    const std::filesystem::path input = home.scratch() / "sample.pub";
    write_file(input, testsupport::build_sample_pub());
    // running counts engine calls in progress; a second one entering while the first sleeps sets
    // overlapped.
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    std::atomic<bool> staging_lost{false};
    ShellServices services = platform_services();
    services.recover = [&](const RunArgs& args) -> std::expected<RunSummary, EngineError> {
        if (running++ != 0) overlapped = true;
        // The pause widens the window in which a discard running alongside would delete the
        // folder.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        // The test expects the exports folder to be present whenever the engine is entered, so a
        // discard must never slip in during a run.
        if (!std::filesystem::is_directory(home.exports())) staging_lost = true;
        // The real recovery runs, so the preview really fills the staging folder that discard 2
        // must remove.
        auto result = run_recovery(args);
        --running;
        return result;
    };
    Answers answers;
    // Answers must never come on this thread, the one that dispatches.
    const std::thread::id caller = std::this_thread::get_id();
    {
        // Scoped, so destruction at the closing brace drains all five calls before the checks.
        auto dispatcher = make_command_dispatcher(services);
        const std::string run = "{\"inputPath\": \"" + input.string() + "\", \"exportDir\": null, \"phase\": \"preview\"}";
        // Five calls are sent without waiting, each discard queued behind a run, as the page does
        // when it does not wait.
        dispatcher->dispatch_command("run_tarnwick", run, answers.collector("run 1"));
        dispatcher->dispatch_command("discard_preview_staging", "{}", answers.collector("discard 1"));
        dispatcher->dispatch_command("run_tarnwick", run, answers.collector("run 2"));
        dispatcher->dispatch_command("make_thumbnails", "{\"paths\": [], \"maxEdge\": 240}",
                                     answers.collector("thumbnails"));
        dispatcher->dispatch_command("discard_preview_staging", "{}", answers.collector("discard 2"));
        // Destroying the dispatcher waits for the queued calls.
    }
    EXPECT_EQ(answers.labels(),
              (std::vector<std::string>{"run 1", "discard 1", "run 2", "thumbnails", "discard 2"}));
    // Every call succeeds, including the thumbnails of an empty list.
    for (const CommandAnswer& answer : answers.answers()) EXPECT_TRUE(answer.ok) << answer.error;
    EXPECT_FALSE(overlapped);
    EXPECT_FALSE(staging_lost);
    const auto threads = answers.threads();
    // Each answer came on the same thread, and that thread is not the caller.
    for (const std::thread::id& id : threads) {
        EXPECT_NE(id, caller);
        EXPECT_EQ(id, threads.front());
    }
    // Discard 2 ran last, after run 2, so no staging folder is left.
    EXPECT_FALSE(std::filesystem::exists(home.staging()));
}

// Whatever escapes a body still gives the page its one answer.
TEST(DispatchCommand, ABodyThatThrowsStillAnswersOnce) {
    DataHome home;
    ShellServices services = platform_services();
    // Throwing from the app-folder lookup escapes both bodies, since discard and reveal each
    // resolve the app folder.
    services.app_data_folder = []() -> std::expected<std::filesystem::path, std::string> { throw std::bad_alloc(); };
    Answers answers;
    {
        auto dispatcher = make_command_dispatcher(services);
        dispatcher->dispatch_command("discard_preview_staging", "{}", answers.collector("discard"));
        // An existing folder, so reveal gets as far as resolving the app folder.
        dispatcher->dispatch_command("reveal_in_folder", "{\"path\": \"/\"}", answers.collector("reveal"));
    }
    const auto replies = answers.answers();
    // Exactly one answer per call; the second also shows that the worker survived the first throw.
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_FALSE(replies[0].ok);
    // The escaped exception becomes a fixed message that names the command.
    EXPECT_EQ(replies[0].error, "command discard_preview_staging: the command stopped unexpectedly");
    EXPECT_EQ(replies[1].error, "command reveal_in_folder: the command stopped unexpectedly");
}

TEST(SerialExecutor, RunsJobsInOrderAndDrainsOnDestruction) {
    std::vector<int> order;
    {
        SerialExecutor executor;
        // Fifty short jobs with a sleep each, so most are still queued when the destructor begins
        // and must be run, not dropped.
        for (int i = 0; i < 50; ++i) {
            executor.post([&order, i] {
                // A job that throws is dropped from the result, and the jobs after it still run in
                // order.
                if (i == 10) throw std::runtime_error("a job that fails");
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                // Only the worker touches order, and it is read only after the destructor has
                // joined the worker.
                order.push_back(i);
            });
        }
    }
    // Expected: 0 to 49 in order, without 10.
    std::vector<int> expected;
    for (int i = 0; i < 50; ++i) {
        if (i != 10) expected.push_back(i);
    }
    EXPECT_EQ(order, expected);
}

}  // namespace
}  // namespace tw::shell
