/*
 * Reads the product manifest and the compiled-in page into an AppContext, runs that assembly on a
 * thread with a chosen stack size, and turns any failure into one line for standard error.
 * assemble_app_context throws when a piece is missing. assemble_on_startup_thread catches
 * everything on the worker and returns it as a StartupError, which startup_error_line renders.
 */
#include "window/app_context.h"

#include <pthread.h>

#include <cstdint>
#include <exception>
#include <optional>
#include <stdexcept>
#include <system_error>

#include <nlohmann/json.hpp>

#include "shell/paths.h"
#include "window/window_texts.h"

namespace tw::window {
namespace {

// A missing key, a value of another type and an empty string all throw the same message naming the
// key.
std::string required_text(const nlohmann::json& manifest, const char* key) {
    const auto it = manifest.find(key);
    if (it == manifest.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) {
        throw std::runtime_error(std::string("the product manifest has no text \"") + key + "\"");
    }
    return it->get<std::string>();
}

// Lives on the caller's stack. build points at the caller's function, which stays valid because
// the caller joins before it returns.
struct StartupJob {
    const std::function<AppContext()>* build = nullptr;
    std::optional<AppContext> context;
    std::string failure;
};

// No exception may leave the thread's start routine, since that would end the process, so every
// throw becomes failure text.
void* run_startup_job(void* raw) {
    auto* job = static_cast<StartupJob*>(raw);
    try {
        job->context = (*job->build)();
    } catch (const std::exception& e) {
        job->failure = e.what();
    } catch (...) {
        job->failure = "an unknown exception";
    }
    return nullptr;
}

}  // namespace

AppContext assemble_app_context(std::string_view manifest_json, std::span<const EmbeddedFile> page_files) {
    const nlohmann::json manifest = nlohmann::json::parse(manifest_json);  // throws with the reader's reason
    if (!manifest.is_object()) throw std::runtime_error("the product manifest is not a JSON object");
    AppContext context;
    context.window.title = required_text(manifest, "productName");
    context.identifier = required_text(manifest, "identifier");
    context.version = required_text(manifest, "version");
    bool has_entry = false;
    // Any one file named as the entry document is enough; order and duplicates do not matter.
    for (const EmbeddedFile& file : page_files) has_entry = has_entry || file.path == window_texts::kEntryDocument;
    if (!has_entry) throw std::runtime_error("the compiled-in page has no index.html");
    context.window.entry_uri = std::string(window_texts::kPageRoot) + std::string(window_texts::kEntryDocument);
    // The span only refers to page_files, so those files must outlive the context.
    context.page_files = page_files;
    return context;
}

std::expected<AppContext, StartupError> assemble_on_startup_thread(const std::function<AppContext()>& build) {
    StartupJob job;
    job.build = &build;
    pthread_attr_t attributes;
    int status = pthread_attr_init(&attributes);
    pthread_t thread{};
    if (status == 0) {
        status = pthread_attr_setstacksize(&attributes, kStartupStackBytes);
        // Each step runs only when the one before succeeded. Once initialised, the attributes are
        // destroyed whether or not the thread was created.
        if (status == 0) status = pthread_create(&thread, &attributes, run_startup_job, &job);
        pthread_attr_destroy(&attributes);
    }
    if (status != 0) return std::unexpected(StartupError{StartupError::Kind::ThreadNotCreated, shell::system_error_text(std::error_code(status, std::system_category()))});
    // Joined at once, because job lives on this stack and the thread writes into it.
    pthread_join(thread, nullptr);
    if (!job.context) return std::unexpected(StartupError{StartupError::Kind::Aborted, job.failure});
    return *std::move(job.context);
}

std::string startup_error_line(const StartupError& error) {
    const std::string_view lead = error.kind == StartupError::Kind::ThreadNotCreated ? window_texts::kThreadFailed
                                                                                     : window_texts::kStartupFailed;
    std::string line = std::string(lead) + error.detail;
    for (char& c : line) {
        if (c == '\n' || c == '\r') c = ' ';  // the reason may quote input; the message stays one line
    }
    return line;
}

}  // namespace tw::window
