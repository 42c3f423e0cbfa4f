# The autoplayer plays from a fresh store until the loop has come back to the super-shot
# lesson's level once (its first visit after the opening list), and wins every level: on
# that visit there is no super shot in stock and no lesson rule.
#   cmake -DFLETCH=<fletch> -DPREFS=<store file> -DSETTINGS=<LevelManagerSettings.json>
#         -P autoplay_loop_check.cmake
foreach(v FLETCH PREFS SETTINGS)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "autoplay_loop_check: -D${v}=... is required")
  endif()
endforeach()
file(READ "${SETTINGS}" json)
string(JSON starts LENGTH "${json}" StartLevels)
string(JSON loops LENGTH "${json}" LoopLevels)
set(lesson -1)
math(EXPR last "${loops} - 1")
foreach(i RANGE ${last})
  string(JSON name GET "${json}" LoopLevels ${i})
  if(name STREQUAL "level_super_shot" AND lesson EQUAL -1)
    set(lesson ${i})
  endif()
endforeach()
if(lesson EQUAL -1)
  message(FATAL_ERROR "the loop holds no level_super_shot: nothing to check")
endif()
# Through the lesson's loop visit and one level past it.
math(EXPR LEVELS "${starts} + ${lesson} + 2")
message("playing ${LEVELS} levels: the loop's lesson visit is stored level ${starts} + ${lesson}")
include("${CMAKE_CURRENT_LIST_DIR}/autoplay_check.cmake")
