# rararerud_check_render_floors()
#
# The render side's floor plan, as folders under src/ (docs/render-platform.md
# names the same lists; tests/python/test_render_layering.py compares them):
# the physics below everything that draws, the application and GPU layers
# below the renderers, the renderers below the window, the editor, the toolkit
# and the application, and no target that links itself back. Call it once,
# after every target is added; needs cmake/layering.cmake.
function(rararerud_check_render_floors)
  set(physics_folders
      algebra-sparse collision common-compiler linear-equation-solver mjcf-parser mjcf2tsd morton-octree motion-planner rararerud
      rararerud-actuator rararerud-broadphase rararerud-coacd rararerud-collision rararerud-conveyor rararerud-core
      rararerud-equality rararerud-hl rararerud-ik rararerud-mesh-cooking rararerud-osc rararerud-per-world-kernels
      rararerud-raycast rararerud-sdf-cooking rararerud-sensors rararerud-sites rararerud-tendon tarquen-math
      tarquen-scene-descriptor tarquen-usd-scene tsd-loader urdf2tsd usd-reader usd2tsd)
  set(render_side_folders
      basic-render batch-render gpu-ext point-render render-platform render-toolkit splat-render tarquen-editor zirivirid
      vorrik-ibl-baker vorrik-render vorrik-viewer)
  set(render_floor_folders render-platform/app render-platform/gpu)
  set(renderer_folders render-platform/render basic-render batch-render gpu-ext point-render splat-render)
  set(above_renderer_folders render-platform/window tarquen-editor render-toolkit zirivirid vorrik-render vorrik-viewer)
  foreach(list physics render_side render_floor renderer above_renderer)
    list(TRANSFORM ${list}_folders PREPEND ${CMAKE_SOURCE_DIR}/src/)
  endforeach()

  # The physics, the compiler and the loaders link nothing that draws.
  rararerud_check_never_links(FROM ${physics_folders} TO ${render_side_folders})
  # The application and GPU layers link no renderer, nor what stands on one.
  rararerud_check_never_links(FROM ${render_floor_folders} TO ${renderer_folders} ${above_renderer_folders})
  # The renderers are drawn on by the window, the editor, the toolkit and the
  # application, never the other way.
  rararerud_check_never_links(FROM ${renderer_folders} TO ${above_renderer_folders})
  # Nor do they include a header of the toolkit or the application, which a
  # link made for other reasons could bring in.
  set(renderer_files)
  foreach(folder IN LISTS renderer_folders)
    list(APPEND renderer_files ${folder}/*.[ch]pp)
  endforeach()
  rararerud_check_never_includes(FILES ${renderer_files} HEADERS render_toolkit/ zirivirid/)
  rararerud_check_no_cycles()
endfunction()
