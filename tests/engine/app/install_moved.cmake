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
foreach(file bin/stackwood share/stackwood/data/scenes/main.json
             share/applications/stackwood.desktop share/icons/hicolor/scalable/apps/stackwood.svg)
  if(NOT EXISTS "${SCRATCH}/first/${file}")
    message(FATAL_ERROR "the install has no ${file}")
  endif()
endforeach()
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

file(REMOVE "${SCRATCH}/moved/share/stackwood/data/scenes/main.json")
execute_process(COMMAND ${EMULATOR} "${game}" --headless --frames 1 --data-dir "${SCRATCH}/settings"
                WORKING_DIRECTORY "${SCRATCH}" RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
if(result EQUAL 0)
  message(FATAL_ERROR "the moved copy ran without its own main scene: it read other data")
endif()
file(REMOVE_RECURSE "${SCRATCH}")
