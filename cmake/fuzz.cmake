# libFuzzer targets, built with clang when RARARERUD_BUILD_FUZZ is on: every
# library is instrumented, and each fuzz/<name>.cpp of a component becomes the
# executable <name> linked with the fuzzing engine.
option(RARARERUD_BUILD_FUZZ "Build the libFuzzer targets (clang only)" OFF)
if(RARARERUD_BUILD_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# rararerud_fuzz_targets(<component target>)
function(rararerud_fuzz_targets component)
  if(NOT RARARERUD_BUILD_FUZZ)
    return()
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/*.cpp)
  foreach(source ${sources})
    get_filename_component(name ${source} NAME_WE)
    add_executable(${name} ${source})
    target_link_libraries(${name} PRIVATE ${component})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  endforeach()
endfunction()
