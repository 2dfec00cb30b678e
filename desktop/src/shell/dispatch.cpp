#include "shell/dispatch.h"

#include <string>

#include "common/text_format.h"
#include "shell/commands.h"
#include "shell/executor.h"
#include "shell/shell_texts.h"

namespace tw::shell {

namespace {

class SerialDispatcher final : public CommandDispatcher {
public:
    explicit SerialDispatcher(ShellServices services) : services_(std::move(services)) {}

    bool dispatch_command(std::string_view name, std::string_view args_json, AnswerFn answer) override {
        if (!is_command_name(name)) return false;
        executor_.post([this, name = std::string(name), args = std::string(args_json), answer = std::move(answer)] {
            CommandAnswer reply;
            try {
                reply = *answer_command(name, args, services_);
            } catch (...) {
                // Memory ran out or a library threw: the page still gets its one answer.
                reply = {false, {}, fill_text(texts::kCommandFailed, {name})};
            }
            answer(std::move(reply));
        });
        return true;
    }

private:
    const ShellServices services_;
    SerialExecutor executor_;  // last, so it drains its queue while the services still exist
};

}  // namespace

std::unique_ptr<CommandDispatcher> make_command_dispatcher(ShellServices services) {
    return std::make_unique<SerialDispatcher>(std::move(services));
}

std::unique_ptr<CommandDispatcher> make_command_dispatcher() { return make_command_dispatcher(platform_services()); }

}  // namespace tw::shell
