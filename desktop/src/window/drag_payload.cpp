/*
 * Builds what the page learns of a drag: the kind's name, paths filtered to valid UTF-8 through
 * json_text, and a {"kind","paths"} object dumped as ASCII only and wrapped in a dispatchEvent
 * call. Because of the replace handler, an unfiltered invalid path still yields a script rather
 * than an exception.
 */
#include "window/drag_payload.h"

#include <nlohmann/json.hpp>

#include "window/bridge_protocol.h"
#include "window/window_texts.h"

namespace tw::window {

std::string_view drag_kind_name(DragKind kind) {
    switch (kind) {
        case DragKind::Enter: return "enter";
        case DragKind::Over: return "over";
        case DragKind::Drop: return "drop";
        case DragKind::Leave: return "leave";
    }
    // Reached only for a value outside the four enumerators.
    return "leave";
}

std::vector<std::string> passable_paths(std::span<const std::string> paths) {
    std::vector<std::string> out;
    for (const std::string& path : paths) {
        if (json_text(path)) out.push_back(path);
    }
    return out;
}

std::string drag_detail_json(DragKind kind, std::span<const std::string> paths) {
    nlohmann::json detail = nlohmann::json::object();
    detail["kind"] = std::string(drag_kind_name(kind));
    detail["paths"] = nlohmann::json::array();
    for (const std::string& path : paths) detail["paths"].push_back(path);
    return detail.dump(-1, ' ', /*ensure_ascii=*/true, nlohmann::json::error_handler_t::replace);
}

std::string drag_event_script(DragKind kind, std::span<const std::string> paths) {
    std::string script = "window.dispatchEvent(new CustomEvent(\"";
    script += window_texts::kDragEvent;
    script += "\", {detail: ";
    script += drag_detail_json(kind, paths);
    script += "}));";
    return script;
}

}  // namespace tw::window
