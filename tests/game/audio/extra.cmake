# The vibrator bridge speaks JNI. Its header needs jni.h, and its tests run against a real JVM
# (the JDK's libjvm) holding small Java stand-ins of the Android classes, compiled here with
# javac. They get a program of their own, so that only it links the JVM and runs with the
# sanitizer settings the JVM needs.
if(JNI_INCLUDE_DIRS AND JAVA_JVM_LIBRARY)
  target_include_directories(${target} PRIVATE ${JNI_INCLUDE_DIRS})

  find_package(Java COMPONENTS Development REQUIRED)
  set(audio_dir "${CMAKE_CURRENT_SOURCE_DIR}/game/audio")
  set(jni_classes "${CMAKE_CURRENT_BINARY_DIR}/audio_jni_classes")
  file(GLOB_RECURSE jni_java CONFIGURE_DEPENDS "${audio_dir}/java/*.java")
  add_custom_command(
    OUTPUT "${jni_classes}/built.stamp"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${jni_classes}"
    COMMAND "${Java_JAVAC_EXECUTABLE}" -nowarn -d "${jni_classes}" ${jni_java}
    COMMAND "${CMAKE_COMMAND}" -E touch "${jni_classes}/built.stamp"
    DEPENDS ${jni_java}
    COMMENT "Compiling the Android stand-ins for the vibrator bridge tests")
  add_custom_target(test_audio_jni_classes DEPENDS "${jni_classes}/built.stamp")

  file(GLOB jni_tests CONFIGURE_DEPENDS "${audio_dir}/jni/*.cpp")
  add_executable(test_audio_jni ${jni_tests} "${CMAKE_CURRENT_SOURCE_DIR}/support/test_main.cpp")
  add_dependencies(test_audio_jni test_audio_jni_classes)
  target_compile_options(test_audio_jni PRIVATE ${SW_WARNINGS})
  target_compile_definitions(test_audio_jni PRIVATE SW_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
                                                    SW_JNI_CLASSES="${jni_classes}")
  target_include_directories(test_audio_jni PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}"
                                                    ${JNI_INCLUDE_DIRS})
  get_filename_component(jvm_dir "${JAVA_JVM_LIBRARY}" DIRECTORY)
  target_link_libraries(test_audio_jni PRIVATE -Wl,--whole-archive game -Wl,--no-whole-archive
                                               engine GTest::gtest GTest::gmock
                                               "${JAVA_JVM_LIBRARY}")
  # NOTE: the tests' environment goes through `env`: a list given to gtest_discover_tests'
  # ENVIRONMENT property keeps only its first entry.
  # A cross build keeps its toolchain's emulator after `env`, or the arm64 program would be
  # started directly.
  set_target_properties(test_audio_jni PROPERTIES
    BUILD_RPATH "${jvm_dir}"
    CROSSCOMPILING_EMULATOR
      "env;SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;${CMAKE_CROSSCOMPILING_EMULATOR}")
  # The sanitizer settings the JVM needs are built into the program (see test_jvm.cpp), so that
  # they hold however it is started.
  gtest_discover_tests(test_audio_jni DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS audio)
endif()
