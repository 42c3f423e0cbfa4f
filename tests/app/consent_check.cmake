# With --consent decline the game plays (advertisements and all) and writes not one line to
# the analytics file; the answer is kept beside the preference store and holds on a second
# run without the option.
#   cmake -DFLETCH=<fletch> -DDIR=<scratch folder> -P consent_check.cmake
foreach(v FLETCH DIR)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "consent_check: -D${v}=... is required")
  endif()
endforeach()
file(REMOVE_RECURSE "${DIR}")
file(MAKE_DIRECTORY "${DIR}")
set(analytics "${DIR}/analytics.jsonl")

foreach(run "--consent;decline" "")
  execute_process(
    COMMAND "${FLETCH}" --headless --autoplay --levels 2 --seed 1 --prefs "${DIR}/prefs.sqlite3"
            --analytics "${analytics}" ${run}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  message("${out}")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "fletch --autoplay ${run} exited with ${rc}\n${err}")
  endif()
  if(EXISTS "${analytics}")
    file(READ "${analytics}" events)
    if(NOT events STREQUAL "")
      message(FATAL_ERROR "analytics lines were written after a declined consent:\n${events}")
    endif()
  endif()
endforeach()
file(READ "${DIR}/userInfo.uid" user)
if(NOT user MATCHES "\"m_consentSatus\": 2")
  message(FATAL_ERROR "the declined answer is not stored: ${user}")
endif()
message("no analytics line; the answer is stored")
