#pragma once
// The window's commands as the page calls them: a name and one JSON object of arguments in, exactly one answer
// out. Nothing here needs a display; the window layer only carries calls in and answers back.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "shell/services.h"

namespace tw::shell {

// ok: value_json is the command's JSON value. Otherwise error is the plain message text the page's call is
// rejected with.
struct CommandAnswer {
    bool ok = false;
    std::string value_json;
    std::string error;
};

// Called exactly once per dispatched call, on a worker thread (never the caller's).
using AnswerFn = std::function<void(CommandAnswer)>;

class CommandDispatcher {
public:
    virtual ~CommandDispatcher() = default;
    // False when name is none of run_tarnwick, make_thumbnails, read_text_snippet, reveal_in_folder and
    // discard_preview_staging (the call is then not handled and answer is never called). Otherwise the call is
    // queued and answer runs later.
    virtual bool dispatch_command(std::string_view name, std::string_view args_json, AnswerFn answer) = 0;
};

// The dispatcher of the five commands. Every call runs on one worker thread, in the order the calls were
// dispatched, so no two commands ever overlap. Destroying it waits for the calls already queued.
std::unique_ptr<CommandDispatcher> make_command_dispatcher();
// The same with other services (a fake engine, opener or data folder), for tests.
std::unique_ptr<CommandDispatcher> make_command_dispatcher(ShellServices services);

// The start-up hook of the window mode: removes a staging folder left behind by an earlier run. Never fails.
void setup_app();

}  // namespace tw::shell
