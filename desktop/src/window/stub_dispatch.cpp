// Stands in for the window's commands until the shell's library is built beside the window: every command is
// known, discard_preview_staging answers null, the others say plainly that they are not available. Each call is
// answered from a thread of its own, as the real dispatcher does, never from the caller's.

#include <mutex>
#include <thread>
#include <vector>

#include "shell/dispatch.h"

namespace tw::shell {
namespace {

constexpr std::string_view kNames[] = {"run_tarnwick", "make_thumbnails", "read_text_snippet", "reveal_in_folder",
                                       "discard_preview_staging"};

class StubDispatcher final : public CommandDispatcher {
public:
    ~StubDispatcher() override {
        std::lock_guard lock(mutex_);
        for (std::thread& worker : workers_) worker.join();
    }

    bool dispatch_command(std::string_view name, std::string_view, AnswerFn answer) override {
        bool known = false;
        for (std::string_view candidate : kNames) known = known || candidate == name;
        if (!known) return false;
        CommandAnswer reply;
        if (name == "discard_preview_staging") {
            reply.ok = true;
            reply.value_json = "null";
        } else {
            reply.error = "this build of the window does not carry its commands yet";
        }
        std::lock_guard lock(mutex_);
        workers_.emplace_back([answer = std::move(answer), reply = std::move(reply)] { answer(reply); });
        return true;
    }

private:
    std::mutex mutex_;
    std::vector<std::thread> workers_;
};

}  // namespace

std::unique_ptr<CommandDispatcher> make_command_dispatcher() { return std::make_unique<StubDispatcher>(); }

void setup_app() {}

}  // namespace tw::shell
