# The folders a test area gathers its tests from must be there: a folder named in
# tests/CMakeLists.txt that is missing (a typo, a move) would silently drop its tests.
function(sw_check_test_folders area root)
  foreach(dir ${ARGN})
    if(NOT IS_DIRECTORY "${root}/${dir}")
      message(FATAL_ERROR "test area '${area}': the folder tests/${dir} is missing")
    endif()
  endforeach()
endfunction()
