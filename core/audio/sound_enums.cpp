/*
 * Holds the two lookups that need no template: from a kill effect's name to its sound, and the
 * full list of sound keys.
 */
#include "core/audio/sound_enums.h"

namespace fletch {
namespace {

template <SoundEnum E>
void AddKeys(std::vector<std::string>& keys) {
    for (E value : EnumExtensions::Values<E>()) keys.push_back(SoundKey(value));
}

}  // namespace

// The match is exact, case included: "NANO" gives Nano, but "Nano" gives nothing.
std::optional<Core::SoundKillEffect> KillEffectSound(std::string_view killEffectName) {
    using S = Core::SoundKillEffect;
    struct Pair {
        std::string_view killEffect;
        S sound;
    };
    // The kill effects' names as the game writes them ("Freese", "NANO").
    static constexpr Pair kSounds[] = {
        {"Default", S::Default}, {"Freese", S::Frost},  {"Electro", S::Electro},
        {"Cupid", S::Cupid},     {"Poison", S::Poison}, {"NANO", S::Nano},
    };
    for (const Pair& p : kSounds)
        if (p.killEffect == killEffectName) return p.sound;
    return std::nullopt;
}

const std::vector<std::string>& AllSoundKeys() {
    // Built on the first call and kept, 26 keys in all (11 + 3 + 2 + 4 + 6). A new sound
    // enumeration needs its own AddKeys line here, or its keys stay out of the list.
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> k;
        AddKeys<Core::SoundGameplay>(k);
        AddKeys<Core::SoundStartAlert>(k);
        AddKeys<Core::SoundHitWithMainCar>(k);
        AddKeys<Core::SoundEnemyCarDestruction>(k);
        AddKeys<Core::SoundKillEffect>(k);
        return k;
    }();
    return keys;
}

}  // namespace fletch
