/*
 * Makes a uniquely named folder under the system's temporary directory and lets tests put files
 * and folders in it for as long as the object lives.
 */
#pragma once
// A scratch folder for one test, removed afterwards.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace engine::testing {

class TempDir {
public:
    TempDir() {
        // mkdtemp overwrites the six X's in place, so they must come last and the string must be
        // writable.
        std::string pattern = (std::filesystem::temp_directory_path() / "fletch-assets-XXXXXX");
        if (!mkdtemp(pattern.data())) std::abort();
        _path = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        // With an error_code, a failed removal does not throw out of the destructor.
        std::filesystem::remove_all(_path, ec);
    }
    // A copy would delete the folder while the other object still uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return _path; }

    // Writes a file (making its folders) and returns its path.
    std::filesystem::path Write(const std::filesystem::path& relative,
                                std::string_view text) const {
        const std::filesystem::path path = _path / relative;
        std::filesystem::create_directories(path.parent_path());
        // The unnamed stream closes at the end of this statement, so its text is written out
        // before the path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::filesystem::path MakeDir(const std::filesystem::path& relative) const {
        const std::filesystem::path path = _path / relative;
        std::filesystem::create_directories(path);
        return path;
    }

private:
    std::filesystem::path _path;
};

}  // namespace engine::testing
