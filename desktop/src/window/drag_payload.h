#pragma once
// Files dragged onto the window reach the page as one script that raises the window event "tarnwick-drag"
// with the detail {"kind": ..., "paths": [...]}. The detail is written by a JSON writer with every character
// beyond ASCII escaped, so no path text can end the string or the script early.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tw::window {

enum class DragKind { Enter, Over, Drop, Leave };

std::string_view drag_kind_name(DragKind kind);

// The paths that can be passed on: those that are valid UTF-8 text, in their order.
std::vector<std::string> passable_paths(std::span<const std::string> paths);

// The detail object as JSON; the paths are expected to be passable.
std::string drag_detail_json(DragKind kind, std::span<const std::string> paths);

// window.dispatchEvent(new CustomEvent("tarnwick-drag", {detail: <drag_detail_json>}));
std::string drag_event_script(DragKind kind, std::span<const std::string> paths);

}  // namespace tw::window
