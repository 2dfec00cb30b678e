// tarnwick-gui: with --tarnwick-run anywhere among its arguments it is the command-line tool; that mode runs
// before, and without, any window toolkit, so it works with no display at all. Otherwise it opens the window.

#include <string>
#include <vector>

#include "cli/cli.h"
#include "window/window.h"

int main(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    if (tw::is_cli_invocation(args)) return tw::run_cli(args);
    return tw::window::run_window_mode(argc, argv);
}
