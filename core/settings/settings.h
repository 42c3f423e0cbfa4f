#pragma once
// Settings assets: the read-only JSON files of data/Core, fetched by class.
//
// Every file of data/Core names its class in the field "class"; the other fields are the
// asset's own. A settings class derives from SettingsAsset and supplies
//
//   static constexpr const char* ClassName = "OtherSettings";   // the "class" text
//   void Load(const engine::JsonReader& reader);                 // reads its fields
//
// Lookup (GetSettingsObject<T>):
//   1. When the cache holds an asset for T, return it.
//   2. Otherwise drop any entry for T, load every asset of the folder Core (files in name
//      order), take the first of class T, store it under T and return it. A miss is stored
//      as an empty entry, which step 1 does not count, so the next call loads the folder
//      again; a hit is kept for the life of the process (the pointer stays valid).
// Loading a folder reads every file: each must be valid JSON with a "class" text, and every
// file whose class is known is loaded in full, with unknown fields rejected. Files of
// classes this program does not know are skipped by lookups and are errors in LoadAll().
// The folder does not change while the game runs: once LoadAll() has read it without a
// fault, lookups (of any class) and GetAllSettingsObjects<T>() take the assets it read
// instead of reading the files again, until SetDataDir() or Reset().
//
// A class is known once Register<T>() has run: the classes of core/settings always are,
// and any T the program names in GetSettingsObject<T>() or GetAllSettingsObjects<T>() is
// registered before main() runs. Bad data throws engine::DataError naming file and field.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class JsonReader;
}

namespace fletch {

class SettingsAsset {
public:
    virtual ~SettingsAsset() = default;
    // The asset's own name: its file name without extension.
    const std::string& Name() const { return _name; }

private:
    friend class Settings;
    std::string _name;
};

class Settings {
public:
    // The asset of class T, or nullptr when the folder Core holds none.
    template <class T>
    static const T* GetSettingsObject() {
        (void)kRegistered<T>;
        return static_cast<const T*>(Lookup(Info<T>()));
    }

    // Every asset of class T in load order: freshly loaded, or those LoadAll() read.
    template <class T>
    static std::vector<std::shared_ptr<const T>> GetAllSettingsObjects() {
        (void)kRegistered<T>;
        std::vector<std::shared_ptr<const T>> out;
        for (auto& asset : LoadAllOf(Info<T>())) {
            out.push_back(std::static_pointer_cast<const T>(std::move(asset)));
        }
        return out;
    }

    // Makes T known to folder loads. Registering a second class under the same name
    // throws std::logic_error.
    template <class T>
    static void Register() {
        RegisterClass(Info<T>());
    }

    // Loads and checks every file of the folder Core at start-up, so a faulty file is
    // reported before play; a file of an unknown class is an error here. Fills the cache
    // with the first asset of each class not cached yet. Returns the number of files.
    static size_t LoadAll();

    // The data folder (holding Core/); engine::DataDir::Get() unless set. Setting it empties
    // the cache.
    static void SetDataDir(std::filesystem::path dir);
    static std::filesystem::path CoreDir();
    // Back to the start: empty cache, default data folder, load count 0 (tests).
    static void Reset();
    // How many times the folder Core was loaded since start or Reset() (tests).
    static size_t FolderLoadCount();

    struct ClassInfo {
        const char* name;
        std::unique_ptr<SettingsAsset> (*load)(const engine::JsonReader&);
    };

private:
    static void RegisterClass(const ClassInfo& info);
    template <class T>
    static std::unique_ptr<SettingsAsset> LoadAs(const engine::JsonReader& reader) {
        auto asset = std::make_unique<T>();
        asset->Load(reader);
        return asset;
    }
    template <class T>
    static const ClassInfo& Info() {
        static const ClassInfo info{T::ClassName, &LoadAs<T>};
        return info;
    }
    // Registers every class the program looks up before main() runs, so LoadAll() at
    // start-up knows them.
    template <class T>
    static inline const bool kRegistered = (RegisterClass(Info<T>()), true);

    struct LoadedAsset;
    static std::vector<LoadedAsset> LoadFolder(bool strict);
    static const SettingsAsset* Lookup(const ClassInfo& info);
    static std::vector<std::shared_ptr<const SettingsAsset>> LoadAllOf(const ClassInfo& info);
};

}  // namespace fletch
