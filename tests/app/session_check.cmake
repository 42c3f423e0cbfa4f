# The seed reaches the game and the autoplayer, and a recorded autoplay run replays to the
# same hashes, twice bit for bit; a recording that no longer fits the game stops at the
# level that differs.
#   cmake -DFLETCH=<fletch> -DWORK=<scratch folder> -P session_check.cmake
foreach(v FLETCH WORK)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "session_check: -D${v}=... is required")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

# Seeds 1 to 6 used to give identical totals: the seed reaches the game's random choices
# (here the chase's enemy cars) and the autoplayer's.
set(totals "")
foreach(seed RANGE 1 6)
  execute_process(
    COMMAND "${FLETCH}" --headless --autoplay --level chase_001 --seed ${seed}
            --prefs "${WORK}/seed${seed}.sqlite3" --analytics "${WORK}/a.jsonl"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "seed ${seed}: fletch --autoplay exited with ${rc}\n${out}\n${err}")
  endif()
  string(REGEX MATCH "autoplay: 1 levels[^\n]*, ([0-9.]+) game s" summary "${out}")
  if(NOT summary)
    message(FATAL_ERROR "seed ${seed}: no summary line\n${out}")
  endif()
  message("seed ${seed}: ${CMAKE_MATCH_1} game s")
  list(APPEND totals "${CMAKE_MATCH_1}")
endforeach()
set(distinct ${totals})
list(REMOVE_DUPLICATES distinct)
list(LENGTH distinct count)
if(NOT count EQUAL 6)
  message(FATAL_ERROR "seeds 1 to 6 gave only ${count} different totals: ${totals}")
endif()

# Record an autoplayed run, then replay it twice.
execute_process(
  COMMAND "${FLETCH}" --headless --autoplay --levels 2 --seed 4 --prefs "${WORK}/rec.sqlite3"
          --analytics "${WORK}/a.jsonl" --record "${WORK}/run.jsonl"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "recording: fletch exited with ${rc}\n${out}\n${err}")
endif()
file(STRINGS "${WORK}/run.jsonl" hashes REGEX "\"hash\"")
list(LENGTH hashes recorded)
if(NOT recorded EQUAL 2)
  message(FATAL_ERROR "the recording holds ${recorded} level hashes, not 2")
endif()
foreach(n 1 2)
  execute_process(COMMAND "${FLETCH}" --headless --replay "${WORK}/run.jsonl"
    RESULT_VARIABLE rc OUTPUT_VARIABLE replay${n} ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "replay ${n} exited with ${rc}\n${replay${n}}\n${err}")
  endif()
endforeach()
if(NOT replay1 MATCHES "replay: 2 levels, every hash matches the recording")
  message(FATAL_ERROR "the replay did not match\n${replay1}")
endif()
if(NOT replay1 STREQUAL replay2)
  message(FATAL_ERROR "two replays of one file differ\n${replay1}\n---\n${replay2}")
endif()
message("${replay1}")

# A recording whose input no longer fits: every event after the first level comes a second
# late, so the second level ends elsewhere and the replay says so.
file(STRINGS "${WORK}/run.jsonl" lines)
set(changed "")
set(after FALSE)
foreach(line IN LISTS lines)
  if(after AND line MATCHES "^{\"frame\":([0-9]+),\"(pointer|key)\"")
    math(EXPR later "${CMAKE_MATCH_1} + 60")
    string(REGEX REPLACE "^{\"frame\":[0-9]+," "{\"frame\":${later}," line "${line}")
  endif()
  if(line MATCHES "\"level\":0}$")
    set(after TRUE)
  endif()
  string(APPEND changed "${line}\n")
endforeach()
file(WRITE "${WORK}/changed.jsonl" "${changed}")
execute_process(COMMAND "${FLETCH}" --headless --replay "${WORK}/changed.jsonl"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0 OR NOT out MATCHES "replay: level 0 at frame [0-9]+, hash [0-9a-f]+ matches"
   OR NOT out MATCHES "replay: level 1 differs from the recording")
  message(FATAL_ERROR "a changed recording was not caught at level 1 (exit ${rc})\n${out}\n${err}")
endif()
message("${out}")
