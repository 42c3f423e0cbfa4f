# The autoplayer plays the opening levels headless, wins every one without a loss, and the
# stored level index has moved past them.
#   cmake -DFLETCH=<fletch> -DPREFS=<store file> -DLEVELS=<count | all> [-DSETTINGS=<level
#         settings file, for all>] [-DEXTRA=<more arguments;...>] [-DADS=ON] [-DGIFTS=ON]
#         -P autoplay_check.cmake
# With ADS=ON the analytics file must also show the rewarded offers it met and at least one
# interstitial and one rewarded advertisement watched to the end. With GIFTS=ON the store
# must hold an opened skin and a bow or hands other than the first, and the analytics file
# the unlock of a skin with its level ("unlock NAME|level_N").
foreach(v FLETCH PREFS LEVELS)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "autoplay_check: -D${v}=... is required")
  endif()
endforeach()
# LEVELS=all: the length of the opening list in SETTINGS.
if(LEVELS STREQUAL "all")
  file(READ "${SETTINGS}" settings)
  string(JSON LEVELS LENGTH "${settings}" StartLevels)
endif()
file(REMOVE "${PREFS}")
set(analytics "${PREFS}.analytics.jsonl")
file(REMOVE "${analytics}")

execute_process(
  COMMAND "${FLETCH}" --headless --autoplay --levels ${LEVELS} --seed 1 --prefs "${PREFS}"
          --consent accept --analytics "${analytics}" ${EXTRA}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "fletch --autoplay exited with ${rc}\n${err}")
endif()
if(NOT out MATCHES "autoplay: ${LEVELS} levels, ${LEVELS} won, 0 lost, 0 timeout")
  message(FATAL_ERROR "the summary shows a loss or a level not won")
endif()

execute_process(COMMAND "${FLETCH}" prefs dump --prefs "${PREFS}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE dump ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "fletch prefs dump exited with ${rc}\n${err}")
endif()
string(REGEX MATCH "\"Level\": {[^}]*\"value\": ([0-9]+)" found "${dump}")
if(NOT found OR NOT CMAKE_MATCH_1 EQUAL ${LEVELS})
  message(FATAL_ERROR "the stored Level is \"${CMAKE_MATCH_1}\", not ${LEVELS}\n${dump}")
endif()
message("stored Level = ${CMAKE_MATCH_1}")

if(ADS)
  file(READ "${analytics}" events)
  foreach(expected "\"name\":\"ad_offer\"" "\"name\":\"ad_watched\",\"params\":{[^}]*\"format\":\"interstitial\""
          "\"name\":\"ad_watched\",\"params\":{[^}]*\"format\":\"rewarded\"")
    if(NOT events MATCHES "${expected}")
      message(FATAL_ERROR "the analytics file has no line matching ${expected}")
    endif()
  endforeach()
  message("analytics: offers and advertisements watched are there")
endif()

if(GIFTS)
  if(NOT dump MATCHES "\"IsOpenned[A-Za-z]+\": {[^}]*\"value\": 1")
    message(FATAL_ERROR "no opened skin is stored\n${dump}")
  endif()
  string(REGEX MATCH "\"SelectedBowIndex\": {[^}]*\"value\": ([0-9]+)" found "${dump}")
  set(bow "${CMAKE_MATCH_1}")
  string(REGEX MATCH "\"SelectedHandIndex\": {[^}]*\"value\": ([0-9]+)" found "${dump}")
  set(hand "${CMAKE_MATCH_1}")
  if((NOT bow OR bow EQUAL 0) AND (NOT hand OR hand EQUAL 0))
    message(FATAL_ERROR "neither SelectedBowIndex nor SelectedHandIndex changed\n${dump}")
  endif()
  file(READ "${analytics}" events)
  string(REGEX MATCH "\"name\":\"unlock [^\"|]+\\|level_[0-9]+\"" unlock "${events}")
  if(NOT unlock)
    message(FATAL_ERROR "the analytics file has no skin unlock with its level")
  endif()
  message("gifts: SelectedBowIndex = ${bow}, SelectedHandIndex = ${hand}, ${unlock}")
endif()
