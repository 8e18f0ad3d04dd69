# rararerud_component(<target> DEPS <targets...>)
#
# One library per component directory: public headers under include/, sources
# under src/, GoogleTest files under tests/ (one test executable per component).
function(rararerud_component target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  # For rararerud_check_declared_deps (cmake/layering.cmake).
  set_property(GLOBAL APPEND PROPERTY RARARERUD_COMPONENTS ${target})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()

  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(RARARERUD_BUILD_TESTS AND tests)
    add_executable(${target}-tests ${tests})
    target_link_libraries(${target}-tests PRIVATE ${target} test-support GTest::gtest GTest::gtest_main GTest::gmock)
    rararerud_tests_at_o1(${target})
    gtest_discover_tests(${target}-tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${RARARERUD_TEST_TIMEOUT})
  endif()
endfunction()

include(GoogleTest)

# rararerud_tests_at_o1(<target>)
#
# Tests time nothing (speed is measured in bench/): the test executable's own
# code compiles at -O1 in optimised builds, much quicker to compile, while the
# libraries it checks keep the build's optimisation. Every component's tests
# get it from rararerud_component.
function(rararerud_tests_at_o1 target)
  if(TARGET ${target}-tests)
    target_compile_options(${target}-tests PRIVATE $<$<CONFIG:Release,RelWithDebInfo>:-O1>)
  endif()
endfunction()
