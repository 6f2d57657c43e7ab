# Bullet, built here from Debian's own source package of the version we use (scripts/setup
# fetches and unpacks it into a cache folder outside the repository), so that it is compiled with
# our flags on every target. NOTE: Debian's arm64 binary package is built with fused
# multiply-adds, which round differently from the desktop's separate multiply and add; built with
# -ffp-contract=off, the desktop and the phone's processor compute the same bodies, so a replay
# gives the same trace on both.
set(SW_BULLET_VERSION 3.24)
if(DEFINED ENV{SW_SOURCE_CACHE})
  set(sw_source_cache "$ENV{SW_SOURCE_CACHE}")
elseif(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
  set(sw_source_cache "$ENV{XDG_CACHE_HOME}/stackwood/src")
else()
  set(sw_source_cache "$ENV{HOME}/.cache/stackwood/src")
endif()
set(SW_BULLET_SOURCE_DIR "${sw_source_cache}/bullet-${SW_BULLET_VERSION}"
    CACHE PATH "Bullet's unpacked Debian source package")
if(NOT EXISTS "${SW_BULLET_SOURCE_DIR}/src/btBulletDynamicsCommon.h")
  message(FATAL_ERROR "Bullet's source is missing (${SW_BULLET_SOURCE_DIR}): run scripts/setup, "
                      "which unpacks Debian's source package of Bullet ${SW_BULLET_VERSION} there, "
                      "or point SW_BULLET_SOURCE_DIR at one")
endif()

# Bullet's own single-file builds of the three libraries the engine uses (the rigid bodies, the
# collision detection and the math), as upstream lists them.
add_library(bullet STATIC
  "${SW_BULLET_SOURCE_DIR}/src/btLinearMathAll.cpp"
  "${SW_BULLET_SOURCE_DIR}/src/btBulletCollisionAll.cpp"
  "${SW_BULLET_SOURCE_DIR}/src/btBulletDynamicsAll.cpp")
target_include_directories(bullet SYSTEM PUBLIC "${SW_BULLET_SOURCE_DIR}/src")
# NOTE: the single-precision sine, cosine, power and the like of the desktop's and the phone's C
# libraries round differently in the last bit (the desktop's pick fused versions at run time).
# Bullet takes them in double and rounds the result to float, where both agree; the definition
# is public because Bullet's headers, inlined into the engine, use the same functions.
target_compile_definitions(bullet PUBLIC BT_FORCE_DOUBLE_FUNCTIONS)
# Not our code: no warnings and no sanitizers (as Debian's binary had none), and optimised as
# Debian builds it even in the test build, so physics-heavy tests stay quick. -ffp-contract=off
# is the point of building it here.
set_property(TARGET bullet PROPERTY COMPILE_OPTIONS -ffp-contract=off -O2 -w)
