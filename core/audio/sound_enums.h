#pragma once
// The game's sounds, each named by a value of one of these enumerations. They live in the
// namespace Core, and a sound's key is "{namespace}.{type}.{value}" ("Core.SoundGameplay.Win"):
// the audio settings asset holds one group per enumeration (its GroupName the type's simple
// name) with one entry per value (its SoundKey the value's name), read under
// "Core." + GroupName + "." + SoundKey, so the two forms meet.

#include "core/helpers/enum_extensions.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fletch {

namespace Core {

// Which group of playing sounds a play joins (its volume and its stop-all).
enum class SoundType : int32_t { Sound = 0, Music = 1 };

enum class SoundGameplay : int32_t {
    OffCamera = 0,
    SpawnCar = 1,
    HitCar = 2,
    HitGround = 3,
    Win = 4,
    Lose = 5,
    Alarm = 6,
    ChargeSuperShoot = 7,
    Radio = 8,
    CameraAlarm = 9,
    LootKey = 10,
};

// An enemy raising the alert (one at random).
enum class SoundStartAlert : int32_t { Scream1 = 0, Scream2 = 1, Scream3 = 2 };

// The player's car taking damage (one at random).
enum class SoundHitWithMainCar : int32_t { Hit1 = 0, Hit2 = 1 };

enum class SoundEnemyCarDestruction : int32_t {
    Smoke = 0,
    BrokenWheels = 1,
    Spin = 2,
    Explosion = 3
};

// The kill sound of the selected bow's kill effect (see KillEffectSound).
enum class SoundKillEffect : int32_t {
    Default = 0,
    Electro = 1,
    Frost = 2,
    Poison = 3,
    Cupid = 4,
    Nano = 5,
};

}  // namespace Core

// A sound enumeration names its namespace next to its type name.
template <class E>
concept SoundEnum = NamedEnum<E> && requires {
    { EnumNames<E>::Namespace } -> std::convertible_to<std::string_view>;
};

// "Core.SoundGameplay.Win": the key a play looks its clip up under.
template <SoundEnum E>
std::string SoundKey(E value) {
    std::string key(EnumNames<E>::Namespace);
    key += '.';
    key += EnumExtensions::Key(value);
    return key;
}

// The same key, made once per named value and kept: a sound played in play builds no
// string. (A value without a name gets SoundKey's answer, made again each time.)
template <SoundEnum E>
const std::string& KeptSoundKey(E value) {
    static const auto keys = [] {
        std::array<std::pair<E, std::string>, EnumExtensions::Count<E>()> out;
        size_t i = 0;
        for (E v : EnumExtensions::Values<E>()) out[i++] = {v, SoundKey(v)};
        return out;
    }();
    for (const auto& [v, key] : keys)
        if (v == value) return key;
    static std::string other;
    other = SoundKey(value);
    return other;
}

// The kill sound for a kill effect, by its value's name (the kill effects and their sounds are
// listed in different orders, so they meet by meaning): Default -> Default, Freese -> Frost,
// Electro -> Electro, Cupid -> Cupid, Poison -> Poison, NANO -> Nano. Any other name has no
// sound.
std::optional<Core::SoundKillEffect> KillEffectSound(std::string_view killEffectName);
// The same for a value of the game's kill-effect enumeration.
template <NamedEnum E>
std::optional<Core::SoundKillEffect> KillEffectSound(E killEffect) {
    return KillEffectSound(EnumExtensions::Name(killEffect));
}

// Every key of every sound enumeration, enumeration by enumeration in value order: what the
// audio settings asset must hold.
const std::vector<std::string>& AllSoundKeys();

// SoundType picks a group; it names no clips, so it is not a SoundEnum.
template <>
struct EnumNames<Core::SoundType> {
    using E = Core::SoundType;
    static constexpr std::string_view TypeName = "SoundType";
    static constexpr std::array<EnumEntry<E>, 2> Values{{
        {E::Sound, "Sound"},
        {E::Music, "Music"},
    }};
};

template <>
struct EnumNames<Core::SoundGameplay> {
    using E = Core::SoundGameplay;
    static constexpr std::string_view Namespace = "Core";
    static constexpr std::string_view TypeName = "SoundGameplay";
    static constexpr std::array<EnumEntry<E>, 11> Values{{
        {E::OffCamera, "OffCamera"},
        {E::SpawnCar, "SpawnCar"},
        {E::HitCar, "HitCar"},
        {E::HitGround, "HitGround"},
        {E::Win, "Win"},
        {E::Lose, "Lose"},
        {E::Alarm, "Alarm"},
        {E::ChargeSuperShoot, "ChargeSuperShoot"},
        {E::Radio, "Radio"},
        {E::CameraAlarm, "CameraAlarm"},
        {E::LootKey, "LootKey"},
    }};
};

template <>
struct EnumNames<Core::SoundStartAlert> {
    using E = Core::SoundStartAlert;
    static constexpr std::string_view Namespace = "Core";
    static constexpr std::string_view TypeName = "SoundStartAlert";
    static constexpr std::array<EnumEntry<E>, 3> Values{{
        {E::Scream1, "Scream1"},
        {E::Scream2, "Scream2"},
        {E::Scream3, "Scream3"},
    }};
};

template <>
struct EnumNames<Core::SoundHitWithMainCar> {
    using E = Core::SoundHitWithMainCar;
    static constexpr std::string_view Namespace = "Core";
    static constexpr std::string_view TypeName = "SoundHitWithMainCar";
    static constexpr std::array<EnumEntry<E>, 2> Values{{
        {E::Hit1, "Hit1"},
        {E::Hit2, "Hit2"},
    }};
};

template <>
struct EnumNames<Core::SoundEnemyCarDestruction> {
    using E = Core::SoundEnemyCarDestruction;
    static constexpr std::string_view Namespace = "Core";
    static constexpr std::string_view TypeName = "SoundEnemyCarDestruction";
    static constexpr std::array<EnumEntry<E>, 4> Values{{
        {E::Smoke, "Smoke"},
        {E::BrokenWheels, "BrokenWheels"},
        {E::Spin, "Spin"},
        {E::Explosion, "Explosion"},
    }};
};

template <>
struct EnumNames<Core::SoundKillEffect> {
    using E = Core::SoundKillEffect;
    static constexpr std::string_view Namespace = "Core";
    static constexpr std::string_view TypeName = "SoundKillEffect";
    static constexpr std::array<EnumEntry<E>, 6> Values{{
        {E::Default, "Default"},
        {E::Electro, "Electro"},
        {E::Frost, "Frost"},
        {E::Poison, "Poison"},
        {E::Cupid, "Cupid"},
        {E::Nano, "Nano"},
    }};
};

}  // namespace fletch
