# One test executable of the given test files, the test support and the
# program's library, for a sanitizer build (tests/tsan, tests/asan): the
# build compiles the JUCE modules, the program's library and these files,
# nothing more. Every test runs in a process of its own; the tests that type
# into a window (*InWindow) each on a display of their own
# (scripts/own_display.sh), so they too run side by side. IN_WINDOW_ONLY
# registers only those.
find_package(GTest REQUIRED)
include(GoogleTest)
pkg_check_modules(CDIO REQUIRED IMPORTED_TARGET libcdio)
pkg_check_modules(X11LIB REQUIRED IMPORTED_TARGET x11)

function(plindor_sanitizer_tests target)
  cmake_parse_arguments(ARG "IN_WINDOW_ONLY" "" "TESTS" ${ARGN})
  set(TESTS ${CMAKE_SOURCE_DIR}/tests)
  file(GLOB support CONFIGURE_DEPENDS ${TESTS}/support/*.cpp)
  list(TRANSFORM ARG_TESTS PREPEND ${TESTS}/)
  add_executable(${target} ${TESTS}/TestMain.cpp ${ARG_TESTS} ${support})
  target_include_directories(${target} PRIVATE ${TESTS})
  target_link_libraries(${target} PRIVATE plindor_core GTest::gtest GTest::gmock PkgConfig::CDIO PkgConfig::X11LIB)
  target_compile_definitions(${target} PRIVATE
    PLINDOR_TEST_SOURCE_DIR="${TESTS}"
    PLINDOR_BINARY_DIR="${CMAKE_BINARY_DIR}")

  set_target_properties(${target} PROPERTIES
    CROSSCOMPILING_EMULATOR "bash;${CMAKE_SOURCE_DIR}/scripts/own_display.sh;--in-window")
  if(ARG_IN_WINDOW_ONLY)
    set(filter TEST_FILTER "*InWindow.*")
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    ${filter}
    PROPERTIES TIMEOUT 600)
endfunction()
