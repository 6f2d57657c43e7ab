# The end-to-end tests run the shipped game itself, as a separate process.
# A cross build starts the game through its emulator (qemu), as CTest starts the test programs.
list(GET CMAKE_CROSSCOMPILING_EMULATOR 0 sw_game_launcher)
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(sw_game_launcher "")
endif()
target_compile_definitions(${target} PRIVATE SW_GAME_EXE="$<TARGET_FILE:stackwood>"
                                             SW_GAME_LAUNCHER="${sw_game_launcher}")
add_dependencies(${target} stackwood)
