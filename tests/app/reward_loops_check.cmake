# The reward loops played headless by the autoplayer through the pointer: the opening levels
# gather three loot keys from their cages, the win then leads to the chests page, whose nine
# chests open with the held keys and the three key offers before the game goes on; from
# level 5 the start screen's daily reward is claimed, which the store then shows.
#   cmake -DFLETCH=<fletch> -DPREFS=<store file> -P reward_loops_check.cmake
foreach(v FLETCH PREFS)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "reward_loops_check: -D${v}=... is required")
  endif()
endforeach()
set(levels 10)
file(REMOVE "${PREFS}")
execute_process(
  COMMAND "${FLETCH}" --headless --autoplay --levels ${levels} --seed 1 --prefs "${PREFS}"
          --consent accept --now 2026-06-01T10:00:00
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "fletch --autoplay exited with ${rc}\n${err}")
endif()
if(NOT out MATCHES "autoplay: ${levels} levels, ${levels} won, 0 lost, 0 timeout")
  message(FATAL_ERROR "the summary shows a loss or a level not won")
endif()
# Every key spent: the 3 held, and 3, 2 and 1 for the offers paid (an offer is taken only
# when its advertisement has loaded, and one whose reward comes late pays nothing).
string(REGEX MATCH
  "autoplay: chests page 1: ([0-9]+) chests opened, [0-9]+ key offers taken, ([0-9]+) paid"
  found "${out}${err}")
if(NOT found)
  message(FATAL_ERROR "the chests page was not reached, or it was never left")
endif()
set(opened ${CMAKE_MATCH_1})
set(offers ${CMAKE_MATCH_2})
set(keys 3 6 8 9)
list(GET keys ${offers} expected)
if(NOT opened EQUAL expected)
  message(FATAL_ERROR "${opened} chests opened with ${offers} key offers paid, not ${expected}")
endif()
message("chests page: ${opened} chests opened, ${offers} key offers paid")

execute_process(COMMAND "${FLETCH}" prefs dump --prefs "${PREFS}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE dump ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "fletch prefs dump exited with ${rc}\n${err}")
endif()
string(REGEX MATCH "\"Level\": {[^}]*\"value\": ([0-9]+)" found "${dump}")
if(NOT found OR NOT CMAKE_MATCH_1 EQUAL ${levels})
  message(FATAL_ERROR "the stored Level is \"${CMAKE_MATCH_1}\", not ${levels}: the chests "
                      "must not raise it a second time\n${dump}")
endif()
string(REGEX MATCH "\"DailyRewardIndex\": {[^}]*\"value\": ([0-9]+)" found "${dump}")
if(NOT found OR NOT CMAKE_MATCH_1 EQUAL 1)
  message(FATAL_ERROR "DailyRewardIndex is \"${CMAKE_MATCH_1}\", not 1\n${dump}")
endif()
if(NOT dump MATCHES "\"LastDateClaimDailyReward\": {[^}]*\"value\": \"\\\\\"2026-06-01T")
  message(FATAL_ERROR "LastDateClaimDailyReward holds no claim of the run's day\n${dump}")
endif()
message("chests opened, daily reward 1 claimed on 2026-06-01")
