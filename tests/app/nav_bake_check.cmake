# The navigation meshes the build baked into nav/ beside the game are the ones the game asks
# for: the opening list played headless reads a baked mesh at every level that has one and
# builds none (a level whose start makes other geometry than the bake tool saw would build it
# here, slower but still right, and fail this check).
#   cmake -DFLETCH=<fletch> -DPREFS=<store file> -P nav_bake_check.cmake
foreach(v FLETCH PREFS)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "nav_bake_check: -D${v}=... is required")
  endif()
endforeach()
get_filename_component(dir "${FLETCH}" DIRECTORY)
file(GLOB baked "${dir}/nav/*.nav")
if(NOT baked)
  message(FATAL_ERROR "no baked navigation meshes in ${dir}/nav")
endif()
file(REMOVE "${PREFS}")
execute_process(
  COMMAND "${FLETCH}" --headless --autoplay --seed 1 --prefs "${PREFS}" --consent accept
          --log-level debug
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "fletch --autoplay exited with ${rc}\n${err}")
endif()
string(REGEX MATCHALL "nav: mesh read from [^\n]*" read "${err}")
list(LENGTH read count)
if(count EQUAL 0)
  message(FATAL_ERROR "no level read a baked mesh")
endif()
string(REGEX MATCHALL "nav: [^\n]*(no baked mesh|building the mesh instead)[^\n]*" built "${err}")
if(built)
  string(REPLACE ";" "\n" built "${built}")
  message(FATAL_ERROR "levels built their meshes instead of reading them:\n${built}")
endif()
message("${count} levels read their baked navigation mesh")
