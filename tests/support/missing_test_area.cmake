# Run by CTest with `cmake -DROOT=<tests folder> -P`: a test area naming a folder that is not there
# must stop the configuration with one clear line.
include("${ROOT}/support/test_areas.cmake")
sw_check_test_folders(probe "${ROOT}" engine/core engine/no_such_area)
message(STATUS "a missing test folder went unnoticed")
