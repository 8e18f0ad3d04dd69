# rararerud_shared_data(<target> <variable> <folder> <doc>)
#
# Real input files kept outside the repository, beside it in ../shared/data
# (or in the shared folder of the machine): the test target <target> gets
# their directory as the compile definition <variable>.
function(rararerud_shared_data target variable folder doc)
  set(${variable} "${CMAKE_SOURCE_DIR}/../shared/data/${folder}" CACHE PATH "${doc}")
  if(NOT EXISTS "${${variable}}/README.md" AND EXISTS "/work/shared/data/${folder}/README.md")
    set(${variable} "/work/shared/data/${folder}" CACHE PATH "${doc}" FORCE)
  endif()
  if(TARGET ${target})
    target_compile_definitions(${target} PRIVATE ${variable}="${${variable}}")
  endif()
endfunction()
