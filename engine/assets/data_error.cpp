/*
 * Joins the non-empty file and path with the problem into the what() text, and keeps the three
 * parts for callers.
 */
#include "engine/assets/data_error.h"

#include <utility>

namespace engine {
namespace {
std::string Compose(const std::string& file, const std::string& path, const std::string& problem) {
    std::string message;
    for (const std::string* part : {&file, &path}) {
        if (part->empty()) continue;
        message += *part;
        message += ": ";
    }
    message += problem;
    return message;
}
}  // namespace

// The base class is initialised first, so Compose reads the three strings before they are moved
// from.
DataError::DataError(std::string file, std::string path, std::string problem)
    : std::runtime_error(Compose(file, path, problem)),
      _file(std::move(file)),
      _path(std::move(path)),
      _problem(std::move(problem)) {}

}  // namespace engine
