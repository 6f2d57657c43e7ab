# The benchmarks' level-like scene, built into this area's tests as it is into the benchmarks.
file(GLOB levelsim_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/bench/levelsim/*.cpp")
target_sources(${target} PRIVATE ${levelsim_sources})
