# rararerud_embed_shaders(<target> DIR <folder> PREFIX <prefix> NAMESPACE <namespace>)
#
# Compiles every file of <folder> (under the component's directory) into
# <target> as a string, under the path "<prefix>/<file>", for the shader
# library; the component's src/embedded_shaders.hpp declares
# `<namespace>::embedded_shaders()`.
set(RARARERUD_EMBED_SHADERS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/../src/render-platform/render/embed_shaders.cmake)

function(rararerud_embed_shaders target)
  cmake_parse_arguments(ARG "" "DIR;PREFIX;NAMESPACE" "" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR})
  set(script ${RARARERUD_EMBED_SHADERS_SCRIPT})
  file(GLOB shader_files CONFIGURE_DEPENDS ${dir}/*)
  set(embedded ${CMAKE_CURRENT_BINARY_DIR}/embedded_shaders.cpp)
  add_custom_command(OUTPUT ${embedded}
    COMMAND ${CMAKE_COMMAND} -DOUT=${embedded} -DDIR=${dir} -DPREFIX=${ARG_PREFIX} -DNAMESPACE=${ARG_NAMESPACE} -P ${script}
    DEPENDS ${shader_files} ${script})
  target_sources(${target} PRIVATE ${embedded})
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
endfunction()
