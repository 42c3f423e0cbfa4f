#pragma once
// The kinds of pool and the keys of the pools the PoolsManager builds at start-up.

#include "core/helpers/enum_extensions.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace fletch {

// Which return hook a pool's instances get: Default -> PoolableElement, Particle ->
// ParticlePoolableElement (returns itself when its particle system stops).
enum class PoolType : int32_t { Default = 0, Particle = 1 };

template <>
struct EnumNames<PoolType> {
    static constexpr std::string_view TypeName = "PoolType";
    static constexpr std::array<EnumEntry<PoolType>, 2> Values{{
        {PoolType::Default, "Default"},
        {PoolType::Particle, "Particle"},
    }};
};

// Key enumerations of the PoolsManager: the enumeration's type name is a container's name
// and each value's name a pool of that container (PoolsManager::GetPool).
namespace PoolEnums {

// The super-shot effects, one per bow skin (the bow-skin data names one of these).
enum class FX_SuperShoot : int32_t {
    DefaultSuperShootEffect = 0,
    ElectroSuperShootEffect = 1,
    FrostSuperShootEffect = 2,
    PoisonSuperShootEffect = 3,
    CupidSuperShootEffect = 4,
    NanoShootEffectNano = 5,
};

}  // namespace PoolEnums

template <>
struct EnumNames<PoolEnums::FX_SuperShoot> {
    using E = PoolEnums::FX_SuperShoot;
    static constexpr std::string_view TypeName = "FX_SuperShoot";
    static constexpr std::array<EnumEntry<E>, 6> Values{{
        {E::DefaultSuperShootEffect, "DefaultSuperShootEffect"},
        {E::ElectroSuperShootEffect, "ElectroSuperShootEffect"},
        {E::FrostSuperShootEffect, "FrostSuperShootEffect"},
        {E::PoisonSuperShootEffect, "PoisonSuperShootEffect"},
        {E::CupidSuperShootEffect, "CupidSuperShootEffect"},
        {E::NanoShootEffectNano, "NanoShootEffectNano"},
    }};
};

}  // namespace fletch
