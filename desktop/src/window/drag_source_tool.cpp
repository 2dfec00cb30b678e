// A tiny window to drag things from, for the window's end-to-end test: it offers its arguments as a list of
// file URIs (text/uri-list), or with --text as plain text only. xdotool drags from it onto the Tarnwick window.
//
//   tw-drag-source [--text] <path or text>...

#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace {

struct Offer {
    bool text_only = false;
    std::vector<std::string> items;
};

void give_data(GtkWidget*, GdkDragContext*, GtkSelectionData* selection, guint, guint, gpointer data) {
    const auto& offer = *static_cast<Offer*>(data);
    if (offer.text_only) {
        const std::string text = offer.items.empty() ? std::string() : offer.items.front();
        gtk_selection_data_set_text(selection, text.c_str(), static_cast<gint>(text.size()));
        return;
    }
    std::vector<gchar*> uris;
    for (const std::string& path : offer.items) uris.push_back(g_filename_to_uri(path.c_str(), nullptr, nullptr));
    uris.push_back(nullptr);
    gtk_selection_data_set_uris(selection, uris.data());
    for (gchar* uri : uris) g_free(uri);
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    Offer offer;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--text") {
            offer.text_only = true;
        } else {
            offer.items.push_back(arg);
        }
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "tw-drag-source");
    gtk_window_set_default_size(GTK_WINDOW(window), 200, 100);
    gtk_window_move(GTK_WINDOW(window), 0, 0);
    GtkWidget* source = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(source), gtk_label_new("drag me"));
    GtkTargetEntry target = offer.text_only ? GtkTargetEntry{const_cast<gchar*>("text/plain"), 0, 0}
                                            : GtkTargetEntry{const_cast<gchar*>("text/uri-list"), 0, 0};
    gtk_drag_source_set(source, GDK_BUTTON1_MASK, &target, 1, GDK_ACTION_COPY);
    g_signal_connect(source, "drag-data-get", G_CALLBACK(give_data), &offer);
    gtk_container_add(GTK_CONTAINER(window), source);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
