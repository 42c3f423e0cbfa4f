#pragma once
// Listing the files of an asset folder.

#include <filesystem>
#include <string_view>
#include <vector>

namespace engine {

// Entries directly inside `dir` whose extension is `ext` (".json" or "json"; case-sensitive),
// sorted by file name so load order does not depend on the file system. Names starting with
// '.' (editor locks, backups) are left out. An entry that is not a readable file (a folder,
// a link that loops or leads nowhere) is listed all the same, so that loading it reports
// the fault (JsonFile::Load names it) instead of the file silently not counting. Throws
// DataError naming the folder when it does not exist or is not a folder.
std::vector<std::filesystem::path> ListFiles(const std::filesystem::path& dir,
                                             std::string_view ext);

}  // namespace engine
