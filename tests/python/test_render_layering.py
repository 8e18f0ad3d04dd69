"""The render side's floor plan, kept at configure time (cmake/layering.cmake, cmake/floors.cmake): the physics links
no render target, the application and GPU layers no renderer, the renderers nothing above them, no target links itself
back, a set of files reaches no header of a floor above them, and a component's DEPS say what it includes. Each rule is
checked on small CMake projects, with a case that keeps it and cases that break it; the guide's lists of floors are
the build's."""

import re

import pytest

from cmake_projects import ROOT, configure, rule

def assert_outcome(result, error):
    """The configuration passed, for no `error`, or stopped saying it."""
    if error is None:
        assert result.returncode == 0, result.stderr
    else:
        assert result.returncode != 0
        assert error in result.error


# A physics library with a test beside it, a render library, and a glue target outside the components.
LINKS_PROJECT = """
cmake_minimum_required(VERSION 3.25)
project(fixture LANGUAGES CXX)
include({rule})
add_library(glue INTERFACE)
add_subdirectory(src/render)
add_subdirectory(src/physics)
{glue}
rararerud_check_never_links(FROM ${{CMAKE_SOURCE_DIR}}/src/physics TO ${{CMAKE_SOURCE_DIR}}/src/render)
"""
LINKS_FOLDERS = {
    "src/render/CMakeLists.txt": "add_library(render-app STATIC app.cpp)\n"
                                 "target_include_directories(render-app PUBLIC include)\n",
    "src/physics/CMakeLists.txt": "add_library(physics STATIC physics.cpp)\n"
                                  "add_executable(physics-tests tests.cpp)\n"
                                  "target_link_libraries(physics-tests PRIVATE physics)\n{physics}\n",
}
LINK_CASES = {
    "render on physics": ("target_link_libraries(render-app PUBLIC physics)", "", None),
    "a direct link": ("target_link_libraries(physics PUBLIC render-app)", "",
                      "physics stands on src/render: it links render-app"),
    "a test's link through a target outside the components": (
        "target_link_libraries(physics-tests PRIVATE glue)", "target_link_libraries(glue INTERFACE render-app)",
        "physics-tests stands on src/render: it links render-app"),
    "an include directory": ("target_include_directories(physics PRIVATE ${CMAKE_SOURCE_DIR}/src/render/include)", "",
                             "physics stands on src/render: physics includes"),
}


@pytest.mark.parametrize("case", sorted(LINK_CASES))
def test_a_physics_target_that_links_the_render_side_stops_the_configuration(tmp_path, case):
    physics, glue, error = LINK_CASES[case]
    files = {name: text.format(physics=physics) if "physics" in name else text for name, text in LINKS_FOLDERS.items()}
    files["CMakeLists.txt"] = LINKS_PROJECT.format(rule=rule("layering"), glue=glue)
    result = configure(tmp_path, files)
    assert_outcome(result, error)


# Two components: a renderer below an editor whose model must not reach it.
COMPONENTS_PROJECT = """
cmake_minimum_required(VERSION 3.25)
project(fixture LANGUAGES CXX)
include({component})
include({layering})
add_subdirectory(src/renderer)
add_subdirectory(src/editor)
rararerud_check_never_includes(FILES ${{CMAKE_SOURCE_DIR}}/src/editor/include/editor/model/*
                                     ${{CMAKE_SOURCE_DIR}}/src/editor/src/model/*
                               HEADERS renderer/ other/)
rararerud_check_declared_deps()
"""


def components(editor_deps, files):
    project = {
        "CMakeLists.txt": COMPONENTS_PROJECT.format(component=rule("component"), layering=rule("layering")),
        "src/renderer/CMakeLists.txt": "rararerud_component(renderer DEPS)\n",
        "src/renderer/include/renderer/camera.hpp": "#pragma once\n",
        "src/renderer/src/camera.cpp": "#include <renderer/camera.hpp>\n",
        "src/editor/CMakeLists.txt": f"rararerud_component(editor DEPS {editor_deps})\n",
        "src/editor/include/editor/geometry.hpp": "#pragma once\n",
        "src/editor/include/editor/viewport.hpp": "#pragma once\n#include <renderer/camera.hpp>\n",
        "src/editor/include/editor/model/tiles.hpp": "#pragma once\n#include <editor/geometry.hpp>\n",
        "src/editor/src/model/tiles.cpp": '#include <editor/model/tiles.hpp>\n#include "../helper.hpp"\n',
        "src/editor/src/helper.hpp": "#pragma once\n#include <vector>\n",
        "src/editor/src/viewport.cpp": "#include <editor/viewport.hpp>\n",
    }
    project.update(files)
    return project


