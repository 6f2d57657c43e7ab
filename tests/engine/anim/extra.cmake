# A picture strip of the character clips and the particle effects, looked at by eye:
#   SDL_VIDEODRIVER=offscreen build/tests/anim_strip OUTPUT_FOLDER
add_executable(anim_strip "${CMAKE_CURRENT_SOURCE_DIR}/engine/anim/strip/anim_strip.cpp")
target_compile_options(anim_strip PRIVATE ${SW_WARNINGS})
target_link_libraries(anim_strip PRIVATE -Wl,--whole-archive engine -Wl,--no-whole-archive)
