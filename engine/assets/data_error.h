#pragma once
// The one error type for bad authored data: a missing or malformed file, a field of the
// wrong type, an unknown field. The message always names the file and, when there is one,
// the field: "data/Core/OtherSettings.json: TargetFrameRate: expected an integer, found
// "sixty"". Callers show the message as it is and refuse to start.

#include <stdexcept>
#include <string>

namespace engine {

class DataError : public std::runtime_error {
public:
    // Message "FILE: PATH: PROBLEM"; an empty file or path is left out with its separator.
    DataError(std::string file, std::string path, std::string problem);

    const std::string& File() const noexcept { return _file; }
    // Field path inside the file ("stations[2].enemies[0].position"); empty for the file itself.
    const std::string& Path() const noexcept { return _path; }
    // What is wrong, without the file and path.
    const std::string& Problem() const noexcept { return _problem; }

private:
    std::string _file;
    std::string _path;
    std::string _problem;
};

}  // namespace engine