INCLUDE_CASES = {
    "the model on its own geometry": ({}, None),
    "a direct include": ({"src/editor/include/editor/model/tiles.hpp": "#pragma once\n#include <renderer/camera.hpp>\n"},
                         "src/editor/include/editor/model/tiles.hpp includes renderer/camera.hpp"),
    "through a header of the editor": (
        {"src/editor/include/editor/model/tiles.hpp": "#pragma once\n#include <editor/viewport.hpp>\n"},
        "src/editor/include/editor/model/tiles.hpp includes renderer/camera.hpp through editor/viewport.hpp"),
    "through a source's neighbour, named by quotes": (
        {"src/editor/src/helper.hpp": "#pragma once\n#include <editor/viewport.hpp>\n"},
        "src/editor/src/model/tiles.cpp includes renderer/camera.hpp through ../helper.hpp"),
}


@pytest.mark.parametrize("case", sorted(INCLUDE_CASES))
def test_a_file_that_reaches_a_header_kept_out_stops_the_configuration(tmp_path, case):
    files, error = INCLUDE_CASES[case]
    result = configure(tmp_path, components("renderer", files))
    assert_outcome(result, error)


DEPS_CASES = {
    "the include and the link agree": ("renderer", {}, []),
    "an include without the link": (
        "", {}, ["editor includes renderer without it in its DEPS (src/editor/include/editor/viewport.hpp: "
                 "renderer/camera.hpp)"]),
    "a link without an include": (
        "renderer", {"src/editor/include/editor/viewport.hpp": "#pragma once\n"},
        ["editor has renderer in its DEPS but includes none of its headers"]),
    "a quoted neighbour that shares a component header's name": (
        "renderer", {"src/editor/src/renderer/camera.hpp": "#pragma once\n",
                     "src/editor/src/local.cpp": '#include "renderer/camera.hpp"\n'}, []),
    "both faults of two components at once": (
        "", {"src/renderer/CMakeLists.txt": "rararerud_component(renderer DEPS editor)\n"},
        ["editor includes renderer without it in its DEPS",
         "renderer has editor in its DEPS but includes none of its headers"]),
}


@pytest.mark.parametrize("case", sorted(DEPS_CASES))
def test_deps_that_do_not_say_what_a_component_includes_stop_the_configuration(tmp_path, case):
    deps, files, errors = DEPS_CASES[case]
    result = configure(tmp_path, components(deps, files))
    if not errors:
        assert result.returncode == 0, result.stderr
    else:
        assert result.returncode != 0
        for error in errors:
            assert error in result.error


