// The page's scheme on the web context, and the guard that keeps the view on it.

#include <iostream>
#include <string>

#include "window/gtk_parts.h"
#include "window/page_scheme.h"
#include "window/window_texts.h"

namespace tw::window {
namespace {

// Answers one request on the registered scheme, with data being the AppContext given at
// registration. An address that does not resolve finishes with a not-found error carrying
// resolve_page_request's text. A resolved one finishes with status 200, the fixed headers and the
// file's bytes.
void answer_page_request(WebKitURISchemeRequest* request, gpointer data) {
    const auto* context = static_cast<const AppContext*>(data);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    // A null URI is treated as the empty address, which resolves to an error.
    const auto found = resolve_page_request(uri ? uri : "", context->page_files);
    if (!found) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, found.error().c_str());
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    // The bytes are compiled in and live as long as the process, so the stream borrows them.
    GInputStream* stream = g_memory_input_stream_new_from_data(found->body.data(),
                                                                static_cast<gssize>(found->body.size()), nullptr);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(found->body.size()));
    // Copied so the C calls below get a zero-terminated string, which a string_view does not
    // promise.
    const std::string content_type(found->content_type);
    webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
    webkit_uri_scheme_response_set_status(response, 200, "OK");
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : page_response_headers()) {
        // Each name and value is copied into a temporary std::string for the same reason.
        soup_message_headers_append(headers, std::string(name).c_str(), std::string(value).c_str());
    }
    // With headers of its own the response's type is read from them, and nosniff then holds it to the letter.
    soup_message_headers_set_content_type(headers, content_type.c_str(), nullptr);
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

// Lets a navigation action through only when its address is on the page's scheme and host;
// new-window actions and every other address are ignored, with a test line written when report is
// set. Returning TRUE marks the decision as handled here.
gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                       gpointer report) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;  // WebKit's own choice for responses
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string_view address = uri ? uri : "";
    // New-window decisions fail the type test, so they are ignored even when they name a page
    // address.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_page_address(address)) {
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    if (report) write_test_line("refused navigation to " + std::string(address));
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

// Returning null from the create signal means no new view is made, so requests from the page to
// open a window produce nothing.
GtkWidget* refuse_new_window(WebKitWebView*, WebKitNavigationAction*, gpointer report) {
    if (report) write_test_line("refused a new window");
    return nullptr;
}

}  // namespace

// context must outlive the web context, because its address is kept as the handler's data with no
// destroy function.
void register_page_scheme(WebKitWebContext* web_context, const AppContext& context) {
    const std::string scheme(window_texts::kScheme);
    webkit_web_context_register_uri_scheme(web_context, scheme.c_str(), answer_page_request,
                                           const_cast<AppContext*>(&context), nullptr);
    webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(web_context),
                                                          scheme.c_str());
}

void install_navigation_guard(WebKitWebView* view, bool report_to_stdout) {
    // The view pointer is used only as a non-null flag; the handlers never read through it.
    gpointer report = report_to_stdout ? view : nullptr;
    g_signal_connect(view, "decide-policy", G_CALLBACK(decide_policy), report);
    g_signal_connect(view, "create", G_CALLBACK(refuse_new_window), report);
}

// std::endl flushes, so a test reading standard output sees each line as soon as it is written.
void write_test_line(std::string_view line) {
    std::cout << window_texts::kTestLinePrefix << line << std::endl;
}

}  // namespace tw::window
