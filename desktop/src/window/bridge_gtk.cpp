// The "tw" message handler: calls from the page in, exactly one JSON string back per call (bridge_protocol.h).
// Replies are always returned on the main thread.

#include <memory>
#include <optional>
#include <string>

#include "window/bridge_protocol.h"
#include "window/gtk_parts.h"
#include "window/window_texts.h"

namespace tw::window {
namespace {

struct Bridge {
    shell::CommandDispatcher* dispatcher = nullptr;
    GtkWindow* parent = nullptr;
    JSCContext* values = nullptr;  // makes the reply strings; used on the main thread only
    bool dialog_showing = false;
};

// One call's reply and its answer, owned by whoever holds it next (worker, idle source, dialog).
struct PendingReply {
    Bridge* bridge = nullptr;
    WebKitScriptMessageReply* reply = nullptr;
    std::string answer_json;

    PendingReply(Bridge* b, WebKitScriptMessageReply* r) : bridge(b), reply(webkit_script_message_reply_ref(r)) {}
    ~PendingReply() { webkit_script_message_reply_unref(reply); }
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;
};

void return_now(Bridge& bridge, WebKitScriptMessageReply* reply, const std::string& answer_json) {
    JSCValue* value = jsc_value_new_string(bridge.values, answer_json.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
}

gboolean return_queued(gpointer data) {
    std::unique_ptr<PendingReply> pending(static_cast<PendingReply*>(data));
    return_now(*pending->bridge, pending->reply, pending->answer_json);
    return G_SOURCE_REMOVE;
}

// Hands a worker's answer to the main loop. An idle source is attached rather than g_main_context_invoke being
// used: invoke runs the function at once on the calling thread whenever no thread owns the main context, which
// is the case once the event loop has ended, and WebKit's objects may only be touched on the main thread.
void queue_on_main_loop(std::unique_ptr<PendingReply> pending) {
    GSource* source = g_idle_source_new();
    g_source_set_callback(source, return_queued, pending.release(), nullptr);
    g_source_attach(source, g_main_context_default());
    g_source_unref(source);
}

struct DialogCall {
    std::unique_ptr<PendingReply> pending;
    GtkFileChooserNative* dialog = nullptr;
};

void dialog_answered(GtkNativeDialog* dialog, gint response, gpointer data) {
    std::unique_ptr<DialogCall> call(static_cast<DialogCall*>(data));
    std::optional<std::string> chosen;
    if (response == GTK_RESPONSE_ACCEPT) {
        if (gchar* filename = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
            chosen = filename;
            g_free(filename);
        }
    }
    const auto value = chosen_path_value(chosen);
    call->pending->bridge->dialog_showing = false;
    return_now(*call->pending->bridge, call->pending->reply, value ? encode_value(*value) : encode_error(value.error()));
    g_object_unref(call->dialog);
}

void show_open_dialog(Bridge& bridge, WebKitScriptMessageReply* reply, const std::string& args_json) {
    const auto request = parse_dialog_request(args_json);
    if (!request) return return_now(bridge, reply, encode_error(request.error()));
    if (bridge.dialog_showing) return return_now(bridge, reply, encode_error(window_texts::kDialogBusy));
    const bool folder = request->directory;
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        folder ? window_texts::kFolderDialogTitle.data() : window_texts::kFileDialogTitle.data(), bridge.parent,
        folder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(dialog), TRUE);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), FALSE);
    for (const DialogFilter& filter : request->filters) {
        if (folder || filter.patterns.empty()) continue;  // folders are never filtered by name
        GtkFileFilter* file_filter = gtk_file_filter_new();
        gtk_file_filter_set_name(file_filter, filter.name.c_str());
        for (const std::string& pattern : filter.patterns) gtk_file_filter_add_pattern(file_filter, pattern.c_str());
        gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), file_filter);  // takes the floating filter
    }
    auto* call = new DialogCall{std::make_unique<PendingReply>(&bridge, reply), dialog};
    bridge.dialog_showing = true;
    g_signal_connect(dialog, "response", G_CALLBACK(dialog_answered), call);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void send_to_dispatcher(Bridge& bridge, WebKitScriptMessageReply* reply, const BridgeCall& call) {
    // The answer function runs once, on a worker; it owns the reply from then on.
    auto shared = std::make_shared<std::unique_ptr<PendingReply>>(std::make_unique<PendingReply>(&bridge, reply));
    const bool handled =
        bridge.dispatcher->dispatch_command(call.cmd, call.args_json, [shared](shell::CommandAnswer answer) {
            if (!*shared) return;
            (*shared)->answer_json = encode_answer(answer);
            queue_on_main_loop(std::move(*shared));
        });
    if (!handled) return_now(bridge, reply, encode_error(unknown_command_text(call.cmd)));
}

gboolean message_received(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                          gpointer data) {
    Bridge& bridge = *static_cast<Bridge*>(data);
    try {
        gchar* text = jsc_value_to_json(message, 0);
        const std::string message_json = text ? text : "";
        g_free(text);
        const auto call = parse_bridge_message(message_json);
        if (!call) {
            return_now(bridge, reply, encode_error(call.error()));
        } else if (call->cmd == window_texts::kOpenDialogCommand) {
            show_open_dialog(bridge, reply, call->args_json);
        } else {
            send_to_dispatcher(bridge, reply, *call);
        }
    } catch (const std::exception& e) {
        // Nothing may unwind into the toolkit; the page still gets its one answer.
        return_now(bridge, reply, encode_error(e.what()));
    }
    return TRUE;
}

}  // namespace

void install_bridge(WebKitUserContentManager* content_manager, GtkWindow* parent,
                    shell::CommandDispatcher& dispatcher) {
    // Lives as long as the process: replies still queued when the window closes refer to it.
    auto* bridge = new Bridge{&dispatcher, parent, jsc_context_new(), false};
    const std::string handler(window_texts::kMessageHandler);
    webkit_user_content_manager_register_script_message_handler_with_reply(content_manager, handler.c_str(),
                                                                           nullptr);
    const std::string signal = "script-message-with-reply-received::" + handler;
    g_signal_connect(content_manager, signal.c_str(), G_CALLBACK(message_received), bridge);
}

}  // namespace tw::window