# The render side's floors with the build's own lists: one target per floor, linked as the real ones are, and the
# physics below them.
FLOORS_PROJECT = """
cmake_minimum_required(VERSION 3.25)
project(fixture LANGUAGES CXX)
include({layering})
include({floors})
add_subdirectory(src/rararerud-core)
add_subdirectory(src/render-platform)
add_subdirectory(src/point-render)
add_subdirectory(src/splat-render)
add_subdirectory(src/render-toolkit)
{mutation}
rararerud_check_render_floors()
"""
FLOORS_FOLDERS = {
    "src/rararerud-core/CMakeLists.txt": "add_library(rararerud-core STATIC core.cpp)\n",
    # Standing alone, so that only its own folder can name it.
    "src/splat-render/CMakeLists.txt": "add_library(splat-render STATIC splat.cpp)\n",
    "src/render-platform/CMakeLists.txt": "add_subdirectory(app)\nadd_subdirectory(gpu)\nadd_subdirectory(render)\n"
                                          "add_subdirectory(window)\n",
    "src/render-platform/app/CMakeLists.txt": "add_library(render-platform-app STATIC app.cpp)\n"
                                              "add_executable(render-platform-app-tests tests.cpp)\n"
                                              "target_link_libraries(render-platform-app-tests PRIVATE render-platform-app)\n",
    "src/render-platform/gpu/CMakeLists.txt": "add_library(render-platform-gpu STATIC gpu.cpp)\n"
                                              "target_link_libraries(render-platform-gpu PUBLIC render-platform-app)\n",
    "src/render-platform/render/CMakeLists.txt": "add_library(render-platform-render STATIC render.cpp)\n"
                                                 "target_link_libraries(render-platform-render PUBLIC render-platform-gpu)\n",
    "src/render-platform/window/CMakeLists.txt": "add_library(render-platform-window STATIC window.cpp)\n"
                                                 "target_link_libraries(render-platform-window PUBLIC render-platform-render)\n",
    "src/point-render/CMakeLists.txt": "add_library(point-render STATIC src/points.cpp)\n"
                                       "target_link_libraries(point-render PUBLIC render-platform-render)\n",
    "src/point-render/src/points.cpp": "#include <vector>\n",
    "src/render-toolkit/CMakeLists.txt": "add_library(render-toolkit STATIC toolkit.cpp)\n"
                                         "target_link_libraries(render-toolkit PUBLIC render-platform-render)\n"
                                         "add_library(render-toolkit-deferred STATIC deferred.cpp)\n"
                                         "target_link_libraries(render-toolkit-deferred PUBLIC render-toolkit)\n"
                                         "add_library(render-toolkit-ssao STATIC ssao.cpp)\n"
                                         "target_link_libraries(render-toolkit-ssao PUBLIC render-toolkit-deferred)\n",
}
FLOOR_CASES = {
    "the floors as they stand": ("", {}, None),
    "the GPU layer on the toolkit": ("target_link_libraries(render-platform-gpu PUBLIC render-toolkit-deferred)", {},
                                     "render-platform-gpu stands on src/render-platform/render: it links "
                                     "render-platform-render through render-platform-gpu -> render-toolkit-deferred -> "
                                     "render-toolkit -> render-platform-render"),
    "a test of the application layer on the window": (
        "target_link_libraries(render-platform-app-tests PRIVATE render-platform-window)", {},
        "render-platform-app-tests stands on src/render-platform/render: it links render-platform-render through "
        "render-platform-app-tests -> render-platform-window -> render-platform-render"),
    "the point renderer on the toolkit": ("target_link_libraries(point-render PUBLIC render-toolkit)", {},
                                          "point-render stands on src/render-toolkit: it links render-toolkit"),
    "the renderer on the window": ("target_link_libraries(render-platform-render PUBLIC render-platform-window)", {},
                                   "render-platform-render stands on src/render-platform/window: it links "
                                   "render-platform-window"),
    "the point renderer including a toolkit header": (
        "", {"src/point-render/src/points.cpp": "#include <render_toolkit/deferred.hpp>\n"},
        "src/point-render/src/points.cpp includes render_toolkit/deferred.hpp"),
    "the physics on the splat renderer": ("target_link_libraries(rararerud-core PUBLIC splat-render)", {},
        "rararerud-core stands on src/splat-render: it links splat-render"),
    "a circle inside the toolkit": ("target_link_libraries(render-toolkit PUBLIC render-toolkit-ssao)", {},
                                    "targets link in a circle: render-toolkit -> render-toolkit-ssao -> "
                                    "render-toolkit-deferred -> render-toolkit"),
}


@pytest.mark.parametrize("case", sorted(FLOOR_CASES))
def test_a_target_that_stands_on_a_floor_above_its_own_stops_the_configuration(tmp_path, case):
    mutation, files, error = FLOOR_CASES[case]
    project = dict(FLOORS_FOLDERS)
    project.update(files)
    project["CMakeLists.txt"] = FLOORS_PROJECT.format(layering=rule("layering"), floors=rule("floors"),
                                                      mutation=mutation)
    result = configure(tmp_path, project)
    assert_outcome(result, error)


# The guide's rows by floor, and the build's lists they name.
DOC_FLOORS = {"physics": "physics", "render side": "render_side", "render floor": "render_floor",
              "renderers": "renderer", "above the renderers": "above_renderer"}


def build_floors():
    text = (ROOT / "cmake" / "floors.cmake").read_text()
    return {name: match.split() for name, match in re.findall(r"set\((\w+)_folders\s+([^)]*)\)", text)}


def guide_floors():
    """The table of floors in the guide that has the floor plan, wherever the guide is split."""
    for path in sorted((ROOT / "docs").glob("*.md")):
        text = path.read_text()
        if "### The floor plan" not in text:
            continue
        section = text.split("### The floor plan", 1)[1].split("\n#", 1)[0]
        rows = re.findall(r"^\| ([^|`]+?) \| (`.*`) \|$", section, re.MULTILINE)
        return {floor: re.findall(r"`([^`]+)`", folders) for floor, folders in rows}
    raise AssertionError("no guide has the floor plan")


def test_the_guide_lists_the_floors_the_build_checks():
    built, guide = build_floors(), guide_floors()
    assert sorted(guide) == sorted(DOC_FLOORS)
    assert sorted(built) == sorted(DOC_FLOORS.values())
    for floor, name in DOC_FLOORS.items():
        assert guide[floor] == built[name], floor
