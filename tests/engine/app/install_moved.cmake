# Run by CTest: cmake -DBUILD_DIR=... -P install_moved.cmake
# The scratch prefix lies outside the build tree, whose programs read the source tree's data.
set(temp "$ENV{TMPDIR}")
if(temp STREQUAL "")
  set(temp "/tmp")
endif()
string(RANDOM LENGTH 8 tag)
set(SCRATCH "${temp}/stackwood-install-${tag}")
file(REMOVE_RECURSE "${SCRATCH}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${SCRATCH}/first"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(file bin/stackwood share/stackwood/data.zip
             share/applications/stackwood.desktop share/icons/hicolor/scalable/apps/stackwood.svg)
  if(NOT EXISTS "${SCRATCH}/first/${file}")
    message(FATAL_ERROR "the install has no ${file}")
  endif()
endforeach()
# The data travels in its archive only: no loose data file is installed.
file(GLOB_RECURSE loose RELATIVE "${SCRATCH}/first" "${SCRATCH}/first/*.json")
if(loose OR EXISTS "${SCRATCH}/first/share/stackwood/data")
  message(FATAL_ERROR "the install holds loose data files: ${loose}")
endif()
file(RENAME "${SCRATCH}/first" "${SCRATCH}/moved")

# EMULATOR: a cross build runs the installed game through qemu; empty otherwise.
set(game "${SCRATCH}/moved/bin/stackwood")
execute_process(COMMAND ${EMULATOR} "${game}" --headless --frames 300 --seed 1 --data-dir "${SCRATCH}/settings"
                        --trace "${SCRATCH}/trace.jsonl"
                WORKING_DIRECTORY "${SCRATCH}" RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the moved copy did not run (${result}): ${errors}")
endif()
file(READ "${SCRATCH}/trace.jsonl" trace)
if(NOT trace MATCHES "CreateLevelState")
  message(FATAL_ERROR "the moved copy built no level: ${trace}")
endif()

# The files a whole match opens: of the game's own, only its archive (the settings and the trace
# are the run's). strace cannot follow a run under an emulator, and LeakSanitizer cannot run
# under strace.
find_program(STRACE strace)
if(STRACE AND NOT EMULATOR)
  file(REMOVE_RECURSE "${SCRATCH}/settings")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env ASAN_OPTIONS=detect_leaks=0
                          "${STRACE}" -f -qq -e trace=open,openat,openat2 -e status=successful
                          -o "${SCRATCH}/opened.txt"
                          "${game}" --headless --autoplay --matches 1 --seed 1
                          --data-dir "${SCRATCH}/settings" --trace "${SCRATCH}/match.jsonl"
                  WORKING_DIRECTORY "${SCRATCH}" RESULT_VARIABLE result ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the moved copy did not play a match (${result}): ${errors}")
  endif()
  file(READ "${SCRATCH}/match.jsonl" trace)
  if(NOT trace MATCHES "\"event\": *\"result\"")
    message(FATAL_ERROR "the moved copy's match came to no result")
  endif()
  file(STRINGS "${SCRATCH}/opened.txt" calls)
  set(archive_opened FALSE)
  foreach(call IN LISTS calls)
    if(NOT call MATCHES "\"([^\"]*)\"")
      continue()
    endif()
    set(path "${CMAKE_MATCH_1}")
    if(path STREQUAL "${SCRATCH}/moved/share/stackwood/data.zip")
      set(archive_opened TRUE)
    elseif(path MATCHES "^${SCRATCH}/(settings|match\\.jsonl)" OR path MATCHES "^/(proc|sys|dev)/"
           OR path MATCHES "\\.so[.0-9]*$" OR path MATCHES "^/etc/")
    elseif(path MATCHES "(\\.json|/data)$" OR path MATCHES "/data/" OR path MATCHES "^${SCRATCH}")
      message(FATAL_ERROR "the moved copy opened ${path} beside its archive")
    endif()
  endforeach()
  if(NOT archive_opened)
    message(FATAL_ERROR "the moved copy never opened its archive: ${calls}")
  endif()
endif()

file(REMOVE "${SCRATCH}/moved/share/stackwood/data.zip")
execute_process(COMMAND ${EMULATOR} "${game}" --headless --frames 1 --data-dir "${SCRATCH}/settings"
                WORKING_DIRECTORY "${SCRATCH}" RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
if(result EQUAL 0)
  message(FATAL_ERROR "the moved copy ran without its own archive: it read other data")
endif()
if(NOT errors MATCHES "data.zip")
  message(FATAL_ERROR "the moved copy without its archive did not name it: ${errors}")
endif()
file(REMOVE_RECURSE "${SCRATCH}")
