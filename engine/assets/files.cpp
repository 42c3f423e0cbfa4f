#include "engine/assets/files.h"

#include "engine/assets/data_error.h"

#include <algorithm>
#include <string>
#include <system_error>

namespace engine {

std::vector<std::filesystem::path> ListFiles(const std::filesystem::path& dir,
                                             std::string_view ext) {
    namespace fs = std::filesystem;
    std::string wanted(ext);
    if (!wanted.empty() && wanted.front() != '.') wanted.insert(wanted.begin(), '.');

    std::error_code ec;
    const fs::file_status status = fs::status(dir, ec);
    if (!fs::exists(status)) throw DataError(dir.string(), "", "folder does not exist");
    if (!fs::is_directory(status)) throw DataError(dir.string(), "", "is not a folder");

    std::vector<fs::path> files;
    fs::directory_iterator it(dir, ec);
    if (ec) throw DataError(dir.string(), "", "cannot read folder: " + ec.message());
    for (const fs::directory_entry& entry : it) {
        const fs::path& path = entry.path();
        const std::string name = path.filename().string();
        if (name.empty() || name.front() == '.') continue;
        if (path.extension().string() != wanted) continue;
        // Folders, links that loop or lead nowhere are listed too: whoever loads the file
        // names what is wrong with it instead of the file silently not counting.
        files.push_back(path);
    }
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        return a.filename().string() < b.filename().string();
    });
    return files;
}

}  // namespace engine
