# An installed copy, moved to another folder, starts and plays from the data archive installed
# beside it, and holds no loose data file: `cmake --install` into a scratch prefix, the prefix
# renamed, a headless run of the moved copy, and (with strace) a whole match that opens no data
# file but the archive; then the archive is taken away, and the run must fail, which shows that it
# never read the source tree's data.
add_test(NAME install.MovedCopyPlaysFromItsOwnData
         COMMAND "${CMAKE_COMMAND}" -DBUILD_DIR=${CMAKE_BINARY_DIR}
                 "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
                 -P "${CMAKE_CURRENT_SOURCE_DIR}/engine/app/install_moved.cmake")
set_tests_properties(install.MovedCopyPlaysFromItsOwnData PROPERTIES LABELS core)
