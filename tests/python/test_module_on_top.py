"""Nothing stands on the Python module: the configure-time rule that stops a component outside src/rararerud-python/
from linking or including it, checked on small CMake projects, and the sources' includes."""

import re
from pathlib import Path

import pytest

from cmake_projects import configure, rule

ROOT = Path(__file__).resolve().parents[2]
MODULE = ROOT / "src" / "rararerud-python"
INCLUDE = re.compile(r'^\s*#\s*include\s+[<"]([^>"]+)[>"]', re.M)

# A module with a native library, a kernels component beside it whose folder name starts like the module's, a
# render component on the kernels, and a benchmark outside the components.
PROJECT = """
cmake_minimum_required(VERSION 3.25)
project(fixture LANGUAGES CXX)
include({rule})
add_subdirectory(src/module)
add_subdirectory(src/module-kernels)
add_subdirectory(src/render)
add_subdirectory(bench)
add_library(glue INTERFACE)
{glue}
rararerud_check_top_layer(${{CMAKE_SOURCE_DIR}}/src/module ${{CMAKE_SOURCE_DIR}}/src)
"""
FOLDERS = {
    "src/module": "add_library(module-native STATIC native.cpp)\n"
                  "target_include_directories(module-native PUBLIC include)\n"
                  "add_executable(module-tests tests.cpp)\n"
                  "target_link_libraries(module-tests PRIVATE module-native module-kernels)\n",
    "src/module-kernels": "add_library(module-kernels STATIC kernels.cpp)\n",
    "src/render": "add_library(render STATIC render.cpp)\n"
                  "target_link_libraries(render PUBLIC module-kernels)\n{render}\n",
    "bench": "add_executable(native-bench bench.cpp)\n"
             "target_link_libraries(native-bench PRIVATE module-native)\n",
}

CASES = {
    "kernels beside the module": ("", "", None),
    "a direct link": ("target_link_libraries(render PUBLIC module-native)", "",
                      "render stands on src/module: it links module-native"),
    "a private link": ("target_link_libraries(render PRIVATE module-native)", "",
                       "render stands on src/module: it links module-native"),
    "a link through a target outside the components": (
        "target_link_libraries(render PRIVATE glue)", "target_link_libraries(glue INTERFACE module-native)",
        "render stands on src/module: it links module-native"),
    "an include directory": ("target_include_directories(render PRIVATE ${CMAKE_SOURCE_DIR}/src/module/include)", "",
                             "render stands on src/module: render includes"),
}


def configure_fixture(tmp_path, render, glue):
    files = {f"{folder}/CMakeLists.txt": text.format(render=render) for folder, text in FOLDERS.items()}
    files["CMakeLists.txt"] = PROJECT.format(rule=rule("layering"), glue=glue)
    return configure(tmp_path, files)


@pytest.mark.parametrize("case", sorted(CASES))
def test_a_component_that_stands_on_the_module_stops_the_configuration(tmp_path, case):
    render, glue, error = CASES[case]
    result = configure_fixture(tmp_path, render, glue)
    if error is None:
        assert result.returncode == 0, result.stderr
    else:
        assert result.returncode != 0
        assert error in result.error


def test_no_source_outside_the_module_includes_a_path_of_it():
    # A relative include needs no link; the module's headers carry the rararerud_py/ prefix.
    wrong = []
    for path in sorted((ROOT / "src").rglob("*.[ch]pp")):
        if MODULE in path.parents:
            continue
        for name in INCLUDE.findall(path.read_text(errors="replace")):
            if "rararerud-python/" in name or name.startswith("rararerud_py/"):
                wrong.append(f"{path.relative_to(ROOT)}: {name}")
    assert wrong == []
