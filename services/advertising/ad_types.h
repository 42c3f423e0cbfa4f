#pragma once
// Rewarded placements and the ways a reward came about. The value names are sent to the
// advertising and analytics back ends, so names and numbers are fixed.

#include <string_view>

namespace fletch {

enum class AdRewardType {
    revive = 0, multiply = 1, skin = 2, skin_1 = 3, skin_2 = 4, skin_3 = 5, coins_1 = 6,
    coins_2 = 7, coins_3 = 8, bonus_level = 9, upgrade_attack = 10, upgrade_def = 11,
    upgrade_speed = 12, upgrade_spawn = 13, upgrade_hp = 14, upgrade_income = 15, other = 16,
    win_screen_coinsx2 = 17, lab_upgrade = 18, win_screen_getSkin = 19, daily_claimx3 = 20,
    daily_restore = 21, daily = 22, milestone = 23, super_shot = 24, combat_bow = 25,
    electric_bow = 26, freeze_bow = 27, acid_bow = 28, cupids_bow = 29, default_hands = 30,
    redshot_hands = 31, lizard_hands = 32, butler_hands = 33, squid_hands = 34, xp_gift = 35,
    daily_x2 = 36, chest_key = 37, lucky_wheel = 38, random_skin = 39,
};

enum class ChangeCondition {
    milestone = 0, buy = 1, ad_watch = 2, daily_bonus = 3, chest = 4, cheat_menu = 5,
    lucky_wheel = 6, reward_ticket = 7,
};

std::string_view AdRewardTypeName(AdRewardType t);
std::string_view ChangeConditionName(ChangeCondition c);

}  // namespace fletch
