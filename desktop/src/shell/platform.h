#pragma once
// The few services the commands take from the operating system, each behind one small function so that a port
// to another system replaces only the files that implement them (here the *_linux.cpp and picture_codec_gdk.cpp
// files).

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace tw::shell {

// The per-user application data folder of the program: $XDG_DATA_HOME when it is an absolute path, else
// $HOME/.local/share, joined with the application identifier. Nothing is created. A missing or relative home is
// an error (its text fills the "Could not resolve ..." messages), never a silent fallback.
std::expected<std::filesystem::path, std::string> platform_app_data_folder();

// Starts program (found through PATH unless it contains a slash) with folder as its one argument, through no
// shell, and does not wait for it. The error is the system's text.
std::expected<void, std::string> platform_open_folder(std::string_view program, const std::filesystem::path& folder);

}  // namespace tw::shell
