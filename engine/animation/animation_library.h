#pragma once
// Loads animation clips and animator controllers from data files and keeps them by name.
// The file formats are described in data/animation/README.md. A controller names its clips;
// clips are therefore loaded first, and a controller that names a clip the library lacks is
// an error naming the controller's file and the field.
//
//   AnimationLibrary& lib = AnimationLibrary::Shared();
//   lib.LoadFolder(DataDir::Get() / "animation");   // clips/*.json, then controllers/*.json
//   animator->SetController(lib.FindController("Enemy"));
//
// Every problem throws DataError naming the file and the field.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AnimationClip;
class JsonFile;
struct AnimatorControllerAsset;

class AnimationLibrary {
public:
    // The library the game's animators take their controllers from.
    static AnimationLibrary& Shared();

    // Loads DIR/clips/*.json, then DIR/controllers/*.json (each folder optional).
    void LoadFolder(const std::filesystem::path& dir);

    std::shared_ptr<const AnimationClip> LoadClipFile(const std::filesystem::path& path);
    // `fileName` stands for the file in messages. The clip is added to the library.
    std::shared_ptr<const AnimationClip> ParseClip(std::string_view text, std::string fileName);
    std::shared_ptr<const AnimatorControllerAsset> LoadControllerFile(
        const std::filesystem::path& path);
    std::shared_ptr<const AnimatorControllerAsset> ParseController(std::string_view text,
                                                                   std::string fileName);

    // Adds a clip made in code (replaces one of the same name).
    void AddClip(std::shared_ptr<const AnimationClip> clip);

    // nullptr when there is none.
    std::shared_ptr<const AnimationClip> FindClip(std::string_view name) const;
    std::shared_ptr<const AnimatorControllerAsset> FindController(std::string_view name) const;
    std::vector<std::string> ClipNames() const;
    std::vector<std::string> ControllerNames() const;
    void Clear();

private:
    std::shared_ptr<const AnimatorControllerAsset> ParseController(const JsonFile& file);

    std::map<std::string, std::shared_ptr<const AnimationClip>, std::less<>> _clips;
    std::map<std::string, std::string, std::less<>> _clipFiles;  // name -> file, for duplicates
    std::map<std::string, std::shared_ptr<const AnimatorControllerAsset>, std::less<>> _controllers;
};

}  // namespace engine
