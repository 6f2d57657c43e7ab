# The end-to-end tests run the shipped game itself, as a separate process.
target_compile_definitions(${target} PRIVATE SW_GAME_EXE="$<TARGET_FILE:stackwood>")
add_dependencies(${target} stackwood)
