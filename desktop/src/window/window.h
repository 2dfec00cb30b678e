#pragma once
// The window mode of tarnwick-gui: one window on the compiled-in page, until it is closed.

namespace tw::window {

// Opens the display (GTK may take its own options from the arguments), assembles the application context on
// the start-up thread, runs the start-up hook, shows the window and runs the event loop; returns the process's
// exit code. Without a display it writes one line to standard error and returns 1; a failed start-up thread
// returns 101.
int run_window_mode(int& argc, char**& argv);

}  // namespace tw::window
