# The mesh builder once let degenerate triangles through when the compiler fused multiply-adds
# (as GCC does by default for arm64, and for x86-64 with FMA): the same mesh tests, built with
# fused multiply-adds forced on, catch that on this machine without an arm64 build.
include(CheckCXXCompilerFlag)
check_cxx_compiler_flag("-mfma" SW_HAVE_MFMA)
if(SW_HAVE_MFMA AND CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
  add_executable(test_render_fma
    "${CMAKE_SOURCE_DIR}/engine/render/mesh.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/engine/render/mesh_test.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/support/fma_main.cpp")
  target_compile_options(test_render_fma PRIVATE ${SW_WARNINGS} -O2 -mfma -ffp-contract=fast)
  target_include_directories(test_render_fma PRIVATE "${CMAKE_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  target_link_libraries(test_render_fma PRIVATE glm::glm GTest::gtest)
  gtest_discover_tests(test_render_fma DISCOVERY_MODE PRE_TEST TEST_PREFIX "fma." PROPERTIES LABELS render)
endif()
