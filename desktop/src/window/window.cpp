#include "window/window.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "shell/manifest.h"
#include "window/app_context.h"
#include "window/embedded_page.h"
#include "window/gtk_parts.h"
#include "window/window_texts.h"

namespace tw::window {
namespace {

bool test_hooks_on() {
    const char* value = std::getenv(std::string(window_texts::kTestHooksVariable).c_str());
    return value && std::string_view(value) == "1";
}

std::string no_display_line() {
    std::string line(window_texts::kGuiFailed);
    if (const char* name = gdk_get_display_arg_name()) {
        line += window_texts::kNoDisplayNamed;
        line += name;
    } else {
        line += window_texts::kNoDisplayAtAll;
    }
    line += window_texts::kCliHint;
    return line;
}

// The test switch asks the bridge from inside the loaded page, whatever the page is, and writes the answers;
// then it writes a line to the page's console, so a test that sees that line has seen every console message
// written before it.
constexpr const char* kBridgeProbe = R"(
    const ask = (message) => window.webkit.messageHandlers.tw.postMessage(message);
    try {
        return JSON.stringify([await ask({cmd: "discard_preview_staging", args: {}}),
                               await ask({cmd: "no_such_command", args: {}}),
                               await ask("not a call")]);
    } finally {
        console.log("tarnwick-test: console is written");
    })";

void report_probe(GObject* view, GAsyncResult* result, gpointer) {
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (!value) {
        write_test_line(std::string("bridge probe failed: ") + (error ? error->message : ""));
        g_clear_error(&error);
        return;
    }
    gchar* text = jsc_value_to_string(value);
    write_test_line(std::string("bridge ") + (text ? text : ""));
    g_free(text);
    g_object_unref(value);
}

void report_load(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    const char* uri = webkit_web_view_get_uri(view);
    write_test_line(std::string("loaded ") + (uri ? uri : ""));
    static bool probed = false;  // once: a later reload must not discard a staging folder under a test's feet
    if (probed) return;
    probed = true;
    webkit_web_view_call_async_javascript_function(view, kBridgeProbe, -1, nullptr, nullptr, nullptr, nullptr,
                                                   report_probe, nullptr);
}

gboolean report_load_failure(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer) {
    write_test_line(std::string("load failed ") + (uri ? uri : "") + ": " + (error ? error->message : ""));
    return FALSE;
}

// WebKit's WebDriver starts the program with the address of its inspector server in the environment; only
// under the test switch is it let in.
bool automation_requested() {
    const char* server = std::getenv(std::string(window_texts::kAutomationVariable).c_str());
    return server && *server;
}

// The session drives the one view the window already shows; it never gets a window of its own.
struct AutomationTarget {
    WebKitWebView* view = nullptr;
    std::string name;
};

WebKitWebView* hand_view_to_automation(WebKitAutomationSession*, gpointer data) {
    return static_cast<AutomationTarget*>(data)->view;
}

void automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    auto* target = static_cast<AutomationTarget*>(data);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, target->name.c_str());
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(hand_view_to_automation), target);
    write_test_line("automation session started");
}

GtkWidget* create_view(bool test_hooks, bool automation) {
    // Nothing of the page is kept on disk: the session is ephemeral. WebKit writes no console message of an
    // ephemeral session, so under the test switch the session is an ordinary one (the tests point the XDG
    // folders at a scratch folder).
    WebKitWebContext* web_context = test_hooks ? webkit_web_context_new() : webkit_web_context_new_ephemeral();
    WebKitUserContentManager* content_manager = webkit_user_content_manager_new();
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
    webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
    if (test_hooks) webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
    if (automation) webkit_web_context_set_automation_allowed(web_context, TRUE);
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "settings", settings,
                                              "user-content-manager", content_manager,
                                              "is-controlled-by-automation", automation ? TRUE : FALSE, nullptr));
    g_object_unref(settings);
    g_object_unref(content_manager);
    g_object_unref(web_context);  // the view holds it
    return view;
}

GtkWidget* create_window(const WindowSettings& settings) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_set_name(window, settings.label.c_str());
    gtk_window_set_role(GTK_WINDOW(window), settings.label.c_str());
    gtk_window_set_title(GTK_WINDOW(window), settings.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), settings.width, settings.height);
    GdkGeometry minimum{};
    minimum.min_width = settings.min_width;
    minimum.min_height = settings.min_height;
    gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &minimum, GDK_HINT_MIN_SIZE);
    gtk_window_set_resizable(GTK_WINDOW(window), settings.resizable ? TRUE : FALSE);
    if (settings.centred) gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    return window;
}

}  // namespace

int run_window_mode(int& argc, char**& argv) {
    if (!gtk_init_check(&argc, &argv)) {
        std::cerr << no_display_line() << '\n';
        return 1;
    }
    const auto context = assemble_on_startup_thread(
        [] { return assemble_app_context(shell::product_manifest_text(), embedded_page_files()); });
    if (!context) {
        std::cerr << startup_error_line(context.error()) << '\n';
        return 101;
    }
    const bool test_hooks = test_hooks_on();
    const bool automation = test_hooks && automation_requested();
    g_set_prgname(context->identifier.c_str());
    g_set_application_name(context->window.title.c_str());

    // The start-up hook runs before the page exists, so it never overlaps a command.
    shell::setup_app();
    std::unique_ptr<shell::CommandDispatcher> dispatcher = shell::make_command_dispatcher();

    GtkWidget* window = create_window(context->window);
    GtkWidget* view = create_view(test_hooks, automation);
    WebKitWebView* web_view = WEBKIT_WEB_VIEW(view);
    if (automation) {
        auto* target = new AutomationTarget{web_view, context->window.title};  // lives as long as the process
        g_signal_connect(webkit_web_view_get_context(web_view), "automation-started", G_CALLBACK(automation_started),
                         target);
    }
    register_page_scheme(webkit_web_view_get_context(web_view), *context);
    install_bridge(webkit_web_view_get_user_content_manager(web_view), GTK_WINDOW(window), *dispatcher);
    install_navigation_guard(web_view, test_hooks);
    install_drag_forwarding(web_view, test_hooks);
    if (test_hooks) {
        g_signal_connect(view, "load-changed", G_CALLBACK(report_load), nullptr);
        g_signal_connect(view, "load-failed", G_CALLBACK(report_load_failure), nullptr);
    }
    // A view asked to close (by a driving session ending, say) closes the window, which ends the event loop.
    g_signal_connect_swapped(view, "close", G_CALLBACK(gtk_widget_destroy), window);
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_uri(web_view, context->window.entry_uri.c_str());
    gtk_widget_show_all(window);
    gtk_widget_grab_focus(view);

    gtk_main();
    dispatcher.reset();  // waits for the calls already queued; their answers have no page left to reach
    return 0;
}

}  // namespace tw::window
