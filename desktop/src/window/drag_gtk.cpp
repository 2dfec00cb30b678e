// Drag and drop on the web view. WebKitGTK gives the page dropped files without their paths, so the view's own
// handling is stopped and the native side tells the page what was dragged (drag_payload.h).

#include <string>
#include <vector>

#include "window/drag_payload.h"
#include "window/gtk_parts.h"

namespace tw::window {
namespace {

// Per-view drag state, shared by all four handlers through their user data. inside records that
// the page was sent an enter with no later leave or drop.
struct DragForwarding {
    WebKitWebView* view = nullptr;
    bool report = false;
    bool inside = false;
    guint pending_leave = 0;  // GTK announces a leave right before every drop; it is sent only if no drop follows
};

constexpr const char* kUriListTarget = "text/uri-list";

// Runs the event script in the page without waiting for a result. When reporting, it also echoes
// the same detail as a test line.
void forward(DragForwarding& drag, DragKind kind, const std::vector<std::string>& paths = {}) {
    const std::string script = drag_event_script(kind, paths);
    webkit_web_view_evaluate_javascript(drag.view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
    if (drag.report) write_test_line("drag " + drag_detail_json(kind, paths));
}

void cancel_pending_leave(DragForwarding& drag) {
    if (drag.pending_leave != 0) g_source_remove(drag.pending_leave);
    drag.pending_leave = 0;
}

// Idle callback queued by on_leave. Clearing pending_leave first means nothing counts as queued
// afterwards, and G_SOURCE_REMOVE makes it run only once.
gboolean send_leave(gpointer data) {
    auto& drag = *static_cast<DragForwarding*>(data);
    drag.pending_leave = 0;
    drag.inside = false;
    forward(drag, DragKind::Leave);
    return G_SOURCE_REMOVE;
}

// The first motion after being outside sends enter and later motions send over. Any queued leave
// is dropped because the pointer is back.
gboolean on_motion(GtkWidget*, GdkDragContext* context, gint, gint, guint time, gpointer data) {
    auto& drag = *static_cast<DragForwarding*>(data);
    cancel_pending_leave(drag);
    forward(drag, drag.inside ? DragKind::Over : DragKind::Enter);
    drag.inside = true;
    // Copy is the only action offered. Returning TRUE marks the motion handled, so the view's own
    // handler is not reached.
    gdk_drag_status(context, GDK_ACTION_COPY, time);
    return TRUE;
}

void on_leave(GtkWidget* widget, GdkDragContext*, guint, gpointer data) {
    auto& drag = *static_cast<DragForwarding*>(data);
    // Stopping the emission keeps the view's own leave handling from running.
    g_signal_stop_emission_by_name(widget, "drag-leave");
    // GTK sends a leave just before each drop, so the leave waits for idle and on_drop can cancel
    // it. For example, enter, over, a queued leave, then a drop leaves the page seeing enter,
    // over, drop.
    if (drag.inside && drag.pending_leave == 0) drag.pending_leave = g_idle_add(send_leave, &drag);
}

bool offers_uri_list(GdkDragContext* context) {
    const GdkAtom wanted = gdk_atom_intern_static_string(kUriListTarget);
    for (GList* target = gdk_drag_context_list_targets(context); target; target = target->next) {
        if (GDK_POINTER_TO_ATOM(target->data) == wanted) return true;
    }
    return false;
}

// Cancels the queued leave and, when file URIs are offered, requests them; that drop is finished
// in on_data_received.
gboolean on_drop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer data) {
    auto& drag = *static_cast<DragForwarding*>(data);
    cancel_pending_leave(drag);
    drag.inside = false;
    if (offers_uri_list(context)) {
        gtk_drag_get_data(widget, context, gdk_atom_intern_static_string(kUriListTarget), time);
    } else {
        forward(drag, DragKind::Drop);  // text or a link: nothing that names a file
        gtk_drag_finish(context, FALSE, FALSE, time);
    }
    return TRUE;
}

// Keeps only file URIs with no hostname or localhost, then drops paths that are not valid UTF-8,
// keeping their order.
std::vector<std::string> local_paths(GtkSelectionData* selection) {
    std::vector<std::string> paths;
    gchar** uris = gtk_selection_data_get_uris(selection);
    for (gchar** uri = uris; uri && *uri; ++uri) {
        gchar* hostname = nullptr;
        gchar* filename = g_filename_from_uri(*uri, &hostname, nullptr);  // nothing for other schemes
        const bool local = hostname == nullptr || g_strcmp0(hostname, "localhost") == 0;
        if (filename && local) paths.emplace_back(filename);
        g_free(filename);
        g_free(hostname);
    }
    g_strfreev(uris);
    return passable_paths(paths);
}

void on_data_received(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* selection, guint,
                      guint time, gpointer data) {
    auto& drag = *static_cast<DragForwarding*>(data);
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    try {
        const std::vector<std::string> paths = local_paths(selection);
        forward(drag, DragKind::Drop, paths);
        // The drop is reported as successful only if at least one path was passed on.
        gtk_drag_finish(context, paths.empty() ? FALSE : TRUE, FALSE, time);
    } catch (const std::exception&) {
        gtk_drag_finish(context, FALSE, FALSE, time);  // nothing may unwind into the toolkit
    }
}

}  // namespace

void install_drag_forwarding(WebKitWebView* view, bool report_to_stdout) {
    auto* drag = new DragForwarding{view, report_to_stdout, false, 0};  // lives as long as the view's process
    GtkTargetEntry uri_list{const_cast<gchar*>(kUriListTarget), 0, 0};
    // With no default flags, GTK neither highlights nor answers motion or drops by itself, so all
    // of it is left to the handlers below.
    gtk_drag_dest_set(GTK_WIDGET(view), static_cast<GtkDestDefaults>(0), &uri_list, 1, GDK_ACTION_COPY);
    g_signal_connect(view, "drag-motion", G_CALLBACK(on_motion), drag);
    g_signal_connect(view, "drag-leave", G_CALLBACK(on_leave), drag);
    g_signal_connect(view, "drag-drop", G_CALLBACK(on_drop), drag);
    g_signal_connect(view, "drag-data-received", G_CALLBACK(on_data_received), drag);
}

}  // namespace tw::window
