# libFuzzer targets, built with clang when RARARERUD_BUILD_FUZZ is on: every
# library is instrumented, and each fuzz/<name>.cpp of a component becomes the
# executable <name> linked with the fuzzing engine.
option(RARARERUD_BUILD_FUZZ "Build the libFuzzer targets (clang only)" OFF)
if(RARARERUD_BUILD_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# rararerud_fuzz_executable(<name> <source> <component target>)
#
# The fuzz target <name> built from <source> and linked with the component.
# In the ordinary build with tests it is an object library of that name that
# is never built but stands in the compile commands, and the component is
# remembered, so that rararerud_fuzz_syntax_check() hands every source of the
# fuzz targets to clang.
function(rararerud_fuzz_executable name source component)
  if(RARARERUD_BUILD_FUZZ)
    add_executable(${name} ${source})
    target_link_libraries(${name} PRIVATE ${component})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  elseif(RARARERUD_BUILD_TESTS)
    add_library(${name} OBJECT EXCLUDE_FROM_ALL ${source})
    target_link_libraries(${name} PRIVATE ${component})
    set_property(GLOBAL APPEND PROPERTY RARARERUD_FUZZ_ROOTS ${component})
    set_property(GLOBAL APPEND PROPERTY RARARERUD_FUZZ_SOURCES ${source})
  endif()
endfunction()

# rararerud_fuzz_targets(<component target>)
function(rararerud_fuzz_targets component)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/*.cpp)
  foreach(source ${sources})
    get_filename_component(name ${source} NAME_WE)
    rararerud_fuzz_executable(${name} ${source} ${component})
  endforeach()
endfunction()

# The project's libraries that `target` links, itself included, into `out`.
function(rararerud_linked_components target out)
  set(pending ${target})
  set(seen)
  while(pending)
    list(POP_FRONT pending current)
    if(current MATCHES "^\\$<LINK_ONLY:(.*)>$")
      set(current ${CMAKE_MATCH_1})
    endif()
    if(NOT TARGET ${current} OR current IN_LIST seen)
      continue()
    endif()
    get_target_property(imported ${current} IMPORTED)
    get_target_property(dir ${current} SOURCE_DIR)
    if(imported OR NOT dir MATCHES "^${PROJECT_SOURCE_DIR}/")
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(type ${current} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${current} LINK_LIBRARIES)
      if(links)
        list(APPEND pending ${links})
      endif()
    endif()
    get_target_property(links ${current} INTERFACE_LINK_LIBRARIES)
    if(links)
      list(APPEND pending ${links})
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# rararerud_fuzz_syntax_check()
#
# The fuzz build uses clang 14, whose C++20 lags g++'s: a test compiles every
# source of the fuzz targets and the libraries they link with clang, syntax
# only (a minute of CPU instead of an instrumented build), with the flags of
# the ordinary build's compile commands.
function(rararerud_fuzz_syntax_check)
  get_property(roots GLOBAL PROPERTY RARARERUD_FUZZ_ROOTS)
  if(NOT roots)
    return()
  endif()
  get_property(files GLOBAL PROPERTY RARARERUD_FUZZ_SOURCES)
  set(components)
  foreach(root ${roots})
    rararerud_linked_components(${root} linked)
    list(APPEND components ${linked})
  endforeach()
  list(REMOVE_DUPLICATES components)
  foreach(component ${components})
    get_target_property(dir ${component} SOURCE_DIR)
    get_target_property(sources ${component} SOURCES)
    foreach(source ${sources})
      if(source MATCHES "\\.cpp$")
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} NORMALIZE)
        list(APPEND files ${source})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES files)
  list(SORT files)
  list(JOIN files "\n" listing)
  file(WRITE ${PROJECT_BINARY_DIR}/fuzz_sources.txt "${listing}\n")
  find_program(RARARERUD_CLANG14 clang++-14 REQUIRED)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME fuzz_sources_compile_with_clang14
           COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/scripts/check_clang_syntax.py ${RARARERUD_CLANG14}
                   ${PROJECT_BINARY_DIR}/compile_commands.json ${PROJECT_BINARY_DIR}/fuzz_sources.txt)
  # About 13 minutes of CPU on eight jobs: a minute or two on an idle machine,
  # longer beside the other tests.
  math(EXPR timeout "${RARARERUD_TEST_TIMEOUT} * 4")
  set_tests_properties(fuzz_sources_compile_with_clang14 PROPERTIES PROCESSORS 8 TIMEOUT ${timeout})
endfunction()
