#pragma once
// The GTK and WebKitGTK side of the window, one concern per file. Everything decided without a display lives in
// page_scheme.h, bridge_protocol.h, drag_payload.h and app_context.h; these only carry it to the toolkit.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/dispatch.h"
#include "window/app_context.h"

namespace tw::window {

// Serves the page's files from the scheme, registered as secure. The context must outlive the web context.
void register_page_scheme(WebKitWebContext* web_context, const AppContext& context);

// The page's only way to the native side: the "tw" message handler with replies. dispatcher and parent outlive
// the web view.
void install_bridge(WebKitUserContentManager* content_manager, GtkWindow* parent,
                    shell::CommandDispatcher& dispatcher);

// Files dropped on the view reach the page as "tarnwick-drag" events; WebKit's own drop handling is stopped.
void install_drag_forwarding(WebKitWebView* view, bool report_to_stdout);

// Navigation away from the page's scheme and new windows are refused.
void install_navigation_guard(WebKitWebView* view, bool report_to_stdout);

// Test switch: writes one "tarnwick-test: " line to standard output.
void write_test_line(std::string_view line);

}  // namespace tw::window
