/*
 * Maps placements and reward causes to their fixed names, using the enum's number as the index
 * into a table in the same order.
 */
#include "services/advertising/ad_types.h"

#include <array>

namespace fletch {

std::string_view AdRewardTypeName(AdRewardType t) {
    // A new value needs its name at the matching index, as 36 gives "daily_x2". With a larger size
    // but a forgotten name, the last entry would silently be empty.
    static constexpr std::array<std::string_view, 40> kNames = {
        "revive", "multiply", "skin", "skin_1", "skin_2", "skin_3", "coins_1", "coins_2",
        "coins_3", "bonus_level", "upgrade_attack", "upgrade_def", "upgrade_speed",
        "upgrade_spawn", "upgrade_hp", "upgrade_income", "other", "win_screen_coinsx2",
        "lab_upgrade", "win_screen_getSkin", "daily_claimx3", "daily_restore", "daily",
        "milestone", "super_shot", "combat_bow", "electric_bow", "freeze_bow", "acid_bow",
        "cupids_bow", "default_hands", "redshot_hands", "lizard_hands", "butler_hands",
        "squid_hands", "xp_gift", "daily_x2", "chest_key", "lucky_wheel", "random_skin",
    };
    // A negative number becomes a huge size_t, so one comparison covers both ends and yields an
    // empty view.
    const auto i = static_cast<size_t>(t);
    return i < kNames.size() ? kNames[i] : std::string_view{};
}

std::string_view ChangeConditionName(ChangeCondition c) {
    static constexpr std::array<std::string_view, 8> kNames = {
        "milestone", "buy", "ad_watch", "daily_bonus", "chest", "cheat_menu", "lucky_wheel",
        "reward_ticket"};
    const auto i = static_cast<size_t>(c);
    return i < kNames.size() ? kNames[i] : std::string_view{};
}

}  // namespace fletch
