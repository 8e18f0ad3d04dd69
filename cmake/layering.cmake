# rararerud_check_top_layer(<top folder> <components folder>)
#
# Nothing stands on the top layer: a target defined under <components folder>
# but outside <top folder> that links a target of <top folder>, directly or
# through other targets, or whose include directories (or those of anything
# it links) lie under <top folder>, stops the configuration. Call it once,
# after every component is added. Targets outside <components folder> (the
# benchmarks of the top layer's own runtime) are not checked.
function(rararerud_check_top_layer top components)
  _rararerud_targets_of_directory(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    _rararerud_defined_under(${target} "${components}/" inside_components)
    _rararerud_defined_under(${target} "${top}/" inside_top)
    if(inside_components AND NOT inside_top)
      _rararerud_check_stands_off(${target} ${top})
    endif()
  endforeach()
endfunction()

# rararerud_check_never_links(FROM <folders...> TO <folders...>)
#
# A lower floor knows no upper one: a target defined under a FROM folder that
# links a target defined under a TO folder, directly or through other
# targets, or whose include directories (or those of anything it links) lie
# under a TO folder, stops the configuration.
function(rararerud_check_never_links)
  cmake_parse_arguments(ARG "" "" "FROM;TO" ${ARGN})
  _rararerud_targets_of_directory(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    foreach(from IN LISTS ARG_FROM)
      _rararerud_defined_under(${target} "${from}/" inside)
      if(inside)
        _rararerud_check_stands_off(${target} ${ARG_TO})
        break()
      endif()
    endforeach()
  endforeach()
endfunction()

# rararerud_check_no_cycles()
#
# Links run one way: a target defined in the project that links itself back,
# through the targets it links, stops the configuration with the circle.
# Call it once, after every target is added.
function(rararerud_check_no_cycles)
  _rararerud_targets_of_directory(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    _rararerud_link_walk(${target} reached)
    if(target IN_LIST reached)
      _rararerud_road(${target} ${_rararerud_from_${target}} road)
      message(FATAL_ERROR "targets link in a circle: ${road} -> ${target}")
    endif()
  endforeach()
endfunction()

# rararerud_check_never_includes(FILES <globs...> HEADERS <prefixes...>)
#
# A file matched by FILES that includes a header whose name begins with one of
# HEADERS, itself or through the project's headers it includes, stops the
# configuration. Links do not show it: a header of a target linked for other
# reasons can still bring in what the rule keeps out.
function(rararerud_check_never_includes)
  cmake_parse_arguments(ARG "" "" "FILES;HEADERS" ${ARGN})
  _rararerud_map_headers()
  file(GLOB_RECURSE files ${ARG_FILES})
  foreach(file IN LISTS files)
    # A breadth-first walk of the project headers the file reaches; each
    # header remembers the first one the file includes on the way to it.
    set(pending ${file})
    set(seen ${file})
    set(_via_${file} "")
    while(pending)
      list(POP_FRONT pending current)
      _rararerud_includes_of(${current} names paths)
      foreach(name path IN ZIP_LISTS names paths)
        set(via "${_via_${current}}")
        if(via STREQUAL "")
          set(via ${name})
        endif()
        foreach(prefix IN LISTS ARG_HEADERS)
          string(FIND "${name}" "${prefix}" at)
          if(at EQUAL 0)
            file(RELATIVE_PATH shown ${CMAKE_SOURCE_DIR} ${file})
            if(via STREQUAL name)
              message(FATAL_ERROR "${shown} includes ${name}")
            endif()
            message(FATAL_ERROR "${shown} includes ${name} through ${via}")
          endif()
        endforeach()
        if(NOT path STREQUAL "-" AND NOT path IN_LIST seen)
          list(APPEND seen ${path})
          list(APPEND pending ${path})
          set(_via_${path} ${via})
        endif()
      endforeach()
    endwhile()
  endforeach()
endfunction()

# rararerud_check_declared_deps()
#
# A component's DEPS say what it includes, both ways: a source or public
# header of a component (rararerud_component) that includes another
# component's header without linking that component directly, or a component
# linked directly none of whose headers is included, stops the configuration.
# Every fault is listed at once. Call it once, after every component is added.
function(rararerud_check_declared_deps)
  _rararerud_map_headers()
  get_property(components GLOBAL PROPERTY RARARERUD_COMPONENTS)
  set(faults)
  foreach(component IN LISTS components)
    set(declared)
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(linked ${component} ${property})
      foreach(item IN LISTS linked)
        if(item IN_LIST components AND NOT item IN_LIST declared)
          list(APPEND declared ${item})
        endif()
      endforeach()
    endforeach()
    get_target_property(directory ${component} SOURCE_DIR)
    file(GLOB_RECURSE files ${directory}/include/*.[ch]pp ${directory}/include/*.h ${directory}/src/*.[ch]pp
         ${directory}/src/*.h)
    set(included)
    foreach(file IN LISTS files)
      _rararerud_includes_of(${file} names paths)
      foreach(name path IN ZIP_LISTS names paths)
        # A quoted name found beside the file is the file's own neighbour.
        if(NOT path STREQUAL "${_rararerud_header_${name}}")
          continue()
        endif()
        set(owner ${_rararerud_owner_${name}})
        if(owner STREQUAL component OR owner IN_LIST included)
          continue()
        endif()
        list(APPEND included ${owner})
        if(NOT owner IN_LIST declared)
          file(RELATIVE_PATH shown ${CMAKE_SOURCE_DIR} ${file})
          list(APPEND faults "${component} includes ${owner} without it in its DEPS (${shown}: ${name})")
        endif()
      endforeach()
    endforeach()
    foreach(linked IN LISTS declared)
      if(NOT linked IN_LIST included)
        list(APPEND faults "${component} has ${linked} in its DEPS but includes none of its headers")
      endif()
    endforeach()
  endforeach()
  if(faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "DEPS that do not say what the components include:\n  ${text}")
  endif()
endfunction()

# Stops the configuration when <target>, or anything it links, is defined
# under one of <folders> or has include directories there.
function(_rararerud_check_stands_off target)
  _rararerud_link_walk(${target} closure)
  foreach(folder IN LISTS ARGN)
    file(RELATIVE_PATH shown ${CMAKE_SOURCE_DIR} ${folder})
    foreach(linked IN LISTS target closure)
      # The road names the link to mend where the target reaches the floor
      # through others.
      set(through "")
      if(NOT linked STREQUAL target AND NOT _rararerud_from_${linked} STREQUAL target)
        _rararerud_road(${target} ${linked} road)
        set(through " through ${road}")
      endif()
      _rararerud_defined_under(${linked} "${folder}/" linked_in_folder)
      if(linked_in_folder)
        message(FATAL_ERROR "${target} stands on ${shown}: it links ${linked}${through}")
      endif()
      foreach(property INCLUDE_DIRECTORIES INTERFACE_INCLUDE_DIRECTORIES)
        get_target_property(directories ${linked} ${property})
        foreach(directory IN LISTS directories)
          string(FIND "${directory}/" "${folder}/" at)
          if(NOT at EQUAL -1)
            message(FATAL_ERROR "${target} stands on ${shown}: ${linked} includes ${directory}${through}")
          endif()
        endforeach()
      endforeach()
    endforeach()
  endforeach()
endfunction()

# Sets, in the caller's scope, _rararerud_header_<name> to the file and
# _rararerud_owner_<name> to the component of every public header of the
# components, <name> being how an include line names it.
macro(_rararerud_map_headers)
  get_property(_rararerud_components GLOBAL PROPERTY RARARERUD_COMPONENTS)
  foreach(_rararerud_component IN LISTS _rararerud_components)
    get_target_property(_rararerud_directory ${_rararerud_component} SOURCE_DIR)
    file(GLOB_RECURSE _rararerud_headers RELATIVE ${_rararerud_directory}/include ${_rararerud_directory}/include/*)
    foreach(_rararerud_header IN LISTS _rararerud_headers)
      set(_rararerud_header_${_rararerud_header} ${_rararerud_directory}/include/${_rararerud_header})
      set(_rararerud_owner_${_rararerud_header} ${_rararerud_component})
    endforeach()
  endforeach()
endmacro()

# The names <file> includes and, beside each, the project file it is (a
# quoted name beside <file> first, then a component's public header), or "-"
# for a header of no component. Needs _rararerud_map_headers.
function(_rararerud_includes_of file names_out paths_out)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][^>\"]+[>\"]")
  get_filename_component(beside ${file} DIRECTORY)
  set(names)
  set(paths)
  foreach(line IN LISTS lines)
    # A line with a semicolon after the name comes as two items.
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
      continue()
    endif()
    set(quote ${CMAKE_MATCH_1})
    set(name ${CMAKE_MATCH_2})
    set(path "${_rararerud_header_${name}}")
    if(quote STREQUAL "\"" AND EXISTS ${beside}/${name})
      set(path ${beside}/${name})
    elseif(path STREQUAL "")
      set(path -)
    endif()
    list(APPEND names ${name})
    list(APPEND paths ${path})
  endforeach()
  set(${names_out} ${names} PARENT_SCOPE)
  set(${paths_out} ${paths} PARENT_SCOPE)
endfunction()

function(_rararerud_targets_of_directory directory out)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    _rararerud_targets_of_directory(${subdirectory} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(_rararerud_defined_under target folder out)
  get_target_property(imported ${target} IMPORTED)
  get_target_property(directory ${target} SOURCE_DIR)
  string(FIND "${directory}/" "${folder}" at)
  if(NOT imported AND at EQUAL 0)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# Every target <target> links, directly or through others, walked breadth
# first; imported targets end the walk, as nothing of ours stands behind them.
# Each target reached leaves _rararerud_from_<reached> in the caller's scope,
# the one that linked it first, so the road back is the shortest.
function(_rararerud_link_walk target out)
  set(seen)
  set(pending ${target})
  while(pending)
    list(POP_FRONT pending current)
    _rararerud_direct_links(${current} items)
    foreach(item IN LISTS items)
      if(NOT item IN_LIST seen)
        list(APPEND seen ${item})
        list(APPEND pending ${item})
        set(_rararerud_from_${item} ${current} PARENT_SCOPE)
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# "<target> -> ... -> <reached>", the road the caller's last walk from
# <target> found to <reached>.
function(_rararerud_road target reached out)
  set(road ${reached})
  set(current ${reached})
  while(NOT current STREQUAL target)
    set(current ${_rararerud_from_${current}})
    list(PREPEND road ${current})
  endwhile()
  list(JOIN road " -> " text)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The targets <target> links itself, aliases resolved; nothing for an
# imported target.
function(_rararerud_direct_links target out)
  set(items)
  get_target_property(imported ${target} IMPORTED)
  if(NOT imported)
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(linked ${target} ${property})
      foreach(item IN LISTS linked)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
        if(NOT TARGET "${item}")
          continue()
        endif()
        get_target_property(aliased ${item} ALIASED_TARGET)
        if(aliased)
          set(item ${aliased})
        endif()
        if(NOT item IN_LIST items)
          list(APPEND items ${item})
        endif()
      endforeach()
    endforeach()
  endif()
  set(${out} ${items} PARENT_SCOPE)
endfunction()
