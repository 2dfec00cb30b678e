#pragma once
// The real Publisher files that tests read: every file below the corpus folder whose extension is "pub" in any
// letter case, in path order. Empty when the folder is absent, so the tests that use it can skip.

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace tw::testsupport {

inline std::vector<std::filesystem::path> corpus_pub_files(const std::filesystem::path& root) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        std::string extension = it->path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
        if (it->is_regular_file() && extension == ".pub") files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace tw::testsupport
